#pragma once

// Sending a whole request over a blocking socket, shared by the server tests and the server benchmark.

#include <winsock2.h>

#include <cstddef>
#include <string>

namespace TestSupport {

// Sends `data` in pieces of at most 64 KB until all is out or a send fails (the peer may have answered
// and closed before the end, as a server refusing a body does). Returns the bytes sent.
size_t SendAll(SOCKET s, const std::string& data);

} // namespace TestSupport
