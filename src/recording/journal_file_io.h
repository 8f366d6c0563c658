// The file writing of the event journal and its notes: whole positioned writes, and the
// flush to disk through a seam that a test can replace, to see what a failing disk does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recording {

// Writes size bytes of data at offset, across short writes and EINTR; false with errno
// set when a write fails.
bool WriteAllAt(int fd, const char* data, std::size_t size, std::uint64_t offset);

// fdatasync of fd, or of the function installed instead; 0 or -1 with errno set.
int SyncData(int fd);

using SyncFunction = int (*)(int fd);
// Installs sync in place of fdatasync (null: fdatasync again); returns the previous one.
SyncFunction SetSyncFunction(SyncFunction sync);

} // namespace recording
