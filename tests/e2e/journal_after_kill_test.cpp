// The program killed (SIGKILL) while the database is away: the events it had taken from
// a server's buffer are in its journal (the server was told to delete them), and the next
// start with -R stores them, nothing lost and nothing doubled.
#include <gtest/gtest.h>

#include <QDir>

#include <string>

#include "journal_on_disk.h"
#include "odbc/odbc_connection.h"
#include "recording_target.h"
#include "rfid_sim_process.h"
#include "test_environment.h"
#include "veltrana_process.h"

namespace {

using e2e::CountRows;
using e2e::WaitFor;

std::string ConfigFile(const std::string& dir, int port, int interval) {
    const std::string path = dir + "/halle.ini";
    testenv::WriteFile(path, "QZRD1\r\n127.0.0.1\t" + std::to_string(port) + "\t\t" +
                                 std::to_string(interval) + "\t1\tTor 1\t0x00\r\n");
    return path;
}

TEST(JournalAfterKill, KilledWhileTheDatabaseIsAwayThenStartedAgainLosesAndDoublesNothing) {
    const e2e::RecordingTarget target("killed");
    ASSERT_TRUE(target.WriteSettings());
    const std::string& folder = target.DatabaseFolder();
    const std::string& dataSource = target.DataSource();

    // Empty at first; 25 new buffered events after every fetch.
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "1", "--refill", "25", "--duration", "120000"}));
    const std::string dir = testenv::MakeTempDir("kill-config");
    {
        e2e::VeltranaProcess first;
        ASSERT_TRUE(first.Start({"-R", QString::fromStdString(ConfigFile(dir, sim.Port(), 2))}));
        ASSERT_TRUE(WaitFor([&] { return sim.Count("RECV 1 1 770") == 1; }, 15000))
            << first.Output();
        ASSERT_TRUE(QDir().rename(QString::fromStdString(folder),
                                  QString::fromStdString(folder + ".away")));
        // The next fetch, two seconds later, finds the database away.
        ASSERT_TRUE(WaitFor([&] { return sim.Count("RECV 1 2 770") == 1; }, 15000))
            << first.Output();
        first.Kill();
        ASSERT_TRUE(QDir().rename(QString::fromStdString(folder + ".away"),
                                  QString::fromStdString(folder)));
    }
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(*) FROM Events"), 0);

    e2e::VeltranaProcess second;
    ASSERT_TRUE(second.Start({"-R", QString::fromStdString(ConfigFile(dir, sim.Port(), 300))}));
    // The 25 of the journal and the 25 of this run's one fetch.
    EXPECT_TRUE(
        WaitFor([&] { return CountRows(dataSource, "SELECT COUNT(*) FROM Events") >= 50; }, 20000))
        << second.Output();
    ASSERT_TRUE(WaitFor([&] { return sim.Count("RECV 1 3 770") == 1; }, 5000));
    EXPECT_TRUE(second.Terminate(10000));
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(*) FROM Events"), 50);
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(DISTINCT TagID) FROM Events"), 50);
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(*) FROM Events WHERE DeviceID=1"), 50);
    EXPECT_EQ(testenv::PendingOnDisk(dataSource, dir + "/halle.ini"), 0u)
        << "nothing waits any more";
}

} // namespace
