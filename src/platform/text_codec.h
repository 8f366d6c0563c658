// Outside text (configuration files, clipboard, imports) in the system encoding: UTF-8
// as it stands; text that is not valid UTF-8 comes from the Windows program and is read
// as Windows-1252, so its umlauts survive.
#pragma once

#include <string>

namespace platform {

bool IsValidUtf8(const std::string& bytes);

// bytes as UTF-8: unchanged when valid UTF-8, else converted from Windows-1252.
std::string ExternalToUtf8(const std::string& bytes);

} // namespace platform
