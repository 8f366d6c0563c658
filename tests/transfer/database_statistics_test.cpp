// The database statistics: Devices rows matched to the configured servers, servers that
// only the database knows added, and the three counts shown per row.
#include <gtest/gtest.h>

#include <memory>

#include "config/ostrel_doc.h"
#include "db/database_statistics.h"
#include "res/strings.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

class DatabaseStatisticsTest : public TransferTest {
protected:
    // The hooks stand in for the server list of the window: rows plays the list, and what the
    // statistics do to it is recorded for the tests. The base class has to be set up first.
    void SetUp() override {
        TransferTest::SetUp();
        list.deselectAll = [this] { ++deselections; };
        // An appended server goes into both vectors, a configured one into rows alone, so selected
        // tells which rows the statistics added.
        list.appendSelectedRow = [this](RfidServer* server) {
            rows.push_back(server);
            selected.push_back(server);
        };
        list.rowCount = [this] { return static_cast<int>(rows.size()); };
        list.serverAt = [this](int row) { return rows[static_cast<std::size_t>(row)]; };
        // The cell text is written to the server itself, which is why the tests read statusText
        // for what the list would show.
        list.setStatusCell = [this](int row, const std::string& text) {
            rows[static_cast<std::size_t>(row)]->statusText = text;
        };
        list.showStatusText = [this](unsigned id, int) { statusTexts.push_back(id); };
    }

    // The document owns the server; rows and the caller get a plain pointer. It stays valid while
    // the document adds further servers, because the document holds them by pointer.
    RfidServer* Configure(const RfidServer& server) {
        document.AddServer(std::make_unique<RfidServer>(server));
        rows.push_back(document.servers.back().get());
        return rows.back();
    }

    void Run() { db::RunDatabaseStatistics(store, document, list, kToday); }

    // A fixed day instead of the clock, so that the events dated 24, 5, 17 count as today's.
    const QDate kToday{2024, 5, 17};
    COstrelDoc document;
    db::StatisticsRows list;
    std::vector<RfidServer*> rows;
    std::vector<RfidServer*> selected;
    int deselections = 0;
};

} // namespace

TEST_P(DatabaseStatisticsTest, CountsAllArrivingAndTodaysEventsPerServer) {
    RfidServer* busy = Configure(Server("10.0.0.1", 2683));
    RfidServer* idle = Configure(Server("10.0.0.2", 2683));
    RfidServer* unknown = Configure(Server("10.0.0.3", 2683));
    unknown->statusText = "alt";
    // Only two of the three servers get a Devices row. The idle one shows zeros, while the unknown
    // one loses its old text "alt", which tells a server without events from one the database does
    // not know.
    const int busyId = store.RegisterDevice(*busy);
    store.RegisterDevice(*idle);
    Insert(busyId, Event(1, 24, 5, 16, 23, 59, 59, true));
    Insert(busyId, Event(2, 24, 5, 17, 0, 0, 0, true));  // 00:00:00 today: not today's
    Insert(busyId, Event(3, 24, 5, 17, 0, 0, 1, false)); // 00:00:01: today's
    Insert(busyId, Event(4, 24, 5, 17, 13, 0, 0, true));
    Insert(77, Event(5, 24, 5, 17, 13, 0, 0, true)); // a DeviceID no server carries

    Run();
    // Events 1 to 4 belong to this server. Arriving are 1, 2 and 4, which makes 3; today's are 3
    // and 4, which makes 2, since event 2 lies exactly on midnight.
    EXPECT_EQ(busy->statusText, "4 Ereignisse, 3 kommend, 2 von heute");
    EXPECT_EQ(idle->statusText, "0 Ereignisse, 0 kommend, 0 von heute");
    EXPECT_EQ(unknown->statusText, "") << "a server not in Devices";
    EXPECT_EQ(unknown->deviceId, -1);
    EXPECT_EQ(deselections, 1);
    EXPECT_EQ(statusTexts, (std::vector<unsigned>{res::str::DatabaseAccess, res::str::Ready}));
    // Filling in ids and counts is no change to the document; a server that joins from the
    // database is, as the next test shows.
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(store.Connection().IsConnected(), 1) << "left open as it was found";
}

TEST_P(DatabaseStatisticsTest, HostsMatchWithoutLetterCaseAndServersOnlyInTheDatabaseJoin) {
    RfidServer* configured = Configure(Server("Lager.Example", 2683));
    // The same host in other letters and the same port: this row, DeviceID 1, belongs to the
    // configured server. The next row differs by its port and gets DeviceID 2, so it joins as a
    // server of its own.
    store.RegisterDevice(Server("lager.example", 2683));
    store.RegisterDevice(Server("lager.example", 2684, "Tor 2", 1));

    Run();
    EXPECT_EQ(configured->deviceId, 1);
    ASSERT_EQ(document.servers.size(), 2u);
    const RfidServer& added = *document.servers[1];
    EXPECT_EQ(added.host, "lager.example");
    EXPECT_EQ(added.port, 2684);
    EXPECT_EQ(added.comment, "Tor 2");
    EXPECT_EQ(added.eventClass, 1);
    EXPECT_EQ(added.deviceId, 2);
    EXPECT_EQ(added.statusText, "0 Ereignisse, 0 kommend, 0 von heute");
    EXPECT_EQ(selected, (std::vector<RfidServer*>{document.servers[1].get()}));
    EXPECT_TRUE(document.IsModified());
}

TEST_P(DatabaseStatisticsTest, TheLaterOfTwoDevicesRowsForTheSameServerWins) {
    RfidServer* server = Configure(Server("10.0.0.1", 2683));
    // Written directly to get two rows with the same host and port. The event counts differ, one
    // for DeviceID 5 and two for 6, so the status text shows whose events were counted.
    RunDirectly(dataSource, {"INSERT INTO Devices (DeviceID, Host, Port, EventClass, Description) "
                             "VALUES ( 5, '10.0.0.1', 2683, 'd', '' )",
                             "INSERT INTO Devices (DeviceID, Host, Port, EventClass, Description) "
                             "VALUES ( 6, '10.0.0.1', 2683, 'a', '' )"});
    Insert(5, Event(1, 24, 5, 17, 13, 0, 0));
    Insert(6, Event(2, 24, 5, 17, 13, 0, 0));
    Insert(6, Event(3, 24, 5, 17, 13, 0, 0));

    Run();
    EXPECT_EQ(server->deviceId, 6);
    EXPECT_EQ(server->statusText, "2 Ereignisse, 2 kommend, 2 von heute");
    // The earlier row is not taken for a further server.
    EXPECT_EQ(document.servers.size(), 1u);
}

TEST_P(DatabaseStatisticsTest, EventClassLettersOfNewServersAndAClosedConnection) {
    RunDirectly(dataSource, {"INSERT INTO Devices (DeviceID, Host, Port, EventClass, Description) "
                             "VALUES ( 1, 'a', 1, 'b', '' ), ( 2, 'b', 1, 'd', '' ), "
                             "( 3, 'c', 1, 'a', '' ), ( 4, 'd', 1, NULL, NULL )"});
    store.Connection().Close();
    Run();
    ASSERT_EQ(document.servers.size(), 4u);
    // The letters b, d and a become the classes 1, 2 and 3, and a NULL letter is treated like a.
    // The NULL description must not keep the fourth server from joining.
    const int classes[] = {1, 2, 3, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(document.servers[i]->eventClass, classes[i]) << i;
    }
    EXPECT_EQ(store.Connection().IsConnected(), 0) << "closed again as it was found";
}

TEST_P(DatabaseStatisticsTest, AFailingDevicesQueryLeavesTheStatusColumnAlone) {
    dbtest::ErrorDialogRecorder dialogs;
    RfidServer* server = Configure(Server("10.0.0.1", 2683));
    server->deviceId = 3;
    server->statusText = "alt";
    // Replaces the name of the Devices table alone, so the first query already fails.
    store.SetTableNames(store.EventsTable(), "NoSuchTable");
    Run();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // The old id is dropped even though the query fails, while the text from before stays visible.
    EXPECT_EQ(server->deviceId, -1);
    EXPECT_EQ(server->statusText, "alt");
}

INSTANTIATE_ON_EACH_DATABASE(DatabaseStatisticsTest);
