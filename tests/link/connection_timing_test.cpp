// The timing of a server connection: the period in ticks for any stored interval, the
// limit of a connection attempt and the keepalive that notices a vanished server.
#include <gtest/gtest.h>

#include <climits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/async_tcp_socket.h"
#include "link/rfid_server_recorder.h"
#include "link_test_support.h"
#include "loopback_address.h"
#include "network_partition.h"
#include "platform/winsock_errors.h"
#include "res/strings.h"
#include "rfid_sim_process.h"

using namespace platform;
using linktest::CountingSocket;
using linktest::SpinUntil;
using linktest::Tick;

namespace {

// A loopback listener that never accepts, whose queue is full: the kernel drops further
// SYNs, so a connection attempt to it stays pending as one to a host that is gone.
class UnansweredListener {
public:
    UnansweredListener() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = testenv::LoopbackAddress();
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 0);
        port = testenv::BoundPort(listener);
        // A backlog of 0 holds one finished connection: this one fills it.
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        address = testenv::LoopbackAddress(port);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~UnansweredListener() {
        ::close(filler);
        ::close(listener);
    }
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    int port = 0;

private:
    int listener = -1;
    int filler = -1;
};

// How long a server that vanished without a reset may still count as connected.
constexpr int kLostWithinMs = 30000;

int IntOption(int socket, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(socket, level, option, &value, &length) == 0 ? value : -1;
}

} // namespace

TEST(ConnectionTiming, PeriodTicksSaturateAndCountShortIntervalsAsOneSecond) {
    const struct {
        int seconds;
        int ticks;
    } cases[] = {{INT_MIN, 10},
                 {-5, 10},
                 {0, 10},
                 {1, 10},
                 {300, 3000},
                 {INT_MAX / 10, INT_MAX / 10 * 10},
                 {INT_MAX / 10 + 1, INT_MAX},
                 {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(CAsyncTcpSocket::PeriodTicks(c.seconds), c.ticks) << c.seconds;
    }
}

TEST(ConnectionTiming, RecorderKeepsTheStoredIntervalAndCountsItSafely) {
    for (int interval : {INT_MAX, 0, -5}) {
        RfidServer server;
        server.interval = interval;
        CRfidServerRecorder recorder(server, 1);
        EXPECT_EQ(recorder.configuration.interval, interval);
        EXPECT_EQ(recorder.connection.ReloadTicks(), CAsyncTcpSocket::PeriodTicks(interval));
    }
}

TEST(ConnectionTiming, HugePeriodDoesNotPollAtEveryTick) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--duration", "60000"}));
    linktest::TestWindow window;
    int owner = 0;
    for (int seconds : {INT_MAX, 0}) {
        CountingSocket s("127.0.0.1", sim.Port(), CAsyncTcpSocket::PeriodTicks(seconds), 0);
        s.Start(&window, &owner);
        ASSERT_TRUE(SpinUntil([&] { return s.State() == CAsyncTcpSocket::StateConnected; }));
        // The countdown starts expired: one period at the first tick, then one per reload.
        Tick(1000);
        EXPECT_EQ(s.periods, seconds == 0 ? 100 : 1) << seconds;
    }
}

TEST(ConnectionTiming, AttemptNotCompletedAfter21SecondsFailsWithTimeout) {
    UnansweredListener listener;
    linktest::TestWindow window;
    RfidServer server;
    server.port = static_cast<std::uint16_t>(listener.port);
    CRfidServerRecorder recorder(server, 1);
    CRfidServerConnection& c = recorder.connection;
    c.Start(&window, &recorder);
    ASSERT_EQ(c.State(), CAsyncTcpSocket::StateConnecting);
    Tick(CAsyncTcpSocket::kConnectTimeoutTicks - 1);
    EXPECT_EQ(c.State(), CAsyncTcpSocket::StateConnecting) << "20.9 s";
    Tick();
    EXPECT_EQ(c.State(), CAsyncTcpSocket::StateWaiting);
    EXPECT_EQ(c.LastError(), WSAETIMEDOUT);
    EXPECT_EQ(c.SocketHandle(), INVALID_SOCKET) << "the attempt's socket is closed";
    EXPECT_EQ(recorder.GetStatusText(), res::LoadStr(res::str::Connecting))
        << "shown as connecting";
    // The next attempt follows at the next tick, with a fresh limit.
    Tick();
    EXPECT_EQ(c.State(), CAsyncTcpSocket::StateConnecting);
    EXPECT_NE(c.SocketHandle(), INVALID_SOCKET);
    Tick(CAsyncTcpSocket::kConnectTimeoutTicks - 1);
    EXPECT_EQ(c.State(), CAsyncTcpSocket::StateConnecting) << c.LastError();
}

TEST(ConnectionTiming, ServerConnectionsUseAShortKeepalive) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--duration", "60000"}));
    linktest::TestWindow window;
    int owner = 0;
    CAsyncTcpSocket s("127.0.0.1", sim.Port(), 10, 0);
    s.Start(&window, &owner);
    ASSERT_TRUE(SpinUntil([&] { return s.State() == CAsyncTcpSocket::StateConnected; }));
    EXPECT_EQ(IntOption(s.SocketHandle(), SOL_SOCKET, SO_KEEPALIVE), 1);
    // A silent peer is given up within half a minute, whether the connection is idle
    // (the probes) or waits for an acknowledgement (the user timeout).
    const int idle = IntOption(s.SocketHandle(), IPPROTO_TCP, TCP_KEEPIDLE);
    const int interval = IntOption(s.SocketHandle(), IPPROTO_TCP, TCP_KEEPINTVL);
    const int probes = IntOption(s.SocketHandle(), IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_GT(idle, 0);
    EXPECT_GT(interval, 0);
    EXPECT_GT(probes, 0);
    EXPECT_LE(idle + interval * probes, kLostWithinMs / 1000);
    const int userTimeout = IntOption(s.SocketHandle(), IPPROTO_TCP, TCP_USER_TIMEOUT);
    EXPECT_GT(userTimeout, 0);
    EXPECT_LE(userTimeout, kLostWithinMs);
}

// The server stays up but every packet between it and us is dropped, without a reset,
// as when its cable is pulled: the connection is found dead by its probes, and made
// again once the path is back.
TEST(ConnectionTiming, AServerCutOffWithoutResetIsFoundLostAndConnectedAgain) {
    if (!journaltest::NetworkPartition::Available()) {
        GTEST_SKIP() << "nft is missing or may not add tables here (needs root and nf_tables)";
    }
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--duration", "120000"}));
    linktest::TestWindow window;
    int owner = 0;
    CAsyncTcpSocket s("127.0.0.1", sim.Port(), 10, 0);
    s.Start(&window, &owner);
    ASSERT_TRUE(SpinUntil([&] { return s.State() == CAsyncTcpSocket::StateConnected; }));

    journaltest::NetworkPartition partition(sim.Port());
    ASSERT_TRUE(partition.Cut());
    EXPECT_TRUE(
        SpinUntil([&] { return s.State() != CAsyncTcpSocket::StateConnected; }, kLostWithinMs))
        << "still connected after " << kLostWithinMs << " ms";
    EXPECT_EQ(s.LastError(), WSAETIMEDOUT);

    partition.Heal();
    // The pause after a lost connection is counted in ticks; then the new one.
    EXPECT_EQ(s.State(), CAsyncTcpSocket::StateWaiting);
    Tick(CAsyncTcpSocket::PeriodTicks(5) + 1);
    EXPECT_TRUE(SpinUntil([&] { return s.State() == CAsyncTcpSocket::StateConnected; }));
}
