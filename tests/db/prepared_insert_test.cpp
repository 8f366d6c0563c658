// The event INSERT prepared once per connection: every autocommitted row is there for
// other connections at once, rows stored in groups inside one transaction are those of
// single inserts, a rolled-back group leaves nothing, and a new connection prepares again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_row.h"
#include "db/event_store.h"
#include "event/tag_event.h"
#include "odbc_test_sources.h"

namespace {

// A row of the 5th of March 2007 with a tag id, time and filter set of its own.
EventRow Row(int n, int deviceId) {
    TagEvent event{};
    event.direction = static_cast<std::uint8_t>(n % 2);
    for (int i = 0; i < 8; ++i) {
        // Bytes 0 to 3 take n with its lowest byte first and bytes 4 to 7 repeat them: n = 263
        // gives 7, 1, 0, 0, 7, 1, 0, 0. Different n therefore give different tag ids, even once
        // filterSet wraps at 256.
        event.tagId[i] = static_cast<std::uint8_t>(n >> (8 * (i % 4)));
    }
    event.year = 7;
    event.month = 3;
    event.day = 5;
    event.hour = static_cast<std::uint8_t>(n % 24);
    event.minute = static_cast<std::uint8_t>(n % 60);
    event.second = static_cast<std::uint8_t>((n * 7) % 60);
    event.filterSet = static_cast<std::uint8_t>(n % 256);
    return MakeEventRow(deviceId, event);
}

class PreparedInsertTest : public dbtest::OnEachDatabase {
protected:
    void SetUpDatabase() override {
        store.SetDataSourceNameReader([this] { return dataSource; });
        ASSERT_EQ(store.OpenDatabase(1), 1);
        RfidServer server;
        server.host = "127.0.0.1";
        server.port = 4001;
        deviceId = store.RegisterDevice(server);
        ASSERT_GE(deviceId, 1);
        ASSERT_EQ(other.DriverConnect("DSN=" + dataSource), 1);
    }

    // Seen from the second connection.
    long Count(const std::string& where = "") {
        // Stays -1 when the query fails, so that a failure can't pass for an empty table.
        long rows = -1;
        if (other.Execute("SELECT COUNT(*) FROM Events" + where) && other.Fetch()) {
            rows = std::stol(other.GetColumnText(1));
        }
        // Reads the result to its end: an unfinished SELECT can keep a read lock in SQLite and get
        // in the way of the store's next write.
        while (other.Fetch()) {
        }
        return rows;
    }

    std::vector<std::string> Rows(const std::string& where) {
        std::vector<std::string> rows;
        // The condition is appended as it stands, so it must begin with a space. The sort order
        // lets two lists made from the same n be compared index by index.
        if (!other.Execute("SELECT TagID, Recorded, Direction, Filterset, DeviceID FROM Events" +
                           where + " ORDER BY TagID, Recorded")) {
            // A failed query looks like no rows, so callers have to check the size.
            return rows;
        }
        while (other.Fetch()) {
            std::string row;
            for (int c = 1; c <= 5; ++c) {
                row += other.GetColumnText(c) + "|";
            }
            rows.push_back(row);
        }
        return rows;
    }

    CEventStore store;
    COdbcConnection other;
    int deviceId = -1;
};

TEST_P(PreparedInsertTest, EachAutocommittedEventIsSeenByAnotherConnectionAtOnce) {
    for (int n = 1; n <= 3; ++n) {
        const EventRow row = Row(n, deviceId);
        ASSERT_EQ(store.StoreEventRow(row), 1);
        EXPECT_EQ(Count(), n) << "row " << n;
    }
}

// Groups of every shape on one connection: full multi-row statements, rests of changing
// sizes (each a statement of its own size, prepared again when the size changes) and a
// rest of one row.
TEST_P(PreparedInsertTest, RowsOfOneTransactionEqualThoseInsertedOneByOne) {
    const int groupRows = static_cast<int>(CEventStore::kGroupRows);
    const int counts[] = {2 * groupRows + 7, 57, 13, groupRows + 13, 2, 1, 2 * groupRows - 1};
    int batch = 0;
    for (const int count : counts) {
        const int singleDevice = deviceId + 10 * ++batch;
        const int groupDevice = singleDevice + 1;
        std::vector<EventRow> group;
        for (int n = 0; n < count; ++n) {
            ASSERT_EQ(store.StoreEventRow(Row(n, singleDevice)), 1);
            group.push_back(Row(n, groupDevice));
        }
        ASSERT_EQ(store.Connection().SetAutoCommit(false), 1);
        // A statement of the connection's own first, as a replay's registration would be.
        ASSERT_EQ(store.Connection().Execute("SELECT COUNT(*) FROM Devices"), 1);
        ASSERT_EQ(store.StoreEventRows(group.data(), group.size()), 1) << count;
        ASSERT_EQ(store.Connection().EndTransaction(true), 1);
        ASSERT_EQ(store.Connection().SetAutoCommit(true), 1);

        std::vector<std::string> single = Rows(" WHERE DeviceID = " + std::to_string(singleDevice));
        std::vector<std::string> grouped = Rows(" WHERE DeviceID = " + std::to_string(groupDevice));
        ASSERT_EQ(single.size(), static_cast<std::size_t>(count));
        ASSERT_EQ(grouped.size(), single.size()) << count;
        const std::size_t deviceDigits = std::to_string(groupDevice).size() + 1;
        for (std::size_t i = 0; i < single.size(); ++i) {
            EXPECT_EQ(grouped[i].substr(0, grouped[i].size() - deviceDigits),
                      single[i].substr(0, single[i].size() - deviceDigits))
                << count << " row " << i;
        }
    }
}

TEST_P(PreparedInsertTest, RolledBackGroupLeavesNoRowAndSingleInsertsGoOn) {
    std::vector<EventRow> group;
    // One full group and three rows over, so the rollback has to cover both.
    for (int n = 0; n < static_cast<int>(CEventStore::kGroupRows) + 3; ++n) {
        group.push_back(Row(n, deviceId));
    }
    ASSERT_EQ(store.Connection().SetAutoCommit(false), 1);
    ASSERT_EQ(store.StoreEventRows(group.data(), group.size()), 1);
    // Must precede the return to autocommit, because in ODBC switching autocommit on commits an
    // open transaction, and the group would stay.
    ASSERT_EQ(store.Connection().EndTransaction(false), 1);
    ASSERT_EQ(store.Connection().SetAutoCommit(true), 1);
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(store.StoreEventRow(Row(1, deviceId)), 1);
    EXPECT_EQ(Count(), 1);
}

TEST_P(PreparedInsertTest, ANewConnectionPreparesTheInsertAgain) {
    ASSERT_EQ(store.StoreEventRow(Row(1, deviceId)), 1);
    store.Connection().Close();
    EXPECT_EQ(store.Connection().IsPrepared(CEventStore::kOneRowSlot), 0);
    ASSERT_EQ(store.OpenDatabase(0), 1);
    ASSERT_EQ(store.StoreEventRow(Row(2, deviceId)), 1);
    // Checked after the insert, since storing a row is what needs the statement on the new
    // connection.
    EXPECT_EQ(store.Connection().IsPrepared(CEventStore::kOneRowSlot), 1);
    EXPECT_EQ(Count(), 2);
}

INSTANTIATE_ON_EACH_DATABASE(PreparedInsertTest);

} // namespace
