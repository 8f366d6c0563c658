// Recording through a database outage: 1,000 servers on 127.0.0.1 played by rfid-sim
// send direct events into a SQLite3 file through the recording control; the database's
// folder is taken away for 10 seconds and brought back. Per round: the cost of one
// journal append while the database is away (inside the delivery of the event), the
// process's CPU time per event while away, and the events per second stored from the
// reconnection until the journal is empty (replay and live events together). Three
// rounds; min, median and max are printed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "bench_timing.h"
#include "config/rfid_server.h"
#include "db/event_store.h"
#include "odbc/odbc_error_report.h"
#include "platform/fd_limit.h"
#include "platform/message_box.h"
#include "recording/recording_control.h"
#include "recording/recording_session.h"
#include "rfid_sim_process.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kServers = 1000;
constexpr int kRounds = 3;
constexpr int kAwayMs = 10000;
constexpr int kDrainLimitMs = 120000;
// Events per second and server: 500 per second in all, below what the file takes.
constexpr const char* kRate = "0.5";

// Times every event that goes to the journal because the database is away.
class BenchSession : public CRecordingSession {
public:
    double journalNs = 0;
    long journaled = 0;

    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_TAG_EVENT) {
            return CRecordingSession::WindowProc(message, wParam, lParam);
        }
        const bool away = Control().State() != CRecordingControl::DatabaseState::Storing;
        const auto begin = Clock::now();
        const LRESULT held = CRecordingSession::WindowProc(message, wParam, lParam);
        if (away) {
            journalNs += std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
            ++journaled;
        }
        return held;
    }
};

long CountRows(const std::string& source) {
    COdbcConnection connection;
    connection.suppressErrors = 1;
    if (!connection.DriverConnect("DSN=" + source) ||
        !connection.Execute("SELECT COUNT(*) FROM Events") || !connection.Fetch()) {
        return -1;
    }
    return std::atol(connection.GetColumnText(1).c_str());
}

struct Round {
    double appendNs = 0;
    double cpuUsPerEvent = 0;
    double storedPerSecond = 0;
    long journaled = 0;
};

void PrintStats(const char* name, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %10.1f  median %10.1f  max %10.1f  %s\n", name, values.front(),
                values[values.size() / 2], values.back(), unit);
}

bool RunRound(RfidSimProcess& sim, int round, Round& result) {
    const std::string folder = bench::Env().root + "/outage" + std::to_string(round);
    QDir().mkpath(QString::fromStdString(folder));
    const std::string source = "outage" + std::to_string(round);
    bench::AppendDataSource(source, "Driver=SQLite3\nDatabase=" + folder + "/e.db\n");

    BenchSession window;
    window.DatabaseSettings().dataSourceName = source;
    CRecordingControl& control = window.Control();
    std::vector<std::unique_ptr<RfidServer>> servers;
    std::vector<RfidServer*> records;
    for (int i = 0; i < kServers; ++i) {
        auto server = std::make_unique<RfidServer>();
        server->port = static_cast<std::uint16_t>(sim.Port(static_cast<std::size_t>(i)));
        records.push_back(server.get());
        servers.push_back(std::move(server));
    }
    if (!control.Start(records)) {
        return false;
    }
    control.StartAllRecorders(&window);
    bench::SpinUntil([] { return false; }, 3000);

    QDir().rename(QString::fromStdString(folder), QString::fromStdString(folder + ".away"));
    const double cpuBefore = bench::CpuSeconds();
    // An event loop that sleeps between events: the CPU time is the program's own.
    QEventLoop loop;
    QTimer::singleShot(kAwayMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuAway = bench::CpuSeconds() - cpuBefore;
    QDir().rename(QString::fromStdString(folder + ".away"), QString::fromStdString(folder));
    result.journaled = window.journaled;
    result.appendNs = window.journaled ? window.journalNs / window.journaled : 0;
    result.cpuUsPerEvent = window.journaled ? cpuAway * 1e6 / window.journaled : 0;

    bench::SpinUntil([&] { return control.State() == CRecordingControl::DatabaseState::Storing; },
                     kDrainLimitMs);
    const long rowsBefore = CountRows(source);
    QElapsedTimer clock;
    clock.start();
    const bool drained =
        bench::SpinUntil([&] { return control.WaitingEvents() == 0; }, kDrainLimitMs);
    const double seconds = clock.elapsed() / 1000.0;
    control.Stop(records);
    const long rowsAfter = CountRows(source);
    result.storedPerSecond = seconds > 0 ? (rowsAfter - rowsBefore) / seconds : 0;
    std::printf("round %d: %ld events journaled while away, %s in %.1f s after the "
                "reconnection\n",
                round, result.journaled, drained ? "drained" : "NOT drained", seconds);
    return drained;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::RaiseFileLimit();
    bench::MakeOdbcEnvironment();
    setenv("XDG_DATA_HOME", (bench::Env().root + "/data").c_str(), 1);
    db::SetOdbcErrorHandler([](const std::string& text) {
        std::fprintf(stderr, "unexpected ODBC error: %s\n", text.c_str());
        return IDOK;
    });
    platform::SetMessageBoxHandler([](unsigned, const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    });
    RfidSimProcess sim;
    if (!sim.Start({"--servers", QString::number(kServers), "--direct", "1000000", "--rate", kRate,
                    "--duration", "600000", "--quiet"},
                   30000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    std::vector<double> append, cpu, stored;
    for (int round = 1; round <= kRounds; ++round) {
        Round result;
        if (!RunRound(sim, round, result)) {
            return 1;
        }
        append.push_back(result.appendNs / 1000.0);
        cpu.push_back(result.cpuUsPerEvent);
        stored.push_back(result.storedPerSecond);
    }
    std::printf("\n1,000 servers, SQLite3 away for %d s, %d rounds:\n", kAwayMs / 1000, kRounds);
    PrintStats("journal append per event while away", append, "us");
    PrintStats("process CPU per event while away", cpu, "us");
    PrintStats("events stored per second after the return", stored, "rows/s");
    return 0;
}
