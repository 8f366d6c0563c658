// The status text of a socket error: "[code] text" with the German text of the code.
#pragma once

#include <string>

// Fills text with "[%d] %s" from code and its string-table text, "???" for a code
// without one. Allocates nothing when text has room.
void FormatSocketError(int code, std::string& text);
