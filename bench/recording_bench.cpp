// Recording from end to end, along the program's own path: a main window with its device
// list and a configuration of 1,000 servers on 127.0.0.1 played by rfid-sim, recording
// started with command 32788, the event loop running for a fixed time and the stored rows
// counted in the database; once with the window shown (live status column and status
// bar) and once minimised, as the program runs when started with -R. On SQLite3 and
// PostgreSQL, in turns with the bare insert loop on the same database and with the limit
// shapes of grouped commits (bench/limit_shapes.h, in the writer's transactions of 5,000
// rows) on databases of their own on the same server and disk; the ratios are printed at
// the end, those of the grouped recording to the best shape through ODBC and to the
// physical limit round by round. Then 1,000 connected idle servers: the share of one core
// while the 100 ms timer runs, and the heap that recording takes per connection.
// PostgreSQL: the server named by VELTRANA_PG_PORT (and _USER, _DATABASE); without it
// only SQLite3 is measured. Start one with
//   eval "$(bash scripts/pg_test_server.sh start DIR)"  (and stop DIR afterwards).
// The grouped recording against its limits alone:
//   build/bench/recording_bench --benchmark_filter='Bare|Grouped|Limit'.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "bench_databases.h"
#include "bench_timing.h"
#include "config/ostrel_doc.h"
#include "limit_shapes.h"
#include "link/async_tcp_socket.h"
#include "odbc/odbc_error_report.h"
#include "platform/fd_limit.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "ratio_reporter.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "rfid_sim_process.h"
#include "ui/main_frame.h"
#include "ui/ostrel_view.h"

// Every heap allocation of the process, the ODBC drivers' and Qt's included: the
// program's malloc is the one every library calls.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
static std::atomic<unsigned long long> heapAllocations{0};
extern "C" void* malloc(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

namespace {

using namespace platform;
using bench::SpinUntil;

constexpr int kServers = 1000;
// Far more direct events per connection than one round can store: the database is the
// limit, never the simulator.
constexpr int kEventsPerConnection = 30000;
constexpr int kRounds = 4;
constexpr int kBareMs = 2000;
// Connections are made and the queues fill in the warm-up; the rows of the measured time
// are counted.
constexpr int kWarmUpMs = 1000;
constexpr int kMeasureMs = 2500;
constexpr int kIdleMs = 10000;
constexpr int kConnectTimeoutMs = 30000;
// GroupCommitMs of the grouped recording runs.
constexpr int kGroupCommitMs = 100;
// Time that a limit shape stores for in a run (generating its rows is not counted).
constexpr int kLimitMs = kMeasureMs;
// The limit shapes' transactions: as large as the database writer makes them under a
// flood (its bound, recording/journal_drain.cpp), so that a limit is one for the
// program's own transactions. In whole statements of every shape.
constexpr std::size_t kWriterTransactionRows = 5000;
// The limit shapes' tag ids start far above the bare loop's.
constexpr std::uint64_t kFirstLimitRow = std::uint64_t{1} << 40;
constexpr const char* kDatabaseNames[] = {"SQLite3", "PostgreSQL"};

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Bytes in use on the heap, including the chunks malloc maps by themselves.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

int ReportingConnections() {
    int n = 0;
    for (const CAsyncTcpSocket* s = socketList; s; s = s->Next()) {
        n += s->State() == CAsyncTcpSocket::StateReporting ? 1 : 0;
    }
    return n;
}

// The program's main window with a configuration of class-2 servers on the simulator's
// ports, shown as in normal use.
class RecordingWindow {
public:
    RecordingWindow() : frame(document, session, nullptr) {}
    ~RecordingWindow() {
        if (IsRecording()) {
            ToggleRecording();
        }
        SetMainWindow(nullptr);
    }

    void AddServers(const std::vector<int>& ports, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < ports.size(); ++i) {
            auto server = std::make_unique<RfidServer>();
            server->host = "127.0.0.1";
            server->port = static_cast<std::uint16_t>(ports[i]);
            server->eventClass = 2;
            server->interval = 300;
            document.AddServer(std::move(server));
        }
        frame.GetActiveView()->OnInitialUpdate();
        if (!frame.isVisible()) {
            frame.show();
        }
        DeliverPostedMessages();
        QApplication::processEvents();
    }

    // Starts recording into source, then minimises the window when asked to, as the
    // program does when started with -R; false when recording did not start.
    bool Start(const std::string& source, bool minimise) {
        SetMainWindow(&frame);
        frame.DataSourceBox()->setEditText(QString::fromStdString(source));
        ToggleRecording();
        if (minimise) {
            SendMessage(&frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            QApplication::processEvents();
        }
        return IsRecording();
    }
    // Stops recording and shows the window again.
    void Stop() {
        if (IsRecording()) {
            ToggleRecording();
        }
        frame.showNormal();
        DeliverPostedMessages();
        QApplication::processEvents();
    }
    bool IsRecording() { return frame.GetActiveView()->IsRecording(); }
    // Whether the view takes the window for minimised (and leaves its status column alone).
    bool IsMinimised() { return frame.GetActiveView()->IsMinimized(); }

private:
    void ToggleRecording() { SendMessage(&frame, WM_COMMAND, res::cmd::RecordStartStop, 0); }

    COstrelDoc document;
    CRecordingSession session;
    CMainFrame frame;
};

// One database of the run: its data source, and a connection of its own that counts the
// stored rows.
struct Database {
    std::string source;
    COdbcConnection counter;

    long CountRows() {
        long rows = -1;
        if (counter.Execute("SELECT COUNT(*) FROM Events") && counter.Fetch()) {
            rows = std::atol(counter.GetColumnText(1).c_str());
        }
        // Ends the read, so no lock stays on the table.
        while (counter.Fetch()) {
        }
        SQLFreeStmt(counter.GetStatementHandle(), SQL_CLOSE);
        return rows;
    }
};

// The two databases of the run (SQLite3, PostgreSQL), made on first use.
std::unique_ptr<Database> databases[2];
bool databaseTried[2] = {false, false};

// The database, with its tables made by the event store as recording would; null when it
// is not available.
Database* DatabaseFor(bool postgreSql) {
    const int i = postgreSql ? 1 : 0;
    if (!databaseTried[i]) {
        databaseTried[i] = true;
        auto database = std::make_unique<Database>();
        database->source = bench::NewDataSource(postgreSql);
        CEventStore store;
        if (!database->source.empty() && bench::OpenEventStore(store, database->source) &&
            database->counter.DriverConnect("DSN=" + database->source)) {
            databases[i] = std::move(database);
        }
    }
    return databases[i].get();
}

// The simulator sending direct events as fast as they are taken, and the window with its
// 1,000 servers; made by the first recording run, ended before the idle run.
struct LoadedSetup {
    RfidSimProcess sim;
    std::unique_ptr<RecordingWindow> window;
};
std::unique_ptr<LoadedSetup> loaded;

RecordingWindow* LoadedWindow() {
    if (!loaded) {
        loaded = std::make_unique<LoadedSetup>();
        if (!loaded->sim.Start({"--servers", QString::number(kServers), "--direct",
                                QString::number(kEventsPerConnection), "--quiet", "--duration",
                                "600000"},
                               20000) ||
            loaded->sim.Ports().size() != static_cast<std::size_t>(kServers)) {
            return nullptr;
        }
        loaded->window = std::make_unique<RecordingWindow>();
        loaded->window->AddServers(loaded->sim.Ports(), 0, kServers);
    }
    return loaded->window.get();
}

// The database of the run, or null after the reason was given to state.
Database* UsableDatabase(benchmark::State& state, bool postgreSql) {
    if (postgreSql && bench::Env().pgPort.empty()) {
        state.SkipWithError("VELTRANA_PG_PORT is not set");
        return nullptr;
    }
    Database* database = DatabaseFor(postgreSql);
    if (!database) {
        state.SkipWithError("the data source did not open");
    }
    return database;
}

// The bare loop for kBareMs on the database that recording writes into.
void BM_BareInsert(benchmark::State& state, bool postgreSql) {
    Database* database = UsableDatabase(state, postgreSql);
    CEventStore store;
    if (!database) {
        return;
    }
    if (!bench::OpenEventStore(store, database->source)) {
        state.SkipWithError("the data source did not open");
        return;
    }
    bench::BarePreparedInsert bare(store.Connection().GetConnectionHandle());
    static std::uint64_t row = 0;
    for (auto _ : state) {
        long rows = 0;
        const double cpuBefore = bench::CpuSeconds();
        const unsigned long long allocationsBefore = heapAllocations.load();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kBareMs) {
            if (!bare.Insert(bench::NextEvent(++row), 1)) {
                state.SkipWithError("insert failed");
                break;
            }
            ++rows;
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const double cpu = bench::CpuSeconds() - cpuBefore;
        state.SetIterationTime(seconds);
        state.SetItemsProcessed(rows);
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["cpu_us_per_row"] = rows > 0 ? cpu * 1e6 / static_cast<double>(rows) : 0;
        // The driver's own share of the recording's allocations per row.
        state.counters["allocs_per_row"] =
            rows > 0 ? static_cast<double>(heapAllocations.load() - allocationsBefore) /
                           static_cast<double>(rows)
                     : 0;
    }
}

// The program records from 1,000 servers into the database, with the window shown or
// minimised; the rows stored in kMeasureMs after the warm-up are counted.
void BM_Recording(benchmark::State& state, bool postgreSql, bool minimised, int groupCommitMs) {
    platform::WriteProfileInt("Settings", "GroupCommitMs", groupCommitMs);
    Database* database = UsableDatabase(state, postgreSql);
    if (!database) {
        return;
    }
    RecordingWindow* window = LoadedWindow();
    if (!window) {
        state.SkipWithError("simulator did not start");
        return;
    }
    for (auto _ : state) {
        if (!window->Start(database->source, minimised)) {
            state.SkipWithError("recording did not start");
            break;
        }
        RunEventLoopFor(kWarmUpMs);
        const int reporting = ReportingConnections();
        const bool minimisedNow = window->IsMinimised();
        const long rowsBefore = database->CountRows();
        const double cpuBefore = bench::CpuSeconds();
        const unsigned long long allocationsBefore = heapAllocations.load();
        QElapsedTimer clock;
        clock.start();
        RunEventLoopFor(kMeasureMs);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const double cpu = bench::CpuSeconds() - cpuBefore;
        const double allocations = static_cast<double>(heapAllocations.load() - allocationsBefore);
        const long rowsAfter = database->CountRows();
        window->Stop();
        platform::WriteProfileInt("Settings", "GroupCommitMs", 0);
        const double stored = static_cast<double>(rowsAfter - rowsBefore);
        state.SetIterationTime(seconds);
        state.SetItemsProcessed(rowsAfter - rowsBefore);
        state.counters["rows"] = stored;
        state.counters["reporting"] = reporting;
        state.counters["minimised"] = minimisedNow ? 1 : 0;
        state.counters["cpu_us_per_row"] = stored > 0 ? cpu * 1e6 / stored : 0;
        // Socket to stored row, with the counting of the rows by the benchmark itself.
        state.counters["allocs_per_row"] = stored > 0 ? allocations / stored : 0;
        if (rowsBefore < 0 || rowsAfter < 0 || stored <= 0) {
            state.SkipWithError("no rows were stored");
        } else if (minimisedNow != minimised) {
            state.SkipWithError("the window is not in the state measured");
        }
    }
}

// The limit shapes of SQLite3 and PostgreSQL, as registered.
std::vector<bench::LimitShape> limitShapes[2];

// A limit shape on a database of its own, made on its first run.
struct LimitDatabase {
    CEventStore store;
    std::unique_ptr<bench::BatchStore> shape;
};
std::map<std::string, std::unique_ptr<LimitDatabase>> limitDatabases;

std::string LimitKey(const bench::LimitShape& shape, bool postgreSql) {
    return "BM_Limit" + shape.id + "/" + kDatabaseNames[postgreSql ? 1 : 0];
}

// The shape's database, made on first use; null when it is not available.
LimitDatabase* LimitDatabaseFor(const bench::LimitShape& shape, bool postgreSql) {
    std::unique_ptr<LimitDatabase>& database = limitDatabases[LimitKey(shape, postgreSql)];
    if (!database) {
        auto made = std::make_unique<LimitDatabase>();
        const std::string source = bench::NewDataSource(postgreSql);
        if (source.empty() || !bench::OpenEventStore(made->store, source)) {
            return nullptr;
        }
        made->shape = shape.make(made->store, source);
        database = std::move(made);
    }
    return database.get();
}

// The limit shape stores for kLimitMs, in transactions of kWriterTransactionRows, into its
// database emptied before; the rate is that of the stores alone.
void BM_Limit(benchmark::State& state, bool postgreSql, const bench::LimitShape& shape) {
    if (postgreSql && bench::Env().pgPort.empty()) {
        state.SkipWithError("VELTRANA_PG_PORT is not set");
        return;
    }
    LimitDatabase* database = LimitDatabaseFor(shape, postgreSql);
    if (!database) {
        state.SkipWithError("the data source did not open");
        return;
    }
    static std::uint64_t row = kFirstLimitRow;
    std::vector<EventRow> batch;
    for (auto _ : state) {
        database->store.Connection().Execute(postgreSql ? "TRUNCATE Events" : "DELETE FROM Events");
        long rows = 0;
        std::int64_t storingNs = 0;
        for (std::size_t turn = 0; storingNs < std::int64_t{kLimitMs} * 1000000; ++turn) {
            batch.resize(shape.batchSizes[turn % shape.batchSizes.size()]);
            for (EventRow& made : batch) {
                made = MakeEventRow(1, bench::NextEvent(++row));
            }
            QElapsedTimer clock;
            clock.start();
            if (!database->shape->Store(batch.data(), batch.size())) {
                state.SkipWithError("store failed");
                break;
            }
            storingNs += clock.nsecsElapsed();
            rows += static_cast<long>(batch.size());
        }
        state.SetIterationTime(static_cast<double>(storingNs) * 1e-9);
        state.SetItemsProcessed(rows);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

// For each database: the grouped recording's rates, the limit shapes' and the ratios round
// by round of the one to the best shape through ODBC (the higher of them in each round)
// and to the physical limit.
void PrintLimitRatios(const bench::RatioReporter& reporter) {
    const auto print = [](const std::string& database, const std::string& what,
                          const bench::RatioReporter::Spread& spread, const char* unit) {
        std::printf("%-10s %-50s min %9.3f  median %9.3f  max %9.3f %s\n", database.c_str(),
                    what.c_str(), spread.min, spread.median, spread.max, unit);
    };
    for (const bool postgreSql : {false, true}) {
        const std::string database = kDatabaseNames[postgreSql ? 1 : 0];
        const std::string grouped = "BM_RecordingGrouped/" + database;
        const auto thousands = [&](const std::string& key) {
            bench::RatioReporter::Spread spread = reporter.RateSpread(key);
            return bench::RatioReporter::Spread{spread.min / 1000, spread.median / 1000,
                                                spread.max / 1000};
        };
        if (reporter.Mean(grouped) <= 0) {
            continue;
        }
        print(database, "grouped", thousands(grouped), "k rows/s");
        std::vector<std::string> odbc;
        std::string odbcNames, physical, physicalName;
        for (const bench::LimitShape& shape : limitShapes[postgreSql ? 1 : 0]) {
            const std::string key = LimitKey(shape, postgreSql);
            if (reporter.Mean(key) <= 0) {
                continue;
            }
            print(database, shape.name, thousands(key), "k rows/s");
            if (shape.kind == bench::LimitKind::Odbc) {
                odbc.push_back(key);
                odbcNames += (odbcNames.empty() ? "" : ", ") + shape.name;
            } else {
                physical = key;
                physicalName = shape.name;
            }
        }
        if (!odbc.empty()) {
            print(database, "grouped / best ODBC (" + odbcNames + ")",
                  reporter.RatioSpread(odbc, grouped), "");
        }
        if (!physical.empty()) {
            print(database, "grouped / physical limit (" + physicalName + ")",
                  reporter.RatioSpread(physical, grouped), "");
        }
    }
}

// 1,000 connected servers that send nothing: recording into SQLite3 with the 100 ms
// timer running. The heap per connection is the growth of a start with 1,000 servers
// less that of a start with one (the open database, the same in both).
void BM_Idle1000Connections(benchmark::State& state) {
    loaded.reset();
    RfidSimProcess sim;
    if (!sim.Start({"--servers", QString::number(kServers), "--quiet", "--duration", "300000"},
                   20000) ||
        sim.Ports().size() != static_cast<std::size_t>(kServers)) {
        state.SkipWithError("simulator did not start");
        return;
    }
    const std::string source = bench::NewDataSource(false);
    RecordingWindow window;
    const auto startAndMeasure = [&](int servers) {
        DeliverPostedMessages();
        const double before = HeapInUse();
        if (!window.Start(source, false) ||
            !SpinUntil([&] { return ReportingConnections() == servers; }, kConnectTimeoutMs)) {
            return -1.0;
        }
        SpinUntil([] { return PostedMessageCount() == 0; }, 5000);
        QApplication::processEvents();
        return HeapInUse() - before;
    };
    window.AddServers(sim.Ports(), 0, 1);
    const double growthOne = startAndMeasure(1);
    window.Stop();
    window.AddServers(sim.Ports(), 1, kServers);
    const double growthAll = startAndMeasure(kServers);
    if (growthOne < 0 || growthAll < 0) {
        state.SkipWithError("not every server reached direct reporting");
        return;
    }
    for (auto _ : state) {
        const double cpuBefore = bench::CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        RunEventLoopFor(kIdleMs);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const double cpu = bench::CpuSeconds() - cpuBefore;
        state.SetIterationTime(seconds);
        state.counters["idle_core_percent"] = 100.0 * cpu / seconds;
        state.counters["reporting"] = ReportingConnections();
    }
    state.counters["heap_bytes_per_connection"] = (growthAll - growthOne) / (kServers - 1);
    state.counters["heap_growth_1000_servers"] = growthAll;
    state.counters["heap_growth_1_server"] = growthOne;
    window.Stop();
}

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Bare loop and recording (window shown, window minimised) in turns, the order reversed
// every round, so that the database's background work (checkpoints, file growth) falls
// on all alike.
void RegisterBenchmarks() {
    for (const bool postgreSql : {false, true}) {
        limitShapes[postgreSql ? 1 : 0] = bench::LimitShapes(postgreSql);
        for (bench::LimitShape& shape : limitShapes[postgreSql ? 1 : 0]) {
            shape.batchSizes = {kWriterTransactionRows};
        }
    }
    for (int round = 1; round <= kRounds; ++round) {
        for (const bool postgreSql : {false, true}) {
            const std::string database = kDatabaseNames[postgreSql ? 1 : 0];
            const std::string suffix = "/" + database + "/round:" + std::to_string(round);
            std::vector<std::pair<std::string, std::function<void(benchmark::State&)>>> runs = {
                {"BM_BareInsert",
                 [postgreSql](benchmark::State& s) { BM_BareInsert(s, postgreSql); }},
                {"BM_Recording",
                 [postgreSql](benchmark::State& s) { BM_Recording(s, postgreSql, false, 0); }},
                {"BM_RecordingMinimised",
                 [postgreSql](benchmark::State& s) { BM_Recording(s, postgreSql, true, 0); }},
                {"BM_RecordingGrouped",
                 [postgreSql](benchmark::State& s) {
                     BM_Recording(s, postgreSql, true, kGroupCommitMs);
                 }},
            };
            for (const bench::LimitShape& shape : limitShapes[postgreSql ? 1 : 0]) {
                runs.emplace_back("BM_Limit" + shape.id, [postgreSql, shape](benchmark::State& s) {
                    BM_Limit(s, postgreSql, shape);
                });
            }
            if (round % 2 == 0) {
                std::reverse(runs.begin(), runs.end());
            }
            for (auto& [name, run] : runs) {
                Register(name + suffix, std::move(run));
            }
        }
    }
    Register("BM_Idle1000Connections", BM_Idle1000Connections);
}

} // namespace

int main(int argc, char** argv) {
    platform::RaiseFileLimit();
    bench::MakeOdbcEnvironment();
    // Settings go to the temporary folder, never to the user's.
    setenv("HOME", bench::Env().root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (bench::Env().root + "/config").c_str(), 1);
    const std::string runtimeDir = bench::Env().root + "/runtime";
    mkdir(runtimeDir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!bench::UsePostgreSqlFromEnvironment()) {
        std::printf("VELTRANA_PG_PORT is not set: PostgreSQL is skipped "
                    "(eval \"$(bash scripts/pg_test_server.sh start DIR)\" starts one)\n");
    }
    QApplication app(argc, argv);
    platform::SetMessageBoxHandler([](unsigned, const std::string& text) {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
        return platform::IDOK;
    });
    db::SetOdbcErrorHandler([](const std::string& message) {
        std::fprintf(stderr, "ODBC: %s\n", message.c_str());
        return platform::IDOK;
    });
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    loaded.reset();
    databases[0].reset();
    databases[1].reset();
    limitDatabases.clear();
    reporter.PrintRatios("BM_Recording", "recording", "events/s");
    reporter.PrintRatios("BM_RecordingMinimised", "minimised", "events/s");
    reporter.PrintRatios("BM_RecordingGrouped", "grouped", "events/s");
    PrintLimitRatios(reporter);
    // The whole process's CPU per stored event beside the bare loop's per row. The program
    // commits in batches under this flood, so its CPU per event can be below the bare
    // loop's, which commits every row: the two are shown, not subtracted.
    for (const std::string database : {"SQLite3", "PostgreSQL"}) {
        for (const std::string benchmark : {"BM_Recording", "BM_RecordingMinimised"}) {
            const double program = reporter.Mean(benchmark + "/" + database, "cpu_us_per_row");
            const double bare = reporter.Mean("BM_BareInsert/" + database, "cpu_us_per_row");
            if (program > 0 && bare > 0) {
                std::printf("%-10s %-21s CPU per event %6.1f us, bare loop per row %6.1f us\n",
                            database.c_str(), benchmark.c_str(), program, bare);
            }
        }
    }
    benchmark::Shutdown();
    bench::StopPostgreSql();
    return 0;
}
