// Several recorders on one database at the same moment, each with its own connection on
// its own thread (ODBC handles are per connection): registrations never give two servers
// one DeviceID, the same server registered by several recorders keeps one row, a table
// created by another recorder in the meantime is no error, and event inserts interleave
// without loss. On SQLite3 and on the test's PostgreSQL server.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/rfid_server.h"
#include "db/device_registration.h"
#include "db/event_store.h"
#include "event/tag_event.h"
#include "odbc_test_sources.h"
#include "platform/message_box.h"

namespace {

// Answers every ODBC error dialog with OK and keeps the texts; safe for several threads.
class SharedDialogRecorder {
public:
    SharedDialogRecorder() {
        previous = db::SetOdbcErrorHandler([this](const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back(message);
            return platform::IDOK;
        });
    }
    ~SharedDialogRecorder() { db::SetOdbcErrorHandler(previous); }
    SharedDialogRecorder(const SharedDialogRecorder&) = delete;
    SharedDialogRecorder& operator=(const SharedDialogRecorder&) = delete;

    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

private:
    std::mutex mutex;
    std::vector<std::string> messages;
    db::OdbcErrorHandler previous;
};

RfidServer Server(const std::string& host, int port) {
    RfidServer server;
    server.host = host;
    server.port = static_cast<std::uint16_t>(port);
    server.eventClass = 3;
    server.comment = "Tor '" + std::to_string(port) + "'";
    return server;
}

std::string Key(const std::string& host, int port) {
    return host + ":" + std::to_string(port);
}

void OpenOn(CEventStore& store, const std::string& dataSource) {
    store.SetDataSourceNameReader([dataSource] { return dataSource; });
    store.Settings().quickConnect = 1;
}

// The rows of query, columns joined with '|'; none when it fails.
std::vector<std::string> Rows(const std::string& dataSource, const std::string& query,
                              int columns) {
    return dbtest::QueryRows(dataSource, query, columns).value_or(std::vector<std::string>{});
}

// How far each recorder has got, so that one can start only once another is under way.
class Progress {
public:
    explicit Progress(int recorders) : counts(static_cast<std::size_t>(recorders), 0) {}
    void Advance(int recorder, bool finished = false) {
        std::lock_guard<std::mutex> lock(mutex);
        counts[static_cast<std::size_t>(recorder)] = finished ? kFinished : counts[recorder] + 1;
        changed.notify_all();
    }
    void WaitFor(int recorder, int count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return counts[static_cast<std::size_t>(recorder)] >= count; });
    }

private:
    static constexpr int kFinished = 1 << 30;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> counts;
};

struct RegistrationCase {
    const char* name;
    int recorders;
    int ownServers;     // servers only this recorder has
    int sharedServers;  // servers every recorder has
    int leader;         // -1: all start at once; else the others start once it has
    int headStart;      // ... registered this many servers
    bool batch = false; // the even recorders register their whole list in one pass
};

class SharedDatabaseTest : public dbtest::OnEachDatabase {};

} // namespace

// Every recorder registers its own servers and, in its own order, those all of them
// share, one at a time or the whole list in one pass. In the end each server has exactly one row,
// every row its own DeviceID (1 to the number of rows, as each new one is the largest plus 1), and
// every recorder got the id of that row.
TEST_P(SharedDatabaseTest, ConcurrentRegistrationsGiveEveryServerOneRowAndItsOwnId) {
    const RegistrationCase cases[] = {
        {"two at once", 2, 100, 100, -1, 0},
        {"first, then second", 2, 100, 100, 0, 50},
        {"second, then first", 2, 100, 100, 1, 50},
        {"four on the same servers", 4, 0, 200, -1, 0},
        {"four at once, two in one pass", 4, 300, 300, -1, 0, true},
        {"one pass beside a running one", 2, 100, 100, 1, 20, true},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = IsPostgreSql()
                                       ? dbtest::AddPgDataSource(*dbtest::PgFromEnvironment())
                                       : dbtest::AddSqliteDataSource();
        SharedDialogRecorder dialogs;
        std::vector<std::vector<RfidServer>> lists(static_cast<std::size_t>(c.recorders));
        for (int r = 0; r < c.recorders; ++r) {
            auto& list = lists[static_cast<std::size_t>(r)];
            for (int i = 0; i < c.sharedServers; ++i) {
                list.push_back(Server("10.9.9.9", 2000 + i));
            }
            for (int i = 0; i < c.ownServers; ++i) {
                list.push_back(Server("10.0." + std::to_string(r) + ".1", 1000 + i));
            }
            if (r % 2) {
                std::reverse(list.begin(), list.end());
            }
        }
        std::vector<std::map<std::string, int>> ids(static_cast<std::size_t>(c.recorders));
        std::vector<int> opened(static_cast<std::size_t>(c.recorders), 0);
        Progress progress(c.recorders);
        std::latch start(c.recorders);
        std::vector<std::thread> threads;
        for (int r = 0; r < c.recorders; ++r) {
            threads.emplace_back([&, r] {
                start.arrive_and_wait();
                if (c.leader >= 0 && r != c.leader) {
                    progress.WaitFor(c.leader, c.headStart);
                }
                CEventStore store;
                OpenOn(store, source);
                opened[static_cast<std::size_t>(r)] = store.OpenDatabase(1);
                const auto& list = lists[static_cast<std::size_t>(r)];
                auto& got = ids[static_cast<std::size_t>(r)];
                const bool open = opened[static_cast<std::size_t>(r)] != 0;
                if (c.batch && r % 2 == 0) {
                    std::vector<const RfidServer*> all;
                    for (const RfidServer& server : list) {
                        all.push_back(&server);
                    }
                    const std::vector<int> batchIds =
                        open ? store.RegisterDevices(all) : std::vector<int>(list.size(), -1);
                    for (std::size_t i = 0; i < list.size(); ++i) {
                        got[Key(list[i].host, list[i].port)] = batchIds[i];
                    }
                }
                for (std::size_t i = 0; !(c.batch && r % 2 == 0) && i < list.size(); ++i) {
                    got[Key(list[i].host, list[i].port)] =
                        open ? store.RegisterDevice(list[i]) : -1;
                    progress.Advance(r);
                }
                progress.Advance(r, true);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }

        EXPECT_EQ(opened, std::vector<int>(static_cast<std::size_t>(c.recorders), 1));
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
        const auto rows = Rows(source, "SELECT Host, Port, DeviceID FROM Devices", 3);
        const std::size_t expectedRows =
            static_cast<std::size_t>(c.recorders * c.ownServers + c.sharedServers);
        ASSERT_EQ(rows.size(), expectedRows);
        std::map<std::string, int> rowIds;
        std::set<int> distinctIds;
        for (const std::string& row : rows) {
            const auto bar = row.rfind('|');
            const int id = std::stoi(row.substr(bar + 1));
            std::string key = row.substr(0, bar);
            key[key.find('|')] = ':';
            EXPECT_TRUE(rowIds.emplace(key, id).second) << "second row of " << key;
            distinctIds.insert(id);
        }
        EXPECT_EQ(distinctIds.size(), expectedRows) << "two servers share a DeviceID";
        EXPECT_EQ(*distinctIds.begin(), 1);
        EXPECT_EQ(*distinctIds.rbegin(), static_cast<int>(expectedRows));
        for (int r = 0; r < c.recorders; ++r) {
            for (const auto& [key, id] : ids[static_cast<std::size_t>(r)]) {
                EXPECT_EQ(id, rowIds[key]) << "recorder " << r << ", server " << key;
            }
        }
    }
}

// Each recorder stores the events of its own server while the others store theirs: every
// event is there once, with its recorder's DeviceID.
TEST_P(SharedDatabaseTest, EventInsertsOfSeveralRecordersInterleaveWithoutLoss) {
    constexpr int kRecorders = 3;
    constexpr int kEventsEach = 300;
    SharedDialogRecorder dialogs;
    std::vector<std::vector<std::string>> expected(kRecorders);
    std::vector<int> stored(kRecorders, 0);
    std::latch registered(kRecorders);
    std::vector<std::thread> threads;
    for (int r = 0; r < kRecorders; ++r) {
        threads.emplace_back([&, r] {
            CEventStore store;
            OpenOn(store, dataSource);
            const bool open = store.OpenDatabase(1) == 1;
            const int deviceId = open ? store.RegisterDevice(Server("127.0.0.1", 3000 + r)) : -1;
            registered.arrive_and_wait();
            for (int n = 0; open && n < kEventsEach; ++n) {
                TagEvent event{};
                event.direction = static_cast<std::uint8_t>(n % 2);
                event.tagId[7] = static_cast<std::uint8_t>(r);
                event.tagId[0] = static_cast<std::uint8_t>(n);
                event.tagId[1] = static_cast<std::uint8_t>(n >> 8);
                event.year = 24;
                event.month = 6;
                event.day = 1;
                event.filterSet = static_cast<std::uint8_t>(r);
                char tagId[17];
                FormatTagId(event, tagId);
                expected[static_cast<std::size_t>(r)].push_back(std::string(tagId) + "|" +
                                                                std::to_string(deviceId));
                stored[static_cast<std::size_t>(r)] += store.InsertEvent(deviceId, &event);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(stored, std::vector<int>(kRecorders, kEventsEach));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
    std::vector<std::string> all;
    for (const auto& rows : expected) {
        all.insert(all.end(), rows.begin(), rows.end());
    }
    std::sort(all.begin(), all.end());
    auto rows = Rows(dataSource, "SELECT TagID, DeviceID FROM Events", 2);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, all);
    EXPECT_EQ(Rows(dataSource, "SELECT COUNT( DISTINCT DeviceID ) FROM Devices", 1),
              std::vector<std::string>{std::to_string(kRecorders)});
}

// Another recorder holds the table for longer than the registration waits: after its few
// attempts the registration fails with one dialog and leaves autocommit on, so the next
// event is stored for good; once the table is free again, registering works.
TEST_P(SharedDatabaseTest, RegistrationThatNeverGetsTheTableFailsOnceAndLeavesAutocommitOn) {
    std::string source = dataSource;
    if (!IsPostgreSql()) {
        // The driver's busy time-out, in milliseconds; its default waits minutes.
        const std::string file = testenv::MakeTempDir("busy") + "/events.db";
        source = "busy" + std::to_string(dbtest::NextNumber());
        dbtest::AppendDataSource(source, dbtest::kSqliteDriver, {"Database=" + file, "Timeout=50"});
    }
    dbtest::ErrorDialogRecorder dialogs;
    CEventStore store;
    OpenOn(store, source);
    ASSERT_EQ(store.OpenDatabase(1), 1);

    COdbcConnection holder;
    ASSERT_EQ(holder.DriverConnect("DSN=" + source), 1);
    if (IsPostgreSql()) {
        ASSERT_EQ(holder.SetAutoCommit(false), 1);
        ASSERT_EQ(holder.Execute("LOCK TABLE Devices IN SHARE ROW EXCLUSIVE MODE"), 1);
    } else {
        ASSERT_EQ(holder.Execute("BEGIN IMMEDIATE"), 1);
    }
    CDeviceRegistration registration(store.Connection(), store.DevicesTable(), {3, 50});
    EXPECT_EQ(registration.Register(Server("127.0.0.1", 2683)), -1);
    EXPECT_EQ(dialogs.messages.size(), 1u);

    if (IsPostgreSql()) {
        ASSERT_EQ(holder.EndTransaction(true), 1);
    } else {
        ASSERT_EQ(holder.Execute("COMMIT"), 1);
    }
    EXPECT_EQ(registration.Register(Server("127.0.0.1", 2683)), 1);
    TagEvent event{};
    event.month = 1;
    event.day = 1;
    EXPECT_EQ(store.InsertEvent(1, &event), 1);
    holder.Close();
    store.Connection().Close();
    EXPECT_EQ(Rows(source, "SELECT COUNT(*) FROM Events", 1), std::vector<std::string>{"1"});
    EXPECT_EQ(Rows(source, "SELECT COUNT(*) FROM Devices", 1), std::vector<std::string>{"1"});
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// An object of that name that is not a table: CREATE TABLE fails for real, and the one
// dialog shows it; the silent first try shows none.
TEST_P(SharedDatabaseTest, CreateTableThatFailsForRealShowsOneDialog) {
    {
        COdbcConnection direct;
        ASSERT_EQ(direct.DriverConnect("DSN=" + dataSource), 1);
        ASSERT_EQ(direct.Execute("CREATE VIEW Events AS SELECT 1 AS x"), 1);
    }
    dbtest::ErrorDialogRecorder dialogs;
    CEventStore store;
    OpenOn(store, dataSource);
    EXPECT_EQ(store.OpenDatabase(1), 0);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(store.Connection().IsConnected(), 0);
}

INSTANTIATE_ON_EACH_DATABASE(SharedDatabaseTest);

namespace {

// Only PostgreSQL lets a test see that a CREATE TABLE waits for another transaction.
class SharedPostgreSqlTest : public dbtest::OnEachDatabase {};

bool SomeoneWaitsForALock(COdbcConnection& watcher) {
    return watcher.Execute("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                           "current_database() AND wait_event_type = 'Lock'") &&
           watcher.Fetch() && watcher.GetColumnText(1) != "0";
}

} // namespace

// Another recorder has created both tables but not yet committed: this one finds none,
// and its CREATE TABLE waits and then fails once the other commits. That is no error: it
// looks again, finds both tables and is open, without a dialog.
TEST_P(SharedPostgreSqlTest, TableCreatedByAnotherRecorderMeanwhileIsNoError) {
    COdbcConnection other;
    ASSERT_EQ(other.DriverConnect("DSN=" + dataSource), 1);
    ASSERT_EQ(other.SetAutoCommit(false), 1);
    ASSERT_EQ(other.Execute("CREATE TABLE Devices (DeviceID INT, Host VARCHAR( 64 ), Port INT, "
                            "EventClass CHAR( 1 ), Description VARCHAR( 80 ))"),
              1);
    ASSERT_EQ(other.Execute("CREATE TABLE Events (TagID CHAR( 16 ), Recorded TIMESTAMP, "
                            "Direction CHAR( 1 ), Filterset INT, DeviceID INT)"),
              1);

    SharedDialogRecorder dialogs;
    int opened = -1;
    std::thread recorder([&] {
        CEventStore store;
        OpenOn(store, dataSource);
        opened = store.OpenDatabase(1);
    });
    COdbcConnection watcher;
    ASSERT_EQ(watcher.DriverConnect("DSN=" + dataSource), 1);
    bool waiting = false;
    for (int poll = 0; poll < 20000 && !waiting; ++poll) {
        waiting = SomeoneWaitsForALock(watcher);
        std::this_thread::yield();
    }
    EXPECT_TRUE(waiting) << "the recorder never waited for the other's CREATE TABLE";
    ASSERT_EQ(other.EndTransaction(true), 1);
    recorder.join();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Databases, SharedPostgreSqlTest, ::testing::Values("PostgreSQL"),
                         dbtest::DatabaseName);
