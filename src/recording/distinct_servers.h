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

// After the start: links every record of servers that got no recorder (a later record of
// a server) to the recorder of its server's kept record, as FindRecorder would, in one
// pass.
void LinkToKeptRecorders(const std::vector<RfidServer*>& servers);

} // namespace recording
