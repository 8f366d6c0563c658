/*
 * Holds what outlives a single connection: the listening port, the queue of buffered events and
 * the numbering of events and connections. Accept hands each new socket to a Session, which draws
 * records from here and reports fetches and acknowledgements back. Closing and removing are
 * separate: CloseAll ends sessions but leaves the objects in place until Reap erases them.
 */
#include "sim_server.h"

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim_log.h"
#include "sim_session.h"

namespace sim {

Server::Server(const Options& options, const Script& script, int index)
    : options(options), script(script), index(index) {
    // Uses sequence numbers 1 to N, so later refills and direct events continue from N + 1.
    for (int i = 0; i < options.buffered; ++i) {
        buffered.push_back(NextRecord());
    }
}

Server::~Server() {
    StopListening();
}

bool Server::Listen(int wanted) {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        return false;
    }
    // Lets a restart bind the same port again while old connections still linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(wanted));
    socklen_t length = sizeof a;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd, 128) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        StopListening();
        return false;
    }
    // For port 0 this is the number the kernel chose, which ReopenWhenDue needs to get the same
    // port back.
    port = ntohs(a.sin_port);
    return true;
}

void Server::StopListening() {
    if (listenFd >= 0) {
        ::close(listenFd);
        listenFd = -1;
    }
}

void Server::Accept(long now) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The socket does not block, so an empty queue ends the loop here.
        if (fd < 0) {
            return;
        }
        // Pieces of output must leave as pieces.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++accepted;
        sessions.push_back(std::make_unique<Session>(*this, fd, accepted, now));
    }
}

void Server::CloseAll() {
    // Nothing is erased, because a script's restart step gets here from inside a session's own
    // method.
    for (auto& s : sessions) {
        s->CloseBySimulator();
    }
}

void Server::Restart(long reopenTime) {
    CloseAll();
    StopListening();
    reopenAt = reopenTime;
    Say("RESTART %d", index);
}

void Server::ReopenWhenDue(long now) {
    if (reopenAt < 0 || now < reopenAt) {
        return;
    }
    reopenAt = -1;
    if (Listen(port)) {
        Say("OPEN %d", index);
    }
}

int Server::Reap() {
    int ended = 0;
    for (std::size_t i = 0; i < sessions.size();) {
        if (sessions[i]->Closed()) {
            // The next session moves into slot i, so i stays.
            sessions.erase(sessions.begin() + static_cast<long>(i));
            ++ended;
        } else {
            ++i;
        }
    }
    return ended;
}

// If 5 events were sent and never acknowledged, a later fetch of 7 returns 5 and raises the mark
// to 7.
std::size_t Server::SendingBuffered(std::size_t count) {
    const std::size_t again = std::min(count, buffersSentBefore);
    buffersSentBefore = std::max(buffersSentBefore, count);
    return again;
}

Record Server::NextRecord() {
    const long sequence = nextSequence++;
    const bool invalid = options.invalidEvery > 0 && sequence % options.invalidEvery == 0;
    return GeneratedRecord(index, sequence, invalid);
}

void Server::Acknowledge(std::size_t count) {
    // Another connection may have acknowledged the same events already.
    if (count > buffered.size()) {
        count = buffered.size();
    }
    buffered.erase(buffered.begin(), buffered.begin() + static_cast<long>(count));
    // The removed events were the leading ones, so the mark drops with them; min keeps the
    // unsigned value from wrapping.
    buffersSentBefore -= std::min(buffersSentBefore, count);
    for (int i = 0; i < options.refill; ++i) {
        buffered.push_back(NextRecord());
    }
}

} // namespace sim
