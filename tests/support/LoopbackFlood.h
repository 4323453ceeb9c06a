#pragma once

// A client that holds many connections to a loopback server from one loopback address, as a hostile or
// broken client does: each connection either sends nothing or trickles a request that never ends, and
// each one the server closes is opened again at once. Its thread ends when the flood is destroyed, or at
// the latest after kMaxLifeMs, so that a test that fails part-way leaves nothing running.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace TestSupport {

class CLoopbackFlood {
public:
    enum class Kind {
        // Connects and sends nothing.
        Idle,
        // Sends a request line at once and a header line every kTrickleMs, never the blank line.
        Trickle,
    };

    // Far past any test or benchmark phase that uses a flood.
    static constexpr ULONGLONG kMaxLifeMs = 10 * 60 * 1000;
    // A slow client's pace: well within the server's grace for a request, so that only its deadline ends it.
    static constexpr ULONGLONG kTrickleMs = 2000;

    // Opens `count` connections to 127.0.0.1:`port` from `sourceAddress` (in 127.0.0.0/8) and keeps them
    // open until destroyed.
    CLoopbackFlood(uint16_t port, int count, const char* sourceAddress, Kind kind);
    ~CLoopbackFlood();
    CLoopbackFlood(const CLoopbackFlood&) = delete;
    CLoopbackFlood& operator=(const CLoopbackFlood&) = delete;

    // Connections opened so far, the first ones included; those the server closed, seen so far.
    long Opened() const { return m_opened.load(); }
    long Closed() const { return m_closed.load(); }

private:
    static DWORD WINAPI Run(void* self);
    void Keep();

    const uint16_t m_port;
    const int m_count;
    const std::string m_source;
    const Kind m_kind;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_opened{0};
    std::atomic<long> m_closed{0};
    HANDLE m_thread = nullptr;
};

} // namespace TestSupport
