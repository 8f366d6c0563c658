// The program ended by SIGTERM while the servers' events still wait in its sockets: it
// reads them before the connections close, and everything the servers sent is in the
// database after the next start, nothing lost and nothing doubled.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "recording_target.h"
#include "rfid_sim_process.h"
#include "test_environment.h"
#include "veltrana_process.h"

namespace {

using e2e::CountRows;
using e2e::WaitFor;

constexpr int kServers = 3;
// What one connection sends at once (250 KB) fits into the kernel's buffers of the
// connection, so all of it has reached the program's side when the signal comes, and it
// is more than the program stores before the signal, so a backlog is left to end with.
constexpr int kEach = 10000;

// The events the simulator reports as sent on its connections once they ended.
int EventsSent(RfidSimProcess& sim) {
    int sent = 0;
    for (const std::string& line : sim.Lines()) {
        int server = 0;
        int connection = 0;
        int count = 0;
        if (std::sscanf(line.c_str(), "EVENTS %d %d %d", &server, &connection, &count) == 3) {
            sent += count;
        }
    }
    return sent;
}

TEST(StopWithBacklog, SigtermReadsWhatTheSocketsHoldAndTheNextStartStoresAll) {
    const e2e::RecordingTarget target("backlog");
    ASSERT_TRUE(target.WriteSettings());
    const std::string& dataSource = target.DataSource();
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", QString::number(kServers), "--direct",
                           QString::number(kEach), "--duration", "120000"}));
    const std::string config = testenv::MakeTempDir("backlog") + "/halle.ini";
    std::string text = "QZRD1\r\n";
    for (int i = 0; i < kServers; ++i) {
        text += "127.0.0.1\t" + std::to_string(sim.Port(static_cast<std::size_t>(i))) +
                "\t\t300\t2\tTor\t0x00\r\n";
    }
    testenv::WriteFile(config, text);

    const QStringList arguments{"-R", QString::fromStdString(config)};
    {
        e2e::VeltranaProcess first;
        ASSERT_TRUE(first.Start(arguments));
        ASSERT_TRUE(first.WaitUntilSignalsCaught(10000));
        ASSERT_TRUE(WaitFor(
            [&] { return CountRows(dataSource, "SELECT COUNT(*) FROM Events") > 0; }, 15000))
            << first.Output();
        ASSERT_LT(CountRows(dataSource, "SELECT COUNT(*) FROM Events"), kServers * kEach)
            << "no backlog left to end with";
        first.Signal(SIGTERM);
        ASSERT_TRUE(first.WaitForEnd(15000)) << first.Output();
        EXPECT_TRUE(first.EndedCleanly()) << first.Output();
    }
    ASSERT_TRUE(WaitFor([&] { return sim.Count("EVENTS") == kServers; }, 5000));
    ASSERT_EQ(EventsSent(sim), kServers * kEach);
    // The servers are gone now: the next start only stores what the journal holds.
    sim.Stop();

    e2e::VeltranaProcess second;
    ASSERT_TRUE(second.Start(arguments));
    EXPECT_TRUE(WaitFor(
        [&] { return CountRows(dataSource, "SELECT COUNT(*) FROM Events") >= kServers * kEach; },
        20000));
    EXPECT_TRUE(second.Terminate(15000));
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(*) FROM Events"), kServers * kEach);
    EXPECT_EQ(CountRows(dataSource, "SELECT COUNT(DISTINCT TagID) FROM Events"), kServers * kEach)
        << "nothing doubled";
}

} // namespace
