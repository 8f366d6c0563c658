// Addresses of the tests' own sockets: every test socket lives on 127.0.0.1.
#pragma once

#include <netinet/in.h>

namespace testenv {

// 127.0.0.1 with port (0: let bind choose a free one).
sockaddr_in LoopbackAddress(int port = 0);

// The local port that socket fd is bound to; 0 when it has none.
int BoundPort(int fd);

} // namespace testenv
