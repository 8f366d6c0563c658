// Registration of a whole configuration at the start of recording, on SQLite3 and on
// PostgreSQL: 1,000 to 50,000 servers in one new database, by one recorder alone and by
// four recorders at once (each with a quarter of the servers, on threads with a
// connection each), in one pass per recorder; "again" times the next start, when every
// server has its row. The time should grow with the number of servers, not with its
// square, and four recorders together should take about as long as one alone: their
// passes queue behind each other's table lock. For comparison, 1,000 servers one at a
// time, as the journal replay registers them. Each round uses a new database whose tables
// exist already; min, median and max over the rounds. PostgreSQL: the server named by
// VELTRANA_PG_PORT (and _USER, _DATABASE), else one started here with
// scripts/pg_test_server.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_databases.h"

namespace {

using namespace bench;

constexpr int kRounds = 5;

RfidServer ServerNumber(int n) {
    RfidServer server;
    server.host = "10." + std::to_string(n / 62500) + "." + std::to_string(n / 250 % 250) + "." +
                  std::to_string(n % 250 + 1);
    server.port = 2683;
    server.eventClass = 3;
    server.comment = "Tor " + std::to_string(n);
    return server;
}

enum class Pass { First, Again, OneByOne };

// Registers every recorders-th server from first on, the way pass says; the number of
// servers without an id.
int RegisterShare(CEventStore& store, const std::vector<RfidServer>& servers, int first,
                  int recorders, Pass pass) {
    if (pass == Pass::OneByOne) {
        int failed = 0;
        for (std::size_t n = static_cast<std::size_t>(first); n < servers.size();
             n += static_cast<std::size_t>(recorders)) {
            failed += store.RegisterDevice(servers[n]) < 1;
        }
        return failed;
    }
    std::vector<const RfidServer*> share;
    for (std::size_t n = static_cast<std::size_t>(first); n < servers.size();
         n += static_cast<std::size_t>(recorders)) {
        share.push_back(&servers[n]);
    }
    const std::vector<int> ids = store.RegisterDevices(share);
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [](int id) { return id < 1; }));
}

void BM_Register(benchmark::State& state, bool postgreSql, Pass pass) {
    const int servers = static_cast<int>(state.range(0));
    const int recorders = static_cast<int>(state.range(1));
    std::vector<RfidServer> list;
    for (int n = 0; n < servers; ++n) {
        list.push_back(ServerNumber(n));
    }
    for (auto _ : state) {
        const std::string source = NewDataSource(postgreSql);
        std::vector<std::unique_ptr<CEventStore>> stores;
        for (int r = 0; r < recorders && !source.empty(); ++r) {
            stores.push_back(std::make_unique<CEventStore>());
            stores.back()->SetDataSourceNameReader([source] { return source; });
            if (!stores.back()->OpenDatabase(1)) {
                stores.clear();
                break;
            }
        }
        if (stores.empty()) {
            state.SkipWithError("the data source did not open");
            return;
        }
        if (pass == Pass::Again) {
            for (int r = 0; r < recorders; ++r) {
                RegisterShare(*stores[static_cast<std::size_t>(r)], list, r, recorders,
                              Pass::First);
            }
        }
        std::latch start(recorders + 1);
        std::vector<int> failures(static_cast<std::size_t>(recorders), 0);
        std::vector<std::thread> threads;
        for (int r = 0; r < recorders; ++r) {
            threads.emplace_back([&, r] {
                start.arrive_and_wait();
                failures[static_cast<std::size_t>(r)] =
                    RegisterShare(*stores[static_cast<std::size_t>(r)], list, r, recorders, pass);
            });
        }
        const auto begin = std::chrono::steady_clock::now();
        start.arrive_and_wait();
        for (std::thread& thread : threads) {
            thread.join();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        if (std::count(failures.begin(), failures.end(), 0) != recorders) {
            state.SkipWithError("a registration failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * servers);
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void Rounds(benchmark::internal::Benchmark* b) {
    b->Iterations(1)
        ->Repetitions(kRounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max)
        ->ArgNames({"servers", "recorders"});
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int servers : {1000, 5000, 10000, 50000}) {
        b->Args({servers, 1});
    }
    Rounds(b);
}

void SharedSizes(benchmark::internal::Benchmark* b) {
    for (int servers : {1000, 10000, 50000}) {
        b->Args({servers, 4});
    }
    Rounds(b);
}

} // namespace

BENCHMARK_CAPTURE(BM_Register, SQLite3, false, Pass::First)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Register, SQLite3_again, false, Pass::Again)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Register, SQLite3_one_by_one, false, Pass::OneByOne)
    ->Args({1000, 1})
    ->Apply(Rounds);
BENCHMARK_CAPTURE(BM_Register, PostgreSQL, true, Pass::First)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Register, PostgreSQL_again, true, Pass::Again)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Register, PostgreSQL_shared, true, Pass::First)->Apply(SharedSizes);
BENCHMARK_CAPTURE(BM_Register, PostgreSQL_one_by_one, true, Pass::OneByOne)
    ->Args({1000, 1})
    ->Apply(Rounds);

int main(int argc, char** argv) {
    MakeOdbcEnvironment();
    StartPostgreSql();
    PrintOdbcErrors();
    std::vector<char*> args(argv, argv + argc);
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, aggregates.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopPostgreSql();
    return 0;
}
