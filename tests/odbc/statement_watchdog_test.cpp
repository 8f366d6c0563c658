// A call that does not return within the statement bound is ended from another thread
// and fails as a timeout, which the recording takes for a lost connection: a frozen
// PostgreSQL server (its processes stopped, its kernel still acknowledging), a statement
// that waits for another session's lock, a SQLite3 query that runs on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frozen_pg_server.h"
#include "odbc/bounded_waits.h"
#include "odbc/odbc_connection.h"
#include "odbc/statement_watchdog.h"
#include "odbc_test_sources.h"
#include "own_pg_server.h"
#include "recording/lost_connection.h"

using dbtest::Freeze;

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any bounded call may take, shorter than the freeze.
constexpr auto kWellBeforeTheFreezeEnds = db::kStatementBound + std::chrono::seconds(10);

void ExpectTimedOut(COdbcConnection& connection, int result, Clock::duration took) {
    EXPECT_EQ(result, 0);
    EXPECT_GE(took, db::kStatementBound);
    EXPECT_LT(took, kWellBeforeTheFreezeEnds);
    EXPECT_EQ(connection.LastSqlState(), "HYT00");
    EXPECT_TRUE(recording::IsConnectionLost(connection.LastSqlState(),
                                            connection.GetDiagnostics(SQL_HANDLE_STMT)));
}

std::unique_ptr<COdbcConnection> BoundedConnection(const std::string& dataSource) {
    auto connection = std::make_unique<COdbcConnection>();
    connection->suppressErrors = 1;
    connection->SetStatementBound(db::kStatementBound);
    EXPECT_EQ(connection->DriverConnect("DSN=" + dataSource), 1);
    return connection;
}

TEST(StatementWatchdog, InsertAndCommitOnAFrozenPostgreSqlReturnAfterTheBound) {
    if (!dbtest::PgFromEnvironment()) {
        GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
    }
    journaltest::OwnPgServer own;
    ASSERT_TRUE(own.Start());
    const std::string dataSource = dbtest::AddPgDataSource(own.Server());
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"CREATE TABLE Events (n INT)"}));
    const auto dataDirectory = dbtest::QueryRows(dataSource, "SHOW data_directory", 1);
    ASSERT_TRUE(dataDirectory && dataDirectory->size() == 1);

    const struct {
        const char* name;
        bool commit;
    } cases[] = {{"an insert", false}, {"a commit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto connection = BoundedConnection(dataSource);
        if (c.commit) {
            ASSERT_EQ(connection->SetAutoCommit(false), 1);
            ASSERT_EQ(connection->Execute("INSERT INTO Events VALUES (1)"), 1);
        }
        dbtest::Freeze freeze(dataDirectory->front());
        const auto start = Clock::now();
        const int result = c.commit ? connection->EndTransaction(true)
                                    : connection->Execute("INSERT INTO Events VALUES (2)");
        const auto took = Clock::now() - start;
        freeze.Thaw();
        ExpectTimedOut(*connection, result, took);
        connection->Close();
    }
    // The server goes on with new connections.
    EXPECT_TRUE(dbtest::QueryRows(dataSource, "SELECT COUNT(*) FROM Events", 1).has_value());
}

// The insert waits for a lock that another session holds: it returns after the bound,
// and the server, finding the program gone, ends the insert before the lock comes free.
TEST(StatementWatchdog, InsertBlockedByAnotherSessionsLockReturnsAfterTheBound) {
    const auto server = dbtest::PgFromEnvironment();
    if (!server) {
        GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
    }
    const std::string dataSource = dbtest::AddPgDataSource(*server);
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"CREATE TABLE Events (n INT)"}));
    COdbcConnection locker;
    ASSERT_EQ(locker.DriverConnect("DSN=" + dataSource), 1);
    ASSERT_EQ(locker.SetAutoCommit(false), 1);
    ASSERT_EQ(locker.Execute("LOCK TABLE Events IN ACCESS EXCLUSIVE MODE"), 1);

    const auto connection = BoundedConnection(dataSource);
    const auto backend = dbtest::QueryRows(*connection, "SELECT pg_backend_pid()", 1);
    ASSERT_TRUE(backend && backend->size() == 1);
    const auto start = Clock::now();
    const int result = connection->Execute("INSERT INTO Events VALUES (1)");
    ExpectTimedOut(*connection, result, Clock::now() - start);

    COdbcConnection watcher;
    ASSERT_EQ(watcher.DriverConnect("DSN=" + dataSource), 1);
    const std::string stillThere =
        "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + backend->front();
    const auto waitingSince = Clock::now();
    while (dbtest::QueryRows(watcher, stillThere, 1) != std::vector<std::string>{"0"} &&
           Clock::now() - waitingSince < kWellBeforeTheFreezeEnds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(dbtest::QueryRows(watcher, stillThere, 1), std::vector<std::string>{"0"});
    ASSERT_EQ(locker.EndTransaction(false), 1);
    EXPECT_EQ(dbtest::QueryRows(watcher, "SELECT COUNT(*) FROM Events", 1),
              std::vector<std::string>{"0"});
}

// A connection whose calls take bounds of different lengths: a short bound after a long
// one ends at its own end, not at the long one's.
TEST(StatementWatchdog, AShorterBoundAfterALongerOneEndsAtItsOwnEnd) {
    db::CStatementWatchdog watchdog;
    watchdog.Arm(std::chrono::minutes(10), [] {});
    EXPECT_FALSE(watchdog.Disarm());
    std::mutex mutex;
    std::condition_variable wake;
    bool interrupted = false;
    watchdog.Arm(std::chrono::milliseconds(20), [&] {
        std::lock_guard lock(mutex);
        interrupted = true;
        wake.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::minutes(1), [&] { return interrupted; });
    }
    EXPECT_TRUE(watchdog.Disarm());
}

// A driver without a socket of its own is interrupted with SQLCancel.
TEST(StatementWatchdog, LongSqliteQueryIsCancelledAfterTheBound) {
    const std::string dataSource = dbtest::AddSqliteDataSource();
    const auto connection = BoundedConnection(dataSource);
    const auto start = Clock::now();
    const int result = connection->Execute(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) "
        "SELECT COUNT(*) FROM c");
    ExpectTimedOut(*connection, result, Clock::now() - start);
    // Calls in time are not touched.
    EXPECT_EQ(connection->Execute("SELECT 1"), 1);
    EXPECT_EQ(connection->LastSqlState(), "");
}

} // namespace
