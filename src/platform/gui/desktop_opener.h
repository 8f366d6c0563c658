// Opening a file or an address with the program that the desktop has for it.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Opens url (a file path or an address) with the desktop's program for it. False when
// it cannot be opened at all; true when the desktop's opener was started, and should that
// opener find nothing to open url with, it calls failed later, from the event loop.
bool OpenWithDesktopProgram(const std::string& url, const std::function<void()>& failed);

} // namespace platform
