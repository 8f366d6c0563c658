// CReadArea: the room for one bulk read of a server connection. A connection reads what
// waits in its socket at once, up to kReadBound bytes, and works through every message in
// it. The room is shared by all connections: while a record is being delivered, the
// receiver may run a message loop (a modal dialog) that reads other connections, so every
// read in progress holds an area of its own and gives it back when it is done. Areas are
// kept for the next read: after the first read at each depth of nesting, reading
// allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace rfidlink {

// The most one read takes from a socket: a server that floods its connection leaves the
// rest waiting for the next notification, and the other connections are read meanwhile.
constexpr int kReadBound = 64 * 1024;

class CReadArea {
public:
    CReadArea();
    ~CReadArea();
    CReadArea(const CReadArea&) = delete;
    CReadArea& operator=(const CReadArea&) = delete;

    // kReadBound bytes.
    std::uint8_t* Data() const { return bytes.get(); }

private:
    std::unique_ptr<std::uint8_t[]> bytes;
};

} // namespace rfidlink
