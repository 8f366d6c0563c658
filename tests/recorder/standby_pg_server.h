// A streaming standby of a test's own PostgreSQL server, for failover tests: a base backup
// of the primary (pg_basebackup -R, so it follows the primary's WAL) in the primary's
// cluster folder, started on a free loopback port beside it. Stopped when it goes; its
// files go with the primary's folder.
#pragma once

#include <string>

#include "own_pg_server.h"

namespace recordertest {

class StandbyPgServer {
public:
    StandbyPgServer() = default;
    ~StandbyPgServer();
    StandbyPgServer(const StandbyPgServer&) = delete;
    StandbyPgServer& operator=(const StandbyPgServer&) = delete;

    // Copies the running primary and starts the copy as its standby; false when either
    // fails.
    bool Start(journaltest::OwnPgServer& primary);
    // Makes it a primary of its own (waits until it accepts writes).
    bool Promote();
    const std::string& Port() const { return port; }

private:
    bool Control(const std::string& action);

    std::string data;
    std::string socketDir;
    std::string port;
};

} // namespace recordertest
