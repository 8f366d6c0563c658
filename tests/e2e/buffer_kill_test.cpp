// The program killed (SIGKILL) at several moments of a buffered fetch, then started
// again with -R: the server sends what it still holds, and every event ends up stored
// exactly once. The scripted server plays what a real one does: it keeps its buffer until
// it has the client's 770, then deletes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "journal_on_disk.h"
#include "odbc/odbc_connection.h"
#include "platform/profile.h"
#include "recording_target.h"
#include "rfid_sim_process.h"
#include "test_environment.h"
#include "veltrana_process.h"

namespace {

using e2e::CountRows;
using e2e::WaitFor;

std::string Buffered(int from, int to) {
    std::string steps;
    for (int i = from; i <= to; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "buffered 1 %016X 26 12 24 0 10 20 %d 1\n", 0xA000 + i, i);
        steps += line;
    }
    return steps;
}

// The notes of held but unacknowledged events, in the journal.
long NotedEvents(const e2e::RecordingTarget& target) {
    return static_cast<long>(testenv::OpenNotesOnDisk(target.JournalFolder()));
}

struct KillCase {
    const char* moment;
    // Connection 1, killed while it waits at its end.
    std::string first;
    // When the program is killed.
    std::function<bool(RfidSimProcess&, const e2e::RecordingTarget&)> killNow;
    // Connection 2, after the start again.
    std::string second;
    long rows;
};

// Stored at once, or with grouped commits: then the events held before the kill wait in
// the journal, not yet in the database.
class BufferKill : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { testenv::ResetSettings(); }
    bool Grouped() const { return GetParam(); }
};

TEST_P(BufferKill, EveryEventOfAKilledFetchIsStoredExactlyOnce) {
    const std::string fetchEnd = "end\nexpect 770\nbufend\n";
    const std::string pause = "wait 60000\n";
    const bool grouped = Grouped();
    const auto stored = [grouped](long rows) {
        return [rows, grouped](RfidSimProcess&, const e2e::RecordingTarget& target) {
            return NotedEvents(target) == rows &&
                   (grouped ||
                    CountRows(target.DataSource(), "SELECT COUNT(*) FROM Events") == rows);
        };
    };
    const KillCase cases[] = {
        {"before the store", "expect 769\n" + pause,
         [](RfidSimProcess& sim, const e2e::RecordingTarget&) {
             return sim.Count("RECV 1 1 769") == 1;
         },
         "expect 769\n" + Buffered(1, 5) + fetchEnd, 5},
        {"in the middle of the buffer", "expect 769\n" + Buffered(1, 3) + pause, stored(3),
         "expect 769\n" + Buffered(1, 5) + fetchEnd, 5},
        {"between the store and the 770", "expect 769\n" + Buffered(1, 5) + pause, stored(5),
         "expect 769\n" + Buffered(1, 7) + fetchEnd, 7},
        // The 770 went out, the server's answer did not come: it may or may not have
        // deleted the buffer; here it had not.
        {"after the 770, buffer kept", "expect 769\n" + Buffered(1, 5) + "end\n" + pause,
         [](RfidSimProcess& sim, const e2e::RecordingTarget&) {
             return sim.Count("RECV 1 1 770") == 1;
         },
         "expect 769\n" + Buffered(1, 6) + fetchEnd, 6},
        {"after the 770, buffer deleted", "expect 769\n" + Buffered(1, 5) + "end\n" + pause,
         [](RfidSimProcess& sim, const e2e::RecordingTarget&) {
             return sim.Count("RECV 1 1 770") == 1;
         },
         "expect 769\n" + Buffered(6, 7) + fetchEnd, 7},
        {"after the server's 770", "expect 769\n" + Buffered(1, 5) + fetchEnd + pause,
         [grouped](RfidSimProcess&, const e2e::RecordingTarget& target) {
             // Grouped, the events may still wait in the journal: the 770 waits for that.
             const long held = CountRows(target.DataSource(), "SELECT COUNT(*) FROM Events") +
                               (grouped ? static_cast<long>(testenv::PendingOnDisk(
                                              target.DataSource(), target.Configuration()))
                                        : 0);
             return held == 5 && NotedEvents(target) == 0;
         },
         "expect 769\n" + Buffered(6, 8) + fetchEnd, 8},
    };
    int number = 0;
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.moment);
        e2e::RecordingTarget target("buffer-kill-" + std::to_string(++number));
        ASSERT_TRUE(target.WriteSettings());
        if (Grouped()) {
            ASSERT_TRUE(platform::WriteProfileInt("Settings", "GroupCommitMs", 60000));
        }
        const std::string dir = testenv::MakeTempDir("buffer-kill");
        const std::string script = dir + "/fetch.txt";
        ASSERT_TRUE(testenv::WriteFile(script, "connection 1\n" + c.first + "connection 2\n" +
                                                   c.second + pause));
        RfidSimProcess sim;
        ASSERT_TRUE(sim.Start(
            {"--servers", "1", "--script", QString::fromStdString(script), "--duration", "60000"}))
            << testenv::ReadFile(script);
        const std::string config = dir + "/halle.ini";
        testenv::WriteFile(config, "QZRD1\r\n127.0.0.1\t" + std::to_string(sim.Port()) +
                                       "\t\t300\t1\tTor 1\t0x00\r\n");
        target.UseConfiguration(config);
        {
            e2e::VeltranaProcess first;
            ASSERT_TRUE(first.Start({"-R", QString::fromStdString(config)}));
            ASSERT_TRUE(WaitFor([&] { return c.killNow(sim, target); }, 15000)) << first.Output();
            first.Kill();
        }
        e2e::VeltranaProcess second;
        ASSERT_TRUE(second.Start({"-R", QString::fromStdString(config)}));
        ASSERT_TRUE(WaitFor([&] { return sim.Count("RECV 1 2 770") == 1; }, 15000))
            << second.Output();
        // The server's 770 has been read once the notes are forgotten.
        EXPECT_TRUE(WaitFor([&] { return NotedEvents(target) == 0; }, 5000));
        EXPECT_TRUE(second.Terminate(10000));
        EXPECT_EQ(CountRows(target.DataSource(), "SELECT COUNT(*) FROM Events"), c.rows);
        EXPECT_EQ(CountRows(target.DataSource(), "SELECT COUNT(DISTINCT TagID) FROM Events"),
                  c.rows);
    }
}

// The first event's INSERT fails (the table lacks a column): the event goes to the journal
// and the error dialog opens. Its note is written before the dialog, so a kill while the
// dialog is open does not store the event twice.
TEST(BufferKillInDialog, AnEventHeldBeforeTheErrorDialogIsNotStoredAgain) {
    e2e::RecordingTarget target("buffer-kill-dialog");
    ASSERT_TRUE(target.WriteSettings());
    {
        COdbcConnection setup;
        ASSERT_TRUE(setup.DriverConnect("DSN=" + target.DataSource()));
        ASSERT_TRUE(setup.Execute("CREATE TABLE Events (TagID CHAR( 16 ), Recorded DATETIME, "
                                  "Direction CHAR( 1 ), DeviceID INT)"));
    }
    const std::string dir = testenv::MakeTempDir("buffer-kill-dialog");
    const std::string script = dir + "/fetch.txt";
    const std::string fetch = "expect 769\n" + Buffered(1, 3) + "end\nexpect 770\nbufend\n";
    ASSERT_TRUE(testenv::WriteFile(script, "connection 1\n" + fetch + "wait 60000\nconnection 2\n" +
                                               fetch + "wait 60000\n"));
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start(
        {"--servers", "1", "--script", QString::fromStdString(script), "--duration", "60000"}));
    const std::string config = dir + "/halle.ini";
    testenv::WriteFile(config, "QZRD1\r\n127.0.0.1\t" + std::to_string(sim.Port()) +
                                   "\t\t300\t1\tTor 1\t0x00\r\n");
    target.UseConfiguration(config);
    {
        e2e::VeltranaProcess first;
        ASSERT_TRUE(first.Start({"-R", QString::fromStdString(config)}));
        ASSERT_TRUE(WaitFor([&] { return NotedEvents(target) == 1; }, 15000)) << first.Output();
        first.Kill();
    }
    {
        COdbcConnection setup;
        ASSERT_TRUE(setup.DriverConnect("DSN=" + target.DataSource()));
        ASSERT_TRUE(setup.Execute("DROP TABLE Events"));
    }
    e2e::VeltranaProcess second;
    ASSERT_TRUE(second.Start({"-R", QString::fromStdString(config)}));
    ASSERT_TRUE(WaitFor([&] { return sim.Count("RECV 1 2 770") == 1; }, 15000)) << second.Output();
    EXPECT_TRUE(WaitFor(
        [&] { return CountRows(target.DataSource(), "SELECT COUNT(*) FROM Events") >= 3; }, 5000));
    EXPECT_TRUE(second.Terminate(10000));
    EXPECT_EQ(CountRows(target.DataSource(), "SELECT COUNT(*) FROM Events"), 3);
    EXPECT_EQ(CountRows(target.DataSource(), "SELECT COUNT(DISTINCT TagID) FROM Events"), 3);
}

INSTANTIATE_TEST_SUITE_P(Commits, BufferKill, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Grouped" : "Autocommit");
                         });

} // namespace
