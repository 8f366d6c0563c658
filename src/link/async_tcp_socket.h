// CAsyncTcpSocket: an asynchronous TCP client that never blocks. Name lookup, connection
// set-up, reading and closing reach it as window messages on the user-interface thread;
// a tick every 100 ms drives its countdown for timeouts, periodic work and reconnection.
// Every live socket is in socketList; DispatchSocketMessage routes messages and ticks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_lookup.h"
#include "platform/messages.h"
#include "platform/socket_calls.h"

class CAsyncTcpSocket {
public:
    // The state values are compared as numbers: keep them.
    enum {
        StateWaiting = 0,    // not connected; Connect runs when the countdown expires
        StateFailed = 1,     // not connected after an error that is not retried
        StateClosed = 2,     // initial; also after the owner stopped the connection
        StateResolving = 3,  // host lookup running
        StateConnecting = 4, // connection attempt running
        StateConnected = 5,  // connection established
        StateReporting = 6,  // used by the RFID server connection
    };

    // A connection attempt not completed after 21 s fails with WSAETIMEDOUT, as Winsock's
    // own limit has it (the kernel here would try for about two minutes).
    static constexpr int kConnectTimeoutTicks = 210;
    // Keepalive on every connection, so that a server that vanished without closing is
    // noticed within 25 s and the connection is made again: probed after 10 s of
    // silence, then every 5 s, given up after 3 unanswered probes. A server that merely
    // has no tag reads answers the probes and stays connected. Data the peer does not
    // acknowledge (an acknowledgement of a buffer, a login) fails the connection after
    // the same 25 s.
    static constexpr int kKeepAliveIdleSeconds = 10;
    static constexpr int kKeepAliveIntervalSeconds = 5;
    static constexpr int kKeepAliveProbes = 3;
    static constexpr unsigned kUnacknowledgedLimitMs =
        (kKeepAliveIdleSeconds + kKeepAliveIntervalSeconds * kKeepAliveProbes) * 1000;

    // The countdown reload value for a period of seconds: at least 1 s, and saturated
    // instead of overflowing for a period whose ticks do not fit an int.
    static int PeriodTicks(int seconds);

    CAsyncTcpSocket(const std::string& host, int port, int reloadTicks, int noDelay);
    virtual ~CAsyncTcpSocket();
    CAsyncTcpSocket(const CAsyncTcpSocket&) = delete;
    CAsyncTcpSocket& operator=(const CAsyncTcpSocket&) = delete;

    virtual bool IsOnline();
    // Ends the connection; leaves the socket in state 0, 1 or 2 with the given countdown.
    virtual void Disconnect(int newState, int countdown);
    virtual void Connect();
    virtual void OnConnect(int error);
    virtual void OnClose(int error);
    // FD_CLOSE: the peer has closed or reset the connection, and everything it sent has
    // been read. Closes the socket (OnClose) and, for an established connection,
    // reconnects after a pause.
    virtual void OnPeerClosed(int error);
    virtual void OnReceive();
    virtual void OnSend();
    virtual void OnPeriod();
    // The next period is a whole period from now.
    void RestartCountdown() { tickCountdown = reloadTicks; }
    virtual void OnTick();
    // Posts WM_SOCKET_STATUS to the notification window with param, or with owner when
    // param is null.
    virtual void NotifyStatus(void* param = nullptr);

    // Begins work with the notification window and the owner; nothing without a window.
    void Start(platform::CMsgTarget* window, void* owner);
    // A failed send ends the connection, unless the peer has closed or reset it: then
    // the connection is read to its end first.
    int Send(const void* data, int length, int flags);
    int Receive(void* buffer, int length, int flags);
    // The current Winsock error; stored in lastError unless 0 or WSAEWOULDBLOCK.
    int RecordError();

    void Tick();
    void HandleNetworkEvent(platform::LPARAM lParam);
    void OnHostResolved(platform::LPARAM lParam);

    int ReloadTicks() const { return reloadTicks; }
    int TickCountdown() const { return tickCountdown; }
    platform::SOCKET SocketHandle() const { return socketHandle; }
    platform::HANDLE LookupHandle() const { return lookupHandle; }
    // The notification window given to Start (null before).
    platform::CMsgTarget* Window() const { return window; }
    const std::string& Host() const { return host; }
    int Port() const { return port; }
    int NoDelay() const { return noDelay; }
    CAsyncTcpSocket* Previous() const { return previous; }
    CAsyncTcpSocket* Next() const { return next; }

    // Read and compared as numbers across the program; the socket alone changes them.
    int State() const { return state; }
    int LastError() const { return lastError; }
    // Bytes that Receive has read on this socket, over all its connections.
    std::uint64_t BytesReceived() const { return bytesReceived; }

protected:
    void SetState(int newState) { state = newState; }

    int reloadTicks;
    platform::SOCKET socketHandle = platform::INVALID_SOCKET;

private:
    int state = StateClosed;
    int lastError = 0;
    std::uint64_t bytesReceived = 0;
    CAsyncTcpSocket* next = nullptr;
    int tickCountdown = 0;
    // Ticks since the running connection attempt began.
    int connectingTicks = 0;
    void* owner = nullptr;
    std::string host;
    int port;
    platform::CMsgTarget* window = nullptr;
    int noDelay;
    platform::HANDLE lookupHandle = 0;
    char hostBuffer[platform::kMaxHostEntryBytes];
    CAsyncTcpSocket* previous = nullptr;

    void ConnectToAddress(std::uint32_t address);
    void EnableKeepAlive();
};

// All live sockets, newest first.
extern CAsyncTcpSocket* socketList;

// Routes WM_TIMER (a tick for every socket), WM_SOCKET_NOTIFY and WM_SOCKET_RESOLVED to
// the sockets of socketList; other messages are ignored.
void DispatchSocketMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam);
