/*
 * Runs a small HTTP server on the loopback address, for tests that need to see what a client sent
 * and to control what it gets back. One thread accepts connections and starts a thread for each,
 * which reads one request, records it, asks the handler for a reply, sends it and closes. The
 * reply can also be slow, cut short, stalled or missing. Sockets are polled in short waits so that
 * every thread notices a stop, and one lock guards the handler, the records, the counters and the
 * stop flag.
 */
#include "tests/support/HttpTestServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace TestSupport {

namespace {

// The longest single wait on a socket, and so roughly how late a waiting thread notices Stop.
constexpr int kPollMs = 50;
// A request over either limit is not recorded and gets no reply; its connection is just closed.
// The head is checked before each receive, so it may overshoot by one chunk.
constexpr size_t kMaxHeadBytes = 1 << 20;
constexpr size_t kMaxBodyBytes = 256u << 20;

SOCKET AsSocket(std::uintptr_t value)
{
    return static_cast<SOCKET>(value);
}

// Sizes are compared first because std::equal would otherwise read past a shorter b. The casts
// matter because tolower is undefined for negative char values.
bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const char* ReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Waits up to one poll period for the socket to become readable (or writable); -1 on error.
int WaitFor(SOCKET socket, bool write)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval timeout = {0, kPollMs * 1000};
    return select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &timeout);
}

} // namespace

// Text of blanks alone gives "". For "  a b " the first kept index is 2 and the last 4, so 3
// characters remain.
std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first header of that name wins. A missing header and an empty one both give "", which
// HasHeader can tell apart.
std::string HttpRequest::Header(const std::string& name) const
{
    for (const auto& header : headers) {
        if (EqualsNoCase(header.first, name))
            return header.second;
    }
    return std::string();
}

bool HttpRequest::HasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const std::pair<std::string, std::string>& h) { return EqualsNoCase(h.first, name); });
}

std::string HttpRequest::Path() const
{
    // Without a question mark find gives npos, and substr then takes the whole target.
    return target.substr(0, target.find('?'));
}

std::string HttpRequest::Query() const
{
    const size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

HttpReply HttpReply::Text(int status, const std::string& body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Serve reads this flag and holds the connection without sending a byte until the client closes it
// or the server stops.
HttpReply HttpReply::Stall()
{
    HttpReply reply;
    reply.stallBeforeReply = true;
    return reply;
}

HttpReply HttpReply::Drop()
{
    HttpReply reply;
    reply.drop = true;
    return reply;
}

HttpTestServer::HttpTestServer() : m_listener(static_cast<std::uintptr_t>(INVALID_SOCKET))
{
    WSADATA data;
    // Winsock counts its startups, so each successful one is paired with a WSACleanup in the
    // destructor.
    m_winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    int length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return;
    }
    m_listener = static_cast<std::uintptr_t>(listener);
    m_port = ntohs(address.sin_port);
    // Started last because the thread reads m_listener. The socket already listens by now, so a
    // client may connect as soon as the constructor returns. After a failure above there is no
    // thread, which Stop allows for.
    m_acceptThread = std::thread(&HttpTestServer::AcceptLoop, this);
}

HttpTestServer::~HttpTestServer()
{
    // The threads must be gone before Winsock is shut down under their sockets.
    Stop();
    if (m_winsockStarted)
        WSACleanup();
}

// Ends the threads and may be called again, since joined threads and a closed listener are
// skipped. It waits for running handlers, and a handler must not call it: the handler's own thread
// is among those joined. The lock is released before the joins because the threads take it to read
// the flag.
void HttpTestServer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // The accept thread has ended, so the list no longer grows.
    for (std::thread& thread : m_connectionThreads) {
        if (thread.joinable())
            thread.join();
    }
    if (AsSocket(m_listener) != INVALID_SOCKET) {
        closesocket(AsSocket(m_listener));
        m_listener = static_cast<std::uintptr_t>(INVALID_SOCKET);
    }
}

bool HttpTestServer::Stopping() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}

// Applies to requests recorded from now on; one that has already copied the old handler still runs
// it. Connections have their own threads, so a handler may run on several at once.
void HttpTestServer::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_handler = std::move(handler);
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpRequest> HttpTestServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

HttpRequest HttpTestServer::LastRequest() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.empty() ? HttpRequest() : m_requests.back();
}

size_t HttpTestServer::RequestCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

// Counts accepted connections, including those whose request never arrived whole, so it can exceed
// RequestCount.
size_t HttpTestServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

// Sums the body bytes of all replies as they are handed to the system, heads left out. The client
// may not have read them yet.
size_t HttpTestServer::BodyBytesSent() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bodyBytesSent;
}

bool HttpTestServer::WaitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The count covers all requests so far, not just those after the call, so enough earlier ones
    // return true at once. The wait gives up the lock, which lets Serve add its record.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

void HttpTestServer::AcceptLoop()
{
    const SOCKET listener = AsSocket(m_listener);
    while (!Stopping()) {
        // Both a timeout and an error lead back to the check of the stop flag.
        if (WaitFor(listener, false) <= 0)
            continue;
        const SOCKET client = accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            continue;
        // With a non-blocking socket recv and send return at once, and the waiting is left to
        // WaitFor, where Stop is noticed.
        u_long nonBlocking = 1;
        ioctlsocket(client, FIONBIO, &nonBlocking);
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_connections;
        m_connectionThreads.emplace_back(&HttpTestServer::Serve, this, static_cast<std::uintptr_t>(client));
    }
}

// Appends whatever one recv delivers, so callers loop until they have enough. False means that the
// client closed, the socket failed or the server is stopping.
bool HttpTestServer::ReceiveMore(std::uintptr_t client, std::string& buffer)
{
    char chunk[64 * 1024];
    while (!Stopping()) {
        const int received = recv(AsSocket(client), chunk, sizeof(chunk), 0);
        if (received > 0) {
            buffer.append(chunk, static_cast<size_t>(received));
            return true;
        }
        if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        if (WaitFor(AsSocket(client), false) < 0)
            return false;
    }
    return false;
}

bool HttpTestServer::SendAll(std::uintptr_t client, const char* data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        if (Stopping())
            return false;
        // A send may take only part of the chunk; the loop goes on from the bytes actually
        // written.
        const int chunk = static_cast<int>(std::min<size_t>(size - sent, 64 * 1024));
        const int written = send(AsSocket(client), data + sent, chunk, 0);
        if (written > 0) {
            sent += static_cast<size_t>(written);
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK || WaitFor(AsSocket(client), true) < 0)
            return false;
    }
    return true;
}

bool HttpTestServer::ReadRequest(std::uintptr_t client, HttpRequest& request)
{
    std::string buffer;
    size_t headEnd;
    // The head may come in several pieces, and the last one may already carry the start of the
    // body.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHeadBytes || !ReceiveMore(client, buffer))
            return false;
    }

    size_t lineStart = 0;
    size_t lineEnd = buffer.find("\r\n");
    request.requestLine = buffer.substr(0, lineEnd);
    const size_t firstSpace = request.requestLine.find(' ');
    const size_t secondSpace = request.requestLine.find(' ', firstSpace + 1);
    request.method = request.requestLine.substr(0, firstSpace);
    if (firstSpace != std::string::npos)
        request.target = request.requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    for (lineStart = lineEnd + 2; lineStart < headEnd + 2; lineStart = lineEnd + 2) {
        lineEnd = buffer.find("\r\n", lineStart);
        const std::string line = buffer.substr(lineStart, lineEnd - lineStart);
        // Lines are kept raw here even when they have no colon and so add nothing to headers.
        request.headerLines.push_back(line);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(TrimBlanks(line.substr(0, colon)), TrimBlanks(line.substr(colon + 1)));
    }
    std::string rest = buffer.substr(headEnd + 4);

    // A client that sent this header may hold its body back until it gets the interim reply.
    if (EqualsNoCase(request.Header("Expect"), "100-continue")) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!SendAll(client, kContinue, sizeof(kContinue) - 1))
            return false;
    }

    if (EqualsNoCase(request.Header("Transfer-Encoding"), "chunked")) {
        size_t position = 0;
        for (;;) {
            size_t sizeEnd;
            while ((sizeEnd = rest.find("\r\n", position)) == std::string::npos) {
                if (!ReceiveMore(client, rest))
                    return false;
            }
            // The size is hexadecimal, and strtoul stops at a chunk extension after it.
            const size_t size = std::strtoul(rest.substr(position, sizeEnd - position).c_str(), nullptr, 16);
            if (size == 0)
                break; // trailers, if any, are not kept
            if (request.body.size() + size > kMaxBodyBytes)
                return false;
            // Waits for the size line's break, the data and the break after it. For
            // "5\r\nhello\r\n" sizeEnd is 1, so 10 bytes are needed and the next size line starts
            // at 10.
            while (rest.size() < sizeEnd + 2 + size + 2) {
                if (!ReceiveMore(client, rest))
                    return false;
            }
            request.body.append(rest, sizeEnd + 2, size);
            position = sizeEnd + 2 + size + 2;
        }
        return true;
    }

    const std::string lengthText = request.Header("Content-Length");
    const size_t length = lengthText.empty() ? 0 : std::strtoul(lengthText.c_str(), nullptr, 10);
    if (length > kMaxBodyBytes)
        return false;
    while (rest.size() < length) {
        if (!ReceiveMore(client, rest))
            return false;
    }
    // Bytes past the announced length are dropped, as a connection serves a single request.
    request.body = rest.substr(0, length);
    return true;
}

void HttpTestServer::Hold(std::uintptr_t client)
{
    char discard[4096];
    while (!Stopping()) {
        const int ready = WaitFor(AsSocket(client), false);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        // Incoming bytes are thrown away; reading is what reveals that the client has closed.
        const int received = recv(AsSocket(client), discard, sizeof(discard), 0);
        if (received == 0 || (received < 0 && WSAGetLastError() != WSAEWOULDBLOCK))
            return; // the client gave up
    }
}

void HttpTestServer::SendReply(std::uintptr_t client, const HttpReply& reply)
{
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
    if (!reply.contentType.empty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    const size_t total = reply.body.size() * reply.repeat;
    // Without a length the client can find the end of the body only from the close of the
    // connection.
    if (reply.announceLength)
        head += "Content-Length: " + std::to_string(total) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    if (!SendAll(client, head.data(), head.size()))
        return;

    // The announced length stays the full total, so a client that was promised more keeps waiting
    // once the stall begins.
    const size_t sendable = std::min(total, reply.stallAfterBytes);
    const size_t chunk = reply.chunkSize ? reply.chunkSize : std::max<size_t>(sendable, 1);
    size_t piece = 0;
    // An empty body never enters the loop, which keeps the remainder below from dividing by zero.
    for (size_t offset = 0; offset < sendable; offset += piece) {
        if (offset > 0 && reply.chunkDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.chunkDelayMs));
        // A repeated body goes out one copy at a time.
        const size_t at = offset % reply.body.size();
        // A piece never crosses the end of a copy: body "abc" sent 3 times in chunks of 2 goes out
        // as 2, 1, 2, 1, 2, 1 bytes.
        piece = std::min({chunk, sendable - offset, reply.body.size() - at});
        if (!SendAll(client, reply.body.data() + at, piece))
            return;
        // Taken for each piece and not during the send, so tests can watch the count grow while a
        // slow reply is under way.
        std::lock_guard<std::mutex> guard(m_lock);
        m_bodyBytesSent += piece;
    }
    if (reply.stallAfterBytes != HttpReply::kNoStall)
        Hold(client);
}

void HttpTestServer::Serve(std::uintptr_t client)
{
    HttpRequest request;
    if (ReadRequest(client, request)) {
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Recorded before the handler runs, so the handler finds its own request in the list.
            m_requests.push_back(request);
            handler = m_handler;
        }
        m_changed.notify_all();
        // Called on a copy and outside the lock, so a handler may query the server without a
        // deadlock and a slow one does not block other connections. With no handler set a default
        // reply is sent.
        const HttpReply reply = handler ? handler(request) : HttpReply();
        if (reply.stallBeforeReply)
            Hold(client);
        else if (!reply.drop)
            SendReply(client, reply);
    }
    // A graceful close lets the client read everything sent before it.
    shutdown(AsSocket(client), SD_SEND);
    closesocket(AsSocket(client));
}

} // namespace TestSupport
