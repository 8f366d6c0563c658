// The words for the database state that the recording session reports, as the status bar
// and the tray icon's tooltip show them.
#pragma once

#include <string>

// String stringId formatted with the number of waiting events; "Bereit" for stringId 0
// (all is well again).
std::string DatabaseStateText(unsigned stringId, int waiting);

// Whether the state of stringId keeps the events from the database: it cannot be reached,
// or it refuses them.
bool DatabaseStateIsAway(unsigned stringId);
