#include "classroomserver/HttpServer.h"

#include "classroomserver/FileRoute.h"
#include "datastore/DataRoot.h"
#include "foundation/StringUtils.h"

#include <winsock2.h>
#include <windows.h>

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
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

CHttpServer::CHttpServer()
{
    reply_.reserve(kReplyReserve);
    body_.reserve(kBodyReserve);
}

void CHttpServer::Configure(uint16_t port, HttpGetHandler onGet, HttpPostHandler onPost)
{
    // The loop reads these without a lock, so a running server keeps the settings it started with.
    std::lock_guard<std::mutex> lock(stateLock_);
    if (state_ != State::Stopped)
        return;
    port_ = port;
    onGet_ = onGet;
    onPost_ = onPost;
}

bool CHttpServer::Run(void* user)
{
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (state_ != State::Stopped) {
            lastError_ = "Http server is already running.";
            return false;
        }
        state_ = State::Starting;
        quitRequested_ = false;
        pendingQuitDelay_ = 0;
    }

    WSADATA wsaData;
    const bool winsockStarted = WSAStartup(MAKEWORD(1, 1), &wsaData) == 0;
    user_ = user;
    bool served = false;

    base_ = event_base_new();
    if (base_ == nullptr) {
        KeepLastError("Couldn't create an event_base.");
    } else {
        http_ = evhttp_new(base_);
        if (http_ == nullptr) {
            KeepLastError("couldn't create evhttp.");
        } else {
            evhttp_set_gencb(http_, &CHttpServer::OnRequest, this);
            evhttp_set_max_body_size(http_, static_cast<ev_ssize_t>(kMaxBodySize));
            evhttp_set_max_headers_size(http_, static_cast<ev_ssize_t>(kMaxHeadersSize));
            evhttp_set_timeout(http_, idleTimeoutSeconds_);
            guard_ = std::make_unique<CConnectionGuard>(connectionLimits_);
            const uint16_t port = port_;
            if (!guard_->Attach(base_, http_)) {
                KeepLastError("couldn't set up the connection limits.");
            } else if ((socket_ = evhttp_bind_socket_with_handle(http_, "0.0.0.0", port)) == nullptr) {
                KeepLastError(Utils::FormatString("couldn't bind to port %d.", static_cast<int>(port)));
            } else {
                bool quitWhileStarting = false;
                int quitDelay = 0;
                {
                    std::lock_guard<std::mutex> lock(stateLock_);
                    state_ = State::Listening;
                    quitWhileStarting = quitRequested_;
                    quitDelay = pendingQuitDelay_;
                }
                if (quitWhileStarting)
                    ScheduleLoopExit(quitDelay);
                event_base_dispatch(base_);
                served = true;
            }
        }
    }

    // Freeing the server closes its connections, the quit request's among them, which is how
    // RequestQuit learns that the loop has ended.
    if (http_ != nullptr)
        evhttp_free(http_);
    http_ = nullptr;
    socket_ = nullptr;
    guard_.reset();
    if (base_ != nullptr)
        event_base_free(base_);
    base_ = nullptr;
    OutputDebugStringA("Http server thread ended.\n");
    if (winsockStarted)
        WSACleanup();

    std::lock_guard<std::mutex> lock(stateLock_);
    state_ = State::Stopped;
    quitRequested_ = false;
    return served;
}

int CHttpServer::RequestQuit(int milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    uint16_t port = 0;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (state_ == State::Stopped)
            return 1;
        quitRequested_ = true;
        pendingQuitDelay_ = milliseconds;
        // A server that is still binding honours the flag itself once it listens.
        if (state_ != State::Listening)
            return 1;
        port = port_;
    }

    event_base* base = event_base_new();
    if (base == nullptr)
        return 1;
    evhttp_connection* connection = evhttp_connection_base_new(base, nullptr, kLoopback, port);
    if (connection != nullptr) {
        evhttp_request* request = evhttp_request_new(&CHttpServer::OnQuitReplyDone, base);
        if (request != nullptr) {
            evhttp_add_header(evhttp_request_get_output_headers(request), "Host", kLoopback);
            const std::string uri = Utils::FormatString("/%s?timeout=%d", kQuitPath, milliseconds);
            if (evhttp_make_request(connection, request, EVHTTP_REQ_GET, uri.c_str()) == 0) {
                // The server never answers; its connection closes when its loop has ended. A server
                // stuck in a handler must not hold the caller for ever.
                const timeval bound = MillisecondsToTimeval(milliseconds + kQuitDeliveryMs);
                event_base_loopexit(base, &bound);
                event_base_dispatch(base);
            }
        }
        evhttp_connection_free(connection);
    }
    event_base_free(base);
    return 1;
}

std::string CHttpServer::LastError() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return lastError_;
}

bool CHttpServer::IsListening() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return state_ == State::Listening;
}

void CHttpServer::SetIdleTimeout(int seconds)
{
    std::lock_guard<std::mutex> lock(stateLock_);
    if (state_ == State::Stopped && seconds > 0)
        idleTimeoutSeconds_ = seconds;
}

void CHttpServer::SetConnectionLimits(const ConnectionLimits& limits)
{
    std::lock_guard<std::mutex> lock(stateLock_);
    if (state_ == State::Stopped && limits.maxConnections > 0 && limits.requestGraceSeconds > 0 &&
        limits.minBytesPerSecond > 0 && limits.maxUnfinishedBytes > 0)
        connectionLimits_ = limits;
}

void CHttpServer::SetFileRoot(const std::wstring& root)
{
    std::lock_guard<std::mutex> lock(stateLock_);
    fileRoot_ = root;
}

void CHttpServer::KeepLastError(const std::string& text)
{
    std::lock_guard<std::mutex> lock(stateLock_);
    lastError_ = text;
}

void CHttpServer::OnRequest(evhttp_request* request, void* self)
{
    CHttpServer* server = static_cast<CHttpServer*>(self);
    evhttp_connection* connection = evhttp_request_get_connection(request);
    server->guard_->RequestArrived(request);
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
    evbuffer* output = evbuffer_new();
    if (output == nullptr) {
        SendServerError(request);
        return;
    }
    const char* uri = evhttp_request_get_uri(request);
    std::string path;
    QueryMap query;
    if (!SplitRequestUri(uri != nullptr ? uri : "", path, query)) {
        evhttp_send_error(request, HTTP_BADREQUEST, nullptr);
        evbuffer_free(output);
        return;
    }

    if (path == "file")
        ServeFile(request, query, output);
    else if (path == kQuitPath)
        HandleQuit(request, query);
    else if (!path.empty())
        RouteGet(path, request, query, output, user_);
    else
        SendBadRequest(request);
    evbuffer_free(output);
}

void CHttpServer::RouteGet(const std::string& path, evhttp_request* request, QueryMap& query, evbuffer* output,
                           void* user)
{
    reply_.clear();
    if (onGet_ == nullptr) {
        SendNotImplemented(request);
        return;
    }
    bool answered = false;
    try {
        answered = onGet_(path, query, reply_, user);
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Http GET handler failed: ") + e.what() + "\n").c_str());
        SendServerError(request);
        return;
    }
    if (answered)
        SendBody(request, output, reply_);
    else
        SendBadRequest(request);
}

void CHttpServer::ServeFile(evhttp_request* request, QueryMap& query, evbuffer* output)
{
    const auto pathValue = query.find("path");
    const std::string requested = pathValue != query.end() ? Utils::UrlDecode(pathValue->second) : std::string();
    std::wstring fullPath;
    if (requested.empty() || !ResolveServedFile(FileRoot(), Utils::Utf8ToWide(requested), fullPath)) {
        SendNotFound(request);
        return;
    }

    HANDLE file = CreateFileW(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SendNotFound(request);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        SendNotFound(request);
        return;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        SendNotFound(request);
        return;
    }

    // An empty file cannot be mapped, so it is answered without a file segment.
    if (size.QuadPart > 0) {
        evbuffer_file_segment* segment = evbuffer_file_segment_new(fd, 0, size.QuadPart, EVBUF_FS_CLOSE_ON_FREE);
        if (segment == nullptr) {
            _close(fd);
            SendServerError(request);
            return;
        }
        // The output buffer keeps its own reference: the file closes once it has been sent.
        const int added = evbuffer_add_file_segment(output, segment, 0, size.QuadPart);
        evbuffer_file_segment_free(segment);
        if (added != 0) {
            SendServerError(request);
            return;
        }
    } else {
        _close(fd);
    }
    evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Type",
                      MimeTypeOfPath(Utils::WideToUtf8(fullPath)).c_str());
    evhttp_send_reply(request, HTTP_OK, "OK", output);
}

void CHttpServer::HandleQuit(evhttp_request* request, QueryMap& query)
{
    bool honoured = false;
    if (ComesFromThisMachine(request)) {
        std::lock_guard<std::mutex> lock(stateLock_);
        honoured = quitRequested_;
    }
    if (!honoured) {
        // Answered, so that a refused stop does not hold its connection open.
        evhttp_send_error(request, 403, "Forbidden");
        return;
    }
    const auto timeout = query.find("timeout");
    ScheduleLoopExit(timeout != query.end() ? ParseMilliseconds(timeout->second) : 0);
}

void CHttpServer::ScheduleLoopExit(int milliseconds)
{
    const timeval delay = MillisecondsToTimeval(milliseconds);
    event_base_loopexit(base_, &delay);
}

void CHttpServer::HandlePost(evhttp_request* request)
{
    body_.clear();
    parts_.clear();
    fileParts_.clear();
    if (!ReadBody(request))
        return;

    if (onPost_ == nullptr) {
        SendNotImplemented(request);
        return;
    }
    reply_.clear();
    std::string key = FindCmdPart(parts_);
    if (key.empty())
        key = "wdtda";
    try {
        onPost_(key, parts_, reply_, user_);
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Http POST handler failed: ") + e.what() + "\n").c_str());
        SendServerError(request);
        return;
    }
    evbuffer* output = evbuffer_new();
    if (output == nullptr) {
        SendServerError(request);
        return;
    }
    SendBody(request, output, reply_);
    evbuffer_free(output);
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
    body_.resize(length);
    const int moved = evbuffer_remove(input, body_.data(), length);
    if (moved < 0 || static_cast<size_t>(moved) != length) {
        body_.clear();
        evhttp_send_error(request, HTTP_BADREQUEST, "Short body");
        return false;
    }
    ParseMultipartBody(body_.data(), body_.size(), delimiter, parts_, fileParts_);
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
        std::lock_guard<std::mutex> lock(stateLock_);
        if (!fileRoot_.empty())
            return fileRoot_;
    }
    return QueryCacheRoot();
}
