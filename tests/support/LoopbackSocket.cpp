/*
 * Sends a whole string through repeated send calls, and finds a free port by letting the system
 * assign one.
 */
#include "tests/support/LoopbackSocket.h"

#include <algorithm>

namespace TestSupport {

namespace {

// Bounds a single send call, so that a large body goes out in pieces.
const size_t kPieceBytes = 64 * 1024;

} // namespace

size_t SendAll(SOCKET s, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const int n = send(s, data.data() + sent, static_cast<int>(std::min(data.size() - sent, kPieceBytes)), 0);
        if (n <= 0)
            break;
        // A send may take less than it was offered; 150000 bytes taken in full go out as 65536,
        // 65536 and 18928.
        sent += static_cast<size_t>(n);
    }
    return sent;
}

uint16_t FreeLoopbackPort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is 0 here, which asks for a free one; getsockname then tells which.
    bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
    int length = sizeof(local);
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
    closesocket(s);
    return ntohs(local.sin_port);
}

} // namespace TestSupport
