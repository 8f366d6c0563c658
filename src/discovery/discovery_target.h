// Where the discovery query goes: the setting "Settings"/"DiscoveryAddress", a dotted
// IPv4 address with an optional ":port". The default is the broadcast address of the
// local network; a user may name a subnet's broadcast address instead, and tests point
// it at a loopback address.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>

namespace discovery {

constexpr const char* kAddressSection = "Settings";
constexpr const char* kAddressEntry = "DiscoveryAddress";
constexpr const char* kDefaultAddress = "255.255.255.255";
constexpr std::uint16_t kDefaultPort = 8513;

// Fills target from text ("a.b.c.d" or "a.b.c.d:port", blanks around it allowed); false
// when text is not of that form or the port is not 1 to 65535.
bool ParseTarget(const std::string& text, sockaddr_in& target);

// The target named by the setting; false when the setting is malformed (then no query
// is sent: an address the user mistyped never turns into a broadcast).
bool ReadTarget(sockaddr_in& target);

} // namespace discovery
