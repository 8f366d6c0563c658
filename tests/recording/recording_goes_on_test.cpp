// Recording that never gives up: a start while the database is unreachable, a journal
// whose disk fills during an outage, a long outage of many busy servers, and a stop while
// the sockets still hold what the servers sent. Every valid event reaches the database
// exactly once, without any user action.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "control_fixture.h"
#include "link/device_recorder.h"
#include "link/rfid_server_recorder.h"
#include "odbc/odbc_connection.h"
#include "platform/profile.h"
#include "recording/event_journal.h"
#include "recording/journal_location.h"
#include "res/strings.h"
#include "rfid_sim_process.h"
#include "test_environment.h"
#include "transfer/event_import.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;

namespace {

void UseGroupCommitMs(int ms) {
    platform::WriteProfileInt("Settings", "GroupCommitMs", ms);
}

// Bytes of one direct event on the wire.
constexpr int kEventBytes = 25;

class GoesOnTest : public ControlTest {
protected:
    void TearDown() override {
        ControlTest::TearDown();
        testenv::ResetSettings();
    }
};

struct UnreachableStart {
    const char* name;
    bool folderGone;     // the database's folder is not there until later
    bool loginCancelled; // a login is needed and nobody answers it
    std::size_t dialogs; // error dialogs of the start
};

class StartUnreachable : public GoesOnTest,
                         public ::testing::WithParamInterface<UnreachableStart> {};

TEST_P(StartUnreachable, RecordsIntoTheJournalAndStoresEveryEventOnceWhenTheDatabaseIsUp) {
    const UnreachableStart& c = GetParam();
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "2", "--buffered", "30", "--direct", "50"}));
    AddServer(sim.Port(0), 1, 1);
    AddServer(sim.Port(1), 2);
    if (c.folderGone) {
        TakeDatabaseAway();
    }
    int logins = 0;
    std::optional<dbtest::LoginPrompt> login;
    if (c.loginCancelled) {
        store.Settings().quickConnect = 0;
        login.emplace([&](const std::string&, std::string&, std::string&, bool) {
            ++logins;
            return platform::IDCANCEL;
        });
    }
    ASSERT_TRUE(Start()) << "recording starts without the database";
    EXPECT_EQ(control.State(), State::Reconnecting);
    EXPECT_EQ(shownStates.back(), res::str::DatabaseUnreachable);
    EXPECT_EQ(dialogs->messages.size(), c.dialogs);
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() == 80 && control.WaitingEvents() == 80; }))
        << Delivered() << " delivered, " << control.WaitingEvents() << " waiting";
    ASSERT_TRUE(SpinUntil([&] { return sim.Count("RECV 1 1 770") == 1; }))
        << "the buffer is acknowledged once it is in the journal";

    if (c.folderGone) {
        BringDatabaseBack();
    }
    ASSERT_TRUE(TickUntil(control, [&] {
        return control.State() == State::Storing && control.WaitingEvents() == 0;
    }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 80);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 80);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE DeviceID=1"), 30);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE DeviceID=2"), 50);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Devices"), 2) << "registered when first reached";
    EXPECT_EQ(dialogs->messages.size(), c.dialogs) << "the reconnection shows nothing";
    EXPECT_EQ(logins, c.loginCancelled ? 1 : 0);
    EXPECT_EQ(shownStates.back(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StartUnreachable,
                         ::testing::Values(UnreachableStart{"FolderGone", true, false, 1},
                                           UnreachableStart{"LoginCancelled", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The journal on a disk of 16 KiB (about 290 events) that fills while the database is away. The
// message that says so is left open (its modal loop runs) while the database comes back: the events
// are stored again meanwhile, and the journal drains.
class FullJournalDisk : public GoesOnTest {
protected:
    void SetUp() override {
        GoesOnTest::SetUp();
        disk = testenv::MakeTempDir("journal-disk");
        const std::string mount = "mount -t tmpfs -o size=16k veltrana-journal '" + disk + "'";
        if (std::system((mount + " 2>/dev/null").c_str()) != 0) {
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        }
        mounted = true;
        setenv("XDG_DATA_HOME", disk.c_str(), 1);
    }
    void TearDown() override {
        GoesOnTest::TearDown();
        if (mounted) {
            EXPECT_EQ(std::system(("umount '" + disk + "'").c_str()), 0) << disk;
        }
    }
    std::string disk;
    bool mounted = false;
};

TEST_F(FullJournalDisk, EventsAreStoredAgainWhileItsMessageIsOpenAndTheJournalResumes) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--direct", "4000", "--rate", "400"}));
    AddServer(sim.Port(0));
    long storedWhileOpen = -1;
    platform::SetMessageBoxHandler([&](unsigned, const std::string& text) {
        messages.push_back(text);
        // The user is away; meanwhile the database returns.
        BringDatabaseBack();
        // More than the journal and the events before the outage make: live ones too.
        SpinUntil([&] {
            storedWhileOpen =
                control.State() == State::Storing ? Count("SELECT COUNT(*) FROM Events") : -1;
            return storedWhileOpen >= 400;
        });
        return platform::IDOK;
    });
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 20; }));
    TakeDatabaseAway();

    ASSERT_TRUE(SpinUntil([&] { return !messages.empty(); }));
    EXPECT_NE(messages[0].find("voll"), std::string::npos) << messages[0];
    EXPECT_GE(storedWhileOpen, 400) << "live events are stored while the message is open";
    ASSERT_TRUE(SpinUntil([&] { return control.WaitingEvents() == 0; }));

    // Room again: journaling resumes in the next outage.
    ASSERT_LT(Delivered(), 3500) << "the simulator sent too fast for this test";
    TakeDatabaseAway();
    ASSERT_TRUE(SpinUntil([&] { return control.WaitingEvents() >= 100; }));
    BringDatabaseBack();
    // Bounded by the simulator's rate, not by this machine's load: a wide wait.
    ASSERT_TRUE(AllStoredAfterReturn(4000, 60000));
    const long stored = Count("SELECT COUNT(*) FROM Events");
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), stored);
    EXPECT_LT(stored, 4000) << "some events found neither database nor journal";
    EXPECT_EQ(messages.size(), 1u) << "the full journal is told once";
    EXPECT_TRUE(dialogs->messages.empty());
}

// 20 busy servers and the journal of a 30 s outage: once the database is back, the journal
// drains within the longest reconnection pause and a second, and no connection's unread
// bytes pile up meanwhile, in both commit modes.
class LongOutage : public GoesOnTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongOutage, JournalDrainsWithinElevenSecondsAndNoBacklogGrows) {
    UseGroupCommitMs(GetParam());
    constexpr int kServers = 20;
    constexpr int kRate = 25;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", QString::number(kServers), "--direct", "1000000", "--rate",
                           QString::number(kRate), "--duration", "120000"}));
    for (int i = 0; i < kServers; ++i) {
        AddServer(sim.Port(static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= kServers * 5; }));

    TakeDatabaseAway();
    ASSERT_TRUE(SpinUntil([&] { return control.State() == State::Reconnecting; }));
    // What the servers sent in 30 s of the outage, in the journal.
    EventRow row{};
    row.direction = '+';
    std::strcpy(row.recorded, "2024-05-17 12:30:45");
    for (int second = 0; second < 30; ++second) {
        for (int i = 0; i < kServers * kRate; ++i) {
            std::snprintf(row.tagId, sizeof row.tagId, "F%03d%012d", second, i);
            const RfidServer& server = *servers[static_cast<std::size_t>(i % kServers)];
            ASSERT_TRUE(control.Journal().Append(JournalLineKind::Event, server.host, server.port,
                                                 2, server.comment, row));
        }
    }
    // The outage's 300 ticks: the pauses grow to their longest.
    TickUntil(
        control, [] { return false; }, 300);
    ASSERT_EQ(control.State(), State::Reconnecting);
    ASSERT_GE(control.WaitingEvents(), 15000u);

    BringDatabaseBack();
    // What the design bounds: in a tick that drains a backlog, a whole event that waited
    // in a connection when the tick began has been read by its end (the live read comes
    // before the journal's share), however long the tick took on this machine.
    struct Seen {
        int unread = 0;
        int read = 0;
    };
    std::map<const CRfidServerConnection*, Seen> before;
    const auto drainedNow = [&] {
        return control.State() == State::Storing && control.WaitingEvents() == 0;
    };
    int ticks = 0;
    int unreadThroughATick = 0;
    for (; ticks < 110 && !drainedNow(); ++ticks) {
        const bool backlog = control.State() == State::Storing && control.WaitingEvents() > 0;
        ForEachConnection([&](const CRfidServerConnection& connection) {
            before[&connection] = {Unread(connection),
                                   connection.DirectCount() + connection.InvalidCount()};
        });
        control.Tick();
        control.WaitForWriter(std::chrono::milliseconds(CRecordingControl::kTickPeriodMs));
        ForEachConnection([&](const CRfidServerConnection& connection) {
            const Seen& seen = before[&connection];
            if (backlog && seen.unread >= kEventBytes &&
                connection.DirectCount() + connection.InvalidCount() == seen.read) {
                ++unreadThroughATick;
            }
        });
        eventloop::SpinUntil(drainedNow, 1);
    }
    const bool drained = drainedNow();
    EXPECT_TRUE(drained) << control.WaitingEvents() << " still waiting after " << ticks << " ticks";
    EXPECT_EQ(unreadThroughATick, 0) << "connections left unread through a whole tick";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE TagID LIKE 'F%'"), 15000);
    EXPECT_TRUE(dialogs->messages.empty());
}

INSTANTIATE_TEST_SUITE_P(CommitModes, LongOutage, ::testing::Values(0, 100), [](const auto& info) {
    return "GroupCommitMs" + std::to_string(info.param);
});

// A row that the database refuses on its own (a trigger refuses one TagID) stalls
// nothing: its transaction is rolled back and halved until the row stands alone, the row
// after it is stored without it, and the row goes into the file of rejected events, in
// the export's format, with the database's message. One message says so.
TEST_F(GoesOnTest, ARowTheDatabaseRefusesOnItsOwnIsSetAsideAndTheRestIsStored) {
    ASSERT_TRUE(Start());
    Stop();
    const auto tagOf = [](int i) {
        char tag[17];
        std::snprintf(tag, sizeof tag, "%016X", i);
        return std::string(tag);
    };
    {
        COdbcConnection setup;
        ASSERT_TRUE(setup.DriverConnect("DSN=" + dataSource));
        ASSERT_TRUE(setup.Execute("CREATE TRIGGER Refuse BEFORE INSERT ON Events WHEN "
                                  "NEW.TagID = '" +
                                  tagOf(1500) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        CEventJournal journal;
        ASSERT_EQ(journal.Open(recording::JournalFolderFor(dataSource, {})),
                  CEventJournal::OpenResult::Opened);
        JournalEntry entry;
        entry.host = "127.0.0.1";
        entry.port = 4711;
        entry.eventClass = 2;
        entry.comment = "Tor 1";
        std::strcpy(entry.row.recorded, "2024-05-17 12:30:45");
        for (int i = 0; i < 2500; ++i) {
            std::strcpy(entry.row.tagId, tagOf(i).c_str());
            ASSERT_TRUE(journal.Append(entry));
        }
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.WaitingEvents() == 0; }, 50));
    EXPECT_EQ(control.State(), State::Storing);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), 2499);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), 2499);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events WHERE TagID='" + tagOf(1500) + "'"), 0);
    EXPECT_EQ(control.RejectedEvents(), 1);
    EXPECT_TRUE(dialogs->messages.empty()) << "no error dialog: recording goes on";

    const std::string file = control.Rejected().FileFor("127.0.0.1", 4711);
    const std::string text = testenv::ReadFile(file);
    const std::size_t headerEnd = text.find("\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << file;
    RfidServer device;
    ASSERT_TRUE(transfer::ParseImportHeader(text.substr(0, headerEnd), device)) << text;
    EXPECT_EQ(device.host, "127.0.0.1");
    EXPECT_EQ(device.port, 4711);
    const std::string line = text.substr(headerEnd + 2, text.size() - headerEnd - 4);
    TagEvent event{};
    EXPECT_TRUE(transfer::ParseEventLine(line, event)) << line;
    EXPECT_EQ(line.rfind(tagOf(1500), 0), 0u) << line;
    EXPECT_NE(line.find("refused"), std::string::npos) << "with the database's message";
    ASSERT_TRUE(SpinUntil([&] { return !messages.empty(); }));
    EXPECT_NE(messages[0].find(file), std::string::npos) << messages[0];
}

// A stop while the sockets hold what the servers sent: all of it is read, and stored at
// once or at the next start.
struct StopCase {
    const char* name;
    int groupCommitMs;
    bool databaseAway;
};

class StopDuringBacklog : public GoesOnTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringBacklog, EveryEventInTheSocketsIsStoredByTheNextStart) {
    const StopCase& c = GetParam();
    UseGroupCommitMs(c.groupCommitMs);
    constexpr int kServers = 3;
    constexpr int kEach = 2000;
    // The events follow the 802 after a pause, when the test no longer turns the event
    // loop: the program reads all that waits in a socket at once.
    const std::string script = testenv::MakeTempDir("stop-backlog") + "/script.txt";
    ASSERT_TRUE(testenv::WriteFile(script, "expect 802\nack\nwait 500\nevents " +
                                               std::to_string(kEach) + "\nwait 60000\n"));
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start(
        {"--servers", QString::number(kServers), "--script", QString::fromStdString(script)}));
    for (int i = 0; i < kServers; ++i) {
        AddServer(sim.Port(static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(Start());
    if (c.databaseAway) {
        TakeDatabaseAway();
    }
    StartRecorders();
    // Until every connection reports; then the program stops reading.
    ASSERT_TRUE(SpinUntil([&] {
        int reporting = 0;
        ForEachConnection([&](const CRfidServerConnection& connection) {
            reporting += CRfidServerConnection::IsOnlineState(connection.State()) ? 1 : 0;
        });
        return reporting == kServers;
    }));
    // Everything the servers send is in the sockets (25 bytes an event).
    const auto allArrived = [&] {
        bool all = true;
        ForEachConnection([&](const CRfidServerConnection& connection) {
            const int unreadEvents = kEach - connection.DirectCount() - connection.InvalidCount();
            all = all && Unread(connection) == unreadEvents * 25 - connection.RxCount();
        });
        return all;
    };
    for (int i = 0; i < 500 && !allArrived(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(allArrived());
    ASSERT_LT(Delivered(), kServers * kEach) << "no backlog to stop with";

    Stop();
    if (c.databaseAway) {
        BringDatabaseBack();
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TickUntil(
        control, [&] { return control.WaitingEvents() == 0; }, 200));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"), kServers * kEach);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT TagID) FROM Events"), kServers * kEach);
    EXPECT_TRUE(dialogs->messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringBacklog,
                         ::testing::Values(StopCase{"Autocommit", 0, false},
                                           StopCase{"Grouped", 100, false},
                                           StopCase{"DatabaseAway", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
