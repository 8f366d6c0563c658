// Data sources for the database tests: SQLite3 files and databases on the throw-away
// PostgreSQL server (VELTRANA_PG_PORT, _USER, _DATABASE, set by the test command), written
// into this test program's temporary ODBCINI. Header-only, shared with tests/dbgui.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/rfid_server.h"
#include "datasource/data_source_setup_prompt.h"
#include "datasource/login_prompt.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_error_report.h"
#include "platform/message_box.h"
#include "test_environment.h"

namespace dbtest {

constexpr const char* kSqliteDriver = "SQLite3";
constexpr const char* kPgDriver = "PostgreSQL ANSI";

struct PgServer {
    std::string port;
    std::string user;
    std::string database;
};

// The server the test command started, if any.
inline std::optional<PgServer> PgFromEnvironment() {
    const char* port = std::getenv("VELTRANA_PG_PORT");
    if (!port || !*port) {
        return std::nullopt;
    }
    const char* user = std::getenv("VELTRANA_PG_USER");
    const char* database = std::getenv("VELTRANA_PG_DATABASE");
    return PgServer{port, user ? user : "veltrana", database ? database : "veltrana_test"};
}

inline std::string UserIniPath() {
    return std::getenv("ODBCINI");
}
inline std::string SystemIniPath() {
    return std::string(std::getenv("ODBCSYSINI")) + "/odbc.ini";
}

// Appends a data source section to the user's (or the system's) odbc.ini.
inline void AppendDataSource(const std::string& name, const std::string& driver,
                             const std::vector<std::string>& entries, bool systemWide = false) {
    std::ofstream ini(systemWide ? SystemIniPath() : UserIniPath(), std::ios::app);
    ini << "\n[" << name << "]\nDriver=" << driver << "\n";
    for (const std::string& entry : entries) {
        ini << entry << "\n";
    }
}

inline int NextNumber() {
    static int counter = 0;
    return ++counter;
}

// A SQLite3 data source on a new, empty database file.
inline std::string AddSqliteDataSource(const std::string& prefix = "lite",
                                       bool systemWide = false) {
    const std::string name = prefix + std::to_string(NextNumber());
    const std::string file = testenv::MakeTempDir("sqlite") + "/events.db";
    AppendDataSource(name, kSqliteDriver, {"Database=" + file}, systemWide);
    return name;
}

// A SQLite3 data source whose file lies in a folder that does not exist.
inline std::string AddUnreachableSqliteDataSource(const std::string& name) {
    AppendDataSource(name, kSqliteDriver,
                     {"Database=" + testenv::Root() + "/no/such/folder/events.db"});
    return name;
}

inline std::vector<std::string> PgEntries(const PgServer& server, const std::string& database) {
    return {"Servername=127.0.0.1", "Port=" + server.port, "Database=" + database,
            "Username=" + server.user};
}

// Runs statements on a connection of their own to dataSource; false when one fails.
inline bool RunOnDataSource(const std::string& dataSource,
                            const std::vector<std::string>& statements) {
    COdbcConnection connection;
    if (!connection.DriverConnect("DSN=" + dataSource)) {
        return false;
    }
    for (const std::string& statement : statements) {
        if (!connection.Execute(statement)) {
            return false;
        }
    }
    return true;
}

// Runs statements on the server's own database; false when one fails.
inline bool RunOnPgServer(const PgServer& server, const std::vector<std::string>& statements) {
    const std::string name = "pgadmin" + std::to_string(NextNumber());
    AppendDataSource(name, kPgDriver, PgEntries(server, server.database));
    return RunOnDataSource(name, statements);
}

struct CreatedPgDatabase {
    PgServer server;
    std::string database;
};

// The databases this test program made on test servers.
inline std::vector<CreatedPgDatabase>& CreatedPgDatabases() {
    static std::vector<CreatedPgDatabase> databases;
    return databases;
}

// Drops them (connections still open to them as well), when the test program ends.
inline void DropCreatedPgDatabases() {
    for (const CreatedPgDatabase& created : CreatedPgDatabases()) {
        RunOnPgServer(created.server,
                      {"DROP DATABASE IF EXISTS " + created.database + " WITH (FORCE)"});
    }
    CreatedPgDatabases().clear();
}

// A PostgreSQL data source on a new, empty database of the test server. One left behind
// under the same name (by an earlier program of the same process id) is replaced.
inline std::string AddPgDataSource(const PgServer& server, const std::string& prefix = "pg") {
    const int number = NextNumber();
    const std::string database =
        "veltrana_t" + std::to_string(number) + "_" + std::to_string(static_cast<long>(::getpid()));
    EXPECT_TRUE(RunOnPgServer(server, {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)",
                                       "CREATE DATABASE " + database}));
    CreatedPgDatabases().push_back({server, database});
    // Registered after the first connection and the list exist, so that the drop runs
    // before their statics are destroyed.
    static const bool dropAtExit = std::atexit(DropCreatedPgDatabases) == 0;
    EXPECT_TRUE(dropAtExit);
    const std::string name = prefix + std::to_string(number);
    AppendDataSource(name, kPgDriver, PgEntries(server, database));
    return name;
}

// A server record with the fields that the database tests look at.
inline RfidServer Server(const std::string& host, std::uint16_t port,
                         const std::string& comment = "", int eventClass = 2) {
    RfidServer server;
    server.host = host;
    server.port = port;
    server.comment = comment;
    server.eventClass = eventClass;
    return server;
}

// The rows of query on connection, columns joined with '|'; nullopt when the query fails
// (before the tables exist, for instance).
inline std::optional<std::vector<std::string>> QueryRows(COdbcConnection& connection,
                                                         const std::string& query, int columns) {
    if (!connection.Execute(query)) {
        return std::nullopt;
    }
    std::vector<std::string> rows;
    while (connection.Fetch()) {
        std::string row = connection.GetColumnText(1);
        for (int c = 2; c <= columns; ++c) {
            row += "|" + connection.GetColumnText(c);
        }
        rows.push_back(row);
    }
    return rows;
}

// The same on a new connection to dataSource; nullopt also when it cannot connect.
inline std::optional<std::vector<std::string>> QueryRows(const std::string& dataSource,
                                                         const std::string& query, int columns) {
    COdbcConnection connection;
    if (!connection.DriverConnect("DSN=" + dataSource)) {
        return std::nullopt;
    }
    return QueryRows(connection, query, columns);
}

// Answers every ODBC error dialog with answer and keeps the texts; the previous handler
// comes back at the end of the scope.
class ErrorDialogRecorder {
public:
    explicit ErrorDialogRecorder(int answer = platform::IDOK) : answer(answer) {
        previous = db::SetOdbcErrorHandler([this](const std::string& message) {
            messages.push_back(message);
            return this->answer;
        });
    }
    ~ErrorDialogRecorder() { db::SetOdbcErrorHandler(previous); }
    ErrorDialogRecorder(const ErrorDialogRecorder&) = delete;
    ErrorDialogRecorder& operator=(const ErrorDialogRecorder&) = delete;

    int answer;
    std::vector<std::string> messages;

private:
    db::OdbcErrorHandler previous;
};

// handler installed with install for the life of the object; the previous one again
// afterwards.
template <class Handler, Handler (*install)(Handler)> class InstalledHandler {
public:
    explicit InstalledHandler(Handler handler) : previous(install(std::move(handler))) {}
    ~InstalledHandler() { install(std::move(previous)); }
    InstalledHandler(const InstalledHandler&) = delete;
    InstalledHandler& operator=(const InstalledHandler&) = delete;

private:
    Handler previous;
};

using LoginPrompt = InstalledHandler<db::LoginPromptHandler, db::SetLoginPromptHandler>;
using DataSourceSetup = InstalledHandler<db::DataSourceSetupHandler, db::SetDataSourceSetupHandler>;

} // namespace dbtest

namespace dbtest {

// A fixture run once per database: GetParam() is "SQLite3" or "PostgreSQL"; dataSource
// names a new, empty database. Without a test server the PostgreSQL runs are skipped.
class OnEachDatabase : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (IsPostgreSql()) {
            const auto server = PgFromEnvironment();
            if (!server) {
                GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
            }
            dataSource = AddPgDataSource(*server);
        } else {
            dataSource = AddSqliteDataSource();
        }
        SetUpDatabase();
    }
    // What a fixture prepares once the data source is there (not for a skipped test).
    virtual void SetUpDatabase() {}
    bool IsPostgreSql() const { return GetParam() == "PostgreSQL"; }

    std::string dataSource;
};

inline std::string DatabaseName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

} // namespace dbtest

#define INSTANTIATE_ON_EACH_DATABASE(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Databases, Suite, ::testing::Values("SQLite3", "PostgreSQL"),         \
                             dbtest::DatabaseName)
