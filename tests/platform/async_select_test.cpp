// The Winsock-style event reporting on real loopback sockets; the far end is a plain
// socket of the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "event_loop_wait.h"
#include "loopback_address.h"
#include "platform/async_select.h"
#include "platform/winsock_errors.h"

using namespace platform;
using eventloop::SpinFor;
using eventloop::SpinUntil;
using testenv::BoundPort;
using testenv::LoopbackAddress;

namespace {

constexpr unsigned kNotify = WM_SOCKET_NOTIFY;

// One notice, unpacked from lParam: the low word is the event, the high word the error, 0 for
// success. With Winsock's value 0x10 for FD_CONNECT, a refused connection (10061, or 0x274D)
// arrives as 0x274D0010.
struct Event {
    unsigned event;
    unsigned error;
};

// Plays the window that gets the notices. Entries of events and sockets with the same index belong
// together. Messages other than kNotify are answered with 0 and not recorded.
class EventLog : public CMsgTarget {
public:
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotify) {
            sockets.push_back(static_cast<SOCKET>(wParam));
            events.push_back({LoWord(static_cast<std::uintptr_t>(lParam)),
                              HiWord(static_cast<std::uintptr_t>(lParam))});
            if (onEvent) {
                // The notice is recorded before the handler runs, so Count already includes it.
                // The reference points into the vector and holds until the next push_back.
                onEvent(events.back());
            }
        }
        return 0;
    }
    int Count(unsigned event) const {
        int n = 0;
        for (const Event& e : events) {
            n += e.event == event ? 1 : 0;
        }
        return n;
    }
    std::vector<Event> events;
    std::vector<SOCKET> sockets;
    std::function<void(const Event&)> onEvent;
};

// A listening socket of the test and a selected client socket connected to it.
class AsyncSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system choose a free port, which BoundPort reads back; a fixed number
        // could collide with another program.
        sockaddr_in a = LoopbackAddress(0);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        port = BoundPort(listener);
    }

    // A test that closes client or peer itself must reset the variable to INVALID_SOCKET or -1.
    // Otherwise the descriptor would be closed a second time here, when its number may already
    // belong to something else. The client is closed while log still exists, since members are
    // destroyed after TearDown.
    void TearDown() override {
        if (client != INVALID_SOCKET) {
            closesocket(client);
        }
        if (peer >= 0) {
            ::close(peer);
        }
        ::close(listener);
    }

    // Opens the client, connects it and waits for FD_CONNECT; accepts the peer.
    void Connect() {
        // The qualifier tells the sides apart: platform:: is the code under test, a bare :: is the
        // system call used for the far end.
        client = platform::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(client, INVALID_SOCKET);
        // Selecting comes before connect, because it makes the socket non-blocking and asks for
        // FD_CONNECT; the WSAEWOULDBLOCK below depends on it.
        ASSERT_EQ(WSAAsyncSelect(client, &log, kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE),
                  0);
        const sockaddr_in a = LoopbackAddress(port);
        EXPECT_EQ(platform::connect(client, reinterpret_cast<const sockaddr*>(&a), sizeof a),
                  SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        EXPECT_TRUE(log.events.empty()) << "the result of connect must come later";
        ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_CONNECT) == 1; }));
        // The kernel completes the handshake for a listening socket by itself, so FD_CONNECT can
        // arrive before this accept, which then finds the connection waiting.
        peer = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
    }

    void PeerSends(const char* text) {
        ASSERT_EQ(::send(peer, text, strlen(text), 0), static_cast<ssize_t>(strlen(text)));
    }

    EventLog log;
    int listener = -1;
    int port = 0;
    SOCKET client = INVALID_SOCKET;
    int peer = -1;
};

} // namespace

TEST_F(AsyncSelectTest, ConnectReportsSuccessThenWritable) {
    Connect();
    ASSERT_GE(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].event, static_cast<unsigned>(FD_CONNECT));
    EXPECT_EQ(log.events[0].error, 0u);
    EXPECT_EQ(log.sockets[0], client);
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_WRITE) == 1; }));
    // The peer has sent nothing and is still open, so nothing may come between FD_CONNECT and
    // FD_WRITE.
    EXPECT_EQ(log.events[1].event, static_cast<unsigned>(FD_WRITE));
}

TEST_F(AsyncSelectTest, NoFurtherReadNoticeUntilTheProgramReads) {
    Connect();
    PeerSends("0123456789");
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 1; }));
    // Now 10 + 4 = 14 bytes wait. The read of 4 below leaves 10, which the large read returns in
    // one go, and the read after that finds nothing.
    PeerSends("more");
    // The event loop has to keep running here: a wrong second notice could not show up without it,
    // and the count below would prove nothing.
    SpinFor(100);
    EXPECT_EQ(log.Count(FD_READ), 1) << "data not yet read: no second FD_READ";

    // A read of 0 bytes re-enables the notice, and data is still waiting.
    char buffer[64];
    EXPECT_EQ(platform::recv(client, buffer, 0, 0), 0);
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 2; }));

    // A partial read: the rest is announced again.
    EXPECT_EQ(platform::recv(client, buffer, 4, 0), 4);
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 3; }));

    // Everything read: no further notice.
    EXPECT_EQ(platform::recv(client, buffer, sizeof buffer, 0), 10);
    SpinFor(100);
    EXPECT_EQ(log.Count(FD_READ), 3);
    EXPECT_EQ(platform::recv(client, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(log.Count(FD_CLOSE), 0);
}

TEST_F(AsyncSelectTest, CloseIsReportedOnlyAfterTheDataIsRead) {
    Connect();
    PeerSends("last words");
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 1; }));
    SpinFor(50);
    EXPECT_EQ(log.Count(FD_CLOSE), 0) << "unread data must not be lost to FD_CLOSE";
    // recv adds no terminator; the zeroed buffer supplies it after the 10 bytes for EXPECT_STREQ.
    char buffer[64] = {};
    ASSERT_EQ(platform::recv(client, buffer, sizeof buffer, 0), 10);
    EXPECT_STREQ(buffer, "last words");
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_CLOSE) == 1; }));
    EXPECT_EQ(log.events.back().error, 0u);
    SpinFor(50);
    EXPECT_EQ(log.Count(FD_CLOSE), 1) << "FD_CLOSE comes once";
}

TEST_F(AsyncSelectTest, ResetByThePeerGivesCloseWithConnectionReset) {
    Connect();
    // Lingering switched on with a time of 0 makes close send a reset instead of the orderly end
    // of stream, which would give FD_CLOSE with error 0.
    const linger hard{1, 0};
    ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_CLOSE) == 1; }));
    EXPECT_EQ(log.events.back().error, static_cast<unsigned>(WSAECONNRESET));
}

TEST_F(AsyncSelectTest, RefusedConnectionReportsConnectWithTheError) {
    // Bound but not listening: connecting is refused.
    const int closedPort = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    ASSERT_EQ(::bind(closedPort, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    a = LoopbackAddress(BoundPort(closedPort));
    client = platform::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(client, &log, kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    EXPECT_EQ(platform::connect(client, reinterpret_cast<const sockaddr*>(&a), sizeof a),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_CONNECT) == 1; }));
    EXPECT_EQ(log.events[0].error, static_cast<unsigned>(WSAECONNREFUSED));
    SpinFor(50);
    EXPECT_EQ(log.events.size(), 1u) << "nothing else for a refused attempt";
    ::close(closedPort);
}

TEST_F(AsyncSelectTest, WriteNoticeFollowsASendThatWouldBlock) {
    Connect();
    // The first FD_WRITE belongs to the connect. Waiting for it here fixes the starting count at
    // 1, so a second one can come only from the blocked send.
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_WRITE) == 1; }));
    std::vector<char> chunk(65536, 'x');
    int sent = 0;
    // The peer does not read, so its receive buffer and the client's send buffer fill up until
    // send fails. The bound of 10000 chunks, 655,360,000 bytes, ends the loop if that does not
    // happen, and the total still fits in an int.
    for (int i = 0; i < 10000; ++i) {
        const int n = platform::send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (n == SOCKET_ERROR) {
            break;
        }
        // A send may accept part of a chunk, so the returned count is added and not the chunk
        // size.
        sent += n;
    }
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    SpinFor(50);
    EXPECT_EQ(log.Count(FD_WRITE), 1) << "no room yet";
    // The peer drains everything.
    std::vector<char> sink(65536);
    // The loop stops at exactly the number of bytes sent: the peer's socket blocks, and one more
    // recv would hang the test.
    for (int got = 0; got < sent;) {
        const ssize_t n = ::recv(peer, sink.data(), sink.size(), 0);
        ASSERT_GT(n, 0);
        got += static_cast<int>(n);
    }
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_WRITE) == 2; }));
}

TEST_F(AsyncSelectTest, ClosingInsideTheHandlerStopsFurtherNotices) {
    Connect();
    // Runs inside WindowProc, so the socket is closed while its own notice is still being
    // delivered. Resetting client keeps TearDown from closing it again.
    log.onEvent = [&](const Event& e) {
        if (e.event == static_cast<unsigned>(FD_READ)) {
            closesocket(client);
            client = INVALID_SOCKET;
        }
    };
    // The byte and the end of the stream are both sent before the event loop runs again, so more
    // than one thing is pending when the handler closes the socket.
    PeerSends("x");
    ::shutdown(peer, SHUT_WR);
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 1; }));
    SpinFor(50);
    EXPECT_EQ(log.Count(FD_CLOSE), 0);
}

TEST(AsyncSelect, RegisteringWithoutAWindowFails) {
    const SOCKET s = platform::socket(AF_INET, SOCK_STREAM, 0);
    // A null window is an error with a non-empty mask; with mask 0 it is accepted, but the socket
    // must still be valid.
    EXPECT_EQ(WSAAsyncSelect(s, nullptr, kNotify, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAAsyncSelect(s, nullptr, kNotify, 0), 0) << "mask 0 ends the reporting";
    closesocket(s);
    EXPECT_EQ(WSAAsyncSelect(INVALID_SOCKET, nullptr, kNotify, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(AsyncSelect, DatagramSocketReportsEachReadOnceUntilReceived) {
    EventLog log;
    const SOCKET s = platform::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, &log, kNotify, FD_READ), 0);
    // Sent from the selected socket itself to its own (system-chosen) port.
    const std::string query = "Version 1.03";
    sockaddr_in self = LoopbackAddress(0);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    self = LoopbackAddress(BoundPort(s));
    // 400 bytes exceed the 322 of the buffer below. This datagram is sent first and therefore
    // heads the queue, with the short one behind it.
    const std::string big(400, 'b');
    ASSERT_EQ(platform::sendto(s, big.data(), static_cast<int>(big.size()), 0,
                               reinterpret_cast<const sockaddr*>(&self), sizeof self),
              400);
    // The length includes the terminating null, 12 + 1 = 13 bytes, which is why the received
    // buffer can be compared as a string without being cleared.
    ASSERT_EQ(platform::sendto(s, query.c_str(), static_cast<int>(query.size()) + 1, 0,
                               reinterpret_cast<const sockaddr*>(&self), sizeof self),
              13);
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 1; }));
    SpinFor(50);
    EXPECT_EQ(log.Count(FD_READ), 1);

    char buffer[322];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    EXPECT_EQ(platform::recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength),
              SOCKET_ERROR)
        << "a datagram that does not fit is dropped";
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    // The failed receive counts as a read: it has taken the large datagram away and enabled the
    // notice again, and the waiting short one triggers it.
    ASSERT_TRUE(SpinUntil([&] { return log.Count(FD_READ) == 2; }));
    EXPECT_EQ(platform::recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr), 13);
    EXPECT_STREQ(buffer, "Version 1.03");
    SpinFor(50);
    EXPECT_EQ(log.Count(FD_READ), 2);
    EXPECT_EQ(log.Count(FD_CLOSE), 0);
    closesocket(s);
}
