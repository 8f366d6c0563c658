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
#include "odbc/odbc_error_report.h"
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
    StoreRowsWhileTiming(state, [&](std::uint64_t row) {
        const TagEvent event = NextEvent(row);
        return store.InsertEvent(1, &event) != 0;
    });
}

void BM_BareInsert(benchmark::State& state, bool postgreSql) {
    CEventStore store;
    if (!OpenStore(state, store, postgreSql)) {
        return;
    }
    BarePreparedInsert bare(store.Connection().GetConnectionHandle());
    StoreRowsWhileTiming(state, [&](std::uint64_t row) { return bare.Insert(NextEvent(row), 1); });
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
    RatioReporter reporter;
    RunInterleavedRounds(argc, argv, 3, reporter);
    reporter.PrintRatios("BM_InsertEvent", "InsertEvent", "rows/s");
    benchmark::Shutdown();
    StopPostgreSql();
    return 0;
}
