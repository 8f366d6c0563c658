// The servers of a run without the database: a registration gives each server and its
// connection its DeviceID and holds back the server the database refused (its host in any
// case), the budget holds back the servers beyond it with one message, and a connection
// that lost an event is told once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/rfid_server.h"
#include "link/device_recorder.h"
#include "link/rfid_server_connection.h"
#include "recording/connection_budget.h"
#include "recording/run_servers.h"

using recording::CConnectionBudget;
using recording::CRunServers;

namespace {

// Three server records stand in a fixed array and servers points into it, so the pointers stay
// valid for the whole test. The records outlive runServers, being declared before it.
class RunServersTest : public ::testing::Test {
protected:
    // Ports run from 4001 to 4003. Record 1 alone has its host in mixed case, so a refusal
    // reported as "localhost" matches it only if case is ignored.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            RfidServer& record = records[i];
            record.host = i == 1 ? "LocalHost" : "127.0.0.1";
            record.port = static_cast<std::uint16_t>(4001 + i);
            record.eventClass = i == 2 ? 1 : 2;
            record.comment = "reader " + std::to_string(i);
            servers.push_back(&record);
        }
        runServers.Reset();
    }
    // The records do not clear their recorder pointers themselves, so each is set to null once the
    // recorders are gone.
    void TearDown() override {
        DestroyAllRecorders();
        for (RfidServer& record : records) {
            record.recorder = nullptr;
        }
    }

    // Needs a recorder on the record, so call it only after Begin.
    static CDeviceRecorder::Hold HoldOf(const RfidServer& record) {
        return record.recorder->GetHold();
    }

    RfidServer records[3];
    std::vector<RfidServer*> servers;
    CRunServers runServers;
};

TEST_F(RunServersTest, ARegistrationGivesDeviceIdsAndHoldsTheRefusedServerBack) {
    EXPECT_EQ(runServers.Begin(servers, CConnectionBudget(-1, 0)), "");
    // The records come back in the order of servers; the ids of a registration are matched to them
    // by that position.
    const std::vector<RfidServer> forRegistration = runServers.Records();
    ASSERT_EQ(forRegistration.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(forRegistration[i].host, records[i].host);
        EXPECT_EQ(forRegistration[i].port, records[i].port);
        EXPECT_EQ(forRegistration[i].eventClass, records[i].eventClass);
        EXPECT_EQ(forRegistration[i].comment, records[i].comment);
    }
    EXPECT_FALSE(runServers.Registered());

    DeviceRegistrationResult result;
    // The -1 stands at index 1, and the refused entry names the same server by host and port: 4001
    // + 1 = 4002.
    result.ids = {11, -1, 13};
    result.refused = {{"localhost", 4002, "value too long"}};
    runServers.ApplyRegistration(result);

    EXPECT_TRUE(runServers.Registered());
    const recording::CServerDirectory& directory = runServers.Directory();
    for (std::size_t i = 0; i < 3; ++i) {
        // The -1 is handed on like any other id, to the directory entry and to its connection.
        EXPECT_EQ(directory.At(i).deviceId, result.ids[i]) << i;
        EXPECT_EQ(directory.At(i).connection->DeviceId(), result.ids[i]) << i;
    }
    EXPECT_EQ(HoldOf(records[1]), CDeviceRecorder::Hold::Refused);
    EXPECT_TRUE(runServers.Notices().IsChanged(records[1].recorder));
    // A refusal touches its own server alone: the neighbours are neither held back nor marked as
    // changed.
    for (const std::size_t i : {0u, 2u}) {
        EXPECT_EQ(HoldOf(records[i]), CDeviceRecorder::Hold::None) << i;
        EXPECT_FALSE(runServers.Notices().IsChanged(records[i].recorder)) << i;
    }

    runServers.Reset();
    EXPECT_FALSE(runServers.Registered());
    EXPECT_EQ(runServers.Directory().Size(), 0u);
}

TEST_F(RunServersTest, ServersBeyondTheBudgetAreHeldBackWithOneMessage) {
    // Room for two servers: 12 above the reserve less 10. The third in list order is the one held
    // back, hence Message(1, 3).
    const CConnectionBudget budget(CConnectionBudget::kReserve + 12, 10);
    EXPECT_EQ(runServers.Begin(servers, budget), budget.Message(1, 3));
    EXPECT_EQ(HoldOf(records[0]), CDeviceRecorder::Hold::None);
    EXPECT_EQ(HoldOf(records[1]), CDeviceRecorder::Hold::None);
    EXPECT_EQ(HoldOf(records[2]), CDeviceRecorder::Hold::OverBudget);
    // Every server is in the directory and noted, also one held back.
    EXPECT_EQ(runServers.Directory().Size(), 3u);
    EXPECT_TRUE(runServers.Notices().Note(records[2].recorder));
}

TEST_F(RunServersTest, AConnectionThatLostAnEventIsToldOnce) {
    runServers.Begin(servers, CConnectionBudget(-1, 0));
    const CRfidServerConnection& lost = *runServers.Directory().At(0).connection;
    const CRfidServerConnection& other = *runServers.Directory().At(1).connection;
    // Two marks count as one: the first take clears them, so the second finds nothing. Asking for
    // the other connection in between must leave the mark alone.
    runServers.MarkUndurable(&lost);
    runServers.MarkUndurable(&lost);
    EXPECT_FALSE(runServers.TakeUndurable(other));
    EXPECT_TRUE(runServers.TakeUndurable(lost));
    EXPECT_FALSE(runServers.TakeUndurable(lost));
    // Marked afresh because the mark was already taken; otherwise the last check would pass even
    // if Reset kept old marks.
    runServers.MarkUndurable(&lost);
    runServers.Reset();
    EXPECT_FALSE(runServers.TakeUndurable(lost));
}

} // namespace
