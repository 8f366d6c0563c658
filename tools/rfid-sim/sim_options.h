// Command-line options of the RFID server simulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One datagram sent in answer to a discovery query.
struct DiscoveryReply {
    std::string kind;          // valid, badmagic, nobit, zero, long, short
    std::uint32_t address = 0; // for valid: the address announced, host byte order
};

struct Options {
    int servers = 1;
    int port = 0; // first port; 0: ephemeral ports
    int refused = 0;
    std::string password;
    bool prompt = false;
    int errorType = 0;
    int errorCount = 1;
    int buffered = 0;
    int refill = 0;
    long direct = 0;
    double rate = 0;
    int length = 25;
    int invalidEvery = 0;
    int fragment = 0;
    int fragmentGap = 2;
    long closeAfterBytes = -1;
    long closeAfterEvents = -1;
    std::string scriptPath;
    long restartAt = -1;
    long restartGap = 500;
    int discoveryPort = -1; // -1: no discovery responder
    std::string discoveryAddress = "127.0.0.1";
    std::vector<DiscoveryReply> discoveryReplies;
    long duration = 30000;
    long maxConnections = 0;
    int sampleMs = 100; // how often a connection's unread bytes are looked at
    bool quiet = false;
    bool recvTimes = false; // RECV lines end with the time they came, in ms since start
    bool help = false;
};

// Fills options from the command line; false with error set when it is not valid.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

const char* HelpText();

} // namespace sim
