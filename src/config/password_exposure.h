// A configuration file that holds passwords of RFID servers and that other users may read
// gives those passwords away; the program says so rather than using it without a word.
#pragma once

#include <memory>
#include <string>
#include <vector>

class RfidServer;

namespace config {

// Whether one of servers has a password and the file at path is readable by its group or
// by others.
bool PasswordsReadableByOthers(const std::string& path,
                               const std::vector<std::unique_ptr<RfidServer>>& servers);

} // namespace config
