// How long a connection to a PostgreSQL server may wait for it. A server that vanishes
// from the network (every packet dropped, no reset) would hold a statement until the
// kernel gives up retransmitting, a quarter of an hour; the program's statements run on
// the event loop, which must go on reading the RFID servers. libpq bounds that wait with
// TCP keepalives and a TCP user timeout, which psqlODBC passes on from the connection
// string's pqopt entry; options the data source sets itself are kept. Other drivers get
// the connection string unchanged.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace db {

// Unacknowledged data or keepalive probes fail the connection after this long.
constexpr int kTcpUserTimeoutMs = 1000;
// An idle connection is probed after this many seconds, then every second, three times.
constexpr int kKeepaliveIdleSeconds = 5;
// Query timeout of the event inserts on such a connection (the server cancels them).
constexpr int kInsertTimeoutSeconds = 1;

// How long one call of a connection with a statement bound may take before it is
// interrupted (COdbcConnection::SetStatementBound).
constexpr std::chrono::milliseconds kStatementBound{5000};
// On such a psqlODBC connection the server looks this often whether the program is still
// there while a statement runs, so that a statement whose wait the program gave up (its
// socket shut down) ends on the server too, rather than running on once its lock is free.
constexpr int kClientCheckIntervalMs = 1000;

// The libpq options of userOptions (space-separated keyword=value) with the bounds
// appended for every keyword that userOptions does not set.
std::string WithBoundedWaits(const std::string& userOptions);

// The connection string with its pqopt entry (or the data source's pqopt attribute)
// merged with the bounds, when the DRIVER it names or the Driver of its DSN is psqlODBC;
// nullopt otherwise.
std::optional<std::string> BoundedConnectionString(const std::string& connectionString);

// The connection string of a login to the data source with user name and password (none
// when the name is empty), bounded as above; nullopt when the driver is not psqlODBC or
// psqlODBC could not read the user name from a connection string.
// psqlODBC's communication log, which Debian's driver entry turns on (CommLog=1): every
// process would leave a log of its statements readable by all in /tmp. The connection
// string with CommLog=0 added when it is for psqlODBC and neither it nor its data source
// sets CommLog (or its short form B3); any other connection string unchanged.
std::string WithCommLogOff(const std::string& connectionString);

std::optional<std::string> BoundedLoginString(const std::string& dataSourceName,
                                              const std::string& userName,
                                              const std::string& password);

} // namespace db
