#include "link/buffer_acknowledge_guard.h"

#include <utility>

namespace rfidlink {

namespace {

BufferAcknowledgeGuard& Guard() {
    static BufferAcknowledgeGuard guard;
    return guard;
}

} // namespace

BufferAcknowledgeGuard SetBufferAcknowledgeGuard(BufferAcknowledgeGuard guard) {
    return std::exchange(Guard(), std::move(guard));
}

bool MayAcknowledgeBuffer(const CRfidServerConnection& connection) {
    return !Guard() || Guard()(connection);
}

} // namespace rfidlink
