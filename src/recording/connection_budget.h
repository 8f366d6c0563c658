// How many server connections the process may open at once: its descriptor limit (raised
// to the hard limit at program start) less the descriptors open at the start of recording
// and a reserve for what the program opens besides while it records (the database and its
// reconnection threads, the journal, the display, dialogs, the help browser). Servers beyond
// that are not connected at all, rather than failing somewhere once the descriptors run out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class RfidServer;

namespace recording {

class CConnectionBudget {
public:
    static constexpr long kReserve = 256;

    // The budget under the process's limit and its open descriptors now.
    static CConnectionBudget Measure();
    CConnectionBudget(long fileLimit, long openDescriptors);

    long FileLimit() const { return fileLimit; }
    // Connections that fit; 0 when nothing is left beyond the reserve.
    std::size_t Connections() const { return connections; }

    // Marks the recorders of the enabled servers beyond the budget, in list order, as held
    // back; returns how many were, and in enabled how many servers would connect.
    // Disabled servers never connect and count for nothing.
    std::size_t HoldBack(const std::vector<RfidServer*>& servers, std::size_t& enabled) const;
    // The message about heldBack of enabled servers that are not connected.
    std::string Message(std::size_t heldBack, std::size_t enabled) const;

private:
    long fileLimit;
    std::size_t connections;
};

} // namespace recording
