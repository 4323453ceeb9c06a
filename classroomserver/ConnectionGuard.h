#pragma once

// Keeps the classroom server's connections within limits that a classroom never reaches, so that
// clients that trickle or hoard cannot hold connections or memory for ever: every request must come in
// whole by a deadline, open connections are counted, and so are the bytes of requests still arriving.
// A connection beyond a limit is closed without a reply; the others are served as before.

#include <cstddef>
#include <memory>
#include <unordered_map>

struct bufferevent;
struct event;
struct event_base;
struct evhttp;
struct evhttp_connection;
struct evhttp_request;

struct ConnectionLimits {
    // 60 phones and tablets with a few connections each (a page, its pictures, an upload) stay far
    // below; each connection costs a socket and its buffers.
    int maxConnections = 512;
    // A request's head is a few hundred bytes, one packet: this covers the retransmissions of a crowded
    // classroom network. It runs from the connect, or from the first byte of a kept-alive connection's
    // next request.
    int requestGraceSeconds = 10;
    // Beyond the grace a request must keep this average rate since its start: a 3 MB photo may take
    // twelve minutes, while the slowest phone of a crowded classroom still sends tens of KB a second.
    int minBytesPerSecond = 4 * 1024;
    // Bytes of requests not yet in whole, over all connections: 60 phones sending a few photos at once
    // stay below, while bodies of up to 16 MB held open cannot fill a 32-bit process.
    size_t maxUnfinishedBytes = 256u << 20;
};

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
    struct EventFree {
        void operator()(event* timer) const;
    };

    bufferevent* Accept(event_base* base);
    // False when evhttp has already let the connection go; the record is then gone.
    bool Adopt(Connection& record);
    void AddBytes(Connection& record, size_t count);
    void Sweep();
    void Forget(Connection& record);

    ConnectionLimits m_limits;
    std::unique_ptr<event, EventFree> m_sweep;
    size_t m_adopted = 0;
    size_t m_unfinishedBytes = 0;
    std::unordered_map<bufferevent*, std::unique_ptr<Connection>> m_connections;
};
