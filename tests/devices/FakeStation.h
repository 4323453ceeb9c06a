#pragma once

// A device service on 127.0.0.1 for the tests and the benchmark: it listens on a free port, takes one
// client at a time and sends it whatever it is given.

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace DeviceTest {

// A press frame of the base station: card number and key code.
std::string PressFrame(uint32_t card, uint8_t key);

class CFakeStation {
public:
    CFakeStation();
    ~CFakeStation();
    CFakeStation(const CFakeStation&) = delete;
    CFakeStation& operator=(const CFakeStation&) = delete;

    uint16_t Port() const { return m_port; }
    // Takes the next client (the one before is dropped); false when none came within timeoutMs.
    bool Accept(int timeoutMs);
    bool Send(const std::string& bytes);
    // Reads what the client sent within timeoutMs, appending it; false when it ended the connection.
    bool Receive(std::string& bytes, int timeoutMs);
    void DropClient();
    // Whether a client is waiting to be taken.
    bool ClientWaiting(int timeoutMs);

private:
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    uint16_t m_port = 0;
};

} // namespace DeviceTest
