#pragma once

// Keeps the classroom server's connections within limits that a classroom never reaches, so that
// clients that trickle or hoard cannot hold connections or memory for ever: every request must come in
// whole by a deadline, open connections are counted, in all and by source address, and so are the bytes
// of requests still arriving. A newcomer beyond a count is taken and the connection idle longest (of its
// own address, when that holds its share) is closed instead. When every candidate has a request in
// progress, the newcomer is kept a short while: once its own request is whole, a connection whose request
// is not yields to it, whatever its address (a class behind one address outlasts a flood from it);
// otherwise the newcomer goes. A connection that has delivered a whole request is never closed before its
// reply: neither one whose request is being answered, nor one whose bytes wait in its socket for the loop
// to read them, however long a handler held the loop. A connection beyond the deadline or the bytes is
// closed without a reply; the others are served as before.

#include "classroomserver/ConnectionLimits.h"
#include "classroomserver/EventHandles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

    // The connection's buffer, by which the guard knows it; null for none.
    static const bufferevent* BufferOf(evhttp_request* request);
    // Whether a connection other than the one of `besides` (a buffer, only compared) has a request coming
    // in or a reply not yet out: work that a stop lets finish. A connection resting between requests has none.
    bool HasWorkBesides(const bufferevent* besides) const;
    // `settled` runs on the loop whenever a reply has gone out or a connection has closed, so that a stop
    // waiting for the work to end learns when it has. Null: nobody is told.
    void SetSettledHandler(void (*settled)(void* user), void* user);

private:
    struct Connection;

    bufferevent* Accept(event_base* base);
    // False when evhttp has already let the connection go; the record is then gone.
    bool Adopt(Connection& record);
    // Its address holds more than its share; it is beyond either count.
    bool BeyondShare(const Connection& record) const;
    bool BeyondCount(const Connection& record) const;
    // Once the newcomer is beyond a count, closes the connection idle longest; false when none is idle
    // (the newcomer is then kept until its request is whole, or closed after a short wait).
    bool MakeRoomFor(Connection& newcomer);
    // A kept newcomer's request came in whole: a connection without one (idle, or with the request that
    // started first) is closed instead, of its own address first, then of any.
    void MakeRoomForRequest(Connection& record);
    // The adopted connection besides `besides`, of `address` when one is given, with no request in
    // progress that was active least recently; none idle and `forWholeRequest`, the one whose request in
    // progress started first. Never a kept newcomer, nor one whose request came in whole or whose bytes
    // wait in its socket; null when there is none.
    Connection* Yielding(const std::string* address, const Connection& besides, bool forWholeRequest);
    // The first of `candidates` in `order` with no bytes waiting in its socket; null when there is none.
    template<typename Order>
    static Connection* FirstWithoutUnreadBytes(std::vector<Connection*>& candidates, Order order);
    void MarkActive(Connection& record);
    void AddBytes(Connection& record, size_t count);
    void Sweep();
    // Bytes have come that the loop has not read yet: a handler held it (a remote's request waiting for
    // the lesson window) while a request came in, whose time is not the client's. Such a connection is
    // read before it is judged late; a client that trickles has its bytes read as they come.
    static bool HasUnreadBytes(const Connection& record);
    // What the connection's request adds to the unfinished total.
    static size_t CountedBytes(const Connection& record);
    void Forget(Connection& record);

    void TellSettled();

    ConnectionLimits m_limits;
    void (*m_settled)(void* user) = nullptr;
    void* m_settledUser = nullptr;
    EventPtr m_sweep;
    size_t m_adopted = 0;
    size_t m_unfinishedBytes = 0;
    // Counts every activity of every connection, so that the order of their last ones is exact.
    uint64_t m_activity = 0;
    std::unordered_map<bufferevent*, std::unique_ptr<Connection>> m_connections;
    // Adopted connections by source address.
    std::unordered_map<std::string, size_t> m_byAddress;
};
