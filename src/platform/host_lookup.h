// WSAAsyncGetHostByName and WSACancelAsyncRequest: an asynchronous IPv4 host lookup
// whose end is delivered from the event loop to the window as
// WindowProc(message, handle, MakeLParam(buffer length used, error)), with a host entry
// (struct hostent and the data it points to) written into the caller's buffer. The
// resolver that does the work can be replaced; by default getaddrinfo runs on a worker
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace platform {

using HANDLE = std::uintptr_t; // 0: none

// Size of a buffer that holds any host entry.
constexpr int kMaxHostEntryBytes = 1024;

// Starts looking up name. Returns the lookup's handle, or 0 with WSAGetLastError set when
// the lookup cannot be started. The buffer must stay valid until the result has been
// delivered or the lookup has been cancelled.
HANDLE WSAAsyncGetHostByName(CMsgTarget* window, unsigned message, const char* name, char* buffer,
                             int bufferLength);

// Cancels a lookup whose result has not been delivered yet: returns 0, and the window
// gets no message. Otherwise SOCKET_ERROR with WSAEINVAL.
int WSACancelAsyncRequest(HANDLE handle);

// The work behind WSAAsyncGetHostByName.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // Called on the user-interface thread. Starts resolving name and later (from any
    // thread, also from within Begin) reports the result with FinishHostLookup. Returns
    // false when the lookup cannot be started.
    virtual bool Begin(HANDLE handle, const std::string& name) = 0;
};

// Replaces the resolver; nullptr restores the system resolver. Not owned.
void SetHostResolver(HostResolver* resolver);

// Reports the end of lookup handle: error 0 and count IPv4 addresses in network byte
// order, or a Winsock error code (WSAHOST_NOT_FOUND ...). Safe from any thread; the result
// reaches the window from the event loop. Results of cancelled lookups are dropped.
void FinishHostLookup(HANDLE handle, int error, const std::uint32_t* addresses, int count);

} // namespace platform
