// The PostgreSQL server vanishes from the network for 20 seconds (every packet to and
// from its port dropped, no reset) while three servers send steadily. A statement to the
// vanished server may hold the event loop about a second, never the whole time: the
// servers' sockets are read on, their events wait in the journal, and once the server
// is reachable again every event is stored once.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "control_fixture.h"
#include "link/async_tcp_socket.h"
#include "network_partition.h"
#include "own_pg_server.h"
#include "rfid_sim_process.h"

using namespace journaltest;
using State = CRecordingControl::DatabaseState;

namespace {

constexpr int kPartitionMs = 20000;
constexpr int kUnreadLimitBytes = 8 * 1024;
// A statement that meets the partition fails after the TCP user timeout, plus the
// retransmission that notices it.
constexpr qint64 kLongestTurnMs = 2000;

// Samples the unread bytes of the sockets from a thread of its own, so that a blocked
// event loop shows as a growing figure.
class UnreadSampler {
public:
    explicit UnreadSampler(std::vector<int> sockets) : sockets(std::move(sockets)) {
        thread = std::thread([this] {
            while (!done) {
                for (const int s : this->sockets) {
                    int unread = 0;
                    if (::ioctl(s, FIONREAD, &unread) == 0) {
                        most = std::max(most.load(), unread);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~UnreadSampler() {
        done = true;
        thread.join();
    }
    int Most() const { return most; }

private:
    std::vector<int> sockets;
    std::atomic<bool> done{false};
    std::atomic<int> most{0};
    std::thread thread;
};

std::vector<int> ServerSockets() {
    std::vector<int> sockets;
    for (CAsyncTcpSocket* s = socketList; s; s = s->Next()) {
        sockets.push_back(static_cast<int>(s->SocketHandle()));
    }
    return sockets;
}

class PostgresPartition : public ControlTest {};

TEST_F(PostgresPartition, ReadingGoesOnWhileTheServerIsCutOffAndEveryEventIsStoredOnce) {
    if (!dbtest::PgFromEnvironment() || access(kPgBin, X_OK) != 0) {
        GTEST_SKIP() << "no PostgreSQL server for the tests";
    }
    if (!NetworkPartition::Available()) {
        GTEST_SKIP() << "nft is missing or may not add tables here (needs root and nf_tables)";
    }
    OwnPgServer pg;
    ASSERT_TRUE(pg.Start());
    store.Settings().dataSourceName = dbtest::AddPgDataSource(pg.Server(), "partition");

    // 40 events of 25 bytes a second each: 20 unread seconds would be 20,000 bytes.
    constexpr int kEventsPerServer = 1600;
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--servers", "3", "--direct", QString::number(kEventsPerServer),
                           "--rate", "40", "--duration", "90000"}));
    for (int i = 0; i < 3; ++i) {
        AddServer(sim.Port(static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(Start());
    StartRecorders();
    ASSERT_TRUE(SpinUntil([&] { return Delivered() >= 60; }));
    ASSERT_EQ(control.State(), State::Storing);

    // Cut between two turns of the loop: no statement is under way, so none can have
    // reached the server without its answer reaching the program.
    NetworkPartition partition(std::stoi(pg.Port()));
    ASSERT_TRUE(partition.Cut());
    const int deliveredAtCut = Delivered();
    qint64 longestTurn = 0;
    int unreadMost = 0;
    {
        UnreadSampler sampler(ServerSockets());
        QElapsedTimer partitionClock;
        partitionClock.start();
        QElapsedTimer turn;
        turn.start();
        while (partitionClock.elapsed() < kPartitionMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            longestTurn = std::max(longestTurn, turn.restart());
        }
        unreadMost = sampler.Most();
    }
    const int deliveredDuringCut = Delivered() - deliveredAtCut;
    EXPECT_NE(control.State(), State::Storing) << "the lost connection was noticed";
    partition.Heal();

    EXPECT_LT(longestTurn, kLongestTurnMs) << "a statement held the event loop";
    EXPECT_LT(unreadMost, kUnreadLimitBytes) << "the servers' sockets were not read on";
    // 3 servers, 40 a second, 20 seconds: 2,400; a second or two of lag is allowed for.
    EXPECT_GE(deliveredDuringCut, 2000);
    EXPECT_GE(control.WaitingEvents(), 1000u);

    ASSERT_TRUE(AllStoredAfterReturn(3 * kEventsPerServer, 90000));
    Stop();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages[0];

    ExpectStoredOnceEach(3 * kEventsPerServer);
}

} // namespace
