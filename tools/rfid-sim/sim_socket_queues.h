// What the kernel still holds of a connection's output: bytes written but not yet
// acknowledged by the peer's TCP, and bytes that arrived in the peer's socket but its
// program has not read (the peer being a socket on this machine, found by sock_diag).
#pragma once

namespace sim {

// SIOCOUTQ of the socket; 0 when the call fails.
long UnacknowledgedBytes(int fd);

// The receive queue of the socket at the other end of fd's connection, on this machine;
// -1 when there is no such socket (the peer closed it) or the lookup fails.
long PeerUnreadBytes(int fd);

} // namespace sim
