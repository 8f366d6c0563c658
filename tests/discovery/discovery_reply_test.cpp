// The check of a discovery reply and the target of the query.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "discovery/discovery_reply.h"
#include "discovery/discovery_target.h"

namespace {

// A valid reply announcing 192.168.0.5, of size bytes.
std::string Reply(std::size_t size = 300) {
    std::string d(size, '\0');
    // The fixed writes reach index 92, so size has to be at least 93; the two-byte case below is
    // therefore cut from a full reply instead of being built here.
    d[0] = 0x01;
    d[1] = 0x03;
    d[92] = static_cast<char>(0x80);
    // The address fills bytes 266 to 269, so a 269-byte reply goes without it.
    if (size >= 270) {
        // Last octet first: 05 00 A8 C0 reads backwards as 192.168.0.5. The explicit length 4
        // keeps the zero byte, at which a plain C string would end.
        d.replace(266, 4, std::string("\x05\x00\xA8\xC0", 4));
    }
    return d;
}

std::string Address(const std::string& d) {
    return discovery::ReplyAddress(reinterpret_cast<const unsigned char*>(d.data()), d.size());
}

TEST(DiscoveryReply, AcceptsOnlyRepliesThatPassEveryCheck) {
    struct Case {
        const char* what;
        std::string datagram;
        const char* address;
    };
    std::string otherBits = Reply();
    otherBits[92] = static_cast<char>(0xFF);
    std::string noBit = Reply();
    // 0x7F sets every bit except bit 7, the counterpart to 0xFF above: together they show that bit
    // 7 alone decides.
    noBit[92] = 0x7F;
    std::string firstByte = Reply();
    firstByte[0] = 0x02;
    std::string secondByte = Reply();
    secondByte[1] = 0x04;
    std::string zero = Reply();
    zero.replace(266, 4, std::string(4, '\0'));
    // Starts from the all-zero address, so byte 266 is the single difference between a refused and
    // an accepted reply.
    std::string lastOctetOnly = zero;
    lastOctetOnly[266] = 0x01;
    // An empty address means that the reply is refused.
    const Case cases[] = {
        {"valid, last octet first", Reply(), "192.168.0.5"},
        {"exactly 270 bytes", Reply(270), "192.168.0.5"},
        {"other bits of byte 92 not looked at", otherBits, "192.168.0.5"},
        {"0.0.0.1 is an address", lastOctetOnly, "0.0.0.1"},
        {"bit 7 of byte 92 clear", noBit, ""},
        {"byte 0 not 0x01", firstByte, ""},
        {"byte 1 not 0x03", secondByte, ""},
        {"address 0.0.0.0", zero, ""},
        {"269 bytes: the address is cut", Reply(269), ""},
        {"2 bytes", Reply().substr(0, 2), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Address(c.datagram), c.address) << c.what;
    }
}

TEST(DiscoveryTarget, ReadsADottedAddressWithAnOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        int port;
    };
    // Rows without a port expect the default 8513; 65535 and 65536 sit on either side of the upper
    // limit. Address and port of a refused row are not compared.
    const Case cases[] = {
        {"255.255.255.255", true, "255.255.255.255", 8513},
        {"192.168.1.255", true, "192.168.1.255", 8513},
        {" 127.0.0.1:40001 ", true, "127.0.0.1", 40001},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:8x", false, "", 0},
        // Names are never looked up, short forms not taken.
        {"localhost", false, "", 0},
        {"127.1", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        // Zeroed anew for each row, so no address or port carries over from the row before.
        sockaddr_in target{};
        ASSERT_EQ(discovery::ParseTarget(c.text, target), c.ok) << c.text;
        if (c.ok) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &target.sin_addr, text, sizeof text);
            // Wrapped in std::string to compare the characters, not two pointers.
            EXPECT_EQ(std::string(text), c.address) << c.text;
            EXPECT_EQ(ntohs(target.sin_port), c.port) << c.text;
        }
    }
}

} // namespace
