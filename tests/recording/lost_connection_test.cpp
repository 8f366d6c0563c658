// A PostgreSQL server that refuses to write (set read-only, a standby, one still in
// recovery) counts as a lost connection, so that the recording reconnects and may reach
// the promoted primary, with the states and texts that psqlODBC really reports.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "own_pg_server.h"
#include "recording/lost_connection.h"

namespace {

struct Failure {
    std::string state;
    std::string text;
};

// Runs statement on a new, quiet connection to dataSource, after the setup statements;
// the state and diagnostics of its failure (empty when it ran).
Failure FailureOf(const std::string& dataSource, const std::vector<std::string>& setup,
                  const std::string& statement) {
    COdbcConnection connection;
    connection.suppressErrors = 1;
    EXPECT_EQ(connection.DriverConnect("DSN=" + dataSource), 1);
    for (const std::string& text : setup) {
        EXPECT_EQ(connection.Execute(text), 1) << text;
    }
    if (connection.Execute(statement)) {
        return {};
    }
    return {connection.LastSqlState(), connection.GetDiagnostics(SQL_HANDLE_STMT)};
}

TEST(LostConnection, ReadOnlyAndRecoveryTextsCountAsLost) {
    struct Case {
        const char* state;
        const char* text;
        bool lost;
    };
    const Case cases[] = {
        {"25006", "ERROR: cannot execute INSERT in a read-only transaction", true},
        // Drivers that report server errors under a general state.
        {"HY000", "ERROR: cannot execute INSERT in a read-only transaction", true},
        {"HY000", "ERROR: cannot execute LOCK TABLE during recovery", true},
        {"55000", "ERROR: recovery is in progress", true},
        {"57P02", "FATAL: terminating connection because of crash of another server process", true},
        {"57P03", "FATAL: the database system is starting up", true},
        // Other states of the same classes are faults of the statement.
        {"25001", "ERROR: SET TRANSACTION ISOLATION LEVEL must be called before any query", false},
        {"42501", "ERROR: permission denied for table events", false},
        {"23505", "ERROR: duplicate key value violates unique constraint", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recording::IsConnectionLost(c.state, c.text), c.lost) << c.state << " " << c.text;
    }
}

// A database set read-only for new sessions, and a session made read-only by hand.
TEST(LostConnection, ReadOnlyPostgreSqlDatabaseCountsAsLost) {
    const auto server = dbtest::PgFromEnvironment();
    if (!server) {
        GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
    }
    const std::string dataSource = dbtest::AddPgDataSource(*server);
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"CREATE TABLE Probe (n INT)"}));
    const std::string insert = "INSERT INTO Probe VALUES (1)";

    const Failure session =
        FailureOf(dataSource, {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"}, insert);
    EXPECT_EQ(session.state, "25006") << session.text;
    EXPECT_TRUE(recording::IsConnectionLost(session.state, session.text)) << session.text;

    const std::string database = dbtest::CreatedPgDatabases().back().database;
    ASSERT_TRUE(dbtest::RunOnPgServer(
        *server, {"ALTER DATABASE " + database + " SET default_transaction_read_only = on"}));
    const Failure whole = FailureOf(dataSource, {}, insert);
    EXPECT_EQ(whole.state, "25006") << whole.text;
    EXPECT_TRUE(recording::IsConnectionLost(whole.state, whole.text)) << whole.text;
}

// A server started as a standby stays in recovery: the inserts and the registration's
// table lock fail as they would on a standby reached before its promotion.
TEST(LostConnection, PostgreSqlStandbyCountsAsLost) {
    if (!dbtest::PgFromEnvironment()) {
        GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
    }
    journaltest::OwnPgServer own;
    ASSERT_TRUE(own.Start());
    const std::string dataSource = dbtest::AddPgDataSource(own.Server());
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"CREATE TABLE Probe (n INT)"}));
    const auto dataDirectory = dbtest::QueryRows(dataSource, "SHOW data_directory", 1);
    ASSERT_TRUE(dataDirectory && dataDirectory->size() == 1);
    ASSERT_TRUE(own.Control("stop"));
    std::ofstream(dataDirectory->front() + "/standby.signal").put('\n');
    ASSERT_TRUE(own.Control("start"));

    const auto inRecovery = dbtest::QueryRows(dataSource, "SELECT pg_is_in_recovery()", 1);
    ASSERT_EQ(inRecovery, std::vector<std::string>{"1"});
    for (const char* statement :
         {"INSERT INTO Probe VALUES (1)", "LOCK TABLE Probe IN SHARE ROW EXCLUSIVE MODE"}) {
        const Failure failure = FailureOf(dataSource, {}, statement);
        EXPECT_EQ(failure.state, "25006") << failure.text;
        EXPECT_TRUE(recording::IsConnectionLost(failure.state, failure.text)) << failure.text;
    }
}

} // namespace
