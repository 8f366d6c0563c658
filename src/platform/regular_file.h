// Reading a whole file that must be a regular file of bounded size. The checks look at
// the opened descriptor (fstat after open), so a name swapped in between cannot slip a
// device, a FIFO or a folder past them, and the read stops at the size checked: a file
// that grows meanwhile, or a device, never makes it read without end.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class RegularFileRead {
    Read,       // content holds the whole file
    NotRegular, // a folder, device, FIFO or socket: nothing was read
    TooLarge,   // larger than the limit: nothing was read
    Failed,     // open or read failed; error says why
};

// Opens path for reading when it is a regular file: its descriptor (closed by the caller)
// and its size at the open. -1 with outcome NotRegular, or Failed with errno set.
int OpenRegularFile(const std::string& path, std::uint64_t& size, RegularFileRead& outcome);

// Reads the file at path into content, at most maxBytes.
RegularFileRead ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                std::string& content, std::string& error);

} // namespace platform
