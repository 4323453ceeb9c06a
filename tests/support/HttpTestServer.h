#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the program's HTTP clients. It listens on an
// ephemeral port, serves each connection on its own thread with one request per connection, records
// every request it read (request line, header lines, body), and answers through a handler set by the
// test: a reply sent at once or slowly, a reply that stalls part-way, a dropped connection.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string requestLine; // "GET /path?query HTTP/1.1"
    std::string method;
    std::string target; // as sent, escapes included
    std::vector<std::string> headerLines; // raw, in the order received
    HeaderList headers; // the same lines split at the first ':' and trimmed
    std::string body; // with a chunked body already joined

    // The first header of that name (case-insensitive); "" when there is none.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    std::string Path() const; // target before '?'
    std::string Query() const; // target after '?'
};

struct HttpReply {
    static constexpr size_t kNoStall = static_cast<size_t>(-1);

    int status = 200;
    std::string contentType = "text/plain";
    HeaderList headers; // sent after Content-Type, Content-Length and Connection
    std::string body;

    bool drop = false; // close the connection without a reply
    bool stallBeforeReply = false; // send nothing and hold the connection
    size_t stallAfterBytes = kNoStall; // send the head and this many body bytes, then hold
    size_t chunkSize = 0; // send the body in chunks of this size...
    int chunkDelayMs = 0; // ...with this pause between them
    size_t repeat = 1; // the body sent this many times over: a long reply the server never holds
    bool announceLength = true; // false: no Content-Length, the body ends with the connection

    static HttpReply Text(int status, const std::string& body);
    static HttpReply Stall();
    static HttpReply Drop();
};

// A held (stalled) connection is kept until the client closes it or the server stops.
class HttpTestServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // Starts listening at once; Port() is 0 when that failed.
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Called on the connection's thread; the default replies 200 with an empty body.
    void SetHandler(Handler handler);

    unsigned short Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path) const;

    std::vector<HttpRequest> Requests() const;
    HttpRequest LastRequest() const;
    size_t RequestCount() const;
    size_t ConnectionCount() const;
    // Bytes of reply bodies handed to the connections' sockets so far, on every connection.
    size_t BodyBytesSent() const;
    // Waits until at least `count` requests were read; false on time-out.
    bool WaitForRequests(size_t count, int timeoutMs) const;

    // Ends the server: held connections are closed and every thread is joined.
    void Stop();

private:
    void AcceptLoop();
    void Serve(std::uintptr_t client);
    bool ReadRequest(std::uintptr_t client, HttpRequest& request);
    bool ReceiveMore(std::uintptr_t client, std::string& buffer);
    bool SendAll(std::uintptr_t client, const char* data, size_t size);
    void SendReply(std::uintptr_t client, const HttpReply& reply);
    void Hold(std::uintptr_t client);
    bool Stopping() const;

    std::uintptr_t m_listener;
    unsigned short m_port = 0;
    bool m_winsockStarted = false;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    Handler m_handler;
    std::vector<HttpRequest> m_requests;
    size_t m_connections = 0;
    size_t m_bodyBytesSent = 0;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connectionThreads;
};

// Spaces and tabs removed at both ends, as a header's name and value are read.
std::string TrimBlanks(const std::string& text);

} // namespace TestSupport
