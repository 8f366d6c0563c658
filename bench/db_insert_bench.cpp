// InsertEvent against a bare loop of the same INSERT through unixODBC (prepared once,
// executed per row with autocommit), on SQLite3 and on PostgreSQL, in one run; prints the rows
// per second of each and their ratio. Each benchmark writes into a new, empty database.
// PostgreSQL: the server named by VELTRANA_PG_PORT (and _USER, _DATABASE), else one
// started here with scripts/pg_test_server.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "db/odbc_error_report.h"
#include "ratio_reporter.h"

namespace {

using namespace bench;

// Opens a new data source through the event store (which creates the tables).
bool OpenStore(benchmark::State& state, CEventStore& store, bool postgreSql) {
    const std::string source = NewDataSource(postgreSql);
    if (source.empty()) {
        state.SkipWithError("PostgreSQL is not available");
        return false;
    }
    if (!OpenEventStore(store, source)) {
        state.SkipWithError("the data source did not open");
        return false;
    }
    return true;
}

void BM_InsertEvent(benchmark::State& state, bool postgreSql) {
    CEventStore store;
    if (!OpenStore(state, store, postgreSql)) {
        return;
    }
    std::uint64_t row = 0;
    for (auto _ : state) {
        const TagEvent event = NextEvent(++row);
        if (!store.InsertEvent(1, &event)) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareInsert(benchmark::State& state, bool postgreSql) {
    CEventStore store;
    if (!OpenStore(state, store, postgreSql)) {
        return;
    }
    BarePreparedInsert bare(store.Connection().GetConnectionHandle());
    std::uint64_t row = 0;
    for (auto _ : state) {
        if (!bare.Insert(NextEvent(++row), 1)) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(BM_BareInsert, SQLite3, false)->MinTime(1.5)->UseRealTime();
BENCHMARK_CAPTURE(BM_InsertEvent, SQLite3, false)->MinTime(1.5)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareInsert, PostgreSQL, true)->MinTime(1.5)->UseRealTime();
BENCHMARK_CAPTURE(BM_InsertEvent, PostgreSQL, true)->MinTime(1.5)->UseRealTime();

int main(int argc, char** argv) {
    MakeOdbcEnvironment();
    StartPostgreSql();
    db::SetOdbcErrorHandler([](const std::string& message) {
        std::fprintf(stderr, "ODBC: %s\n", message.c_str());
        return 1;
    });
    // Both loops take turns, several times each, so that the database's own background
    // work (checkpoints, file growth) falls on both alike. Given options win.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_InsertEvent", "InsertEvent", "rows/s");
    benchmark::Shutdown();
    StopPostgreSql();
    return 0;
}
