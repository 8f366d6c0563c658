// Servers that a configuration lists more than once (the same host and port, as
// IsSameServer compares them) are recorded once: one recorder, whose status the further
// records of the server show.
#pragma once

#include <vector>

class RfidServer;

namespace recording {

// servers with every later record of a server left out; of the records of one server the
// first enabled one stays (the first one when all are disabled), in the place of the
// server's first record.
std::vector<RfidServer*> OnePerServer(const std::vector<RfidServer*>& servers);

} // namespace recording
