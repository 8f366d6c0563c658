// The simulator's answer to the discovery query, as the properties dialog reads it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "loopback_address.h"
#include "rfid_sim_process.h"

namespace {

// Sends one query and collects datagrams in order of arrival until the wanted number is there. A
// silence of three seconds or a receive error ends it early, so the caller must check the count
// before indexing.
std::vector<std::string> Query(int port, std::size_t replies) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = testenv::LoopbackAddress(port);
    // Twelve characters and the terminating zero, which sizeof sends along.
    const char query[13] = "Version 1.03";
    ::sendto(fd, query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    std::vector<std::string> got;
    pollfd p{fd, POLLIN, 0};
    while (got.size() < replies && ::poll(&p, 1, 3000) == 1) {
        // Well above 322 bytes, so that a reply over that length still shows as too long after
        // recv.
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            break;
        }
        got.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
}

} // namespace

TEST(RfidSimDiscovery, AnswersTheQueryWithTheRepliesAskedFor) {
    RfidSimProcess sim;
    ASSERT_TRUE(sim.Start({"--discovery", "0", "--discovery-reply",
                           "valid=192.168.0.5,nobit,zero,long", "--duration", "20000"}));
    const std::vector<std::string> replies = Query(sim.DiscoveryPort(), 4);
    // Stops the test here if a reply is missing, as the indexes below follow the order of the list
    // given to --discovery-reply.
    ASSERT_EQ(replies.size(), 4u);
    const std::string& valid = replies[0];
    ASSERT_GE(valid.size(), 270u);
    EXPECT_LE(valid.size(), 322u);
    EXPECT_EQ(valid[0], 0x01);
    EXPECT_EQ(valid[1], 0x03);
    EXPECT_TRUE(valid[92] & 0x80);
    EXPECT_EQ(valid.substr(266, 4), std::string("\x05\x00\xA8\xC0", 4));
    EXPECT_FALSE(replies[1][92] & 0x80);
    EXPECT_EQ(replies[2].substr(266, 4), std::string(4, '\0'));
    EXPECT_GT(replies[3].size(), 322u);
}

TEST(RfidSimDiscovery, BindsOnlyToLoopbackAddresses) {
    RfidSimProcess sim;
    EXPECT_FALSE(sim.Start({"--discovery", "0", "--discovery-address", "0.0.0.0"}, 2000));
}
