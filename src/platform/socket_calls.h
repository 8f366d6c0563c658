// The Winsock calls the program uses, on POSIX sockets. Each call stores its error as a
// Winsock code for WSAGetLastError. Sockets registered with WSAAsyncSelect are
// non-blocking and behave like Winsock's: connect reports would-block and its result
// arrives later as FD_CONNECT; recv and recvfrom re-enable FD_READ; a send or sendto that
// would block arms FD_WRITE. A datagram that does not fit the buffer is dropped and the
// call fails with WSAEMSGSIZE, as on Winsock.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// inet_addr's result for text that is not a dotted IPv4 address.
constexpr std::uint32_t kInvalidAddress = 0xFFFFFFFFu;

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int connect(SOCKET s, const sockaddr* address, socklen_t length);
int send(SOCKET s, const void* data, int length, int flags);
int recv(SOCKET s, void* buffer, int length, int flags);
int recvfrom(SOCKET s, void* buffer, int length, int flags, sockaddr* from, socklen_t* fromLength);
int sendto(SOCKET s, const void* data, int length, int flags, const sockaddr* to,
           socklen_t toLength);
int getpeername(SOCKET s, sockaddr* address, socklen_t* length);
int setsockopt(SOCKET s, int level, int option, const void* value, socklen_t length);

// The address in network byte order of text in the forms a.b.c.d, a.b.c, a.b and a, each
// part decimal, octal (leading 0) or hexadecimal (leading 0x), the last part filling the
// remaining bytes, optionally followed by white space and anything; kInvalidAddress when
// the text is none of these or a part is too large
// ("300.1.1.1"). Like Winsock, "255.255.255.255" is indistinguishable from the failure.
std::uint32_t inet_addr(const char* text);

} // namespace platform
