// The socket that a driver opened for its connection, found as the one stream socket that
// a connect added to the process: ODBC gives no way to ask a driver for it. Shutting it
// down from another thread ends any call that waits on it at once (the driver reads end
// of file), where a cancel request of psqlODBC would itself wait for a frozen server.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <utility>

namespace db {

struct ConnectionSocket {
    int descriptor = -1;
    // Tells this socket from a later one under the same descriptor.
    dev_t device = 0;
    ino_t inode = 0;
};

// The stream sockets the process holds now, by device and inode.
std::set<std::pair<dev_t, ino_t>> OpenStreamSockets();

// The one stream socket that is open now and was not among before; none when there is no
// such socket or more than one.
std::optional<ConnectionSocket> NewStreamSocket(const std::set<std::pair<dev_t, ino_t>>& before);

// Shuts the socket down in both directions while its descriptor still names it; true when
// it did.
bool ShutDown(const ConnectionSocket& socket);

} // namespace db
