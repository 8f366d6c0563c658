// The rows that recording must store for the events of a simulator script.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// One row of the table Events per "direct" and "buffered" line of script whose time is
// possible, as "TagID|Recorded|Direction|Filterset|DeviceID" with deviceId; a line with
// month above 12, day above 31, hour above 23, minute or second above 59 gives none, and
// so does a "direct" line for eventClass 1, whose client ignores directly reported events.
// Every event line of the script must be reached by the client it is written for.
std::vector<std::string> StoredRowsOf(const std::string& script, int eventClass, int deviceId);

} // namespace e2e
