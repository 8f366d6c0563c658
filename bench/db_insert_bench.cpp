// InsertEvent against a bare loop of the same INSERT through unixODBC (a fresh statement
// handle per row, autocommit), on SQLite3 and on PostgreSQL, in one run; prints the rows
// per second of each and their ratio. Each benchmark writes into a new, empty database.
// PostgreSQL: the server named by VELTRANA_PG_PORT (and _USER, _DATABASE), else one
// started here with scripts/pg_test_server.sh.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_store.h"
#include "db/odbc_error_report.h"
#include "link/tag_event.h"

namespace {

struct Environment {
    std::string root;
    std::string pgDir;
    std::string pgPort, pgUser, pgDatabase;
    int sources = 0;
};

Environment& Env() {
    static Environment env;
    return env;
}

std::string SourceDir() {
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A private ODBCINI and ODBCSYSINI, so no real data source is touched.
void MakeOdbcEnvironment() {
    char pattern[] = "/tmp/veltrana-bench-XXXXXX";
    Env().root = mkdtemp(pattern);
    const std::string sys = Env().root + "/odbcsys";
    QDir().mkpath(QString::fromStdString(sys));
    QFile::copy("/etc/odbcinst.ini", QString::fromStdString(sys + "/odbcinst.ini"));
    std::ofstream(Env().root + "/odbc.ini").flush();
    std::ofstream(sys + "/odbc.ini").flush();
    setenv("ODBCINI", (Env().root + "/odbc.ini").c_str(), 1);
    setenv("ODBCSYSINI", sys.c_str(), 1);
}

void StartPostgreSql() {
    Env().pgPort = Getenv("VELTRANA_PG_PORT");
    Env().pgUser = Getenv("VELTRANA_PG_USER");
    Env().pgDatabase = Getenv("VELTRANA_PG_DATABASE");
    if (!Env().pgPort.empty()) {
        return;
    }
    Env().pgDir = Env().root + "/pg";
    const std::string command =
        SourceDir() + "/scripts/pg_test_server.sh start " + Env().pgDir + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) {
        return;
    }
    char line[512];
    std::map<std::string, std::string> values;
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        const auto equals = text.find('=');
        if (text.rfind("export ", 0) == 0 && equals != std::string::npos) {
            values[text.substr(7, equals - 7)] =
                text.substr(equals + 1, text.find('\n') - equals - 1);
        }
    }
    pclose(out);
    Env().pgPort = values["VELTRANA_PG_PORT"];
    Env().pgUser = values["VELTRANA_PG_USER"];
    Env().pgDatabase = values["VELTRANA_PG_DATABASE"];
}

void StopPostgreSql() {
    if (!Env().pgDir.empty()) {
        std::system((SourceDir() + "/scripts/pg_test_server.sh stop " + Env().pgDir).c_str());
    }
    QDir(QString::fromStdString(Env().root)).removeRecursively();
}

void AppendDataSource(const std::string& name, const std::string& body) {
    std::ofstream(Env().root + "/odbc.ini", std::ios::app) << "\n[" << name << "]\n" << body;
}

// A new data source on an empty database; empty when the database is not available.
std::string NewDataSource(bool postgreSql) {
    const std::string name = "bench" + std::to_string(++Env().sources);
    if (!postgreSql) {
        AppendDataSource(name, "Driver=SQLite3\nDatabase=" + Env().root + "/" + name + ".db\n");
        return name;
    }
    if (Env().pgPort.empty()) {
        return "";
    }
    const std::string server =
        "Driver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" + Env().pgPort +
        "\nUsername=" + Env().pgUser + "\n";
    AppendDataSource(name + "admin", server + "Database=" + Env().pgDatabase + "\n");
    COdbcConnection admin;
    const std::string database = name + "_" + std::to_string(static_cast<long>(getpid()));
    if (!admin.DriverConnect("DSN=" + name + "admin") ||
        !admin.Execute("CREATE DATABASE " + database)) {
        return "";
    }
    AppendDataSource(name, server + "Database=" + database + "\n");
    return name;
}

// The recorded event, with a tag id that changes from row to row.
TagEvent NextEvent(std::uint64_t row) {
    TagEvent event{};
    event.direction = 1;
    for (int i = 0; i < 8; ++i) {
        event.tagId[i] = static_cast<std::uint8_t>(row >> (8 * i));
    }
    event.year = 7;
    event.month = 3;
    event.day = 5;
    event.hour = 14;
    event.minute = 7;
    event.second = 9;
    event.filterSet = 200;
    return event;
}

// Opens a new data source through the event store (which creates the tables).
bool OpenStore(benchmark::State& state, CEventStore& store, bool postgreSql) {
    const std::string source = NewDataSource(postgreSql);
    if (source.empty()) {
        state.SkipWithError("PostgreSQL is not available");
        return false;
    }
    store.hooks.readDataSourceName = [source] { return source; };
    store.hooks.showStatusText = [](unsigned, int) {};
    store.hooks.isRecording = [] { return true; };
    if (!store.OpenDatabase(1) || store.RegisterDevice(RfidServer()) != 1) {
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
    const SQLHDBC connection = store.connection.GetConnectionHandle();
    std::uint64_t row = 0;
    for (auto _ : state) {
        const TagEvent event = NextEvent(++row);
        char tagId[17];
        FormatTagId(event, tagId);
        char text[256];
        std::snprintf(text, sizeof text,
                      "INSERT INTO Events (TagID, Recorded, Direction, Filterset, DeviceID) VALUES "
                      "( '%s', {ts '%d-%02d-%02d %02d:%02d:%02d'}, '%c', %d, %d )",
                      tagId, 2000 + event.year, event.month, event.day, event.hour, event.minute,
                      event.second, event.direction ? '+' : '-', event.filterSet, 1);
        SQLHSTMT statement = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        const SQLRETURN result =
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Keeps the rows per second of every repetition for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                rate != run.counters.end()) {
                // "BM_InsertEvent/SQLite3/min_time:..." -> "BM_InsertEvent/SQLite3"
                const std::string name = run.benchmark_name();
                const std::string key = name.substr(0, name.find('/', name.find('/') + 1));
                rates[key].push_back(rate->second);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Mean rows per second of the runs of key; 0 when there were none.
    double Mean(const std::string& key) const {
        const auto found = rates.find(key);
        if (found == rates.end() || found->second.empty()) {
            return 0;
        }
        double sum = 0;
        for (double rate : found->second) {
            sum += rate;
        }
        return sum / static_cast<double>(found->second.size());
    }

private:
    std::map<std::string, std::vector<double>> rates;
};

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
    for (const std::string database : {"SQLite3", "PostgreSQL"}) {
        const double bare = reporter.Mean("BM_BareInsert/" + database);
        const double store = reporter.Mean("BM_InsertEvent/" + database);
        if (bare > 0 && store > 0) {
            std::printf("%-10s bare loop %6.0f rows/s, InsertEvent %6.0f rows/s, ratio %.3f\n",
                        database.c_str(), bare, store, store / bare);
        }
    }
    benchmark::Shutdown();
    StopPostgreSql();
    return 0;
}
