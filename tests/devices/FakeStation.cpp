/*
 * Stands in for a base station, driven step by step from the caller's thread without a thread of
 * its own. Accept takes a connection from the listener, Send and Receive work on that one client,
 * and DropClient ends it. Waits with a bound go through select, so a client that does not come
 * cannot hang a test.
 */
#include "FakeStation.h"

#include "platform/devicelink/DeviceFrame.h"

namespace DeviceTest {

namespace {

// Readable means a waiting connection on a listener, and data or an ended connection on a client.
// 3200 ms become 3 s and 200000 us.
bool Readable(SOCKET socket, int timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait;
    wait.tv_sec = timeoutMs / 1000;
    wait.tv_usec = (timeoutMs % 1000) * 1000;
    return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

} // namespace

std::string PressFrame(uint32_t card, uint8_t key)
{
    std::string payload;
    // The card goes out lowest byte first: card 12 with key 2 gives 0C 00 00 00 02.
    for (int shift = 0; shift < 32; shift += 8)
        payload += static_cast<char>((card >> shift) & 0xFF);
    payload += static_cast<char>(key);
    return DeviceLink::EncodeFrame(0x01, payload);
}

CFakeStation::CFakeStation()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    listen(m_listener, 8);
    int size = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
}

CFakeStation::~CFakeStation()
{
    DropClient();
    closesocket(m_listener);
    WSACleanup();
}

bool CFakeStation::Accept(int timeoutMs)
{
    // The old client goes even if no new one comes in time.
    DropClient();
    if (!Readable(m_listener, timeoutMs))
        return false;
    m_client = accept(m_listener, nullptr, nullptr);
    return m_client != INVALID_SOCKET;
}

bool CFakeStation::ClientWaiting(int timeoutMs)
{
    // The connection stays in the queue for a later Accept.
    return Readable(m_listener, timeoutMs);
}

bool CFakeStation::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(m_client, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool CFakeStation::Receive(std::string& bytes, int timeoutMs)
{
    if (!Readable(m_client, timeoutMs))
        return true;
    char chunk[4096];
    const int n = recv(m_client, chunk, sizeof(chunk), 0);
    if (n <= 0)
        return false;
    bytes.append(chunk, static_cast<size_t>(n));
    return true;
}

void CFakeStation::DropClient()
{
    if (m_client != INVALID_SOCKET) {
        closesocket(m_client);
        m_client = INVALID_SOCKET;
    }
}

} // namespace DeviceTest
