/*
 * Tries out file and folder access with system calls and passes back the text for errno, so that a
 * caller can report the cause.
 */
#include "recorder/start_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace recorder {

bool CanRead(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    char byte = 0;
    // A folder opens, but does not read.
    const bool readable = ::read(fd, &byte, 1) >= 0;
    // Taken before close, which may overwrite errno. An empty file reads 0 bytes and counts as
    // readable.
    if (!readable) {
        reason = std::strerror(errno);
    }
    ::close(fd);
    return readable;
}

bool WritableFolder(const std::string& folder, bool make, std::string& reason) {
    // Makes one level per slash: for /a/b first /a, then /a/b itself, when find returns npos.
    // Starting at 1 skips the root's slash; without make the loop does not run.
    for (std::size_t at = folder.find('/', 1); make; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        // An existing name passes even if it is a plain file; for the folder itself the S_ISDIR
        // check below refuses that.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = std::strerror(errno);
            return false;
        }
        if (at == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    // Whether a file can be made there (the permissions, a read-only mount).
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // /x.db gives / rather than an empty string; a/x.db gives a.
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace recorder
