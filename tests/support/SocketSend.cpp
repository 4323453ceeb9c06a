#include "tests/support/SocketSend.h"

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
        sent += static_cast<size_t>(n);
    }
    return sent;
}

} // namespace TestSupport
