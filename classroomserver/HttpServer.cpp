#include "classroomserver/HttpServer.h"

#include "classroomserver/ConnectionGuard.h"
#include "classroomserver/EventHandles.h"
#include "classroomserver/FileRoute.h"
#include "classroomserver/WaitingRoutes.h"
#include "datastore/DataRoot.h"
#include "foundation/StringUtils.h"

#include <winsock2.h>
#include <windows.h>

#include <event2/bufferevent.h>
#include <event2/keyvalq_struct.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Header blocks of the phones' requests are a few hundred bytes; this only bounds a hostile one.
const size_t kMaxHeadersSize = 64 * 1024;
// Time the quit request gets to reach the server beyond the stop delay it asks for.
const int kQuitDeliveryMs = 1000;
// Reserved once: typical replies and photo bodies fit without reallocating.
const size_t kReplyReserve = 512 * 1024;
const size_t kBodyReserve = 3 * 1024 * 1024;

const char kQuitPath[] = "Quit_S";
const char kLoopback[] = "127.0.0.1";

timeval MillisecondsToTimeval(int milliseconds)
{
    timeval tv;
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return tv;
}

// A decimal count of milliseconds; anything else reads as 0.
int ParseMilliseconds(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
    }
    return std::atoi(text.c_str());
}

bool ComesFromThisMachine(evhttp_request* request)
{
    evhttp_connection* connection = evhttp_request_get_connection(request);
    if (connection == nullptr)
        return false;
    char* address = nullptr;
    ev_uint16_t port = 0;
    evhttp_connection_get_peer(connection, &address, &port);
    return address != nullptr && std::strcmp(address, kLoopback) == 0;
}

void SendNotFound(evhttp_request* request)
{
    evhttp_send_error(request, HTTP_NOTFOUND, "Document not found!");
}

void SendServerError(evhttp_request* request)
{
    evhttp_send_error(request, HTTP_INTERNAL, "Internal Server Error");
}

// While a reply is written, libevent keeps reading only to notice a close, and takes the end of a client
// that has merely shut its sending side (as simple clients do once their request is out) for one: the
// connection is dropped with the reply unsent, although the handler has run. Not reading until the reply
// is out delivers it; libevent starts reading again for the next request, pipelined ones included, and
// only then sees the end.
void HoldReadingUntilReplied(evhttp_connection* connection)
{
    bufferevent_disable(evhttp_connection_get_bufferevent(connection), EV_READ);
}

// libevent reads the body by the first Content-Length; a second one that differs means the client and
// anything between it and us may disagree on where the request ends.
bool HasConflictingContentLengths(evhttp_request* request)
{
    const char* first = nullptr;
    for (const evkeyval* header = evhttp_request_get_input_headers(request)->tqh_first; header != nullptr;
         header = header->next.tqe_next) {
        if (_stricmp(header->key, "Content-Length") != 0)
            continue;
        if (first == nullptr)
            first = header->value;
        else if (std::strcmp(first, header->value) != 0)
            return true;
    }
    return false;
}

// Winsock for the length of a run.
class WinsockSession {
public:
    WinsockSession()
    {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~WinsockSession()
    {
        if (m_started)
            WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    bool m_started = false;
};

// A C runtime descriptor of a served file, which libevent maps; closed unless handed on.
class CrtFile {
public:
    CrtFile() = default;
    ~CrtFile()
    {
        if (m_fd >= 0)
            _close(m_fd);
    }
    CrtFile(const CrtFile&) = delete;
    CrtFile& operator=(const CrtFile&) = delete;

    // Takes over a Win32 file handle; false (the handle then closed) when no descriptor could be made.
    bool Adopt(HANDLE file)
    {
        m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
        if (m_fd < 0)
            CloseHandle(file);
        return m_fd >= 0;
    }
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// Opens a regular file on disk for reading; false for anything else (a folder, a device, a pipe).
bool OpenServedFile(const std::wstring& path, CrtFile& file, LONGLONG& size)
{
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !file.Adopt(handle))
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER length;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(handle, &length))
        return false;
    size = length.QuadPart;
    return true;
}

void SendBody(evhttp_request* request, evbuffer* output, const std::string& body)
{
    if (evbuffer_add(output, body.data(), body.size()) != 0) {
        SendServerError(request);
        return;
    }
    evhttp_send_reply(request, HTTP_OK, "OK", output);
}

} // namespace

CHttpServer& CHttpServer::Instance()
{
    static CHttpServer instance;
    return instance;
}

CHttpServer::CHttpServer() : m_quitEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    m_reply.reserve(kReplyReserve);
    m_body.reserve(kBodyReserve);
}

void CHttpServer::Configure(uint16_t port, HttpGetHandler onGet, HttpPostHandler onPost)
{
    // The loop reads these without a lock, so a running server keeps the settings it started with.
    Utils::ScopedLock lock(m_stateLock);
    if (m_state != State::Stopped)
        return;
    m_port = port;
    m_onGet = onGet;
    m_onPost = onPost;
}

void CHttpServer::SetPortBusyHandler(HttpPortBusyHandler onPortBusy)
{
    Utils::ScopedLock lock(m_stateLock);
    if (m_state == State::Stopped)
        m_onPortBusy = onPortBusy;
}

void CHttpServer::SetWaitingRoutes(HttpMayWaitHandler mayWait)
{
    Utils::ScopedLock lock(m_stateLock);
    if (m_state == State::Stopped)
        m_mayWait = mayWait;
}

bool CHttpServer::Run(void* user)
{
    if (!EnterStarting())
        return false;
    m_user = user;
    const bool served = Serve();
    OutputDebugStringA("Http server thread ended.\n");

    Utils::ScopedLock lock(m_stateLock);
    m_state = State::Stopped;
    m_quitRequested = false;
    return served;
}

bool CHttpServer::EnterStarting()
{
    Utils::ScopedLock lock(m_stateLock);
    if (m_state != State::Stopped) {
        m_lastError = "Http server is already running.";
        return false;
    }
    m_state = State::Starting;
    m_quitRequested = false;
    m_pendingQuitDelay = 0;
    ResetEvent(m_quitEvent);
    return true;
}

bool CHttpServer::Serve()
{
    WinsockSession winsock;
    EventBasePtr base(event_base_new());
    if (!base) {
        KeepLastError("Couldn't create an event_base.");
        return false;
    }
    // Made before the server and so freed after it: freeing the server tells the guard of every
    // connection it closes.
    CConnectionGuard guard(m_connectionLimits);
    // Freeing the server closes its connections, the quit request's among them, which is how
    // RequestQuit learns that the loop has ended.
    EvhttpPtr http(evhttp_new(base.get()));
    if (!http) {
        KeepLastError("couldn't create evhttp.");
        return false;
    }
    evhttp_set_gencb(http.get(), &CHttpServer::OnRequest, this);
    evhttp_set_max_body_size(http.get(), static_cast<ev_ssize_t>(kMaxBodySize));
    evhttp_set_max_headers_size(http.get(), static_cast<ev_ssize_t>(kMaxHeadersSize));
    evhttp_set_timeout(http.get(), m_idleTimeoutSeconds);
    if (!guard.Attach(base.get(), http.get())) {
        KeepLastError("couldn't set up the connection limits.");
        return false;
    }
    // Freed before the server: its handler ends, and the requests it still holds are the server's to close.
    CWaitingRoutes waiting(m_onGet, m_user, &CHttpServer::OnWaitedRouteDone, this);
    if (!waiting.Attach(base.get())) {
        KeepLastError("couldn't set up the waiting routes.");
        return false;
    }
    if (!BindWhenFree(http.get()))
        return false;

    m_base = base.get();
    m_guard = &guard;
    m_waiting = &waiting;
    m_quitting = false;
    m_quitBuffer = nullptr;
    guard.SetSettledHandler(&CHttpServer::OnConnectionsSettled, this);
    int quitDelay = 0;
    if (EnterListening(quitDelay))
        ScheduleLoopExit(quitDelay);
    event_base_dispatch(base.get());
    waiting.Stop();
    m_base = nullptr;
    m_guard = nullptr;
    m_waiting = nullptr;
    m_quitting = false;
    m_quitBuffer = nullptr;
    return true;
}

bool CHttpServer::BindWhenFree(evhttp* http)
{
    const uint16_t port = m_port;
    bool told = false;
    while (evhttp_bind_socket_with_handle(http, "0.0.0.0", port) == nullptr) {
        KeepLastError(Utils::FormatString("couldn't bind to port %d.", static_cast<int>(port)));
        if (!told && m_onPortBusy)
            m_onPortBusy(port, m_user);
        told = true;
        if (WaitForSingleObject(m_quitEvent, kBindRetryMs) == WAIT_OBJECT_0)
            return false;
    }
    return true;
}

// True when a stop came while the server was starting; `quitDelay` is then the delay it asked for.
bool CHttpServer::EnterListening(int& quitDelay)
{
    Utils::ScopedLock lock(m_stateLock);
    m_state = State::Listening;
    quitDelay = m_pendingQuitDelay;
    return m_quitRequested;
}

int CHttpServer::RequestQuit(int milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    uint16_t port = 0;
    {
        Utils::ScopedLock lock(m_stateLock);
        if (m_state == State::Stopped)
            return 1;
        m_quitRequested = true;
        m_pendingQuitDelay = milliseconds;
        SetEvent(m_quitEvent);
        // A server that is still binding honours the flag itself once it listens.
        if (m_state != State::Listening)
            return 1;
        port = m_port;
    }

    EventBasePtr base(event_base_new());
    if (!base)
        return 1;
    EvhttpConnectionPtr connection(evhttp_connection_base_new(base.get(), nullptr, kLoopback, port));
    // Owned by the connection once made.
    evhttp_request* request = connection ? evhttp_request_new(&CHttpServer::OnQuitReplyDone, base.get()) : nullptr;
    if (request == nullptr)
        return 1;
    evhttp_add_header(evhttp_request_get_output_headers(request), "Host", kLoopback);
    const std::string uri = Utils::FormatString("/%s?timeout=%d", kQuitPath, milliseconds);
    if (evhttp_make_request(connection.get(), request, EVHTTP_REQ_GET, uri.c_str()) != 0)
        return 1;
    // The server never answers; its connection closes when its loop has ended. A server stuck in a
    // handler must not hold the caller for ever.
    const timeval bound = MillisecondsToTimeval(milliseconds + kQuitDeliveryMs);
    event_base_loopexit(base.get(), &bound);
    event_base_dispatch(base.get());
    return 1;
}

std::string CHttpServer::LastError() const
{
    Utils::ScopedLock lock(m_stateLock);
    return m_lastError;
}

bool CHttpServer::IsListening() const
{
    Utils::ScopedLock lock(m_stateLock);
    return m_state == State::Listening;
}

void CHttpServer::SetIdleTimeout(int seconds)
{
    Utils::ScopedLock lock(m_stateLock);
    if (m_state == State::Stopped && seconds > 0)
        m_idleTimeoutSeconds = seconds;
}

void CHttpServer::SetConnectionLimits(const ConnectionLimits& limits)
{
    Utils::ScopedLock lock(m_stateLock);
    if (m_state == State::Stopped && limits.maxConnections > 0 && limits.maxConnectionsPerAddress > 0 &&
        limits.requestGraceSeconds > 0 && limits.minBytesPerSecond > 0 && limits.maxUnfinishedBytes > 0)
        m_connectionLimits = limits;
}

void CHttpServer::SetFileRoot(const std::wstring& root)
{
    Utils::ScopedLock lock(m_stateLock);
    m_fileRoot = root;
}

void CHttpServer::KeepLastError(const std::string& text)
{
    Utils::ScopedLock lock(m_stateLock);
    m_lastError = text;
}

void CHttpServer::OnRequest(evhttp_request* request, void* self)
{
    CHttpServer* server = static_cast<CHttpServer*>(self);
    evhttp_connection* connection = evhttp_request_get_connection(request);
    server->m_guard->RequestArrived(request);
    if (HasConflictingContentLengths(request))
        evhttp_send_error(request, HTTP_BADREQUEST, nullptr);
    else if (evhttp_request_get_command(request) == EVHTTP_REQ_GET)
        server->HandleGet(request);
    else
        server->HandlePost(request);
    if (connection != nullptr)
        HoldReadingUntilReplied(connection);
}

void CHttpServer::OnQuitReplyDone(evhttp_request* /*request*/, void* base)
{
    event_base_loopbreak(static_cast<event_base*>(base));
}

void CHttpServer::HandleGet(evhttp_request* request)
{
    EvbufferPtr output(evbuffer_new());
    if (!output) {
        SendServerError(request);
        return;
    }
    const char* uri = evhttp_request_get_uri(request);
    std::string path;
    QueryMap query;
    if (!SplitRequestUri(uri != nullptr ? uri : "", path, query))
        evhttp_send_error(request, HTTP_BADREQUEST, nullptr);
    else if (path == "file")
        ServeFile(request, query, output.get());
    else if (path == kQuitPath)
        HandleQuit(request, query);
    else if (!path.empty())
        RouteGet(path, request, query, output.get(), m_user);
    else
        SendBadRequest(request);
}

void CHttpServer::RouteGet(const std::string& path, evhttp_request* request, QueryMap& query, evbuffer* output,
                           void* user)
{
    m_reply.clear();
    if (m_onGet == nullptr) {
        SendNotImplemented(request);
        return;
    }
    if (m_mayWait != nullptr && m_mayWait(path, user)) {
        m_waiting->Submit(request, path, query);
        return;
    }
    bool answered = false;
    try {
        answered = m_onGet(path, query, m_reply, user);
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Http GET handler failed: ") + e.what() + "\n").c_str());
        SendServerError(request);
        return;
    }
    if (answered)
        SendBody(request, output, m_reply);
    else
        SendBadRequest(request);
}

void CHttpServer::OnWaitedRouteDone(WaitedRouteOutcome& outcome, void* self)
{
    CHttpServer* server = static_cast<CHttpServer*>(self);
    EvbufferPtr output(evbuffer_new());
    if (outcome.failed || !output)
        SendServerError(outcome.request);
    else if (outcome.answered)
        SendBody(outcome.request, output.get(), outcome.reply);
    else
        server->SendBadRequest(outcome.request);
}

void CHttpServer::ServeFile(evhttp_request* request, QueryMap& query, evbuffer* output)
{
    const auto pathValue = query.find("path");
    // The query's values are already decoded: a second decoding would read the '+' of "a+b.png" as a
    // blank and the escapes that a '%' in a name begins.
    const std::string requested = pathValue != query.end() ? pathValue->second : std::string();
    std::wstring fullPath;
    if (requested.empty() || !ResolveServedFile(FileRoot(), Utils::Utf8ToWide(requested), fullPath)) {
        SendNotFound(request);
        return;
    }

    CrtFile file;
    LONGLONG size = 0;
    if (!OpenServedFile(fullPath, file, size)) {
        SendNotFound(request);
        return;
    }
    // An empty file cannot be mapped, so it is answered without a file segment.
    if (size > 0) {
        FileSegmentPtr segment(evbuffer_file_segment_new(file.Get(), 0, size, EVBUF_FS_CLOSE_ON_FREE));
        if (!segment) {
            SendServerError(request);
            return;
        }
        file.Release();
        // The output buffer keeps its own reference: the file closes once it has been sent.
        if (evbuffer_add_file_segment(output, segment.get(), 0, size) != 0) {
            SendServerError(request);
            return;
        }
    }
    evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Type",
                      MimeTypeOfPath(Utils::WideToUtf8(fullPath)).c_str());
    evhttp_send_reply(request, HTTP_OK, "OK", output);
}

void CHttpServer::HandleQuit(evhttp_request* request, QueryMap& query)
{
    bool honoured = false;
    if (ComesFromThisMachine(request)) {
        Utils::ScopedLock lock(m_stateLock);
        honoured = m_quitRequested;
    }
    if (!honoured) {
        // Answered, so that a refused stop does not hold its connection open.
        evhttp_send_error(request, 403, "Forbidden");
        return;
    }
    // The time asked for bounds the stop; the stop ends sooner, as soon as what is under way is done,
    // so that leaving the program does not wait it out.
    const auto timeout = query.find("timeout");
    ScheduleLoopExit(timeout != query.end() ? ParseMilliseconds(timeout->second) : 0);
    m_quitting = true;
    m_quitBuffer = CConnectionGuard::BufferOf(request);
    EndLoopWhenSettled();
}

void CHttpServer::OnConnectionsSettled(void* self)
{
    static_cast<CHttpServer*>(self)->EndLoopWhenSettled();
}

void CHttpServer::EndLoopWhenSettled()
{
    if (m_quitting && m_base != nullptr && m_guard != nullptr && !m_guard->HasWorkBesides(m_quitBuffer))
        event_base_loopbreak(m_base);
}

void CHttpServer::ScheduleLoopExit(int milliseconds)
{
    const timeval delay = MillisecondsToTimeval(milliseconds);
    event_base_loopexit(m_base, &delay);
}

void CHttpServer::HandlePost(evhttp_request* request)
{
    m_body.clear();
    m_parts.clear();
    m_fileParts.clear();
    if (!ReadBody(request))
        return;

    if (m_onPost == nullptr) {
        SendNotImplemented(request);
        return;
    }
    m_reply.clear();
    std::string key = FindCmdPart(m_parts);
    if (key.empty())
        key = "wdtda";
    try {
        m_onPost(key, m_parts, m_reply, m_user);
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Http POST handler failed: ") + e.what() + "\n").c_str());
        SendServerError(request);
        return;
    }
    EvbufferPtr output(evbuffer_new());
    if (!output) {
        SendServerError(request);
        return;
    }
    SendBody(request, output.get(), m_reply);
}

bool CHttpServer::ReadBody(evhttp_request* request)
{
    evbuffer* input = evhttp_request_get_input_buffer(request);
    const size_t length = input != nullptr ? evbuffer_get_length(input) : 0;
    if (length == 0) {
        evhttp_send_error(request, HTTP_BADREQUEST, "Empty body");
        return false;
    }
    const char* contentType = evhttp_find_header(evhttp_request_get_input_headers(request), "Content-Type");
    const std::string delimiter = MultipartDelimiter(contentType != nullptr ? contentType : "");
    if (delimiter.empty()) {
        evhttp_send_error(request, HTTP_BADREQUEST, "No multipart boundary");
        return false;
    }
    m_body.resize(length);
    const int moved = evbuffer_remove(input, m_body.data(), length);
    if (moved < 0 || static_cast<size_t>(moved) != length) {
        m_body.clear();
        evhttp_send_error(request, HTTP_BADREQUEST, "Short body");
        return false;
    }
    ParseMultipartBody(m_body.data(), m_body.size(), delimiter, m_parts, m_fileParts);
    return true;
}

void CHttpServer::SendBadRequest(evhttp_request* request)
{
    evhttp_send_error(request, 406, "Bad Request");
}

void CHttpServer::SendNotImplemented(evhttp_request* request)
{
    evhttp_send_error(request, HTTP_NOTIMPLEMENTED, "Request Not Implemented!");
}

std::wstring CHttpServer::FileRoot() const
{
    {
        Utils::ScopedLock lock(m_stateLock);
        if (!m_fileRoot.empty())
            return m_fileRoot;
    }
    return QueryCacheRoot();
}
