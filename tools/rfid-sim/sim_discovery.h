// The discovery responder: answers the UDP query "Version 1.03" on a loopback address.
#pragma once

#include <string>
#include <vector>

#include "sim_options.h"

namespace sim {

class Discovery {
public:
    ~Discovery();
    // Binds address:port (a loopback address only); false when that fails.
    bool Open(const std::string& address, int port);
    void OnReadable();

    int fd = -1;
    int port = 0;
    std::vector<DiscoveryReply> replies;
};

// The datagram of one reply.
std::string DiscoveryDatagram(const DiscoveryReply& reply);

} // namespace sim
