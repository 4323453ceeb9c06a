/*
 * Runs one thread that visits the connections in rounds: it drops those the server closed, opens
 * new ones in their place and, for a trickle, sends the next piece that is due. The sockets are
 * non-blocking, so that a slow connection does not hold up the others. They belong to the thread
 * alone; what it shares with the owner while running, the stop flag and the two counters, is
 * atomic.
 */
#include "tests/support/LoopbackFlood.h"

#include <ws2tcpip.h>

#include <vector>

namespace TestSupport {

namespace {

// Between two rounds over the connections: the flood reopens what the server closed within this.
const DWORD kRoundMs = 10;

const char kTrickleHead[] = "GET /pulse?slow=1 HTTP/1.1\r\n";
const char kTrickleLine[] = "X-Trickle: 1\r\n";

struct Member {
    SOCKET socket = INVALID_SOCKET;
    bool headSent = false;
    ULONGLONG lastSent = 0;
};

SOCKET OpenFrom(const std::string& source, uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The local port is 0, so the system picks one. WSAEWOULDBLOCK means that the connect is under
    // way: a socket returned here may not be connected yet.
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0 &&
         WSAGetLastError() != WSAEWOULDBLOCK)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Whether the connection is still open or on its way: reads and drops whatever came (nothing should).
bool StillOpen(SOCKET s, bool& connected)
{
    char buffer[512];
    const int n = recv(s, buffer, sizeof(buffer), 0);
    if (n > 0) {
        connected = true;
        return true;
    }
    if (n == 0)
        return false;
    const int error = WSAGetLastError();
    // An open connection with nothing to read gives WSAEWOULDBLOCK, one still connecting
    // WSAENOTCONN: both are kept, but only the first may be sent on.
    connected = error == WSAEWOULDBLOCK;
    return error == WSAEWOULDBLOCK || error == WSAENOTCONN || error == WSAEINPROGRESS;
}

} // namespace

CLoopbackFlood::CLoopbackFlood(uint16_t port, int count, const char* sourceAddress, Kind kind)
    : m_port(port), m_count(count), m_source(sourceAddress), m_kind(kind)
{
    m_thread = CreateThread(nullptr, 0, &CLoopbackFlood::Run, this, 0, nullptr);
}

CLoopbackFlood::~CLoopbackFlood()
{
    m_stop = true;
    if (m_thread != nullptr) {
        // The thread works on this object's members, so it must end before they go.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
}

DWORD WINAPI CLoopbackFlood::Run(void* self)
{
    static_cast<CLoopbackFlood*>(self)->Keep();
    return 0;
}

void CLoopbackFlood::Keep()
{
    std::vector<Member> members(static_cast<size_t>(m_count));
    const ULONGLONG start = GetTickCount64();
    while (!m_stop && GetTickCount64() - start < kMaxLifeMs) {
        const ULONGLONG now = GetTickCount64();
        for (Member& member : members) {
            bool connected = false;
            if (member.socket != INVALID_SOCKET && !StillOpen(member.socket, connected)) {
                closesocket(member.socket);
                // Clears headSent too, so that the reopened connection starts with the request
                // line again.
                member = Member();
                ++m_closed;
            }
            if (member.socket == INVALID_SOCKET) {
                member.socket = OpenFrom(m_source, m_port);
                if (member.socket != INVALID_SOCKET)
                    ++m_opened;
                continue;
            }
            if (m_kind != Kind::Trickle || !connected)
                continue;
            if (!member.headSent) {
                // A failed send leaves headSent false, and the next round tries again.
                member.headSent = send(member.socket, kTrickleHead, sizeof(kTrickleHead) - 1, 0) > 0;
                member.lastSent = now;
            } else if (now - member.lastSent >= kTrickleMs) {
                // With the head sent at 5000, the first round at or after 7000 sends a line. The
                // result is ignored, since StillOpen looks for a closed connection in the next
                // round.
                send(member.socket, kTrickleLine, sizeof(kTrickleLine) - 1, 0);
                member.lastSent = now;
            }
        }
        Sleep(kRoundMs);
    }
    // These closes are the flood's own and are not added to m_closed.
    for (Member& member : members) {
        if (member.socket != INVALID_SOCKET)
            closesocket(member.socket);
    }
}

} // namespace TestSupport
