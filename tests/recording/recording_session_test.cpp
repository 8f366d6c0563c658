// The recording session without any widget: the simulator's servers on loopback, the
// events from the connections through the session into a real database, on both
// databases, and the session's reports (status changes, database state, status texts)
// through its signals alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "db/event_store.h"
#include "event/tag_event.h"
#include "event_loop_wait.h"
#include "link/async_tcp_socket.h"
#include "link/device_recorder.h"
#include "link/rfid_server_recorder.h"
#include "odbc_test_sources.h"
#include "platform/messages.h"
#include "recording/recording_session.h"
#include "res/command_ids.h"
#include "res/strings.h"
#include "rfid_sim_process.h"

using namespace platform;

namespace {

// Takes the commands the session posts (the stop after a deferred one).
class CommandTarget : public CMsgTarget {
public:
    // The command is only collected, never acted on, so a posted stop leaves the session running
    // and a test can check both facts.
    bool OnCommand(unsigned commandId) override {
        commands.push_back(commandId);
        return true;
    }
    std::vector<unsigned> commands;
};

// Each test runs once per database. The fixture owns the session and the server records; the
// session gets plain pointers to the records, so it has to be stopped before they are freed.
class SessionTest : public dbtest::OnEachDatabase {
protected:
    void SetUpDatabase() override {
        session.DatabaseSettings().dataSourceName = dataSource;
        session.DatabaseSettings().quickConnect = 1;
        session.SetCommandTarget(&target);
        QObject::connect(&session, &CRecordingSession::DatabaseStateChanged,
                         [this](unsigned id, int) { states.push_back(id); });
        QObject::connect(&session, &CRecordingSession::ServerStatusesChanged,
                         [this] { ++statusChanges; });
    }
    void TearDown() override {
        // A test that ends early, through a failed ASSERT, or on purpose may leave the session
        // recording. Stopping it here comes before the members are destroyed, and only then can
        // the two global lists be expected empty.
        if (session.IsRunning()) {
            session.Stop(Records());
        }
        EXPECT_EQ(recorderList, nullptr);
        EXPECT_EQ(socketList, nullptr);
    }

    // Record i gets the simulator's port i and is appended to the list. The default disabledIndex
    // of -1 matches no index, so all the servers are enabled.
    void AddServers(RfidSimProcess& sim, int count, int disabledIndex = -1) {
        for (int i = 0; i < count; ++i) {
            auto server = std::make_unique<RfidServer>();
            server->host = "127.0.0.1";
            server->port = static_cast<std::uint16_t>(sim.Port(static_cast<std::size_t>(i)));
            server->eventClass = 2;
            server->interval = 300;
            server->disabled = i == disabledIndex ? 1 : 0;
            server->comment = "Tor " + std::to_string(i + 1);
            servers.push_back(std::move(server));
        }
    }
    // The pointers do not own the records. They stay valid when the vector grows, because each
    // record has its own heap allocation.
    std::vector<RfidServer*> Records() {
        std::vector<RfidServer*> records;
        for (auto& server : servers) {
            records.push_back(server.get());
        }
        return records;
    }
    // Counts through the global recorder list, so it is meaningful only while the session runs:
    // after Stop the list is empty and the sum is 0. The cast relies on every recorder in the list
    // being a CRfidServerRecorder.
    int Delivered() {
        int n = 0;
        for (CDeviceRecorder* r = recorderList; r; r = r->next) {
            n += static_cast<CRfidServerRecorder*>(r)->connection.DirectCount();
        }
        return n;
    }
    // The condition is appended as it is and must start with a space. A failed query gives -1,
    // which no expected count can be confused with, not even 0.
    long Rows(const std::string& where = "") {
        const auto rows = dbtest::QueryRows(dataSource, "SELECT COUNT(*) FROM Events" + where, 1);
        return rows && !rows->empty() ? std::stol(rows->front()) : -1;
    }

    CRecordingSession session;
    CommandTarget target;
    std::vector<std::unique_ptr<RfidServer>> servers;
    int statusChanges = 0;
    std::vector<unsigned> states;
};

TEST_P(SessionTest, RecordsEveryEventOfEveryEnabledServerWithoutAWindow) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "3", "--direct", "40"}));
    // The third server (index 2) is disabled, so 2 x 40 = 80 of the 120 simulated events are
    // expected.
    AddServers(sim, 3, 2);
    // The connections deliver to the session; no main window is set anywhere.
    ASSERT_EQ(GetMainWindow(), nullptr);

    ASSERT_EQ(session.Start(Records()), 1);
    EXPECT_TRUE(session.IsRunning());
    ASSERT_TRUE(eventloop::SpinUntil([&] { return Delivered() == 80; }, 20000)) << Delivered();
    ASSERT_TRUE(eventloop::SpinUntil([&] { return statusChanges > 0; }));
    session.Stop(Records());

    EXPECT_FALSE(session.IsRunning());
    // There is no wait between Stop and this count: all the delivered events must be in the table
    // by the time Stop returns.
    EXPECT_EQ(Rows(), 80);
    EXPECT_EQ(Rows(" WHERE DeviceID IS NULL OR DeviceID < 0"), 0);
    for (auto& server : servers) {
        EXPECT_EQ(server->recorder, nullptr);
    }
    // A stop called directly posts no stop command of its own.
    EXPECT_TRUE(target.commands.empty());
}

TEST_P(SessionTest, StatusNoticesWhilePausedMarkNothing) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    // The only server is disabled. It still gets a recorder to send notices for, while the marks
    // counted below should come from the test's own messages alone.
    AddServers(sim, 1, 0);
    ASSERT_EQ(session.Start(Records()), 1);
    CDeviceRecorder* recorder = servers[0]->recorder;
    ASSERT_NE(recorder, nullptr);

    struct Case {
        bool paused;
        bool marked;
    };
    // The paused case runs first, so its expected count of 0 is checked before anything has been
    // marked.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        session.PauseStatusNotices(c.paused);
        SendMessage(&session, WM_SOCKET_STATUS, 0, reinterpret_cast<LPARAM>(recorder));
        EXPECT_EQ(session.Control().StatusNotices().IsChanged(recorder), c.marked) << c.paused;
        // A notice for something that is no recorder of the run marks nothing either.
        const int stranger = 0;
        SendMessage(&session, WM_SOCKET_STATUS, 0, reinterpret_cast<LPARAM>(&stranger));
        // In the second case the count stays at 1, the recorder's own mark from above; a marked
        // stranger would make it 2.
        EXPECT_EQ(session.Control().StatusNotices().Count(), c.marked ? 1u : 0u);
        session.Control().Tick();
    }
}

TEST_P(SessionTest, AStopDuringADeliveryIsPostedAfterIt) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "1"}));
    AddServers(sim, 1);
    ASSERT_EQ(session.Start(Records()), 1);
    EXPECT_FALSE(session.DeferStop()) << "nothing is being delivered";

    // The status text shown around the insert is the moment inside the delivery.
    bool deferred = false;
    // Ends the connection when the test body is left. It is declared after the flag and so
    // destroyed before it, which keeps the lambda from using a dead reference while the session
    // lives on in the fixture.
    QObject locals;
    QObject::connect(&session, &CRecordingSession::StatusTextShown, &locals, [&](unsigned, int) {
        // The signal comes more than once. A refused attempt is repeated at the next text, and
        // after the first accepted one no more are made, so exactly one command is expected.
        if (!deferred) {
            deferred = session.DeferStop();
        }
    });
    ASSERT_TRUE(eventloop::SpinUntil([&] { return !target.commands.empty(); }));
    EXPECT_TRUE(deferred);
    EXPECT_EQ(Delivered(), 1);
    EXPECT_EQ(target.commands, std::vector<unsigned>{res::cmd::RecordStartStop});
    EXPECT_TRUE(session.IsRunning()) << "the session only asks for the stop";
    EXPECT_EQ(Rows(), 1) << "the delivered event is stored all the same";
}

TEST_P(SessionTest, AServerListedTwiceIsRecordedOnceAndBothRecordsShowIt) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "10"}));
    AddServers(sim, 1);
    // A separate object with the same host and port, copied before Start, so the session has to
    // recognise the server by its contents and not by its address.
    auto twice = std::make_unique<RfidServer>(*servers[0]);
    servers.push_back(std::move(twice));

    ASSERT_EQ(session.Start(Records()), 1);
    ASSERT_NE(servers[0]->recorder, nullptr);
    EXPECT_EQ(servers[1]->recorder, servers[0]->recorder);
    // The report has one entry per recorder, not one per record.
    EXPECT_EQ(session.Report().size(), 1u);
    ASSERT_TRUE(eventloop::SpinUntil([&] { return Delivered() == 10; }));
    session.Stop(Records());
    EXPECT_EQ(Rows(), 10) << "fetched once";
    EXPECT_EQ(sim.Count("ACCEPT"), 1);
}

TEST_P(SessionTest, AFailedStartLeavesNothingRunning) {
    session.DatabaseSettings().dataSourceName = "no such source " + dataSource;
    // Has to exist before Start, whose failure to open the database reports an error.
    dbtest::ErrorDialogRecorder dialogs;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    AddServers(sim, 1);
    EXPECT_EQ(session.Start(Records()), 0);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(recorderList, nullptr);
    EXPECT_EQ(session.Control().SocketTimer(), 0u);
}

// Starting opens the database and registers the servers: database work, said so whether
// recording starts or not.
TEST_P(SessionTest, AStartSaysItWorksOnTheDatabase) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    AddServers(sim, 1, 0);
    const struct {
        const char* name;
        std::string dataSource;
        int started;
    } cases[] = {{"recording starts", dataSource, 1},
                 {"no such data source", "no such source " + dataSource, 0}};
    std::vector<unsigned> texts;
    QObject locals;
    QObject::connect(&session, &CRecordingSession::StatusTextShown, &locals,
                     [&](unsigned id, int) { texts.push_back(id); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case showed, including any text from its Stop.
        texts.clear();
        session.DatabaseSettings().dataSourceName = c.dataSource;
        dbtest::ErrorDialogRecorder dialogs;
        EXPECT_EQ(session.Start(Records()), c.started);
        // The comparison is exact: one text for the work and one that takes it back, also when
        // opening fails, so the status does not stay at database access.
        EXPECT_EQ(texts, (std::vector<unsigned>{res::str::DatabaseAccess, res::str::Ready}));
        if (session.IsRunning()) {
            session.Stop(Records());
        }
    }
}

// An event delivered while the session does not record is stored at once, as database
// work that says so. After "Abbrechen" in its error dialog the next one is skipped without
// a statement or a text, and nothing is stopped, since nothing records.
TEST_P(SessionTest, AnEventDeliveredWhileNotRecordingIsStoredAtOnceAndSaysSo) {
    // Opens the database without Start, so the store can insert while the session counts as not
    // running.
    ASSERT_EQ(session.Store().OpenDatabase(1), 1);
    std::vector<unsigned> texts;
    QObject locals;
    QObject::connect(&session, &CRecordingSession::StatusTextShown, &locals,
                     [&](unsigned id, int) { texts.push_back(id); });
    TagEvent event{};
    event.direction = 1;
    event.tagId[0] = 0xA1;
    event.year = 24;
    event.month = 2;
    event.day = 29;
    event.hour = 23;
    const auto deliver = [&] {
        return SendMessage(&session, WM_TAG_EVENT, 1, reinterpret_cast<LPARAM>(&event));
    };
    EXPECT_EQ(deliver(), 1);
    EXPECT_EQ(texts, (std::vector<unsigned>{res::str::DatabaseAccess, res::str::Ready}));
    EXPECT_EQ(Rows(), 1);

    // The connection stays open, so the next insert fails as a statement and brings up the error
    // dialog.
    ASSERT_EQ(session.Store().Connection().Execute("DROP TABLE Events"), 1);
    dbtest::ErrorDialogRecorder dialogs(IDCANCEL);
    EXPECT_EQ(deliver(), 0);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    texts.clear();
    EXPECT_EQ(deliver(), 0);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "skipped without a statement";
    EXPECT_TRUE(texts.empty());
    // Lets a wrongly posted stop arrive before the check that none did.
    DeliverPostedMessages();
    EXPECT_TRUE(target.commands.empty());
    session.Store().Connection().Close();
}

// The store asks for the recording's stop after "Abbrechen" in an insert's error dialog
// (an import's, while recording runs); the session answers from what it knows itself.
TEST_P(SessionTest, AStopThatTheStoreAsksForIsPostedOnlyWhileRecording) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1"}));
    AddServers(sim, 1, 0);
    // The commands are not cleared between the rounds: the first must leave the list empty for the
    // second to find exactly one entry.
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        if (recording) {
            ASSERT_EQ(session.Start(Records()), 1);
        }
        EXPECT_EQ(session.Store().PostStopWhileRecording(), recording);
        DeliverPostedMessages();
        EXPECT_EQ(target.commands, recording ? std::vector<unsigned>{res::cmd::RecordStartStop}
                                             : std::vector<unsigned>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, SessionTest, ::testing::Values("SQLite3", "PostgreSQL"),
                         dbtest::DatabaseName);

} // namespace
