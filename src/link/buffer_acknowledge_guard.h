// The last word before a connection acknowledges a server's buffer with MSG_BUFFER_END
// (770): the server then deletes the events it sent. The recording control installs a
// guard that makes the events durable first (flushes the event journal) and refuses when
// an event of this connection is held nowhere; without a guard the buffer is acknowledged.
// The server's own 770 in reply says that it has deleted the buffer; a notice installed
// for it learns so.
#pragma once

#include <functional>

class CRfidServerConnection;

namespace rfidlink {

using BufferAcknowledgeGuard = std::function<bool(const CRfidServerConnection& connection)>;

// Installs guard; returns the previous one.
BufferAcknowledgeGuard SetBufferAcknowledgeGuard(BufferAcknowledgeGuard guard);

// True when connection may send 770 now.
bool MayAcknowledgeBuffer(const CRfidServerConnection& connection);

using BufferAcknowledgedNotice = std::function<void(const CRfidServerConnection& connection)>;

// Installs notice; returns the previous one.
BufferAcknowledgedNotice SetBufferAcknowledgedNotice(BufferAcknowledgedNotice notice);

// The server of connection answered the 770.
void NoteBufferAcknowledged(const CRfidServerConnection& connection);

} // namespace rfidlink
