#include "classroomserver/ConnectionGuard.h"

#include <winsock2.h>
#include <windows.h>

#include <event2/buffer.h>
#include <event2/bufferevent.h>

#include <algorithm>
#include <vector>

namespace {

// How late a passed deadline is noticed; each sweep walks every open connection.
const timeval kSweepInterval = {0, 250 * 1000};
// A newcomer beyond a count when every other connection has a request under way is kept this long for
// its own request to come in whole: a phone's request follows its connect within a round trip or two.
const ULONGLONG kNewcomerWaitMs = 2000;

} // namespace

// One connection as the guard sees it. evhttp tells of a connection only through its bufferevent, which
// the guard makes; the connection itself is learnt ("adopted") on the sweep that follows the accept,
// from the bufferevent's callback argument, and from then on tells the guard when it closes.
struct CConnectionGuard::Connection {
    CConnectionGuard* guard = nullptr;
    bufferevent* buffer = nullptr;
    evbuffer_cb_entry* counter = nullptr;
    evhttp_connection* connection = nullptr; // null until adopted
    std::string address; // the peer's, once adopted
    ULONGLONG requestStart = 0; // when the request now coming in began; 0 while none is
    size_t requestBytes = 0; // bytes of that request received so far
    bool replying = false; // a request has come in whole and its reply is not yet out
    uint64_t lastActivity = 0; // the guard's count at the connect, the last byte in or the last reply out
    // Its bytes took the unfinished total past the limit. They leave the total at once: until the sweep
    // closes it, another connection's bytes must not be judged against memory about to be given back.
    bool closeNow = false;
    ULONGLONG keptBeyondSince = 0; // kept beyond a count at its connect, until its request is whole; 0 else
};

CConnectionGuard::CConnectionGuard(const ConnectionLimits& limits) : m_limits(limits)
{
}

CConnectionGuard::~CConnectionGuard()
{
    // evhttp has closed every connection it adopted; left are those it freed before the sweep came,
    // whose bufferevents the guard still holds.
    for (auto& entry : m_connections) {
        Connection& record = *entry.second;
        if (record.connection != nullptr)
            continue;
        evbuffer_remove_cb_entry(bufferevent_get_input(record.buffer), record.counter);
        bufferevent_decref(record.buffer);
    }
}

bool CConnectionGuard::Attach(event_base* base, evhttp* http)
{
    m_sweep.reset(event_new(
        base, -1, EV_PERSIST, [](evutil_socket_t, short, void* self) { static_cast<CConnectionGuard*>(self)->Sweep(); },
        this));
    if (!m_sweep || event_add(m_sweep.get(), &kSweepInterval) != 0)
        return false;
    evhttp_set_bevcb(
        http, [](event_base* base, void* self) { return static_cast<CConnectionGuard*>(self)->Accept(base); }, this);
    return true;
}

bufferevent* CConnectionGuard::Accept(event_base* base)
{
    // The same kind of bufferevent evhttp would make itself; should this fail, it does so.
    bufferevent* buffer = bufferevent_socket_new(base, -1, 0);
    if (buffer == nullptr)
        return nullptr;
    auto record = std::make_unique<Connection>();
    record->guard = this;
    record->buffer = buffer;
    record->requestStart = GetTickCount64();
    MarkActive(*record);
    record->counter = evbuffer_add_cb(
        bufferevent_get_input(buffer),
        [](evbuffer*, const evbuffer_cb_info* info, void* arg) {
            Connection* connection = static_cast<Connection*>(arg);
            if (info->n_added > 0)
                connection->guard->AddBytes(*connection, info->n_added);
        },
        record.get());
    // Held until adopted, so that the adoption can tell a bufferevent that evhttp dropped at once.
    bufferevent_incref(buffer);
    m_connections[buffer] = std::move(record);
    // Runs in this round of the loop, before the new connection can be read from.
    event_active(m_sweep.get(), EV_TIMEOUT, 1);
    return buffer;
}

bool CConnectionGuard::Adopt(Connection& record)
{
    bufferevent* buffer = record.buffer;
    bufferevent_event_cb onEvent = nullptr;
    void* argument = nullptr;
    bufferevent_getcb(buffer, nullptr, nullptr, &onEvent, &argument);
    // evhttp passes its connection as the argument of its bufferevent callbacks; freeing a bufferevent
    // clears them.
    evhttp_connection* connection = static_cast<evhttp_connection*>(argument);
    const bool adopted =
        onEvent != nullptr && connection != nullptr && evhttp_connection_get_bufferevent(connection) == buffer;
    if (adopted) {
        record.connection = connection;
        char* address = nullptr;
        ev_uint16_t port = 0;
        evhttp_connection_get_peer(connection, &address, &port);
        record.address = address != nullptr ? address : "";
        ++m_adopted;
        ++m_byAddress[record.address];
        evhttp_connection_set_closecb(
            connection,
            [](evhttp_connection*, void* arg) {
                Connection* closed = static_cast<Connection*>(arg);
                closed->guard->Forget(*closed);
            },
            &record);
    } else {
        Forget(record);
    }
    bufferevent_decref(buffer);
    return adopted;
}

bool CConnectionGuard::BeyondShare(const Connection& record) const
{
    const auto held = m_byAddress.find(record.address);
    return held != m_byAddress.end() && held->second > static_cast<size_t>(m_limits.maxConnectionsPerAddress);
}

bool CConnectionGuard::BeyondCount(const Connection& record) const
{
    return BeyondShare(record) || m_adopted > static_cast<size_t>(m_limits.maxConnections);
}

bool CConnectionGuard::MakeRoomFor(Connection& newcomer)
{
    if (!BeyondCount(newcomer))
        return true;
    Connection* idle = Yielding(BeyondShare(newcomer) ? &newcomer.address : nullptr, newcomer, false);
    if (idle == nullptr)
        return false;
    // Tells the guard at once, so the counts are right for the next newcomer.
    evhttp_connection_free(idle->connection);
    return true;
}

void CConnectionGuard::MakeRoomForRequest(Connection& record)
{
    record.keptBeyondSince = 0;
    if (!BeyondCount(record))
        return;
    // A whole request is served; a connection that sends none, of the same address first, yields.
    Connection* yielding = BeyondShare(record) ? Yielding(&record.address, record, true) : nullptr;
    if (yielding == nullptr)
        yielding = Yielding(nullptr, record, true);
    if (yielding != nullptr)
        evhttp_connection_free(yielding->connection);
}

CConnectionGuard::Connection* CConnectionGuard::Yielding(const std::string* address, const Connection& besides,
                                                         bool forWholeRequest)
{
    std::vector<Connection*> idle;
    std::vector<Connection*> started;
    for (auto& entry : m_connections) {
        Connection& record = *entry.second;
        // A connection whose request came in whole is answered first; a kept newcomer has its own wait.
        if (&record == &besides || record.connection == nullptr || record.replying || record.keptBeyondSince != 0)
            continue;
        if (address != nullptr && record.address != *address)
            continue;
        (record.requestBytes == 0 ? idle : started).push_back(&record);
    }
    // The one active least recently, of those that have sent nothing; the one whose request started
    // first, of those whose requests are not whole.
    Connection* found = FirstWithoutUnreadBytes(
        idle, [](const Connection* a, const Connection* b) { return a->lastActivity < b->lastActivity; });
    if (found != nullptr || !forWholeRequest)
        return found;
    return FirstWithoutUnreadBytes(
        started, [](const Connection* a, const Connection* b) { return a->requestStart < b->requestStart; });
}

template<typename Order>
CConnectionGuard::Connection* CConnectionGuard::FirstWithoutUnreadBytes(std::vector<Connection*>& candidates,
                                                                        Order order)
{
    // Bytes that wait in a connection's socket may be a whole request that the loop has not read yet:
    // such a connection is passed over. Each question costs a call into the system, so the first in order
    // is asked alone, and the next only when it has some.
    while (!candidates.empty()) {
        const auto first = std::min_element(candidates.begin(), candidates.end(), order);
        if (!HasUnreadBytes(**first))
            return *first;
        *first = candidates.back();
        candidates.pop_back();
    }
    return nullptr;
}

size_t CConnectionGuard::CountedBytes(const Connection& record)
{
    return record.closeNow ? 0 : record.requestBytes;
}

void CConnectionGuard::MarkActive(Connection& record)
{
    record.lastActivity = ++m_activity;
}

void CConnectionGuard::AddBytes(Connection& record, size_t count)
{
    MarkActive(record);
    if (record.requestStart == 0)
        record.requestStart = GetTickCount64();
    record.requestBytes += count;
    if (record.closeNow)
        return;
    m_unfinishedBytes += count;
    if (m_unfinishedBytes > m_limits.maxUnfinishedBytes) {
        // Closed by the sweep: evhttp is in the middle of reading this connection.
        record.closeNow = true;
        m_unfinishedBytes -= record.requestBytes;
        event_active(m_sweep.get(), EV_TIMEOUT, 1);
    }
}

void CConnectionGuard::RequestArrived(evhttp_request* request)
{
    evhttp_connection* connection = evhttp_request_get_connection(request);
    if (connection == nullptr)
        return;
    const auto found = m_connections.find(evhttp_connection_get_bufferevent(connection));
    if (found == m_connections.end())
        return;
    Connection& record = *found->second;
    // Whatever is still buffered was pipelined behind this request and begins the next one.
    const size_t next = evbuffer_get_length(bufferevent_get_input(record.buffer));
    m_unfinishedBytes = m_unfinishedBytes - CountedBytes(record) + next;
    record.requestBytes = next;
    record.requestStart = next > 0 ? GetTickCount64() : 0;
    record.closeNow = false;
    if (record.keptBeyondSince != 0)
        MakeRoomForRequest(record);
    // Until the reply is out the connection is not idle; a request that is never answered (the stop
    // request) keeps it so. A connection closed before then takes the request, and this call, with it.
    record.replying = true;
    evhttp_request_set_on_complete_cb(
        request,
        [](evhttp_request*, void* arg) {
            Connection* replied = static_cast<Connection*>(arg);
            replied->replying = false;
            replied->guard->MarkActive(*replied);
            replied->guard->TellSettled();
        },
        &record);
}

const bufferevent* CConnectionGuard::BufferOf(evhttp_request* request)
{
    evhttp_connection* connection = request != nullptr ? evhttp_request_get_connection(request) : nullptr;
    return connection != nullptr ? evhttp_connection_get_bufferevent(connection) : nullptr;
}

bool CConnectionGuard::HasWorkBesides(const bufferevent* besides) const
{
    return std::any_of(m_connections.begin(), m_connections.end(), [besides](const auto& entry) {
        const Connection& record = *entry.second;
        return record.buffer != besides && (record.replying || record.requestBytes > 0);
    });
}

void CConnectionGuard::SetSettledHandler(void (*settled)(void* user), void* user)
{
    m_settled = settled;
    m_settledUser = user;
}

void CConnectionGuard::TellSettled()
{
    if (m_settled != nullptr)
        m_settled(m_settledUser);
}

void CConnectionGuard::Sweep()
{
    // Adopting or closing a connection changes the table, so each step works on a list taken before.
    std::vector<Connection*> fresh;
    for (auto& entry : m_connections) {
        if (entry.second->connection == nullptr)
            fresh.push_back(entry.second.get());
    }
    // In the order they connected, so that each newcomer is the newest when room is made for it.
    std::sort(fresh.begin(), fresh.end(),
              [](const Connection* a, const Connection* b) { return a->lastActivity < b->lastActivity; });
    for (Connection* record : fresh) {
        if (Adopt(*record) && !MakeRoomFor(*record))
            record->keptBeyondSince = GetTickCount64();
    }

    const ULONGLONG now = GetTickCount64();
    const ULONGLONG graceMs = static_cast<ULONGLONG>(m_limits.requestGraceSeconds) * 1000;
    const ULONGLONG bytesPerSecond = static_cast<ULONGLONG>(m_limits.minBytesPerSecond);
    std::vector<evhttp_connection*> closing;
    for (auto& entry : m_connections) {
        Connection& record = *entry.second;
        if (record.connection == nullptr)
            continue;
        const bool late = record.requestStart != 0 &&
            now - record.requestStart > graceMs + static_cast<ULONGLONG>(record.requestBytes) * 1000 / bytesPerSecond;
        bool keptTooLong = record.keptBeyondSince != 0 && now - record.keptBeyondSince > kNewcomerWaitMs;
        if (keptTooLong && !BeyondCount(record)) {
            // Others have left meanwhile: it is within the counts now.
            record.keptBeyondSince = 0;
            keptTooLong = false;
        }
        // A connection whose bytes wait in its socket is read before it is judged: they may be a whole
        // request that a handler holding the loop kept it from reading.
        if (record.closeNow || ((late || keptTooLong) && !HasUnreadBytes(record)))
            closing.push_back(record.connection);
    }
    for (evhttp_connection* connection : closing)
        evhttp_connection_free(connection);
}

bool CConnectionGuard::HasUnreadBytes(const Connection& record)
{
    u_long waiting = 0;
    return ioctlsocket(bufferevent_getfd(record.buffer), FIONREAD, &waiting) == 0 && waiting > 0;
}

void CConnectionGuard::Forget(Connection& record)
{
    evbuffer_remove_cb_entry(bufferevent_get_input(record.buffer), record.counter);
    m_unfinishedBytes -= CountedBytes(record);
    if (record.connection != nullptr) {
        --m_adopted;
        const auto held = m_byAddress.find(record.address);
        if (held != m_byAddress.end() && --held->second == 0)
            m_byAddress.erase(held);
    }
    m_connections.erase(record.buffer);
    TellSettled();
}
