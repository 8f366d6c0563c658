// The browser connection: the default web browser opened on an RFID server's host, whose
// built-in web pages it shows.
#pragma once

#include <string>

namespace ui {

// The address as a URL: unchanged when it begins with "http://" (in any case), else with
// "http://" in front.
std::string HttpUrl(const std::string& address);

// Starts the registered browser program with address (unchanged) as its only argument;
// without a registered browser (or when it cannot be started), opens HttpUrl(address)
// through the desktop. Nonzero when the program started or the desktop took the address;
// when nothing can open it, a message says so, also when the desktop finds out later.
int OpenBrowser(const std::string& address);

// Opens url through the desktop; when nothing can open it, now or later, a message shows
// string stringId with value in place of "%1". False when it failed at once.
bool OpenUrlOrSay(const std::string& url, unsigned stringId, const std::string& value);

// Starts the registered browser with argument; false when no browser is registered or
// it cannot be started.
bool StartRegisteredBrowser(const std::string& argument);

} // namespace ui
