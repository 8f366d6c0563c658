/*
 * Finds the socket behind a new connection by comparing the process's stream sockets before and
 * after the connect. The caller takes OpenStreamSockets first, connects, then passes that set to
 * NewStreamSocket; ShutDown can later cut the connection. Sockets are told apart by device and
 * inode, since descriptor numbers get reused.
 */
#include "odbc/connection_socket.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace db {

namespace {

constexpr const char* kDescriptorFolder = "/proc/self/fd";

// Also fills status, from which the callers take device and inode once this returns true.
bool IsStreamSocket(int descriptor, struct stat& status) {
    if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

// The descriptors open now, by their names in the descriptor folder.
std::vector<int> OpenDescriptors() {
    std::vector<int> descriptors;
    DIR* folder = opendir(kDescriptorFolder);
    if (!folder) {
        return descriptors;
    }
    // Reading the folder opens a descriptor of its own, which is listed too but is closed again
    // before the list is used.
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        // Skips names that are not wholly a number, such as "." and "..".
        if (end != entry->d_name && *end == '\0' && number != own) {
            descriptors.push_back(static_cast<int>(number));
        }
    }
    closedir(folder);
    return descriptors;
}

} // namespace

std::set<std::pair<dev_t, ino_t>> OpenStreamSockets() {
    std::set<std::pair<dev_t, ino_t>> sockets;
    struct stat status {};
    for (const int descriptor : OpenDescriptors()) {
        if (IsStreamSocket(descriptor, status)) {
            sockets.emplace(status.st_dev, status.st_ino);
        }
    }
    return sockets;
}

std::optional<ConnectionSocket> NewStreamSocket(const std::set<std::pair<dev_t, ino_t>>& before) {
    std::optional<ConnectionSocket> found;
    struct stat status {};
    for (const int descriptor : OpenDescriptors()) {
        if (!IsStreamSocket(descriptor, status) || before.count({status.st_dev, status.st_ino})) {
            continue;
        }
        // With two candidates nothing tells which is the driver's, so none is returned rather than
        // a guess. A second descriptor of the same new socket counts as a candidate too.
        if (found) {
            return std::nullopt;
        }
        found = ConnectionSocket{descriptor, status.st_dev, status.st_ino};
    }
    return found;
}

bool ShutDown(const ConnectionSocket& socket) {
    struct stat status {};
    // The descriptor may have been closed and its number given to another file, which must not be
    // shut down.
    if (fstat(socket.descriptor, &status) != 0 || status.st_dev != socket.device ||
        status.st_ino != socket.inode) {
        return false;
    }
    return shutdown(socket.descriptor, SHUT_RDWR) == 0;
}

} // namespace db
