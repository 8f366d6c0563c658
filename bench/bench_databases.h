// The databases of the benchmarks: a private ODBC environment, the PostgreSQL server to
// use, new data sources on empty databases, and the bare insert loop (the event INSERT
// prepared once through unixODBC, executed per row with autocommit) that the program's own
// figures are compared with.
#pragma once

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "config/rfid_server.h"
#include "db/event_store.h"
#include "event/tag_event.h"
#include "odbc/odbc_error_report.h"

namespace bench {

struct Environment {
    std::string root;
    std::string pgDir;
    std::string pgPort, pgUser, pgDatabase;
    int sources = 0;
};

inline Environment& Env() {
    static Environment env;
    return env;
}

inline std::string SourceDir() {
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

inline std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A private ODBCINI and ODBCSYSINI below a new temporary folder, so no real data source
// is touched.
inline void MakeOdbcEnvironment() {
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

// The PostgreSQL server named by VELTRANA_PG_PORT (and _USER, _DATABASE); false when
// none is named.
inline bool UsePostgreSqlFromEnvironment() {
    Env().pgPort = Getenv("VELTRANA_PG_PORT");
    Env().pgUser = Getenv("VELTRANA_PG_USER");
    Env().pgDatabase = Getenv("VELTRANA_PG_DATABASE");
    return !Env().pgPort.empty();
}

// The server named by the environment, else one started with scripts/pg_test_server.sh.
inline void StartPostgreSql() {
    if (UsePostgreSqlFromEnvironment()) {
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

// ODBC error dialogs of a benchmark go to standard error and count as answered with OK.
inline void PrintOdbcErrors() {
    db::SetOdbcErrorHandler([](const std::string& message) {
        std::fprintf(stderr, "ODBC: %s\n", message.c_str());
        return 1;
    });
}

// Stops the server that StartPostgreSql started, and removes the temporary folder.
inline void StopPostgreSql() {
    if (!Env().pgDir.empty()) {
        // Best effort at the end of a run: a server that does not stop is reported by the
        // script itself.
        if (std::system((SourceDir() + "/scripts/pg_test_server.sh stop " + Env().pgDir).c_str()) !=
            0) {
            std::fputs("the test server did not stop cleanly\n", stderr);
        }
    }
    QDir(QString::fromStdString(Env().root)).removeRecursively();
}

inline void AppendDataSource(const std::string& name, const std::string& body) {
    std::ofstream(Env().root + "/odbc.ini", std::ios::app) << "\n[" << name << "]\n" << body;
}

// The file of the SQLite3 data source that NewDataSource made.
inline std::string SqliteFileOf(const std::string& source) {
    return Env().root + "/" + source + ".db";
}

// A new data source on an empty database; empty when the database is not available.
inline std::string NewDataSource(bool postgreSql) {
    const std::string name = "bench" + std::to_string(++Env().sources);
    if (!postgreSql) {
        AppendDataSource(name, "Driver=SQLite3\nDatabase=" + SqliteFileOf(name) + "\n");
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

// Opens source through the event store (which creates the tables) and registers one
// device; false when that failed.
inline bool OpenEventStore(CEventStore& store, const std::string& source) {
    store.SetDataSourceNameReader([source] { return source; });
    return store.OpenDatabase(1) && store.RegisterDevice(RfidServer()) >= 1;
}

// The recorded event, with a tag id that changes from row to row.
inline TagEvent NextEvent(std::uint64_t row) {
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

// Calls storeRow(n) for the n-th iteration (from 1) while the benchmark runs, each row an
// item; the first row that storeRow fails to store ends the benchmark with an error.
template <typename StoreRow> void StoreRowsWhileTiming(benchmark::State& state, StoreRow storeRow) {
    std::uint64_t row = 0;
    for (auto _ : state) {
        if (!storeRow(++row)) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The bare loop that the program is measured against: the event INSERT prepared once on
// the connection, its five parameters bound once, executed per row with autocommit. That
// is the limit of one autocommitted insert per event.
class BarePreparedInsert {
public:
    explicit BarePreparedInsert(SQLHDBC connection) {
        SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        const char* text = "INSERT INTO Events (TagID, Recorded, Direction, Filterset, DeviceID) "
                           "VALUES ( ?, ?, ?, ?, ? )";
        ready = SQL_SUCCEEDED(
            SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS));
        SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 16, 0, tagId,
                         sizeof tagId, &tagLength);
        SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_TYPE_TIMESTAMP, 19, 0, time,
                         sizeof time, &timeLength);
        SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 1, 0, direction,
                         sizeof direction, &directionLength);
        SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &filterSet,
                         0, nullptr);
        SQLBindParameter(statement, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &deviceId,
                         0, nullptr);
    }
    ~BarePreparedInsert() { SQLFreeHandle(SQL_HANDLE_STMT, statement); }
    BarePreparedInsert(const BarePreparedInsert&) = delete;
    BarePreparedInsert& operator=(const BarePreparedInsert&) = delete;

    // One row; false when the insert failed.
    bool Insert(const TagEvent& event, int device) {
        if (!ready) {
            return false;
        }
        FormatTagId(event, tagId);
        std::snprintf(time, sizeof time, "%d-%02d-%02d %02d:%02d:%02d", 2000 + event.year,
                      event.month, event.day, event.hour, event.minute, event.second);
        direction[0] = event.direction ? '+' : '-';
        filterSet = event.filterSet;
        deviceId = device;
        return SQL_SUCCEEDED(SQLExecute(statement));
    }

private:
    SQLHSTMT statement = SQL_NULL_HSTMT;
    bool ready = false;
    char tagId[17] = {};
    char time[32] = {};
    char direction[2] = {};
    SQLINTEGER filterSet = 0;
    SQLINTEGER deviceId = 0;
    SQLLEN tagLength = 16;
    SQLLEN timeLength = SQL_NTS;
    SQLLEN directionLength = 1;
};

} // namespace bench
