// The drain of the event journal once the database is back: 12,000 events in the journal
// (as an outage or a killed run leaves them), recording started on the SQLite3 file and
// on PostgreSQL, with GroupCommitMs 0 and 100; the socket timer runs as in the program,
// and the time from the start until the journal is empty gives the rows per second. They
// are set against the bare loop of one autocommitted prepared INSERT per row on the same
// database. Three rounds each; min, median and max are printed.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "bench_timing.h"
#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "recording/event_journal.h"
#include "recording/journal_location.h"
#include "recording/recording_control.h"

namespace {

constexpr int kEntries = 12000;
constexpr int kRounds = 3;
constexpr int kBareMs = 2000;
constexpr int kDrainLimitMs = 120000;

double BareRowsPerSecond(const std::string& source) {
    CEventStore store;
    if (!bench::OpenEventStore(store, source)) {
        return 0;
    }
    bench::BarePreparedInsert bare(store.Connection().GetConnectionHandle());
    static std::uint64_t row = 0;
    long rows = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kBareMs && bare.Insert(bench::NextEvent(++row), 1)) {
        ++rows;
    }
    return static_cast<double>(rows) * 1e9 / static_cast<double>(clock.nsecsElapsed());
}

// The journal that an outage left for source: kEntries events of one server.
bool WriteJournal(const std::string& source, const RfidServer& server) {
    CEventJournal journal;
    if (journal.Open(recording::JournalFolderFor(source, {})) !=
        CEventJournal::OpenResult::Opened) {
        return false;
    }
    EventRow row{};
    row.direction = '+';
    row.filterSet = 7;
    std::strcpy(row.recorded, "2024-05-17 12:30:45");
    for (int i = 0; i < kEntries; ++i) {
        std::snprintf(row.tagId, sizeof row.tagId, "%016X", i);
        if (!journal.Append(JournalLineKind::Event, server.host, server.port, server.eventClass,
                            server.comment, row)) {
            return false;
        }
    }
    return journal.Flush();
}

// Rows per second from the start of recording until the journal is empty; 0 on failure.
double DrainRowsPerSecond(const std::string& source, int groupCommitMs) {
    platform::WriteProfileInt("Settings", "GroupCommitMs", groupCommitMs);
    RfidServer server;
    server.host = "127.0.0.1";
    server.port = 1;
    server.eventClass = 2;
    server.disabled = 1;
    if (!WriteJournal(source, server)) {
        return 0;
    }
    CEventStore store;
    store.Settings().dataSourceName = source;
    store.Settings().quickConnect = 1;
    CRecordingControl control(store);
    QElapsedTimer clock;
    clock.start();
    std::vector<RfidServer*> records{&server};
    if (!control.Start(records)) {
        return 0;
    }
    const bool drained =
        bench::SpinUntil([&] { return control.WaitingEvents() == 0; }, kDrainLimitMs);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    control.Stop(records);
    return drained ? kEntries / seconds : 0;
}

void PrintStats(const std::string& name, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%-40s min %10.1f  median %10.1f  max %10.1f  %s\n", name.c_str(), values.front(),
                values[values.size() / 2], values.back(), unit);
}

} // namespace

int main(int argc, char** argv) {
    bench::MakeOdbcEnvironment();
    setenv("XDG_DATA_HOME", (bench::Env().root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (bench::Env().root + "/config").c_str(), 1);
    QCoreApplication app(argc, argv);
    bench::PrintOdbcErrors();
    platform::SetMessageBoxHandler([](unsigned, const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return platform::IDOK;
    });
    bench::StartPostgreSql();
    int status = 0;
    for (const bool postgreSql : {false, true}) {
        const char* name = postgreSql ? "PostgreSQL" : "SQLite3";
        std::vector<double> bare;
        std::vector<double> drains[2];
        const int modes[2] = {0, 100};
        for (int round = 0; round < kRounds; ++round) {
            const std::string bareSource = bench::NewDataSource(postgreSql);
            if (bareSource.empty()) {
                std::printf("%s: no database, skipped\n", name);
                break;
            }
            bare.push_back(BareRowsPerSecond(bareSource));
            for (int mode = 0; mode < 2; ++mode) {
                const double rate =
                    DrainRowsPerSecond(bench::NewDataSource(postgreSql), modes[mode]);
                if (rate <= 0) {
                    std::fprintf(stderr, "%s: the drain failed\n", name);
                    status = 1;
                }
                drains[mode].push_back(rate);
            }
        }
        if (bare.empty()) {
            continue;
        }
        std::printf("\n%s, %d journaled events, %d rounds:\n", name, kEntries, kRounds);
        PrintStats("bare autocommit loop", bare, "rows/s");
        for (int mode = 0; mode < 2; ++mode) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < bare.size(); ++i) {
                ratios.push_back(bare[i] > 0 ? drains[mode][i] / bare[i] : 0);
            }
            const std::string label = "drain, GroupCommitMs " + std::to_string(modes[mode]);
            PrintStats(label, drains[mode], "rows/s");
            PrintStats(label + ", x bare", ratios, "");
        }
    }
    bench::StopPostgreSql();
    return status;
}
