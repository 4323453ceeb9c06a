#pragma once

// TCP on the loopback network for the device links: the strict address rule and a connection whose
// every wait is cut into short slices, so that a stop request is seen within one slice.

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <string>

namespace DeviceLink {

// How long one wait on a socket lasts before the caller's stop check runs again.
constexpr int kSliceMs = 50;

// Four decimal fields of one to three digits, each 0-255, and nothing else: the address in host
// byte order. Only addresses inside 127.0.0.0/8 are accepted. At most maxLength bytes of text are
// read; text without its terminating zero within them is refused.
bool ParseLoopbackAddress(const char* text, size_t maxLength, uint32_t& address);

// A connected TCP socket, closed with the object.
class CLink {
public:
    CLink() = default;
    ~CLink() { Close(); }
    CLink(const CLink&) = delete;
    CLink& operator=(const CLink&) = delete;

    // Connects to address:port (host byte order) unless stop() says otherwise or timeoutMs passes.
    bool Connect(uint32_t address, uint16_t port, int timeoutMs, const std::function<bool()>& stop);
    // Sends everything; false when the connection failed.
    bool SendAll(const std::string& bytes);
    // Waits up to one slice for bytes. 1 with bytes appended, 0 when none came, -1 when the
    // connection ended or failed.
    int ReceiveSlice(std::string& bytes);
    void Close();
    bool IsOpen() const { return m_socket != INVALID_SOCKET; }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

// Winsock for the life of the object.
class CWinsock {
public:
    CWinsock() : m_started(WSAStartup(MAKEWORD(2, 2), &m_data) == 0) { }
    ~CWinsock()
    {
        if (m_started)
            WSACleanup();
    }
    CWinsock(const CWinsock&) = delete;
    CWinsock& operator=(const CWinsock&) = delete;
    bool Started() const { return m_started; }

private:
    WSADATA m_data{};
    bool m_started;
};

} // namespace DeviceLink
