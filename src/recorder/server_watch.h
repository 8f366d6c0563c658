// The log of servers lost and regained: one line per server whose connection changed
// since the last look, at most kLinesPerLook of them; the rest of a look's changes (a
// network outage of thousands of servers) are counted in one further line.
#pragma once

#include <string>
#include <vector>

#include "recording/recording_session.h"

namespace recorder {

class CServerWatch {
public:
    static constexpr std::size_t kLinesPerLook = 10;

    // The log lines for the changes since the previous look. A server not yet connected at
    // its first look has not been lost.
    std::vector<std::string> Look(const std::vector<RecordedServerReport>& report);
    // The next look starts afresh (another run, another list of servers).
    void Reset() { connected.clear(); }

private:
    // By position in the run's list: 0 not connected, 1 connected.
    std::vector<char> connected;
};

} // namespace recorder
