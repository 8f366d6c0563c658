// The simulator accounts for every event of a connection when it ends: how many it
// wrote, and how many of those its peer had not read, whoever closed.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "loopback_address.h"
#include "rfid_sim_process.h"

namespace {

constexpr int kEvents = 30;
// The reply to the switch to direct events, then the events of 25 bytes each.
constexpr int kStreamBytes = 8 + kEvents * 25;

int ConnectAndAskForDirectEvents(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = testenv::LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    // No password (four zero bytes), then message 802 of 8 bytes.
    const unsigned char directOn[8] = {0, 0, 0, 0, 802 & 0xFF, 802 >> 8, 8, 0};
    ::send(fd, directOn, sizeof directOn, 0);
    return fd;
}

// Waits (bounded) until count bytes wait unread in fd.
bool WaitUnread(int fd, int count) {
    for (int i = 0; i < 300; ++i) {
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) == 0 && unread >= count) {
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 10);
        ::usleep(10000);
    }
    return false;
}

// Reads until count bytes have come, the stream ends or nothing comes for 3 s.
int Read(int fd, int count) {
    int total = 0;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (total < count && ::poll(&p, 1, 3000) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        total += static_cast<int>(n);
    }
    return total;
}

// The line that starts with prefix, once the simulator has printed it (bounded wait).
std::string LineStarting(RfidSimProcess& sim, const std::string& prefix) {
    for (int i = 0; i < 300; ++i) {
        for (const std::string& line : sim.Lines()) {
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
        }
        sim.Process().waitForReadyRead(10);
    }
    return {};
}

TEST(RfidSimAccounting, EveryConnectionReportsWhatItWroteAndWhatWasLeftUnread) {
    enum class Peer { ReadsAllThenCloses, ClosesUnread, LeftUnreadTillTheSimCloses };
    const struct {
        Peer peer;
        QStringList closing;
        const char* sent;
        const char* closed;
    } cases[] = {
        {Peer::ReadsAllThenCloses, {}, "SENT 1 1 30 UNREAD 0 AGAIN 0", "CLOSE 1 1 peer"},
        // The peer's close with unread data resets the connection.
        {Peer::ClosesUnread, {}, "SENT 1 1 30 UNREAD 30 AGAIN 0 reset", "CLOSE 1 1 peer"},
        // Unread at the simulator's close, and read by the peer afterwards.
        {Peer::LeftUnreadTillTheSimCloses,
         {"--close-after-events", "30"},
         "SENT 1 1 30 UNREAD 30 AGAIN 0",
         "CLOSE 1 1 sim"},
    };
    for (const auto& c : cases) {
        RfidSimProcess sim;
        ASSERT_TRUE(sim.Start(
            QStringList{"--direct", QString::number(kEvents), "--duration", "20000"} + c.closing));
        const int fd = ConnectAndAskForDirectEvents(sim.Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WaitUnread(fd, kStreamBytes));
        switch (c.peer) {
        case Peer::ReadsAllThenCloses:
            EXPECT_EQ(Read(fd, kStreamBytes), kStreamBytes);
            break;
        case Peer::ClosesUnread:
            break;
        case Peer::LeftUnreadTillTheSimCloses:
            ASSERT_EQ(LineStarting(sim, "CLOSE"), c.closed);
            EXPECT_EQ(Read(fd, kStreamBytes), kStreamBytes);
            break;
        }
        ::close(fd);
        EXPECT_EQ(LineStarting(sim, "SENT"), c.sent);
        EXPECT_EQ(LineStarting(sim, "CLOSE"), c.closed);
    }
}

} // namespace
