/*
 * Clones a running primary with pg_basebackup, then drives the clone with pg_ctl through its data
 * folder. Start comes first, since it sets the folder that Promote and the destructor use. After
 * Start, a non-empty port means there is a server to stop.
 */
#include "standby_pg_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "loopback_address.h"

namespace recordertest {

namespace {

// A port that nothing listens on now; 0 when none could be had. Another program may take
// it before the server does: the start is tried again then.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = testenv::LoopbackAddress();
    const int port =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            ? testenv::BoundPort(fd)
            : 0;
    // Closed before the number is returned, as the server must bind the port itself.
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

} // namespace

StandbyPgServer::~StandbyPgServer() {
    if (!port.empty()) {
        Control("-m fast stop");
    }
}

bool StandbyPgServer::Start(journaltest::OwnPgServer& primary) {
    constexpr int kPortAttempts = 5;
    socketDir = primary.Root();
    data = socketDir + "/standby";
    const dbtest::PgServer server = primary.Server();
    // -c fast asks for an immediate checkpoint instead of waiting for a spread-out one.
    if (!journaltest::OwnPgServer::RunAsOwner(
            std::string(journaltest::kPgBin) + "/pg_basebackup -h 127.0.0.1 -p " + server.port +
            " -U " + server.user + " -D '" + data + "' -R -X stream -c fast")) {
        return false;
    }
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        port = std::to_string(FreeLoopbackPort());
        // "0" means no port was found; it uses up an attempt without running pg_ctl.
        if (port != "0" && Control("-l '" + data + ".log' -o '-p " + port + " -k " + socketDir +
                                   " -c listen_addresses=127.0.0.1' start")) {
            return true;
        }
    }
    // Keeps the destructor from stopping a server that never started.
    port.clear();
    return false;
}

bool StandbyPgServer::Promote() {
    return Control("promote");
}

bool StandbyPgServer::Control(const std::string& action) {
    // -w with -t 30 waits up to 30 seconds for the action to finish.
    return journaltest::OwnPgServer::RunAsOwner(std::string(journaltest::kPgBin) + "/pg_ctl -D '" +
                                                data + "' -w -t 30 " + action);
}

} // namespace recordertest
