// A configuration file that holds passwords of RFID servers and that other users may read
// gives those passwords away; the program says so rather than using it without a word.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

class RfidServer;

namespace config {

// Whether one of servers has a password and the file at path is readable by its group or
// by others.
bool PasswordsReadableByOthers(const std::string& path,
                               const std::vector<std::unique_ptr<RfidServer>>& servers);

// The warning about the configuration at path, with the command that protects it.
std::string PasswordExposureWarning(const std::string& path);

// The warnings of one run of the desktop program: each configuration that gives its
// passwords away is named once, at its first open, however often it is opened again.
class CPasswordExposureWarnings {
public:
    // True when the configuration at path, just opened with servers, gives its passwords
    // away and has not been warned about in this run.
    bool IsNew(const std::string& path, const std::vector<std::unique_ptr<RfidServer>>& servers);

private:
    std::set<std::string> warned;
};

} // namespace config
