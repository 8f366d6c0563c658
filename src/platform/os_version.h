// The major version number of the operating system, in the numbering of the program's
// message-box code: below 6, message boxes do not break long lines themselves.
#pragma once

namespace platform {

// Always 6 or more here: see os_version.cpp.
int OsMajorVersion();

} // namespace platform
