#pragma once

// Keeps the classroom server's connections within limits that a classroom never reaches, so that
// clients that trickle or hoard cannot hold connections or memory for ever: every request must come in
// whole by a deadline, open connections are counted, and so are the bytes of requests still arriving.
// A connection beyond a limit is closed without a reply; the others are served as before.

#include "classroomserver/ConnectionLimits.h"
#include "classroomserver/EventHandles.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

class CConnectionGuard {
public:
    explicit CConnectionGuard(const ConnectionLimits& limits);
    // Must outlive the evhttp it guards, which tells it of every connection it closes.
    ~CConnectionGuard();

    CConnectionGuard(const CConnectionGuard&) = delete;
    CConnectionGuard& operator=(const CConnectionGuard&) = delete;

    // Has `http` hand every new connection to the guard. False when the guard's timer could not be made.
    bool Attach(event_base* base, evhttp* http);

    // The request has come in whole: its bytes are its handler's now, and its connection's clock stops
    // until the next request's first byte.
    void RequestArrived(evhttp_request* request);

private:
    struct Connection;

    bufferevent* Accept(event_base* base);
    // False when evhttp has already let the connection go; the record is then gone.
    bool Adopt(Connection& record);
    void AddBytes(Connection& record, size_t count);
    void Sweep();
    void Forget(Connection& record);

    ConnectionLimits m_limits;
    EventPtr m_sweep;
    size_t m_adopted = 0;
    size_t m_unfinishedBytes = 0;
    std::unordered_map<bufferevent*, std::unique_ptr<Connection>> m_connections;
};
