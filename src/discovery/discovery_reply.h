// The discovery datagrams of RFID servers: the query sent when the properties dialog
// opens, and the check of a reply, which carries the replying server's IPv4 address.
#pragma once

#include <cstddef>
#include <string>

namespace discovery {

// Sent with its terminating zero.
constexpr char kQuery[] = "Version 1.03";
constexpr int kQuerySize = sizeof kQuery;
// Replies longer than this are dropped by the receive.
constexpr int kReplyBufferSize = 322;
// A reply must reach past the address field at 266 to 269.
constexpr std::size_t kMinimumReplySize = 270;

// The dotted address announced by the reply in data; empty when the reply fails the
// checks (bytes 0 and 1 are 0x01 0x03, bit 7 of byte 92 set, address not 0.0.0.0) or is
// too short to hold the address.
std::string ReplyAddress(const unsigned char* data, std::size_t length);

} // namespace discovery
