// The COPY writer on the test server: its rows are those of the ODBC INSERT, the rows and
// the position commit together or not at all, every failure says what it was (a refused
// row, a missing progress row, a lost connection, the statement bound), and a connection
// that cannot be had fails cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "db/pg_copy_writer.h"
#include "db/recording_progress.h"
#include "frozen_pg_server.h"
#include "odbc_test_sources.h"
#include "own_pg_server.h"
#include "pg_event_rows.h"

namespace {

using namespace std::chrono_literals;

// The key as the recording makes it: the data source and the configuration's path.
constexpr const char* kKey = "pg-copy|/home/jörg/Tür 1's.ini";
using dbtest::EdgeRows;
using dbtest::Row;

class PgCopyWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto server = dbtest::PgFromEnvironment();
        if (!server) {
            GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
        }
        if (!db::CPgCopyWriter::IsAvailable()) {
            GTEST_SKIP() << "built without libpq";
        }
        dataSource = Open(store, *server);
        progress.SetKey(kKey);
        db::JournalProgress position;
        ASSERT_TRUE(progress.Prepare(position));
        ASSERT_TRUE(writer.Connect(dataSource)) << writer.ConnectError();
    }

    static std::string Open(CEventStore& target, const dbtest::PgServer& server) {
        return dbtest::OpenPgStore(target, server);
    }
    static std::vector<std::string> Stored(const std::string& source) {
        return dbtest::StoredEvents(source);
    }
    std::string Position() const { return dbtest::StoredPosition(dataSource); }

    CEventStore store;
    db::CRecordingProgress progress{store.Connection()};
    db::CPgCopyWriter writer;
    std::string dataSource;
};

TEST_F(PgCopyWriterTest, StoredRowsAreThoseOfTheOdbcInsert) {
    CEventStore odbcStore;
    const std::string odbcSource = Open(odbcStore, *dbtest::PgFromEnvironment());
    const std::vector<EventRow> rows = EdgeRows();
    ASSERT_EQ(odbcStore.Connection().SetAutoCommit(false), 1);
    ASSERT_EQ(odbcStore.StoreEventRows(rows.data(), rows.size()), 1);
    ASSERT_EQ(odbcStore.Connection().EndTransaction(true), 1);

    const db::PgCopyResult result = writer.StoreRows(rows.data(), rows.size());
    ASSERT_TRUE(result.stored) << result.sqlState << " " << result.message;
    const std::vector<std::string> byOdbc = Stored(odbcSource);
    EXPECT_EQ(byOdbc.size(), rows.size());
    EXPECT_EQ(Stored(dataSource), byOdbc);
}

// Every character that COPY's text format gives a meaning to stays a character of the
// value: one row comes out, with the value as it went in.
TEST_F(PgCopyWriterTest, TabsLineBreaksAndBackslashesInTextStayInTheirValue) {
    const char* tagIds[] = {"A\tB\\.C\nD\rE\\N", "\\.", "\\", "x\\\ty"};
    for (const char* tagId : tagIds) {
        const EventRow row = Row(tagId, "2007-03-05 14:07:09", '+', 1, 9);
        ASSERT_TRUE(writer.StoreRows(&row, 1).stored) << tagId;
        EXPECT_EQ(Stored(dataSource),
                  std::vector<std::string>{std::string(tagId) + "|2007-03-05 14:07:09|+|1|9"});
        ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"DELETE FROM Events"}));
    }
}

TEST_F(PgCopyWriterTest, RowsAndPositionCommitTogether) {
    const std::vector<EventRow> rows = EdgeRows();
    const db::PgCopyResult result = writer.StoreRowsAndProgress(rows, kKey, {3, 4096});
    ASSERT_TRUE(result.stored) << result.message;
    EXPECT_TRUE(result.sqlState.empty());
    EXPECT_EQ(Stored(dataSource).size(), rows.size());
    EXPECT_EQ(Position(), "3|4096");
    db::JournalProgress read;
    ASSERT_TRUE(progress.Prepare(read));
    EXPECT_EQ(read.segment, 3u);
    EXPECT_EQ(read.offset, 4096u);
}

// A refused row, a key without its progress row and a missing table: nothing of the
// batch is stored, the position stays, the connection stays usable.
TEST_F(PgCopyWriterTest, AFailedStoreLeavesNothingAndSaysWhy) {
    const struct {
        const char* what;
        std::vector<EventRow> rows;
        std::string key;
        const char* sqlState;
        std::optional<std::size_t> refusedRow;
        std::vector<std::string> before;
    } cases[] = {
        {"a date that does not exist",
         {EdgeRows()[0], EdgeRows()[1], Row("0000000000000002", "2007-02-30 10:00:00", '+', 1, 1)},
         kKey,
         "22008",
         2,
         {}},
        {"a key without its row", EdgeRows(), "another recording", "02000", std::nullopt, {}},
        {"no progress table",
         EdgeRows(),
         kKey,
         "42P01",
         std::nullopt,
         {"ALTER TABLE RecordingProgress RENAME TO OtherProgress"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, c.before)) << c.what;
        const db::PgCopyResult result = writer.StoreRowsAndProgress(c.rows, c.key, {7, 70});
        EXPECT_FALSE(result.stored) << c.what;
        EXPECT_EQ(result.sqlState, c.sqlState) << c.what << ": " << result.message;
        EXPECT_FALSE(result.message.empty()) << c.what;
        EXPECT_EQ(result.refusedRow, c.refusedRow) << c.what;
        EXPECT_FALSE(result.connectionLost) << c.what;
        EXPECT_TRUE(Stored(dataSource).empty()) << c.what;
        ASSERT_TRUE(writer.IsConnected()) << c.what;
        const EventRow next = EdgeRows()[3];
        EXPECT_TRUE(writer.StoreRows(&next, 1).stored) << c.what << ": usable after it";
        ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"DELETE FROM Events"}));
    }
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource,
                                        {"ALTER TABLE OtherProgress RENAME TO RecordingProgress"}));
    EXPECT_EQ(Position(), "0|0");
}

TEST_F(PgCopyWriterTest, AConnectionEndedByTheServerIsReportedLost) {
    ASSERT_TRUE(dbtest::RunOnDataSource(
        dataSource, {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                     "current_database() AND pid <> pg_backend_pid()"}));
    const std::vector<EventRow> rows = EdgeRows();
    const db::PgCopyResult result = writer.StoreRowsAndProgress(rows, kKey, {1, 10});
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(result.connectionLost) << result.message;
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.sqlState.empty());
    EXPECT_FALSE(writer.IsConnected());
    ASSERT_TRUE(writer.Connect(dataSource)) << writer.ConnectError();
    EXPECT_TRUE(writer.StoreRowsAndProgress(rows, kKey, {1, 10}).stored);
}

// A table that another session holds locked keeps the COPY waiting: at the bound it is
// cancelled and its connection dropped, and nothing of it is committed afterwards.
TEST_F(PgCopyWriterTest, AStoreBeyondTheBoundIsCancelledAndItsConnectionDropped) {
    COdbcConnection locker;
    ASSERT_EQ(locker.DriverConnect("DSN=" + dataSource), 1);
    ASSERT_EQ(locker.SetAutoCommit(false), 1);
    ASSERT_EQ(locker.Execute("LOCK TABLE Events IN ACCESS EXCLUSIVE MODE"), 1);
    writer.SetStatementBound(200ms);
    const std::vector<EventRow> rows = EdgeRows();
    const db::PgCopyResult result = writer.StoreRowsAndProgress(rows, kKey, {2, 20});
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(result.timedOut);
    EXPECT_TRUE(result.connectionLost);
    EXPECT_EQ(result.sqlState, "57014");
    EXPECT_FALSE(writer.IsConnected());
    ASSERT_EQ(locker.EndTransaction(false), 1);
    EXPECT_TRUE(Stored(dataSource).empty());
    EXPECT_EQ(Position(), "0|0");
}

// A server whose processes stop while its kernel still acknowledges: the store returns at
// the bound (its cancel request, which such a server never answers, keeps no one
// waiting), and once the server goes on nothing of the store is there.
TEST_F(PgCopyWriterTest, AStoreOnAFrozenServerReturnsAtTheBound) {
    journaltest::OwnPgServer own;
    ASSERT_TRUE(own.Start());
    CEventStore frozenStore;
    const std::string frozenSource = Open(frozenStore, own.Server());
    db::CRecordingProgress frozenProgress(frozenStore.Connection());
    frozenProgress.SetKey(kKey);
    db::JournalProgress position;
    ASSERT_TRUE(frozenProgress.Prepare(position));
    const auto dataDirectory = dbtest::QueryRows(frozenSource, "SHOW data_directory", 1);
    ASSERT_TRUE(dataDirectory && dataDirectory->size() == 1);
    db::CPgCopyWriter frozenWriter;
    frozenWriter.SetStatementBound(500ms);
    ASSERT_TRUE(frozenWriter.Connect(frozenSource)) << frozenWriter.ConnectError();

    const std::vector<EventRow> rows = EdgeRows();
    dbtest::Freeze freeze(dataDirectory->front());
    const auto start = std::chrono::steady_clock::now();
    const db::PgCopyResult result = frozenWriter.StoreRowsAndProgress(rows, kKey, {5, 50});
    const auto took = std::chrono::steady_clock::now() - start;
    freeze.Thaw();
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(result.timedOut);
    EXPECT_TRUE(result.connectionLost);
    EXPECT_LT(took, dbtest::kFreeze / 2) << "well before the freeze ends";
    EXPECT_FALSE(frozenWriter.IsConnected());
    EXPECT_TRUE(Stored(frozenSource).empty());
    EXPECT_EQ(dbtest::QueryRows(frozenSource, "SELECT JournalOffset FROM RecordingProgress", 1),
              std::vector<std::string>{"0"});
}

TEST_F(PgCopyWriterTest, AConnectThatFailsReturnsWithItsReason) {
    const auto server = *dbtest::PgFromEnvironment();
    const std::string closedPort = "closedport" + std::to_string(dbtest::NextNumber());
    dbtest::AppendDataSource(closedPort, dbtest::kPgDriver,
                             {"Servername=127.0.0.1", "Port=1", "Database=" + server.database});
    const std::string noDatabase = "nodatabase" + std::to_string(dbtest::NextNumber());
    dbtest::AppendDataSource(noDatabase, dbtest::kPgDriver,
                             dbtest::PgEntries(server, "no_such_database_here"));
    const struct {
        std::string dataSource;
        const char* reason;
    } cases[] = {
        {closedPort, "Connection refused"},
        {noDatabase, "no_such_database_here"},
        {dbtest::AddSqliteDataSource(), "not one of the PostgreSQL driver"},
        {"NoSuchDataSource", "not one of the PostgreSQL driver"},
    };
    for (const auto& c : cases) {
        db::CPgCopyWriter failing;
        EXPECT_FALSE(failing.Connect(c.dataSource)) << c.dataSource;
        EXPECT_FALSE(failing.IsConnected());
        EXPECT_NE(failing.ConnectError().find(c.reason), std::string::npos)
            << failing.ConnectError();
        const EventRow row = EdgeRows()[0];
        const db::PgCopyResult result = failing.StoreRows(&row, 1);
        EXPECT_FALSE(result.stored);
        EXPECT_TRUE(result.connectionLost);
    }
}

} // namespace
