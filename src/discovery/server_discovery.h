// The discovery socket of the properties dialog: a UDP socket made with the object and
// closed with it. The query goes out once, to the target of the setting; every datagram
// that arrives is then reported to the window and checked as a reply.
#pragma once

#include <string>

#include "platform/messages.h"
#include "platform/socket_calls.h"

class CServerDiscovery {
public:
    CServerDiscovery();
    ~CServerDiscovery();
    CServerDiscovery(const CServerDiscovery&) = delete;
    CServerDiscovery& operator=(const CServerDiscovery&) = delete;

    // INVALID_SOCKET when the socket could not be made.
    platform::SOCKET Socket() const { return discoverySocket; }

    // Asks for WM_DISCOVERY_SOCKET to window on FD_READ, allows broadcasts and sends the
    // query. False when a step failed; the caller then goes on without discovery.
    bool SendQuery(platform::CMsgTarget* window);

    // WM_DISCOVERY_SOCKET: receives one datagram and returns the address of a valid
    // reply; empty for another socket or event, a failed receive, a datagram that does
    // not fit the buffer and a reply that fails the checks.
    std::string OnSocketNotify(platform::WPARAM wParam, platform::LPARAM lParam);

private:
    platform::SOCKET discoverySocket = platform::INVALID_SOCKET;
};
