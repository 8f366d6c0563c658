// More servers than the process may open descriptors for: the servers beyond the budget
// are held back with their own status text and one message, the others record; and the
// start of many recorders runs in slices.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "link/device_recorder.h"
#include "link/rfid_server_recorder.h"
#include "platform/fd_limit.h"
#include "recording/connection_budget.h"
#include "recording/start_queue.h"
#include "res/strings.h"

using journaltest::ControlTest;
using recording::CConnectionBudget;

namespace {

// Lowers the soft descriptor limit for the life of the object.
class LoweredFileLimit {
public:
    explicit LoweredFileLimit(long soft) {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(soft);
        applied = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~LoweredFileLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    LoweredFileLimit(const LoweredFileLimit&) = delete;
    LoweredFileLimit& operator=(const LoweredFileLimit&) = delete;
    bool Applied() const { return applied; }

private:
    rlimit saved{};
    bool applied = false;
};

CDeviceRecorder::Hold HoldOf(const RfidServer& server) {
    return server.recorder ? server.recorder->GetHold() : CDeviceRecorder::Hold::None;
}

} // namespace

TEST(ConnectionBudget, LeavesTheReserveAndCountsOnlyEnabledServers) {
    const struct {
        long limit;
        long open;
        std::size_t connections;
    } cases[] = {
        {20000, 40, 20000 - 40 - CConnectionBudget::kReserve},
        {CConnectionBudget::kReserve + 10, 10, 0},
        {100, 10, 0},
        {-1, 10, static_cast<std::size_t>(-1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CConnectionBudget(c.limit, c.open).Connections(), c.connections)
            << c.limit << " " << c.open;
    }

    // Budget 2: of five enabled servers the last three are held back; the disabled one
    // in between counts for nothing and keeps its own status.
    const CConnectionBudget budget(CConnectionBudget::kReserve + 12, 10);
    std::vector<RfidServer> records(6);
    records[1].disabled = 1;
    std::vector<RfidServer*> servers;
    for (RfidServer& record : records) {
        record.recorder = new CRfidServerRecorder(record, 1);
        servers.push_back(&record);
    }
    std::size_t enabled = 0;
    EXPECT_EQ(budget.HoldBack(servers, enabled), 3u);
    EXPECT_EQ(enabled, 5u);
    using Hold = CDeviceRecorder::Hold;
    std::vector<Hold> holds;
    for (const RfidServer& record : records) {
        holds.push_back(HoldOf(record));
    }
    EXPECT_EQ(holds, (std::vector<Hold>{Hold::None, Hold::None, Hold::None, Hold::OverBudget,
                                        Hold::OverBudget, Hold::OverBudget}));
    EXPECT_EQ(records[1].recorder->GetStatusText(), res::LoadStr(res::str::DeviceDisabled));
    EXPECT_EQ(records[5].recorder->GetStatusText(), res::LoadStr(res::str::OverConnectionLimit));
    // Waiting for its slice of the start, a server shows that it is about to connect.
    records[0].recorder->SetHold(Hold::Queued);
    EXPECT_EQ(records[0].recorder->GetStatusText(), res::LoadStr(res::str::Connecting));
    const std::string message = budget.Message(3, 5);
    EXPECT_NE(message.find("3 von 5"), std::string::npos) << message;
    EXPECT_NE(message.find("ulimit -n"), std::string::npos) << message;
    EXPECT_NE(message.find("LimitNOFILE="), std::string::npos) << message;
    DestroyAllRecorders();
}

// A slice that has no time left still starts a few recorders, newest first; the rest
// wait and follow on the next slices; held-back ones never start.
TEST(StartQueue, StartsNewestFirstASliceAtATime) {
    struct CountingRecorder : CDeviceRecorder {
        explicit CountingRecorder(std::vector<int>& started, int number)
            : CDeviceRecorder(RfidServer()), started(started), number(number) {}
        void Start(platform::CMsgTarget*) override { started.push_back(number); }
        std::vector<int>& started;
        int number;
    };
    std::vector<int> started;
    constexpr int kRecorders = 100;
    for (int n = 0; n < kRecorders; ++n) {
        new CountingRecorder(started, n);
    }
    recorderList->next->SetHold(CDeviceRecorder::Hold::OverBudget); // number 98
    recording::CStartQueue queue;
    queue.Begin(recorderList, nullptr);
    EXPECT_EQ(queue.Waiting(), static_cast<std::size_t>(kRecorders - 1));

    EXPECT_TRUE(queue.RunSlice(std::chrono::nanoseconds(0)));
    ASSERT_FALSE(started.empty());
    EXPECT_LT(started.size(), static_cast<std::size_t>(kRecorders - 1));
    EXPECT_EQ(started[0], 99);
    EXPECT_EQ(started[1], 97);
    CDeviceRecorder* oldest = recorderList;
    while (oldest->next) {
        oldest = oldest->next;
    }
    EXPECT_EQ(oldest->GetHold(), CDeviceRecorder::Hold::Queued);
    for (int slice = 0; slice < kRecorders && queue.RunSlice(std::chrono::nanoseconds(0));
         ++slice) {
    }
    EXPECT_FALSE(queue.Pending());
    EXPECT_EQ(started.size(), static_cast<std::size_t>(kRecorders - 1));
    EXPECT_EQ(started.back(), 0);
    EXPECT_EQ(std::count(started.begin(), started.end(), 98), 0);
    EXPECT_EQ(oldest->GetHold(), CDeviceRecorder::Hold::None);
    DestroyAllRecorders();
}

// The descriptor limit allows a few connections only: the servers within it record, the
// others show that they are beyond the limit, one message says how many and how to raise
// it, and nothing crashes; the next start, under the full limit, connects all of them.
TEST_F(ControlTest, ServersBeyondTheDescriptorBudgetAreHeldBackAndTheOthersRecord) {
    constexpr int kServers = 6;
    constexpr int kEvents = 5;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start(
        {"--servers", QString::number(kServers), "--direct", QString::number(kEvents), "--quiet"}));
    for (int s = 0; s < kServers; ++s) {
        AddServer(sim.Port(static_cast<std::size_t>(s)));
    }
    servers.insert(servers.begin() + 2, std::make_unique<RfidServer>(*servers[0]));
    servers[2]->disabled = 1;
    {
        // Room for about four connections beside what is open now; the start itself opens
        // the database file before it measures.
        LoweredFileLimit limit(platform::OpenDescriptorCount() + CConnectionBudget::kReserve + 4);
        ASSERT_TRUE(limit.Applied());
        ASSERT_TRUE(Start());
        StartRecorders();
        // The message waits for the event loop: a box opened inside the tick would stop
        // the timer, and with it the start of the remaining recorders, until it is closed.
        control.Tick();
        EXPECT_TRUE(messages.empty()) << "shown inside the tick";
        std::vector<RfidServer*> recording, heldBack;
        for (auto& server : servers) {
            if (server->disabled) {
                EXPECT_EQ(server->recorder->GetStatusText(),
                          res::LoadStr(res::str::DeviceDisabled));
            } else if (HoldOf(*server) == CDeviceRecorder::Hold::OverBudget) {
                heldBack.push_back(server.get());
            } else {
                EXPECT_TRUE(heldBack.empty()) << "held back before the end of the list";
                recording.push_back(server.get());
            }
        }
        ASSERT_GE(recording.size(), 1u);
        ASSERT_GE(heldBack.size(), 2u);
        const auto connection = [](RfidServer* server) -> const CRfidServerConnection& {
            return static_cast<CRfidServerRecorder*>(server->recorder)->connection;
        };
        EXPECT_TRUE(journaltest::SpinUntil([&] {
            int delivered = 0;
            for (RfidServer* server : recording) {
                delivered += connection(server).DirectCount();
            }
            return delivered == kEvents * static_cast<int>(recording.size());
        }));
        for (RfidServer* server : heldBack) {
            EXPECT_EQ(server->recorder->GetStatusText(),
                      res::LoadStr(res::str::OverConnectionLimit));
            EXPECT_EQ(connection(server).State(), CAsyncTcpSocket::StateClosed);
        }
        journaltest::TickUntil(
            control, [] { return false; }, 3);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(
            messages[0].find(std::to_string(heldBack.size()) + " von " + std::to_string(kServers)),
            std::string::npos)
            << messages[0];
        EXPECT_NE(messages[0].find("ulimit -n"), std::string::npos);
        Stop();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Events"),
                  kEvents * static_cast<long>(recording.size()));
    }
    messages.clear();
    ASSERT_TRUE(Start());
    StartRecorders();
    for (auto& server : servers) {
        EXPECT_EQ(HoldOf(*server), CDeviceRecorder::Hold::None);
    }
    journaltest::TickUntil(
        control, [] { return false; }, 3);
    EXPECT_TRUE(messages.empty());
}
