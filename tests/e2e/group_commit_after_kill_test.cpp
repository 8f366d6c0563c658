// The program killed (SIGKILL) while it records with grouped commits: what was committed
// stays, the group that waited is in the journal, and the next start with -R stores it;
// every valid event the simulator sent is stored exactly once.
#include <gtest/gtest.h>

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

// Two bursts of events, the second long after the first one's commit; every tenth event
// has month 13 and is no valid event.
const char* const kScript = R"(
expect 802
ack
wait 60000
connection 1
expect 802
ack
events 100
wait 4000
events 100
wait 60000
)";

TEST(GroupCommitAfterKill, KilledWithAGroupWaitingThenStartedAgainStoresEachEventOnce) {
    const e2e::RecordingTarget target("grouped");
    ASSERT_TRUE(target.WriteSettings());
    ASSERT_TRUE(platform::WriteProfileInt("Settings", "GroupCommitMs", 1500));
    const std::string& dataSource = target.DataSource();

    const std::string dir = testenv::MakeTempDir("group-kill-config");
    const std::string script = dir + "/bursts.txt";
    ASSERT_TRUE(testenv::WriteFile(script, kScript));
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--script", QString::fromStdString(script),
                           "--invalid-every", "10", "--duration", "120000"}));
    const std::string config = dir + "/halle.ini";
    testenv::WriteFile(config, "QZRD1\r\n127.0.0.1\t" + std::to_string(sim.Port()) +
                                   "\t\t300\t2\tTor 1\t0x00\r\n");
    {
        e2e::VeltranaProcess first;
        ASSERT_TRUE(first.Start({"-R", QString::fromStdString(config)}));
        // The first burst is committed within its period.
        ASSERT_TRUE(WaitFor(
            [&] { return CountRows(dataSource, "SELECT COUNT(*) FROM Events") == 90; }, 20000))
            << first.Output();
        // The second one waits in the journal for its commit.
        ASSERT_TRUE(
            WaitFor([&] { return testenv::PendingOnDisk(dataSource, config) == 90; }, 10000))
            << first.Output();
        first.Kill();
    }
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(*) FROM Events"), 90) << "killed in time";

    e2e::VeltranaProcess second;
    ASSERT_TRUE(second.Start({"-R", QString::fromStdString(config)}));
    EXPECT_TRUE(
        WaitFor([&] { return CountRows(dataSource, "SELECT COUNT(*) FROM Events") >= 180; }, 20000))
        << second.Output();
    EXPECT_TRUE(second.Terminate(10000));
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(*) FROM Events"), 180);
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(DISTINCT TagID) FROM Events"), 180);
    EXPECT_EQ(testenv::PendingOnDisk(dataSource, config), 0u);
    testenv::ResetSettings();
}

} // namespace
