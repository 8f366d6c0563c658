#include "link/rfid_server_connection.h"

#include <algorithm>
#include <cstring>

#include "link/buffer_acknowledge_guard.h"
#include "link/read_area.h"
#include "platform/messages.h"

using namespace platform;

namespace {

// Error replies make the client try again after 5 seconds.
constexpr int kRetryTicksAfterErrorReply = 50;

const char kPasswordPrompt[CRfidServerConnection::kHeaderSize] = {'P', 'A', 'S', 'S',
                                                                  'W', 'D', '?', '\0'};

} // namespace

CRfidServerConnection::CRfidServerConnection(const std::string& host, int port,
                                             const std::string& password, int reloadTicks,
                                             int eventClass, int deviceId)
    : CAsyncTcpSocket(host, port, reloadTicks, 1), eventClass(eventClass), deviceId(deviceId),
      password(password) {}

CRfidServerConnection::~CRfidServerConnection() = default;

bool CRfidServerConnection::IsOnline() {
    return IsOnlineState(State());
}

ConnectionStatus CRfidServerConnection::Status() const {
    return {State(),       LastError(), passwordRequested, bufferedSeen,
            bufferedCount, directCount, invalidCount};
}

void CRfidServerConnection::Connect() {
    skipCount = 0;
    rxCount = 0;
    passwordRequested = 0;
    bufferedSeen = 0;
    readPending = 0;
    reading = 0;
    closePending = 0;
    closeError = 0;
    fetchOpen = 0;
    ++connectSerial;
    CAsyncTcpSocket::Connect();
}

void CRfidServerConnection::OnConnect(int error) {
    CAsyncTcpSocket::OnConnect(error);
    if (State() != StateConnected) {
        return;
    }
    if (!password.empty() && !skipPasswordOnce) {
        Send(password.c_str(), static_cast<int>(password.size()) + 1, 0);
    }
    skipPasswordOnce = 0;
    SendCommand(eventClass == kEventClassBuffered ? MSG_BUFFERED : MSG_DIRECT_ON, nullptr, 0);
}

void CRfidServerConnection::OnPeriod() {
    // While a fetched buffer waits for the answer to its 770, the server still holds it and
    // would send it again: no new 769 until then.
    if (eventClass != kEventClassDirect && !fetchOpen) {
        SendCommand(MSG_BUFFERED, nullptr, 0);
    }
}

bool CRfidServerConnection::SendCommand(std::uint16_t type, const void* data, int length) {
    const int total = length + kHeaderSize;
    const std::uint8_t header[kHeaderSize] = {0,
                                              0,
                                              0,
                                              0,
                                              static_cast<std::uint8_t>(type & 0xFF),
                                              static_cast<std::uint8_t>(type >> 8),
                                              static_cast<std::uint8_t>(total & 0xFF),
                                              static_cast<std::uint8_t>((total >> 8) & 0xFF)};
    if (type == MSG_BUFFERED) {
        ++bufferFetches;
        fetchOpen = 1;
    }
    if (Send(header, kHeaderSize, 0) < 0) {
        return false;
    }
    return length <= 0 || Send(data, length, 0) >= 0;
}

std::uint16_t CRfidServerConnection::MessageType() const {
    return static_cast<std::uint16_t>(rxBuffer[4] | (rxBuffer[5] << 8));
}

int CRfidServerConnection::MessageLength() const {
    return rxBuffer[6] | (rxBuffer[7] << 8);
}

bool CRfidServerConnection::IsPasswordPrompt() const {
    return std::memcmp(rxBuffer, kPasswordPrompt, kHeaderSize) == 0;
}

// One read of what waits in the socket, up to the bound; every message in it is worked
// through before the next read.
void CRfidServerConnection::OnReceive() {
    if (reading) {
        // Called again while a read of this connection is being worked through (a modal
        // dialog of a record's receiver runs a message loop): read later, see TakeArrived.
        readPending = 1;
        return;
    }
    const rfidlink::CReadArea area;
    const int got = Receive(area.Data(), rfidlink::kReadBound, 0);
    if (got > 0) {
        TakeArrived(area.Data(), got);
    }
}

void CRfidServerConnection::OnPeerClosed(int error) {
    if (reading) {
        // What was read before the close is still being worked through: the close follows
        // it, as it would had that still been waiting in the socket.
        closePending = 1;
        closeError = error;
        return;
    }
    CAsyncTcpSocket::OnPeerClosed(error);
}

// Works through the bytes of one read in order, as long as the connection that read them
// lasts; rxCount and skipCount carry a message cut off by the end of the read over to the
// next one.
void CRfidServerConnection::TakeArrived(const std::uint8_t* data, int size) {
    const unsigned serial = connectSerial;
    reading = 1;
    int taken = 0;
    while (taken < size && serial == connectSerial && socketHandle != INVALID_SOCKET) {
        taken += TakeMessagePart(data + taken, size - taken);
    }
    if (serial != connectSerial) {
        // The connection ended and a new one began while a record was being delivered;
        // the new one has its own receive state, and the rest of this read is of the old.
        return;
    }
    reading = 0;
    if (closePending) {
        closePending = 0;
        if (socketHandle != INVALID_SOCKET) {
            OnPeerClosed(closeError);
            return;
        }
    }
    if (readPending) {
        // Data announced during the delivery was left unread; a read of 0 bytes makes the
        // platform report it again.
        readPending = 0;
        if (socketHandle != INVALID_SOCKET) {
            Receive(rxBuffer, 0, 0);
        }
    }
}

// Takes from data (size > 0) what the running message needs next, in three phases: the
// skip of the rest of the previous message, the header and the event record. Returns the
// bytes taken.
int CRfidServerConnection::TakeMessagePart(const std::uint8_t* data, int size) {
    if (skipCount > 0) {
        const int skipped = std::min(skipCount, size);
        skipCount -= skipped;
        return skipped;
    }
    // Header and record are assembled in the receive buffer, where the record stays while
    // it is delivered.
    const int wanted = rxCount < kHeaderSize ? kHeaderSize : kRecordEnd;
    const int copied = std::min(wanted - rxCount, size);
    std::memcpy(rxBuffer + rxCount, data, static_cast<std::size_t>(copied));
    rxCount += copied;
    if (rxCount == wanted) {
        if (wanted == kHeaderSize) {
            OnHeader();
        } else {
            DeliverRecord();
        }
    }
    return copied;
}

void CRfidServerConnection::OnHeader() {
    if (IsPasswordPrompt()) {
        passwordRequested = 1;
        Disconnect(StateFailed, 0);
        return;
    }
    const std::uint16_t type = MessageType();
    const int length = MessageLength();
    switch (type) {
    case MSG_DIRECT_ON:
        SetState(StateReporting);
        NotifyStatus();
        break;
    case MSG_EVENT_DIRECT:
        if (eventClass != kEventClassBuffered && length >= kRecordEnd) {
            // The record follows.
            return;
        }
        break;
    case MSG_BUFFERED:
        bufferedSeen = 1;
        if (length >= kRecordEnd) {
            return;
        }
        if (!rfidlink::MayAcknowledgeBuffer(*this)) {
            // The events just sent are held nowhere: without the acknowledgement the
            // server keeps them and sends them again at the next fetch.
            if (eventClass == kEventClassBuffered) {
                Disconnect(StateWaiting, reloadTicks);
                return;
            }
            // The next period fetches the same buffer again.
            fetchOpen = 0;
            break;
        }
        SendCommand(MSG_BUFFER_END, nullptr, 0);
        break;
    case MSG_BUFFER_END:
        rfidlink::NoteBufferAcknowledged(*this);
        fetchOpen = 0;
        if (eventClass == kEventClassBuffered) {
            Disconnect(StateWaiting, reloadTicks);
        } else {
            // The fetch interval counts from the end of the fetch.
            RestartCountdown();
        }
        break;
    case MSG_ERROR_FF00:
        skipPasswordOnce = 1;
        Disconnect(StateWaiting, kRetryTicksAfterErrorReply);
        return;
    case MSG_ERROR_FF02:
        Disconnect(StateWaiting, kRetryTicksAfterErrorReply);
        return;
    default:
        break;
    }
    // The payload of the message, for a header of 8 bytes; a length below 8 skips nothing.
    skipCount = length - rxCount;
    rxCount = 0;
}

void CRfidServerConnection::DeliverRecord() {
    const unsigned serial = connectSerial;
    const std::uint16_t type = MessageType();
    const int length = MessageLength();
    const TagEvent& record = Record();
    if (!HasPlausibleTime(record)) {
        ++invalidCount;
    } else {
        SendMessage(Window(), WM_TAG_EVENT, static_cast<WPARAM>(static_cast<LPARAM>(deviceId)),
                    reinterpret_cast<LPARAM>(&record));
        if (type == MSG_BUFFERED) {
            ++bufferedCount;
        } else {
            ++directCount;
        }
    }
    NotifyStatus();
    if (serial != connectSerial) {
        // The connection ended and a new one began while the record was being delivered;
        // the new one has its own receive state.
        return;
    }
    skipCount = length - kRecordEnd;
    rxCount = 0;
}
