/*
 * Finds a folder that only this user may enter. PrivateRuntimeFolder tries the environment's
 * folder first, then makes or adopts one below the temporary folder, and both must pass
 * IsPrivateFolder. The environment is read again at each call.
 */
#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/private_files.h"
#include "platform/user_account.h"

namespace platform {

namespace {

std::string TemporaryFolder() {
    const char* chosen = std::getenv("TMPDIR");
    std::string folder = chosen && *chosen ? chosen : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

} // namespace

bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    // The mask includes the set-id and sticky bits, so mode 01700 is refused as well.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == kPrivateFolderMode;
}

std::string PrivateRuntimeFolder() {
    if (const char* given = std::getenv("XDG_RUNTIME_DIR"); given && IsPrivateFolder(given)) {
        return given;
    }
    const std::string fallback = TemporaryFolder() + "/runtime-" + AccountUserName();
    struct stat info {};
    // mkdir also fails when the folder exists already, which is fine if it is ours. lstat does not
    // follow a symbolic link, so a link under this name is refused.
    if (::mkdir(fallback.c_str(), kPrivateFolderMode) != 0 &&
        (::lstat(fallback.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
         info.st_uid != ::geteuid())) {
        // Not a folder, or another user's (perhaps made there to catch our sockets).
        return {};
    }
    ::chmod(fallback.c_str(), kPrivateFolderMode);
    // The result of chmod is not looked at; this check of the actual mode decides.
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

} // namespace platform
