// CRfidServerConnection: the client side of the TCP connection to one RFID server. It logs
// in with the password, asks for buffered events, direct reporting or both, reads what
// waits in its socket in one bounded read and works through every message in it, keeps
// the start of a message cut off by the read for the next one, checks the time of each
// event record and sends every valid record as WM_TAG_EVENT to its notification window
// (the recording session). It counts what it delivered and refused.
#pragma once

#include <cstdint>
#include <string>

#include "event/tag_event.h"
#include "link/async_tcp_socket.h"
#include "link/connection_status.h"

// Message types of the RFID server protocol.
constexpr std::uint16_t MSG_EVENT_DIRECT = 768;
constexpr std::uint16_t MSG_BUFFERED = 769;
constexpr std::uint16_t MSG_BUFFER_END = 770;
constexpr std::uint16_t MSG_DIRECT_ON = 802;
constexpr std::uint16_t MSG_ERROR_FF00 = 65280;
constexpr std::uint16_t MSG_ERROR_FF02 = 65282;

// Event classes of a server: which events are recorded.
constexpr int kEventClassBuffered = 1;
constexpr int kEventClassDirect = 2;
constexpr int kEventClassAll = 3;

class CRfidServerConnection : public CAsyncTcpSocket {
public:
    static constexpr int kHeaderSize = 8;
    static constexpr int kRecordEnd = kHeaderSize + static_cast<int>(sizeof(TagEvent)); // 25

    CRfidServerConnection(const std::string& host, int port, const std::string& password,
                          int reloadTicks, int eventClass, int deviceId);
    ~CRfidServerConnection() override;

    bool IsOnline() override;
    void Connect() override;
    void OnConnect(int error) override;
    void OnReceive() override;
    void OnPeerClosed(int error) override;
    void OnPeriod() override;

    // Sends a header of type with length + 8, then data when length > 0; false as soon as
    // a send fails.
    bool SendCommand(std::uint16_t type, const void* data, int length);

    // The record in the receive buffer (valid while it is being delivered). Every record
    // of the connection is delivered at this one address.
    const TagEvent& Record() const {
        return *reinterpret_cast<const TagEvent*>(rxBuffer + kHeaderSize);
    }

    int EventClass() const { return eventClass; }
    int DeviceId() const { return deviceId; }
    // The DeviceID the following events are delivered with (known once registered).
    void SetDeviceId(int id) { deviceId = id; }
    const std::string& Password() const { return password; }
    int SkipPasswordOnce() const { return skipPasswordOnce; }
    // Bytes of the running message in the receive buffer: its header and record as far as
    // they have been read.
    int RxCount() const { return rxCount; }
    int ReadPending() const { return readPending; }

    // What the status text of the device list is made of.
    int PasswordRequested() const { return passwordRequested; }
    int DirectCount() const { return directCount; }
    int BufferedCount() const { return bufferedCount; }
    int InvalidCount() const { return invalidCount; }
    int BufferedSeen() const { return bufferedSeen; }
    // Requests for buffered events sent so far: a new number begins a new fetch.
    unsigned BufferFetches() const { return bufferFetches; }
    // A 769 went out and the server has not answered the 770 of that fetch yet: no new
    // fetch goes out meanwhile, and the next period counts from the answer.
    bool AwaitsBufferAnswer() const { return fetchOpen != 0; }
    // The record being delivered came in a 769 (a buffered event).
    bool DeliversBufferedRecord() const {
        return rxCount >= kRecordEnd && MessageType() == MSG_BUFFERED;
    }
    ConnectionStatus Status() const;
    // Whether a connection in state is online (logged in and reporting).
    static bool IsOnlineState(int state) { return state == StateReporting; }

private:
    int passwordRequested = 0;
    int directCount = 0;
    int bufferedCount = 0;
    int invalidCount = 0;
    int bufferedSeen = 0;
    int eventClass;
    int deviceId;
    std::string password;
    int skipPasswordOnce = 0;
    std::uint8_t rxBuffer[kRecordEnd] = {};
    int rxCount = 0;
    int skipCount = 0;
    int readPending = 0;
    // A read is being worked through: a notification meanwhile only sets readPending.
    int reading = 0;
    // The peer's close arrived while a read was being worked through; with its error.
    int closePending = 0;
    int closeError = 0;
    // Counts the connections made; a record whose delivery outlived its connection leaves
    // the receive state of the next one alone.
    unsigned connectSerial = 0;
    unsigned bufferFetches = 0;
    // A 769 was sent and the answer to its 770 has not come yet.
    int fetchOpen = 0;

    std::uint16_t MessageType() const;
    int MessageLength() const;
    bool IsPasswordPrompt() const;
    void TakeArrived(const std::uint8_t* data, int size);
    int TakeMessagePart(const std::uint8_t* data, int size);
    void OnHeader();
    void DeliverRecord();
};
