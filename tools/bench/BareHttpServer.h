#pragma once

// The baseline of the classroom server benchmark: libevent's HTTP layer with nothing of ours around it,
// answering every request with the same trivial reply, on its own thread.

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

class BareHttpServer {
public:
    BareHttpServer(uint16_t port, std::string reply);
    ~BareHttpServer();
    BareHttpServer(const BareHttpServer&) = delete;
    BareHttpServer& operator=(const BareHttpServer&) = delete;

    // True once the server listens; false when its thread could not bind.
    bool Start();
    // Sends the stop request and waits up to 5 s for the thread.
    void Stop();

    uint16_t Port() const { return m_port; }

    static constexpr const char* kStopPath = "/bench-stop";

private:
    static DWORD WINAPI ThreadProc(LPVOID self);

    uint16_t m_port;
    std::string m_reply;
    HANDLE m_thread = nullptr;
    HANDLE m_ready = nullptr;
    bool m_listening = false;
};
