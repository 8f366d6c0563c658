// The start of recording for many servers, and what they cost once connected: 1,000,
// 10,000 and 19,000 servers (or the counts given as arguments) played by rfid-sim on
// 127.0.0.1, several simulator processes of at most 5,000 servers each, recorded into a
// new SQLite3 file through the recording control. Per count: the time of picking one record
// per server (what the list does before the start), of Start (database, registration,
// recorders), of the first slice of connections, and from the start until
// every server reports; the longest the event loop went without turning meanwhile (a
// 5 ms timer that notes its largest gap); then, all idle, the heap and resident memory
// per connection, the CPU of one tick and the share of one core over 5 seconds. One
// round per count: the figures of a count hardly vary; the time to connect does with
// the machine's load.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_databases.h"
#include "bench_timing.h"
#include "db/event_store.h"
#include "link/rfid_server_recorder.h"
#include "platform/fd_limit.h"
#include "recording/distinct_servers.h"
#include "recording/recording_session.h"
#include "rfid_sim_process.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kServersPerSimulator = 5000;
constexpr int kConnectLimitMs = 120000;
constexpr int kIdleMs = 5000;
constexpr int kTimedTicks = 200;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Notes the largest gap between the firings of a 5 ms timer: how long the event loop
// was held at most.
class LoopGapMeter {
public:
    LoopGapMeter() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            largest = std::max(largest, now - last);
            last = now;
        });
    }
    void Start() {
        last = Clock::now();
        largest = Clock::duration::zero();
        timer.start();
    }
    double StopMs() {
        timer.stop();
        return Ms(largest);
    }

private:
    QTimer timer;
    Clock::time_point last;
    Clock::duration largest{};
};

int Reporting() {
    int n = 0;
    for (CDeviceRecorder* r = recorderList; r; r = r->next) {
        n += static_cast<CRfidServerRecorder*>(r)->connection.IsOnline() ? 1 : 0;
    }
    return n;
}

bool Measure(int count) {
    std::vector<std::unique_ptr<RfidSimProcess>> sims;
    std::vector<int> ports;
    for (int first = 0; first < count; first += kServersPerSimulator) {
        const int here = std::min(kServersPerSimulator, count - first);
        sims.push_back(std::make_unique<RfidSimProcess>());
        if (!sims.back()->Start(
                {"--servers", QString::number(here), "--quiet", "--duration", "600000"}, 60000)) {
            std::fprintf(stderr, "the simulator did not start\n");
            return false;
        }
        ports.insert(ports.end(), sims.back()->Ports().begin(), sims.back()->Ports().end());
    }
    const std::string source = bench::NewDataSource(false);
    CRecordingSession window;
    CEventStore& store = window.Store();
    store.Settings().dataSourceName = source;
    store.Settings().quickConnect = 1;
    store.SetDataSourceNameReader([source] { return source; });
    CRecordingControl& control = window.Control();
    std::vector<std::unique_ptr<RfidServer>> servers;
    std::vector<RfidServer*> records;
    for (int port : ports) {
        auto server = std::make_unique<RfidServer>();
        server->port = static_cast<std::uint16_t>(port);
        server->comment = "Tor " + std::to_string(port);
        records.push_back(server.get());
        servers.push_back(std::move(server));
    }
    malloc_trim(0);
    const std::size_t heapBefore = mallinfo2().uordblks;
    const long residentBefore = ResidentBytes();

    LoopGapMeter gaps;
    const auto begin = Clock::now();
    const std::vector<RfidServer*> distinct = recording::OnePerServer(records);
    const auto picked = Clock::now();
    if (distinct.size() != records.size() || !control.Start(records)) {
        std::fprintf(stderr, "recording did not start\n");
        return false;
    }
    const auto started = Clock::now();
    control.StartAllRecorders(&window);
    const auto firstSlice = Clock::now();
    gaps.Start();
    const bool all = bench::SpinUntil([&] { return Reporting() == count; }, kConnectLimitMs);
    const auto connected = Clock::now();
    const double gapMs = gaps.StopMs();
    bench::SpinUntil([] { return PostedMessageCount() == 0; }, 5000);
    bench::SpinUntil([] { return false; }, 500);
    malloc_trim(0);
    const double heapPer = static_cast<double>(mallinfo2().uordblks - heapBefore) / count;
    const double residentPer = static_cast<double>(ResidentBytes() - residentBefore) / count;

    double cpu = bench::CpuSeconds();
    for (int i = 0; i < kTimedTicks; ++i) {
        control.Tick();
    }
    const double tickUs = (bench::CpuSeconds() - cpu) * 1e6 / kTimedTicks;
    cpu = bench::CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double idlePercent =
        100.0 * (bench::CpuSeconds() - cpu) / (static_cast<double>(wall.nsecsElapsed()) * 1e-9);

    std::printf("%6d servers: one per server %5.1f ms, Start %7.1f ms, first slice %6.1f ms, all "
                "reporting after %8.1f ms%s, "
                "longest loop gap %6.1f ms; idle: %6.0f B heap and %6.0f B resident per "
                "connection, %7.1f us CPU per tick, %5.2f %% of one core\n",
                count, Ms(picked - begin), Ms(started - picked), Ms(firstSlice - started),
                Ms(connected - begin), all ? "" : " (NOT all)", gapMs, heapPer, residentPer, tickUs,
                idlePercent);
    std::fflush(stdout);
    control.Stop(records);
    return all;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long limit = platform::RaiseFileLimit();
    bench::MakeOdbcEnvironment();
    setenv("XDG_DATA_HOME", (bench::Env().root + "/data").c_str(), 1);
    // Dialogs and message boxes print to standard error: none is expected.
    bench::PrintOdbcErrors();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {1000, 10000, 19000};
    }
    std::printf("descriptor limit %ld\n", limit);
    int failed = 0;
    for (int count : counts) {
        if (count > 0 && !Measure(count)) {
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
