// Servers that a configuration lists more than once (the same host and port, as
// IsSameServer compares them): the editing commands warn when they make such a pair
// (recording fetches each of them once, recording/distinct_servers.h).
#pragma once

#include <memory>
#include <vector>

class RfidServer;

namespace ui {

// The first of changed that another record of servers denotes as well; null when none.
const RfidServer* FirstListedTwice(const std::vector<std::unique_ptr<RfidServer>>& servers,
                                   const std::vector<RfidServer*>& changed);

// Warns, in one message naming host and port, when one of changed is listed twice.
void WarnWhenListedTwice(const std::vector<std::unique_ptr<RfidServer>>& servers,
                         const std::vector<RfidServer*>& changed);

} // namespace ui
