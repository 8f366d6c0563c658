// Reading what has already arrived, without waiting for the socket notices: before the
// journal drain takes its share of a tick, and when recording stops, every connected
// socket is read until it has nothing more, so no connection's backlog grows meanwhile
// and nothing a server has sent is left unread at the stop.
#pragma once

#include <chrono>

namespace rfidlink {

// Calls OnReceive of every connected socket of socketList with data waiting, in passes
// over the list while a pass read something, until deadline. Each call is one bounded
// read. False when the deadline cut the reading short.
bool ReadWaitingData(std::chrono::steady_clock::time_point deadline);

} // namespace rfidlink
