// The user's runtime folder, for lock files and local sockets. $XDG_RUNTIME_DIR counts
// only when it is a folder of this user that nobody else may enter (mode 0700): in a
// shared folder another user could put a socket or a lock where ours would be. Otherwise
// the private folder "runtime-USER" below the temporary folder ($TMPDIR, else /tmp) is
// used, made 0700 when missing, as Qt does; none when that one is not this user's either.
#pragma once

#include <string>

namespace platform {

// Whether path is a folder of this user with mode 0700.
bool IsPrivateFolder(const std::string& path);

// The runtime folder as above; empty when there is no private one.
std::string PrivateRuntimeFolder();

} // namespace platform
