// Exactly once, as an operator meets it: veltrana-recorder killed at the very moments of a
// transaction (its kill points: rows inserted, position written, commit returned), and two
// recorders of different configurations sharing one data source through an outage of the database.
// Whatever the moment, every buffered event is stored once and no row is doubled.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "journal_on_disk.h"
#include "odbc/odbc_connection.h"
#include "own_pg_server.h"
#include "platform/profile.h"
#include "recorder_fixture.h"
#include "recorder_process.h"
#include "recording/journal_location.h"
#include "rfid_sim_process.h"
#include "test_environment.h"

using namespace recordertest;

namespace {

constexpr int kBuffered = 40;
constexpr int kOutageWaitMs = 30000;

void UseDataSource(const std::string& dataSource, int groupCommitMs) {
    testenv::ResetSettings();
    platform::WriteProfileString("Settings", "DataSource", dataSource);
    platform::WriteProfileInt("Settings", "QuickConnect", 1);
    platform::WriteProfileInt("Settings", "GroupCommitMs", groupCommitMs);
}

// servers as (simulator port, event class) lines of a configuration file of its own.
std::string Configuration(const std::string& name,
                          const std::vector<std::pair<int, int>>& servers) {
    std::string text = "QZRD1\r\n";
    for (const auto& [port, eventClass] : servers) {
        text += "127.0.0.1\t" + std::to_string(port) + "\t\t300\t" + std::to_string(eventClass) +
                "\tTor " + std::to_string(port) + "\t0x00\r\n";
    }
    const std::string path = testenv::MakeTempDir("exactly-once-" + name) + "/" + name + ".ini";
    testenv::WriteFile(path, text);
    return path;
}

// The kill comes at the fourth time: after some commits, in the middle of the recording.
const char* const kMoments[] = {"rows:4", "position:4", "committed:4"};

class KillAtCommit : public dbtest::OnEachDatabase {};

TEST_P(KillAtCommit, StoresEveryBufferedEventOnceAndDoublesNoRow) {
    for (const int groupCommitMs : {0, 100}) {
        for (const char* moment : kMoments) {
            SCOPED_TRACE(std::string(moment) + ", GroupCommitMs " + std::to_string(groupCommitMs));
            const std::string source = IsPostgreSql()
                                           ? dbtest::AddPgDataSource(*dbtest::PgFromEnvironment())
                                           : dbtest::AddSqliteDataSource();
            UseDataSource(source, groupCommitMs);
            // Server 1 keeps a buffer of 40 (class 1 fetches it); server 2 sends direct
            // events (class 2 never fetches its buffer).
            RfidSimProcess sim;
            ASSERT_TRUE(sim.Start({"--servers", "2", "--buffered", QString::number(kBuffered),
                                   "--direct", "200", "--rate", "100", "--duration", "60000"}));
            const std::string configuration =
                Configuration("kill", {{sim.Port(0), 1}, {sim.Port(1), 2}});
            {
                RecorderProcess killed;
                RecorderOptions options;
                options.killAt = moment;
                ASSERT_TRUE(killed.Start({QString::fromStdString(configuration)}, options));
                ASSERT_TRUE(killed.WaitForEnd(kOutageWaitMs)) << "the kill point was never reached";
                ASSERT_FALSE(killed.Exited()) << "killed, not ended: " << killed.Errors();
            }
            RecorderProcess again;
            NotifySocket notify(testenv::Root() + "/notify-kill");
            ASSERT_TRUE(again.StartReady(configuration, notify)) << again.Errors();
            const std::string buffered =
                "SELECT COUNT(*) FROM Events e, Devices d WHERE e.DeviceID = d.DeviceID AND "
                "d.Port = " +
                std::to_string(sim.Port(0));
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return QueryNumber(source, buffered) >= kBuffered &&
                           testenv::PendingOnDisk(source, configuration) == 0;
                },
                kOutageWaitMs))
                << again.Errors();
            EXPECT_TRUE(again.Terminate()) << again.Errors();
            EXPECT_EQ(QueryNumber(source, buffered), kBuffered);
            EXPECT_EQ(QueryNumber(source, "SELECT COUNT(*) FROM Events"),
                      QueryNumber(source, "SELECT COUNT(DISTINCT TagID) FROM Events"))
                << "no row doubled";
        }
    }
}

INSTANTIATE_ON_EACH_DATABASE(KillAtCommit);

// The layout of a site with one recorder per configuration and one database: each
// recording has its own journal and its own row of progress, so an outage of the database
// loses and doubles nothing of either.
TEST(SharedDataSource, TwoRecordersOfDifferentConfigurationsStoreEverythingOnceThroughAnOutage) {
    if (access(journaltest::kPgBin, X_OK) != 0) {
        GTEST_SKIP() << "no PostgreSQL server binaries";
    }
    for (const int groupCommitMs : {0, 100}) {
        SCOPED_TRACE("GroupCommitMs " + std::to_string(groupCommitMs));
        journaltest::OwnPgServer pg;
        ASSERT_TRUE(pg.Start());
        const std::string source = dbtest::AddPgDataSource(pg.Server(), "shared");
        UseDataSource(source, groupCommitMs);
        constexpr int kDirect = 300;
        RfidSimProcess sim;
        ASSERT_TRUE(
            sim.Start({"--servers", "4", "--buffered", QString::number(kBuffered), "--direct",
                       QString::number(kDirect), "--rate", "30", "--duration", "90000"}));
        const std::string first = Configuration("halle-a", {{sim.Port(0), 1}, {sim.Port(1), 2}});
        const std::string second = Configuration("halle-b", {{sim.Port(2), 1}, {sim.Port(3), 2}});
        RecorderProcess a;
        RecorderProcess b;
        NotifySocket notifyA(testenv::Root() + "/notify-a");
        NotifySocket notifyB(testenv::Root() + "/notify-b");
        ASSERT_TRUE(a.StartReady(first, notifyA)) << a.Errors();
        ASSERT_TRUE(b.StartReady(second, notifyB)) << b.Errors();
        ASSERT_TRUE(WaitUntil([&] { return Rows(source) >= 100; }, kOutageWaitMs));

        const std::string folderA = recording::JournalFolderFor(source, first);
        const std::string folderB = recording::JournalFolderFor(source, second);
        ASSERT_NE(folderA, folderB);
        ASSERT_TRUE(pg.Control("stop"));
        // Both go on into their own journals while the database is away.
        const std::size_t beforeA = testenv::JournalEntriesAfter(folderA).size();
        const std::size_t beforeB = testenv::JournalEntriesAfter(folderB).size();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return testenv::JournalEntriesAfter(folderA).size() >= beforeA + 30 &&
                       testenv::JournalEntriesAfter(folderB).size() >= beforeB + 30;
            },
            kOutageWaitMs));
        ASSERT_TRUE(pg.Control("start"));

        const long expected = 2 * (kBuffered + kDirect);
        EXPECT_TRUE(WaitUntil([&] { return Rows(source) >= expected; }, 60000))
            << a.Errors() << b.Errors();
        EXPECT_TRUE(a.Terminate()) << a.Errors();
        EXPECT_TRUE(b.Terminate()) << b.Errors();
        EXPECT_EQ(QueryNumber(source, "SELECT COUNT(*) FROM Events"), expected);
        EXPECT_EQ(QueryNumber(source, "SELECT COUNT(DISTINCT TagID) FROM Events"), expected);
        EXPECT_EQ(QueryNumber(source, "SELECT COUNT(*) FROM RecordingProgress"), 2)
            << "one position per recording";
    }
}

} // namespace
