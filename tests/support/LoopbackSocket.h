#pragma once

// Loopback sockets as the server tests and the server benchmark use them: a free port, and a whole
// request sent over a blocking socket.

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace TestSupport {

// Sends `data` in pieces of at most 64 KB until all is out or a send fails (the peer may have answered
// and closed before the end, as a server refusing a body does). Returns the bytes sent.
size_t SendAll(SOCKET s, const std::string& data);

// A port on 127.0.0.1 that nothing listens on at the moment of the call. Winsock must be started.
uint16_t FreeLoopbackPort();

} // namespace TestSupport
