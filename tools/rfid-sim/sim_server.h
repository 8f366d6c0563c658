// One simulated RFID server: its listening port, its buffered events and its connections.
#pragma once

#include <memory>
#include <vector>

#include "sim_messages.h"
#include "sim_options.h"
#include "sim_script.h"

namespace sim {

class Session;

class Server {
public:
    Server(const Options& options, const Script& script, int index);
    ~Server();

    // Listens on 127.0.0.1:port (0: an ephemeral port); false when that fails.
    bool Listen(int port);
    void StopListening();
    void Accept(long now);
    // Closes every connection from the simulator's side.
    void CloseAll();
    // Closes the port and every connection; the port listens again at reopenTime.
    void Restart(long reopenTime);
    // Listens again once the time of a restart has come.
    void ReopenWhenDue(long now);
    // Removes the connections that have ended; returns how many.
    int Reap();

    Record NextRecord();
    // The buffered events fetched on one connection were acknowledged (770).
    void Acknowledge(std::size_t count);
    // The first count buffered events are being sent; returns how many of them had been
    // sent before (on a connection that ended before acknowledging them).
    std::size_t SendingBuffered(std::size_t count);

    const Options& options;
    const Script& script;
    const int index; // from 1
    int port = 0;
    int listenFd = -1;
    int accepted = 0;
    long reopenAt = -1; // while restarting: when the port listens again
    long nextSequence = 1;
    std::vector<Record> buffered;
    std::size_t buffersSentBefore = 0; // leading buffered events sent at least once
    std::vector<std::unique_ptr<Session>> sessions;
};

} // namespace sim
