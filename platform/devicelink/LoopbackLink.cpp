/*
 * Parses a numeric loopback address and runs a non-blocking TCP connection over Winsock. Connect
 * puts the socket in non-blocking mode, and sending and receiving rely on that: they try the call
 * first and wait in select for one slice only when it would block. Winsock must be started before
 * Connect, or no socket can be created. A failed send or receive leaves the socket open until
 * Close, the next Connect or the destructor.
 */
#include "platform/devicelink/LoopbackLink.h"

#include <ws2tcpip.h>

#include <chrono>
#include <cstring>

namespace DeviceLink {

namespace {

constexpr size_t kReceiveChunk = 4096;
constexpr uint32_t kLoopbackNet = 127;

timeval Slice()
{
    timeval slice;
    slice.tv_sec = 0;
    slice.tv_usec = kSliceMs * 1000;
    return slice;
}

} // namespace

bool ParseLoopbackAddress(const char* text, size_t maxLength, uint32_t& address)
{
    if (!text)
        return false;
    const size_t length = strnlen(text, maxLength);
    // Equality means no terminating zero was found within the limit, so an address that fills all
    // maxLength bytes is refused as well.
    if (length == maxLength)
        return false;
    uint32_t value = 0;
    size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (pos >= length || text[pos] != '.')
                return false;
            ++pos;
        }
        unsigned number = 0;
        size_t digits = 0;
        // A fourth digit is still read so that the check below can refuse it; stopping there also
        // keeps number far from overflow.
        while (pos < length && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            number = number * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || number > 255)
            return false;
        value = (value << 8) | number;
    }
    if (pos != length || (value >> 24) != kLoopbackNet)
        return false;
    address = value;
    return true;
}

bool CLink::Connect(uint32_t address, uint16_t port, int timeoutMs, const std::function<bool()>& stop)
{
    // A link can be connected again; the old socket is closed first so its handle is not lost.
    Close();
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET)
        return false;
    u_long nonBlocking = 1;
    ioctlsocket(m_socket, FIONBIO, &nonBlocking);
    const BOOL noDelay = TRUE;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address);
    target.sin_port = htons(port);
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        Close();
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // stop must hold a callable, since an empty std::function throws when called. It is asked
    // before each slice, and a timeout of zero gives a pending connection no wait at all.
    while (!stop() && std::chrono::steady_clock::now() < end) {
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(m_socket, &writable);
        FD_SET(m_socket, &failed);
        timeval slice = Slice();
        const int ready = select(0, nullptr, &writable, &failed, &slice);
        // Winsock reports a refused non-blocking connect through the exception set, not the
        // writable one.
        if (ready < 0 || FD_ISSET(m_socket, &failed))
            break;
        if (ready > 0) {
            int error = 0;
            int size = sizeof(error);
            getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            if (error != 0)
                break;
            return true;
        }
    }
    Close();
    return false;
}

bool CLink::SendAll(const std::string& bytes)
{
    size_t sent = 0;
    // A peer that reads nothing fills the socket's buffer; this many slices is the most it is waited for.
    int stalledSlices = 20;
    while (sent < bytes.size() && m_socket != INVALID_SOCKET) {
        const int n = send(m_socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        // The count covers the whole call and is not reset by progress: 20 waits of 50 ms, about
        // one second in total. A false result can come after part of the bytes has gone out.
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK && stalledSlices-- > 0) {
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(m_socket, &writable);
            timeval slice = Slice();
            select(0, nullptr, &writable, nullptr, &slice);
            continue;
        }
        return false;
    }
    return sent == bytes.size();
}

int CLink::ReceiveSlice(std::string& bytes)
{
    if (m_socket == INVALID_SOCKET)
        return -1;
    // Bytes already there are taken without a wait first: under a burst the rest of it follows the part
    // just read, and each wait costs a trip to the system.
    char chunk[kReceiveChunk];
    int n = recv(m_socket, chunk, sizeof(chunk), 0);
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        timeval slice = Slice();
        const int ready = select(0, &readable, nullptr, nullptr, &slice);
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        n = recv(m_socket, chunk, sizeof(chunk), 0);
    }
    if (n > 0) {
        bytes.append(chunk, static_cast<size_t>(n));
        return 1;
    }
    // Readiness from select is no promise that recv will succeed, so this counts as an empty
    // slice, not as a lost connection.
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    // A recv result of 0, the peer's orderly close, ends here together with real errors.
    return -1;
}

void CLink::Close()
{
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
}

} // namespace DeviceLink
