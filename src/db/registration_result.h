// What registering a whole configuration gives: the DeviceID of every server, and the
// servers that the database refused one by one.
#pragma once

#include <string>
#include <vector>

// A server that the database would not take into Devices (its host or comment too long
// for the column, a rule of the table): it has no DeviceID, the others are not affected.
struct RefusedServer {
    std::string host;
    int port = 0;
    // The database's message.
    std::string reason;
};

struct DeviceRegistrationResult {
    // The DeviceID of every server, in the order given; -1 for none.
    std::vector<int> ids;
    // The servers refused one by one, once per host and port, in the order given.
    std::vector<RefusedServer> refused;
};
