// Recording that survives the database going away: events wait in the journal and reach
// the database exactly once when it is back, without a dialog; a failing statement shows
// one dialog; "Abbrechen" drops nothing; a buffer is only acknowledged once it is held.
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control_fixture.h"
#include "event/tag_event.h"
#include "journal_on_disk.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_error_report.h"
#include "recording/journal_file_io.h"
#include "recording/journal_location.h"
#include "res/strings.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;

namespace {

bool Shown(const std::vector<unsigned>& states, unsigned id) {
    return std::find(states.begin(), states.end(), id) != states.end();
}

// An event of the server LOCALHOST:4711 as an earlier run left it in the journal.
JournalEntry EarlierRunEntry() {
    JournalEntry entry;
    entry.host = "LOCALHOST";
    entry.port = 4711;
    std::strcpy(entry.row.tagId, "00000000000000A1");
    std::strcpy(entry.row.recorded, "2024-02-29 23:59:59");
    return entry;
}

// The database goes away in two ways: its folder vanishes (the driver cannot write its
// rollback journal), or file and folder become unwritable.
class DatabaseAway : public ControlTest, public ::testing::WithParamInterface<bool> {
protected:
    void GoAway() {
        if (GetParam()) {
            MakeDatabaseReadOnly(true);
        } else {
            TakeDatabaseAway();
        }
    }
    void ComeBack() {
        if (GetParam()) {
            MakeDatabaseReadOnly(false);
        } else {
            BringDatabaseBack();
        }
    }
};

TEST_P(DatabaseAway, EveryEventIsStoredOnceWhenTheDatabaseIsBackWithoutADialog) {
    RfidSimProcess sim;
    ASSERT_TRUE(RecordTwoSteadyServers(sim));
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 10; }));

    GoAway();
    ASSERT_TRUE(SpinUntil([&] { return control.WaitingEvents() >= 20; }));
    EXPECT_EQ(control.State(), State::Reconnecting);
    EXPECT_TRUE(Shown(shownStates, res::str::DatabaseUnreachable));
    ComeBack();

    ASSERT_TRUE(AllStoredAfterReturn(300));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 300);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 300);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE DeviceID NOT IN (1, 2)"), 0);
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages[0];
    EXPECT_GE(control.ReconnectAttempts(), 1);
    EXPECT_EQ(shownStates.back(), 0u) << "the status bar is back to normal";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DatabaseAway, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "FileReadOnly" : "FolderGone");
                         });

TEST_F(ControlTest, ReconnectionPausesGrowWithTheTicksAndShowNoDialog) {
    AddServer(1, 2).disabled = 1;
    ASSERT_TRUE(Start());
    TakeDatabaseAway();
    TagEvent event{1, {1, 2, 3, 4, 5, 6, 7, 8}, 24, 5, 17, 0, 12, 30, 45, 1};
    EXPECT_EQ(control.InsertEvent(1, &event), 1) << "held by the journal";
    EXPECT_EQ(control.State(), State::Reconnecting);
    EXPECT_EQ(TicksWithAttempts(control, 180), (std::vector<int>{10, 30, 80, 180}));
    BringDatabaseBack();
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.WaitingEvents() == 0; }, 400));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE TagID='0807060504030201' AND "
                    "Filterset=1 AND DeviceID=1"),
              1);
    EXPECT_TRUE(dialogs->messages.empty());
}

// The server deletes what it sent once it gets 770: by then the journal holds the events.
TEST_F(ControlTest, BufferFetchedWhileTheDatabaseIsAwayIsAcknowledgedOnceJournaled) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--buffered", "40"}));
    AddServer(sim.Port(0), 1);
    ASSERT_TRUE(Start());
    TakeDatabaseAway();
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return sim.Count("RECV 1 1 770") == 1; }));
    EXPECT_EQ(control.WaitingEvents(), 40u);
    EXPECT_EQ(testenv::PendingOnDisk(dataSource), 40u) << "on disk before the acknowledgement";

    BringDatabaseBack();
    ASSERT_TRUE(TickUntil(control, [&] { return control.WaitingEvents() == 0; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 40);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 40);
}

// The journal's flush fails: the events are written but not on disk, so the buffer is not
// acknowledged. Once the disk works again the next fetch is acknowledged, and its events,
// sent again, are not held a second time.
TEST_F(ControlTest, AFailingJournalFlushHoldsBackTheAcknowledgement) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--buffered", "20"}));
    AddServer(sim.Port(0), 1, 1);
    ASSERT_TRUE(Start());
    TakeDatabaseAway();
    const recording::SyncFunction previous = recording::SetSyncFunction([](int) {
        errno = EIO;
        return -1;
    });
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return sim.Count("CLOSE 1 1") == 1; }));
    recording::SetSyncFunction(previous);
    EXPECT_EQ(sim.Count("RECV 1 1 770"), 0);
    ASSERT_TRUE(SpinUntil([&] { return !messages.empty(); }));
    EXPECT_NE(messages[0].find("Ereignisjournal"), std::string::npos) << messages[0];

    ASSERT_TRUE(SpinUntil([&] { return sim.Count("RECV 1 2 770") == 1; }));
    EXPECT_EQ(control.WaitingEvents(), 20u);
    BringDatabaseBack();
    ASSERT_TRUE(TickUntil(control, [&] { return control.WaitingEvents() == 0; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 20);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 20);
}

// Nothing durable holds the events (no journal, no database): the acknowledgement is
// withheld, the server keeps its buffer and sends it again at the next fetch.
TEST_F(ControlTest, BufferIsNotAcknowledgedWhileNothingHoldsItsEvents) {
    // A file where the journal's folder belongs.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dataHome + "/Veltrana")));
    ASSERT_TRUE(testenv::WriteFile(dataHome + "/Veltrana/journal", "kein Ordner"));
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--buffered", "20"}));
    AddServer(sim.Port(0), 1, 1);
    ASSERT_TRUE(Start());
    TakeDatabaseAway();
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return sim.Count("CLOSE 1 1") == 1; }));
    EXPECT_EQ(sim.Count("RECV 1 1 770"), 0);
    ASSERT_TRUE(SpinUntil([&] { return !messages.empty(); }));
    EXPECT_NE(messages[0].find("Ereignisjournal"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Ordner"), std::string::npos) << messages[0];

    // Fetches that came while the database was away (however many the machine's speed
    // allowed) were not acknowledged either.
    const auto acknowledged = [&] {
        int n = 0;
        for (const std::string& line : sim.Lines()) {
            int server = 0;
            int connection = 0;
            int type = 0;
            n += std::sscanf(line.c_str(), "RECV %d %d %d", &server, &connection, &type) == 3 &&
                 server == 1 && type == 770;
        }
        return n;
    };
    EXPECT_EQ(acknowledged(), 0);

    BringDatabaseBack();
    // The reconnection counts ticks; the next fetch of the buffer follows in real time.
    ASSERT_TRUE(TickUntil(control, [&] { return control.State() == State::Storing; }));
    ASSERT_TRUE(SpinUntil([&] { return acknowledged() > 0; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 20) << "the buffer sent again, stored once";
    EXPECT_EQ(messages.size(), 1u) << "the journal's failure is told once";
    EXPECT_TRUE(dialogs->messages.empty());
}

// A failure that is not a lost connection: one dialog, the state an error, the events in
// the journal, tried again after pauses that grow from 10 s; once the cause is fixed the
// next try stores everything, without a restart, and nothing is set aside.
TEST_F(ControlTest, FailingStatementIsTriedAgainAfterGrowingPausesAndStoredOnceFixed) {
    CreateEventsLackingAColumn();
    RfidSimProcess sim;
    ASSERT_TRUE(RecordDirectEvents(sim, 30));
    EXPECT_EQ(dialogs->messages.size(), 1u) << "one dialog, not one per event";
    EXPECT_EQ(control.State(), State::Retrying);
    EXPECT_TRUE(Shown(shownStates, res::str::DatabaseRefusing));
    EXPECT_EQ(control.WaitingEvents(), 30u);
    const int firstPause = control.RetryPauseTicks();
    EXPECT_EQ(firstPause, 100) << "10 s of ticks";
    // The pause passes, the try fails again: a longer pause, no second dialog.
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.RetryPauseTicks() > firstPause; }, firstPause + 1));
    EXPECT_EQ(control.State(), State::Retrying);
    EXPECT_EQ(control.RetryPauseTicks(), 200);
    EXPECT_EQ(dialogs->messages.size(), 1u);

    {
        COdbcConnection setup;
        ASSERT_TRUE(setup.DriverConnect("DSN=" + dataSource));
        ASSERT_TRUE(setup.Execute("ALTER TABLE Events ADD COLUMN Filterset INT"));
    }
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.WaitingEvents() == 0; }, 201));
    EXPECT_EQ(control.State(), State::Storing);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 30);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 30);
    EXPECT_EQ(control.RejectedEvents(), 0);
    EXPECT_EQ(dialogs->messages.size(), 1u);
}

TEST_F(ControlTest, AbbrechenInARegistrationDialogDropsNoEvent) {
    {
        COdbcConnection setup;
        ASSERT_TRUE(setup.DriverConnect("DSN=" + dataSource));
        ASSERT_TRUE(setup.Execute("CREATE TABLE Devices (DeviceID INT, Host VARCHAR( 64 ))"));
    }
    dialogs->answer = platform::IDCANCEL;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "10"}));
    AddServer(sim.Port(0));
    ASSERT_TRUE(Start());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 10; }));
    EXPECT_EQ(control.WaitingEvents(), 10u);
    EXPECT_TRUE(TickUntil(
        control, [&] { return Shown(shownStates, res::str::EventsWaitForRestart); }, 2));
    Stop();

    {
        COdbcConnection setup;
        ASSERT_TRUE(setup.DriverConnect("DSN=" + dataSource));
        ASSERT_TRUE(setup.Execute("DROP TABLE Devices"));
    }
    dialogs->answer = platform::IDOK;
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(
        TickUntil(control, [&] { return Delivered() == 10 && control.WaitingEvents() == 0; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE DeviceID=1"), 20)
        << "under the DeviceID the database gives the server now";
    EXPECT_EQ(dialogs->messages.size(), 1u);
}

// A statement that fails in the tick (here the journal's replay) opens its dialog from the
// event loop, not inside the timer's handler, which would keep the timer from firing until
// the dialog closes. The servers start while the dialog is open; it closes once a tick has
// reported their events waiting, or after kOpenDialogMs without.
TEST_F(ControlTest, ADialogOfAFailureInTheTickLeavesTheTicksRunning) {
    constexpr int kOpenDialogMs = 5000;
    CreateEventsLackingAColumn();
    {
        CEventJournal journal;
        ASSERT_EQ(journal.Open(recording::JournalFolderFor(dataSource, {})),
                  CEventJournal::OpenResult::Opened);
        ASSERT_TRUE(journal.Append(EarlierRunEntry()));
    }
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "10"}));
    AddServer(sim.Port(0));
    int reportedWaiting = 0;
    // An observer beside the fixture's that writes into this test's locals: it ends with
    // them, before the stop in TearDown reports again.
    QObject locals;
    QObject::connect(&session, &CRecordingSession::DatabaseStateChanged, &locals,
                     [&](unsigned, int waiting) { reportedWaiting = waiting; });
    int opened = 0;
    bool ticksRanWhileOpen = false;
    struct RestoreHandler {
        db::OdbcErrorHandler previous;
        ~RestoreHandler() { db::SetOdbcErrorHandler(previous); }
    } restore{db::SetOdbcErrorHandler([&](const std::string&) {
        ++opened;
        StartRecorders();
        ticksRanWhileOpen =
            SpinUntil([&] { return Delivered() == 10 && reportedWaiting == 11; }, kOpenDialogMs);
        return platform::IDOK;
    })};
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SpinUntil([&] { return opened == 1; }));
    EXPECT_TRUE(ticksRanWhileOpen);
    EXPECT_EQ(control.State(), State::Retrying);
    EXPECT_EQ(control.WaitingEvents(), 11u) << "nothing dropped";
    EXPECT_EQ(opened, 1) << "one dialog";
}

// A journal left by a run that was killed: replayed at the next start, each event under
// the DeviceID of its server in this database, also for a server no longer configured.
TEST_F(ControlTest, JournalOfAKilledRunIsReplayedAtTheNextStart) {
    {
        CEventJournal journal;
        ASSERT_EQ(journal.Open(recording::JournalFolderFor(dataSource, {})),
                  CEventJournal::OpenResult::Opened);
        JournalEntry entry = EarlierRunEntry();
        entry.row.direction = '+';
        entry.row.filterSet = 255;
        ASSERT_TRUE(journal.Append(entry));
        entry.host = "10.9.9.9";
        entry.port = 1;
        entry.eventClass = 3;
        entry.comment = "Halle 'Nord'";
        std::strcpy(entry.row.tagId, "00000000000000A2");
        ASSERT_TRUE(journal.Append(entry));
    }
    RfidServer& configured = AddServer(4711);
    configured.host = "localhost";
    configured.disabled = 1;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.WaitingEvents() == 0; }, 20));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE TagID='00000000000000A1' AND DeviceID=1 "
                    "AND Recorded={ts '2024-02-29 23:59:59'} AND Filterset=255"),
              1);
    EXPECT_EQ(Count("SELECT DeviceID FROM Devices WHERE Host='10.9.9.9' AND Port=1 AND "
                    "EventClass='a' AND Description='Halle ''Nord'''"),
              2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE TagID='00000000000000A2' AND DeviceID=2"),
              1);
    Stop();
    ASSERT_TRUE(Start());
    TickUntil(
        control, [] { return false; }, 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 2) << "replayed once";
}

} // namespace
