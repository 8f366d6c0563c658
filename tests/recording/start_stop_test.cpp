// Starting and stopping the recording session: the socket timer, the database connection,
// the recorders and their status texts; starts that are refused or cannot open the
// database; status notices after the stop; the program ending while recording.
#include <gtest/gtest.h>

#include "db/event_store.h"
#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "recording/recording_control.h"
#include "res/strings.h"
#include "rfid_sim_process.h"
#include "session_fixture.h"

using namespace rectest;
using namespace platform;

namespace {

// A socket of its own in socketList that only counts the ticks it gets.
class TickCounter : public CAsyncTcpSocket {
public:
    TickCounter() : CAsyncTcpSocket("127.0.0.1", 1, 0, 0) {}
    void OnTick() override { ++ticks; }
    int ticks = 0;
};

class StartStop : public SessionTest {
protected:
    void ExpectIdle() {
        EXPECT_FALSE(Recording());
        EXPECT_EQ(session->Control().SocketTimer(), 0u);
        EXPECT_FALSE(session->Control().KillTimer(CRecordingControl::IDT_SOCKET_TICK))
            << "the socket timer still runs";
        EXPECT_FALSE(DatabaseOpen());
        EXPECT_EQ(recorderList, nullptr);
    }
};

TEST_P(StartStop, WithoutServersOpensTheDatabaseAndTicksTheSocketsUntilTheStop) {
    TickCounter counter;
    ToggleRecording();
    ASSERT_TRUE(Recording());
    EXPECT_EQ(session->Control().SocketTimer(), CRecordingControl::IDT_SOCKET_TICK);
    EXPECT_TRUE(DatabaseOpen());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Devices"), 0) << "the tables are made at the start";
    EXPECT_EQ(recorderList, nullptr);
    EXPECT_TRUE(eventloop::SpinUntil([&] { return counter.ticks >= 2; })) << "no socket ticks";

    ToggleRecording();
    ExpectIdle();
    EXPECT_TRUE(odbcErrors.empty());
}

TEST_P(StartStop, EveryServerGetsARecorderAndAStatusText) {
    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--servers", "2", "--refused", "1", "--password", "richtig", "--direct", "3"}));
    AddServer(sim.Port(0), "richtig");
    AddServer(sim.Port(1), "falsch");
    AddServer(sim.RefusedPorts()[0]);
    AddServer(sim.Port(1), {}, true);

    ToggleRecording();
    ASSERT_TRUE(Recording());
    // Records 1 and 3 are one server: it is fetched once, by the recorder of the enabled one.
    EXPECT_EQ(RecorderCount(), 3) << "one recorder per host and port";
    for (const auto& server : servers) {
        EXPECT_NE(server->recorder, nullptr);
    }
    EXPECT_EQ(servers[1]->recorder, servers[3]->recorder);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Devices"), 3) << "one Devices row per host and port";
    ASSERT_TRUE(eventloop::SpinUntil([&] {
        return StatusText(0).find("0 gepufferte Ereignisse, 3 direkt") == 0 &&
               StatusText(1) == res::LoadStr(res::str::WrongPassword) &&
               StatusText(2).rfind("[10061]", 0) == 0;
    })) << StatusText(0)
        << " | " << StatusText(1) << " | " << StatusText(2);
    EXPECT_EQ(StatusText(3), StatusText(1));
    // The last notices are reported at the next tick at the latest.
    DeliverPostedMessages();
    session->Control().Tick();
    EXPECT_GT(statusChanges, 0) << "the changes are reported";
    EXPECT_EQ(sim.Count("ACCEPT 2 "), 1) << "the server listed twice is connected once";

    ToggleRecording();
    ExpectIdle();
    EXPECT_EQ(socketList, nullptr) << "every connection is closed with its recorder";
    EXPECT_TRUE(eventloop::SpinUntil([&] { return sim.Count("CLOSE 1 1 peer") == 1; }));
}

TEST_P(StartStop, StatusNoticesAfterTheStopChangeNothing) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "100000", "--rate", "50"}));
    AddServer(sim.Port(0));
    AddServer(sim.Port(0));
    ToggleRecording();
    ASSERT_TRUE(WaitForCounts(0));
    const auto stale = reinterpret_cast<LPARAM>(servers[0]->recorder);

    ToggleRecording();
    ASSERT_FALSE(Recording());
    EXPECT_EQ(servers[0]->recorder, nullptr);
    EXPECT_EQ(servers[1]->recorder, nullptr);
    const int reported = statusChanges;
    // The closing connections' own last notices, and one more for the gone recorder.
    EXPECT_GT(PostedMessageCount(), 0u);
    PostMessage(session.get(), WM_SOCKET_STATUS, 0, stale);
    DeliverPostedMessages();
    EXPECT_EQ(session->Control().StatusNotices().Count(), 0u);
    session->Control().Tick();
    EXPECT_EQ(statusChanges, reported);
}

INSTANTIATE_ON_EACH_DATABASE(StartStop);

// What does not depend on the database runs on SQLite3 alone.
using OnSqlite = StartStop;

// A start that leaves recording off: no data source (its setup offered and not made), or
// the user gave up in the error dialog of the failed open. Nothing runs afterwards.
TEST_P(OnSqlite, ARefusedStartLeavesNothingRunning) {
    struct Case {
        const char* name;
        std::string dataSource;
        bool offersSetup;
        std::size_t odbcErrors;
    };
    const Case cases[] = {
        {"missing data source", "Nirgends Datenbank", true, 0},
        {"Abbrechen in the error dialog", dbtest::AddUnreachableSqliteDataSource("unreachable"),
         false, 1},
    };
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    AddServer(sim.Port(0));
    onOdbcError = [](const std::string&) { return IDCANCEL; };
    bool offered = false;
    const dbtest::DataSourceSetup setup([&](std::string&, int) {
        offered = true;
        return 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offered = false;
        odbcErrors.clear();
        session->DatabaseSettings().dataSourceName = c.dataSource;

        EXPECT_EQ(session->Start(Records()), 0);
        ExpectIdle();
        EXPECT_EQ(offered, c.offersSetup);
        EXPECT_EQ(odbcErrors.size(), c.odbcErrors);
        EXPECT_EQ(servers[0]->recorder, nullptr);
        EXPECT_TRUE(session->Report().empty());
    }
    EXPECT_EQ(sim.Count("ACCEPT"), 0);
}

// The database is not there at the start: its error dialog is shown (and answered "OK"),
// recording runs all the same into the journal, the servers are connected, and the
// database state says how many events wait.
TEST_P(OnSqlite, WithTheDatabaseUnreachableRecordingStartsIntoTheJournal) {
    session->DatabaseSettings().dataSourceName =
        dbtest::AddUnreachableSqliteDataSource("unreachableStart");
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "5"}));
    AddServer(sim.Port(0));

    ToggleRecording();
    ASSERT_TRUE(Recording());
    EXPECT_EQ(odbcErrors.size(), 1u);
    EXPECT_EQ(session->Control().SocketTimer(), CRecordingControl::IDT_SOCKET_TICK);
    EXPECT_NE(servers[0]->recorder, nullptr);
    EXPECT_TRUE(eventloop::SpinUntil([&] { return session->Control().WaitingEvents() == 5; }))
        << "the events wait in the journal";
    EXPECT_TRUE(eventloop::SpinUntil([&] {
        return !states.empty() && states.back() == std::pair(res::str::DatabaseUnreachable, 5);
    }));
    EXPECT_EQ(odbcErrors.size(), 1u) << "the reconnection shows no dialog";

    ToggleRecording();
    ExpectIdle();
}

TEST_P(OnSqlite, EndingTheProgramWhileRecordingLeavesNoRecorder) {
    RfidSimProcess sim;
    ASSERT_TRUE(
        sim.Start({"--servers", "2", "--refused", "1", "--direct", "100000", "--rate", "20"}));
    AddServer(sim.Port(0));
    AddServer(sim.Port(1));
    AddServer(sim.RefusedPorts()[0]);
    AddServer(sim.Port(0), {}, true);
    ToggleRecording();
    ASSERT_TRUE(WaitForCounts(0));
    ASSERT_TRUE(WaitForCounts(1));
    // The disabled last record is the first server again: it shares that server's recorder.
    EXPECT_EQ(RecorderCount(), 3);
    EXPECT_EQ(SocketCount(), 3);

    EndProgram();
    EXPECT_EQ(recorderList, nullptr);
    EXPECT_EQ(socketList, nullptr);
    session.reset();
    EXPECT_TRUE(eventloop::SpinUntil(
        [&] { return sim.Count("CLOSE 1 1 peer") + sim.Count("CLOSE 2 1 peer") == 2; }));
}

INSTANTIATE_ON_SQLITE(OnSqlite);

} // namespace
