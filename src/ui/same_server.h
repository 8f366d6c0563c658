// Servers that a configuration lists more than once (the same host and port, as
// IsSameServer compares them): recording fetches each of them once, and the editing
// commands warn when they make such a pair.
#pragma once

#include <memory>
#include <vector>

class RfidServer;

namespace ui {

// servers with every later record of a server left out; of the records of one server the
// first enabled one stays (the first one when all are disabled), in the place of the
// server's first record.
std::vector<RfidServer*> OnePerServer(const std::vector<RfidServer*>& servers);

// The first of changed that another record of servers denotes as well; null when none.
const RfidServer* FirstListedTwice(const std::vector<std::unique_ptr<RfidServer>>& servers,
                                   const std::vector<RfidServer*>& changed);

// Warns, in one message naming host and port, when one of changed is listed twice.
void WarnWhenListedTwice(const std::vector<std::unique_ptr<RfidServer>>& servers,
                         const std::vector<RfidServer*>& changed);

} // namespace ui
