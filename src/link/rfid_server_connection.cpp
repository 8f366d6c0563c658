#include "link/rfid_server_connection.h"

#include <algorithm>
#include <cstring>

#include "link/buffer_acknowledge_guard.h"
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

// Reads a message in three phases (skip the rest of the previous one, the header, the
// event record); one message may take several notifications, and rxCount and skipCount
// carry the progress from one to the next.
void CRfidServerConnection::OnReceive() {
    if (rxCount >= kRecordEnd) {
        // Called again while this connection's record is being delivered (a modal dialog
        // of the receiver runs a message loop): read later, see ReadRecord.
        readPending = 1;
        return;
    }
    while (skipCount > 0) {
        char scratch[kSkipChunk];
        const int got = Receive(scratch, std::min(skipCount, kSkipChunk), 0);
        if (got <= 0) {
            return;
        }
        skipCount -= got;
    }
    if (rxCount < kHeaderSize) {
        const int got = Receive(rxBuffer + rxCount, kHeaderSize - rxCount, 0);
        if (got > 0) {
            rxCount += got;
        }
        if (rxCount < kHeaderSize) {
            return;
        }
    }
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
            ReadRecord(type, length);
            return;
        }
        break;
    case MSG_BUFFERED:
        bufferedSeen = 1;
        if (length >= kRecordEnd) {
            ReadRecord(type, length);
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

void CRfidServerConnection::ReadRecord(std::uint16_t type, int length) {
    const int got = Receive(rxBuffer + rxCount, kRecordEnd - rxCount, 0);
    if (got <= 0) {
        return;
    }
    rxCount += got;
    if (rxCount < kRecordEnd) {
        return;
    }
    const unsigned serial = connectSerial;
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
    if (readPending) {
        // Data announced during the delivery was left unread; a read of 0 bytes makes the
        // platform report it again.
        readPending = 0;
        if (socketHandle != INVALID_SOCKET) {
            Receive(rxBuffer, 0, 0);
        }
    }
}
