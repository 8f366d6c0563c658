// One row and the recording's position in one prepared statement on the test server: both
// are committed together and seen by another connection at once, a failure stores neither
// (a refused row, a recording without its progress row, a table renamed away), the
// statement is prepared again on every new connection, and the stored row is that of the
// plain INSERT.
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/event_row.h"
#include "db/event_store.h"
#include "db/recording_progress.h"
#include "odbc/quiet_connection.h"
#include "odbc_test_sources.h"
#include "pg_event_rows.h"

namespace {

// The key as the recording makes it could be any text: a quote and UTF-8 in it.
constexpr const char* kKey = "pg-progress|/home/jörg/Tür 1's.ini";

// text as an SQL string literal.
std::string Literal(const std::string& text) {
    std::string literal = "'";
    for (const char c : text) {
        literal += c == '\'' ? "''" : std::string(1, c);
    }
    return literal + "'";
}

using dbtest::EdgeRows;
using dbtest::Row;

class ProgressInsertTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto server = dbtest::PgFromEnvironment();
        if (!server) {
            GTEST_SKIP() << "VELTRANA_PG_PORT is not set (scripts/pg_test_server.sh)";
        }
        dataSource = Open(store, *server);
        progress.SetKey(kKey);
        db::JournalProgress position;
        ASSERT_TRUE(progress.Prepare(position));
    }

    static std::string Open(CEventStore& target, const dbtest::PgServer& server) {
        return dbtest::OpenPgStore(target, server);
    }
    static std::vector<std::string> Stored(const std::string& source) {
        return dbtest::StoredEvents(source);
    }
    std::string Position() const { return dbtest::StoredPosition(dataSource); }

    int StoreQuietly(const EventRow& row, const db::JournalProgress& position,
                     const std::string& key = kKey) {
        CQuietConnection quiet(store.Connection());
        return store.StoreEventRowWithProgress(row, position, key);
    }

    CEventStore store;
    db::CRecordingProgress progress{store.Connection()};
    std::string dataSource;
};

TEST_F(ProgressInsertTest, RowAndPositionAreCommittedTogetherAndSeenAtOnce) {
    const std::vector<EventRow> rows = EdgeRows();
    for (std::size_t i = 0; i < 2; ++i) {
        const db::JournalProgress position{3 + i, 4096 * (i + 1)};
        ASSERT_EQ(store.StoreEventRowWithProgress(rows[i], position, kKey), 1)
            << store.LastInsertDiagnostics();
        EXPECT_EQ(Stored(dataSource).size(), i + 1);
        EXPECT_EQ(Position(),
                  std::to_string(position.segment) + "|" + std::to_string(position.offset));
    }
    EXPECT_EQ(store.Connection().IsPrepared(CEventStore::kProgressSlot), 1);
    const auto updated =
        dbtest::QueryRows(dataSource, "SELECT Updated FROM RecordingProgress", 1).value();
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].size(), std::string("2007-03-05 14:07:09").size()) << updated[0];
    db::JournalProgress read;
    ASSERT_TRUE(progress.Prepare(read));
    EXPECT_EQ(read.segment, 4u);
    EXPECT_EQ(read.offset, 8192u);
}

// Each failure leaves the rows and the position as they were, says why, and the next row
// stores; the statement was prepared before (by the first row) or is prepared by the
// failing one (a new connection each round).
TEST_F(ProgressInsertTest, AFailedStoreStoresNeitherRowNorPosition) {
    const struct {
        const char* what;
        EventRow row;
        std::string key;
        std::vector<std::string> before;
        std::vector<std::string> after;
        const char* diagnostics;
    } cases[] = {
        {"a date that does not exist",
         Row("0000000000000002", "2007-02-30 10:00:00", '+', 1, 1),
         kKey,
         {},
         {},
         "out of range"},
        {"a key without its row", EdgeRows()[0], "another recording", {}, {}, db::kNoProgressRow},
        {"the progress row gone from under the recording",
         EdgeRows()[0],
         kKey,
         {"UPDATE RecordingProgress SET RecordingKey = 'elsewhere'"},
         {"UPDATE RecordingProgress SET RecordingKey = " + Literal(kKey)},
         db::kNoProgressRow},
        {"Events renamed away",
         EdgeRows()[0],
         kKey,
         {"ALTER TABLE Events RENAME TO OtherEvents"},
         {"ALTER TABLE OtherEvents RENAME TO Events"},
         "events"},
        {"RecordingProgress renamed away",
         EdgeRows()[0],
         kKey,
         {"ALTER TABLE RecordingProgress RENAME TO OtherProgress"},
         {"ALTER TABLE OtherProgress RENAME TO RecordingProgress"},
         "recordingprogress"},
    };
    for (const bool preparedBefore : {true, false}) {
        for (const auto& c : cases) {
            const std::string what =
                std::string(c.what) + (preparedBefore ? "" : ", new connection");
            if (preparedBefore) {
                ASSERT_EQ(StoreQuietly(EdgeRows()[1], {1, 10}), 1) << what;
            } else {
                store.Connection().Close();
                ASSERT_EQ(store.OpenDatabase(0), 1) << what;
                ASSERT_EQ(store.Connection().IsPrepared(CEventStore::kProgressSlot), 0) << what;
            }
            const std::vector<std::string> rowsBefore = Stored(dataSource);
            const std::string positionBefore = Position();
            ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, c.before)) << what;

            EXPECT_EQ(StoreQuietly(c.row, {7, 70}, c.key), 0) << what;
            const std::string diagnostics = store.LastInsertDiagnostics();
            EXPECT_NE(QString::fromStdString(diagnostics).toLower().indexOf(c.diagnostics), -1)
                << what << ": " << diagnostics;

            ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, c.after)) << what;
            EXPECT_EQ(Stored(dataSource), rowsBefore) << what;
            EXPECT_EQ(Position(), positionBefore) << what;
            EXPECT_EQ(StoreQuietly(EdgeRows()[3], {8, 80}), 1)
                << what << ": " << store.LastInsertDiagnostics();
            EXPECT_EQ(Position(), "8|80") << what;
            ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"DELETE FROM Events"})) << what;
        }
    }
}

// A connection that the server ended fails the store; the new connection prepares the
// statement again and stores with it.
TEST_F(ProgressInsertTest, ANewConnectionPreparesTheStatementAgain) {
    ASSERT_EQ(store.StoreEventRowWithProgress(EdgeRows()[0], {1, 10}, kKey), 1);
    ASSERT_TRUE(dbtest::RunOnDataSource(
        dataSource, {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                     "current_database() AND pid <> pg_backend_pid()"}));
    EXPECT_EQ(StoreQuietly(EdgeRows()[1], {2, 20}), 0);
    EXPECT_FALSE(store.LastInsertDiagnostics().empty());

    store.Connection().Close();
    EXPECT_EQ(store.Connection().IsPrepared(CEventStore::kProgressSlot), 0);
    ASSERT_EQ(store.OpenDatabase(0), 1);
    ASSERT_EQ(store.StoreEventRowWithProgress(EdgeRows()[1], {2, 20}, kKey), 1)
        << store.LastInsertDiagnostics();
    EXPECT_EQ(store.Connection().IsPrepared(CEventStore::kProgressSlot), 1);
    EXPECT_EQ(Stored(dataSource).size(), 2u);
    EXPECT_EQ(Position(), "2|20");
}

// The prepared statement and its text form (a key too long for the bound buffer, on a
// recording whose row holds it) store what the plain prepared INSERT stores.
TEST_F(ProgressInsertTest, StoredRowsAreThoseOfThePlainInsert) {
    CEventStore plainStore;
    const std::string plainSource = Open(plainStore, *dbtest::PgFromEnvironment());
    const std::string longKey(300, 'k');
    ASSERT_TRUE(dbtest::RunOnDataSource(
        dataSource, {"ALTER TABLE RecordingProgress ALTER COLUMN RecordingKey TYPE VARCHAR( 400 )",
                     "INSERT INTO RecordingProgress VALUES ('" + longKey + "', 0, 0, '')"}));
    const std::vector<EventRow> rows = EdgeRows();
    std::uint64_t offset = 0;
    for (const EventRow& row : rows) {
        ASSERT_EQ(plainStore.StoreEventRow(row), 1) << row.recorded;
        ASSERT_EQ(store.StoreEventRowWithProgress(row, {1, ++offset}, kKey), 1) << row.recorded;
    }
    EXPECT_EQ(store.Connection().IsPrepared(CEventStore::kProgressSlot), 1);
    const std::vector<std::string> plain = Stored(plainSource);
    ASSERT_EQ(plain.size(), rows.size());
    EXPECT_EQ(Stored(dataSource), plain);

    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"DELETE FROM Events"}));
    for (const EventRow& row : rows) {
        ASSERT_EQ(store.StoreEventRowWithProgress(row, {2, ++offset}, longKey), 1)
            << row.recorded << ": " << store.LastInsertDiagnostics();
    }
    EXPECT_EQ(Stored(dataSource), plain);
    const auto positions = dbtest::QueryRows(
        dataSource, "SELECT JournalSegment, JournalOffset FROM RecordingProgress ORDER BY 1", 2);
    EXPECT_EQ(positions, (std::vector<std::string>{"1|5", "2|10"}));
}

} // namespace
