// One event and the recording's journal position per autocommitted statement on PostgreSQL,
// against the bare loop (the event INSERT alone, prepared once, executed per row): the
// statement as text with the row's values inline, executed directly each time, and the same
// statement prepared once per connection and executed with bound values. Prints the rows per
// second of each and their ratios to the bare loop. Each benchmark writes into a new, empty
// database. The server named by VELTRANA_PG_PORT (and _USER, _DATABASE), else one started
// here with scripts/pg_test_server.sh.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_databases.h"
#include "db/event_insert_rows.h"
#include "db/event_row.h"
#include "db/recording_progress.h"
#include "ratio_reporter.h"

namespace {

using namespace bench;

constexpr const char* kKey = "bench-recording";
// Bytes of a journal entry, as far as the position is concerned.
constexpr std::uint64_t kEntryBytes = 64;
constexpr int kRounds = 20;

// A recording on a new PostgreSQL database: the event tables, one device and the
// recording's progress row.
struct Recording {
    bool Open(benchmark::State& state) {
        const std::string source = NewDataSource(true);
        if (source.empty()) {
            state.SkipWithError("PostgreSQL is not available");
            return false;
        }
        db::JournalProgress position;
        progress.SetKey(kKey);
        if (!OpenEventStore(store, source) || !progress.Prepare(position)) {
            state.SkipWithError("the data source did not open");
            return false;
        }
        return true;
    }

    CEventStore store;
    db::CRecordingProgress progress{store.Connection()};
};

void BM_BareInsert(benchmark::State& state) {
    Recording recording;
    if (!recording.Open(state)) {
        return;
    }
    BarePreparedInsert bare(recording.store.Connection().GetConnectionHandle());
    StoreRowsWhileTiming(state, [&](std::uint64_t row) { return bare.Insert(NextEvent(row), 1); });
}

// The statement as the writer built it before: the update's text and the row's values
// inline, the key as the one parameter, executed directly.
void BM_TextWithProgress(benchmark::State& state) {
    Recording recording;
    if (!recording.Open(state)) {
        return;
    }
    const std::string into = CEventInsertRows::IntoText(recording.store.EventsTable());
    StoreRowsWhileTiming(state, [&](std::uint64_t row) {
        const std::string text =
            "WITH position AS (" + recording.progress.UpdateText({1, row * kEntryBytes}) + ") " +
            into + " VALUES ( " + CEventInsertRows::ValuesText(MakeEventRow(1, NextEvent(row))) +
            " )";
        return recording.store.Connection().Execute(text, {recording.progress.Key()}) != 0;
    });
}

void BM_PreparedWithProgress(benchmark::State& state) {
    Recording recording;
    if (!recording.Open(state)) {
        return;
    }
    StoreRowsWhileTiming(state, [&](std::uint64_t row) {
        return recording.store.StoreEventRowWithProgress(MakeEventRow(1, NextEvent(row)),
                                                         {1, row * kEntryBytes}, kKey) != 0;
    });
}

} // namespace

// Short rounds, many of them: the commits wait on the disk, which the machine's other work
// shares, and rounds that take turns quickly see the same disk.
BENCHMARK(BM_BareInsert)->Name("BM_BareInsert/PostgreSQL")->MinTime(0.3)->UseRealTime();
BENCHMARK(BM_TextWithProgress)->Name("BM_TextWithProgress/PostgreSQL")->MinTime(0.3)->UseRealTime();
BENCHMARK(BM_PreparedWithProgress)
    ->Name("BM_PreparedWithProgress/PostgreSQL")
    ->MinTime(0.3)
    ->UseRealTime();

int main(int argc, char** argv) {
    MakeOdbcEnvironment();
    StartPostgreSql();
    PrintOdbcErrors();
    RatioReporter reporter;
    RunInterleavedRounds(argc, argv, kRounds, reporter);
    reporter.PrintRatios("BM_TextWithProgress", "text WITH ... INSERT", "rows/s");
    reporter.PrintRatios("BM_PreparedWithProgress", "prepared WITH ... INSERT", "rows/s");
    benchmark::Shutdown();
    StopPostgreSql();
    return 0;
}
