/*
 * Plays the phone's side and the handlers' side of the classroom server's tests over real loopback
 * sockets. Requests built by the helpers go through SendRaw, which gathers the reply's bytes and
 * has ParseReply split them. On the other side, the recording handlers run within the server and
 * leave what they received in one shared Recorder, read and written under its lock. One event,
 * also shared, holds "block" requests until a test releases them, so it has to be reset before
 * such a request is sent.
 */
#include "tests/classroomserver/ServerTestSupport.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TimerRounds.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace ServerTest {

namespace {

void EnsureWinsock()
{
    // Tests also send from threads of their own, hence call_once. Winsock then stays up until the
    // process ends.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

void ParseReply(const std::string& raw, RawReply& reply)
{
    const size_t lineEnd = raw.find("\r\n");
    if (raw.compare(0, 5, "HTTP/") != 0 || lineEnd == std::string::npos)
        return;
    const size_t space = raw.find(' ');
    if (space == std::string::npos || space > lineEnd)
        return;
    reply.replied = true;
    reply.status = std::atoi(raw.c_str() + space + 1);
    const size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        reply.headers = raw.substr(lineEnd + 2);
        return;
    }
    // The length keeps the last header's line end: with lineEnd 15 and headEnd 21, six characters
    // from 17 give "A: b\r\n". Without headers both positions are equal and the result is empty.
    reply.headers = raw.substr(lineEnd + 2, headEnd - lineEnd);
    reply.body = raw.substr(headEnd + 4);
}

HANDLE BlockedGetEvent()
{
    // Manual reset: once set, it lets later "block" requests through too, until ResetBlockedGet.
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

} // namespace

// Gives the first match, whatever its letter case. A missing header and one with an empty value
// both come back empty.
std::string RawReply::Header(const std::string& name) const
{
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(start, end - start);
        const size_t colon = line.find(':');
        // Equal lengths keep the index below within both strings; a line without a colon gives
        // npos and is passed over.
        if (colon == name.size()) {
            bool same = true;
            for (size_t i = 0; i < colon && same; ++i)
                same = std::tolower(static_cast<unsigned char>(line[i])) ==
                    std::tolower(static_cast<unsigned char>(name[i]));
            if (same) {
                size_t value = colon + 1;
                while (value < line.size() && line[value] == ' ')
                    ++value;
                return line.substr(value);
            }
        }
        start = end + 2;
    }
    return std::string();
}

RawReply SendRaw(uint16_t port, const std::string& request, int timeoutMs)
{
    SendOptions options;
    options.timeoutMs = timeoutMs;
    return SendRaw(port, request, options);
}

RawReply SendRaw(uint16_t port, const std::string& request, const SendOptions& options)
{
    EnsureWinsock();
    const int timeoutMs = options.timeoutMs;
    RawReply reply;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return reply;
    // Port 0 lets the system choose the port; the address is what the server sees as its peer.
    if (options.sourceAddress != nullptr) {
        sockaddr_in source = {};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, options.sourceAddress, &source.sin_addr);
        if (bind(s, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) != 0) {
            closesocket(s);
            return reply;
        }
    }
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    DWORD sendTimeout = static_cast<DWORD>(timeoutMs);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout), sizeof(sendTimeout));
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
        closesocket(s);
        return reply;
    }

    TestSupport::SendAll(s, request);
    // Ends the sending side alone, so the reply can still be read.
    if (options.halfClose)
        shutdown(s, SD_SEND);

    std::string raw;
    // The time for reading starts after the sending, so a call can last longer than timeoutMs.
    // Being fixed, the deadline is not pushed back by a reply that trickles in.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    char buffer[16384];
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        const ULONGLONG left = deadline - now;
        // Seconds and microseconds: 1500 ms left become 1 and 500000.
        timeval wait = {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            break;
        const int n = recv(s, buffer, sizeof(buffer), 0);
        // Zero is an orderly close, a negative value an error such as a reset; both count as
        // closed by the server, while running out of time does not.
        if (n <= 0) {
            reply.closedByServer = true;
            break;
        }
        raw.append(buffer, static_cast<size_t>(n));
    }
    closesocket(s);
    ParseReply(raw, reply);
    reply.raw = raw;
    return reply;
}

RawReply Get(uint16_t port, const std::string& target, int timeoutMs)
{
    // "Connection: close" lets the read loop end at the server's close instead of waiting out
    // timeoutMs.
    return SendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeoutMs);
}

RawReply PostMultipart(uint16_t port, const std::string& contentType, const std::string& body, int timeoutMs)
{
    std::string request = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!contentType.empty())
        request += "Content-Type: " + contentType + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return SendRaw(port, request, timeoutMs);
}

uint16_t FreePort()
{
    EnsureWinsock();
    return TestSupport::FreeLoopbackPort();
}

Recorder& Recorded()
{
    static Recorder recorder;
    return recorder;
}

int RecordedPosts()
{
    Recorder& recorder = Recorded();
    Utils::ScopedLock hold(recorder.lock);
    return recorder.posts;
}

// Echoes what it was given: "/pulse?x=1" is answered "pulse?x=1". A refused request leaves the
// record as it was, and the waits come before the lock, so a held request does not keep others
// from the Recorder.
bool RecordingGet(const std::string& path, QueryMap& query, std::string& reply, void* /*user*/)
{
    if (path == "refuse")
        return false;
    if (path == "block")
        WaitForSingleObject(BlockedGetEvent(), 20000);
    if (path == "hold")
        Sleep(std::min<DWORD>(static_cast<DWORD>(std::strtoul(query["ms"].c_str(), nullptr, 10)), 20000));
    Recorder& recorder = Recorded();
    Utils::ScopedLock hold(recorder.lock);
    recorder.getPath = path;
    recorder.getQuery = query;
    reply = path + "?";
    bool first = true;
    for (const auto& entry : query) {
        reply += (first ? "" : "&") + entry.first + "=" + entry.second;
        first = false;
    }
    return true;
}

bool RecordingPost(const std::string& key, PostPartList& parts, std::string& reply, void* /*user*/)
{
    Recorder& recorder = Recorded();
    Utils::ScopedLock hold(recorder.lock);
    recorder.postKey = key;
    recorder.postParts.clear();
    // Copied by length, so zero bytes in a picture survive. The count goes up under the same lock,
    // so whoever sees it raised finds these parts or later ones.
    for (const auto& part : parts)
        recorder.postParts.push_back({part->name, std::string(part->data, part->length), part->isText});
    ++recorder.posts;
    reply = "posted:" + key;
    return true;
}

void ReleaseBlockedGet()
{
    SetEvent(BlockedGetEvent());
}

void ResetBlockedGet()
{
    ResetEvent(BlockedGetEvent());
}

bool WaitUntilListening(const HttpServerThreadParam& param, int timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (GetTickCount64() < deadline) {
        if (CHttpServer::Instance().IsListening())
            return true;
        // A thread that has ended will never listen, so this fails at once instead of at the
        // deadline.
        if (param.threadHandle == nullptr || WaitForSingleObject(param.threadHandle, 0) == WAIT_OBJECT_0)
            return false;
        Sleep(5);
    }
    return false;
}

bool StartRecordingServer(HttpServerThreadParam& param)
{
    param.onGet = &RecordingGet;
    param.onPost = &RecordingPost;
    param.port = FreePort();
    return StartHttpServerThread(param) && WaitUntilListening(param, 10000);
}

// Runs fn on a worker while the calling thread serves its messages, so fn may wait for that
// thread's windows. False means fn ended late; the call still waits for it, so fn must return.
bool RunOffUiThread(const std::function<void()>& fn, DWORD timeoutMs)
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        fn();
        SetEvent(done);
    });
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool ended = false;
    // The worker's bounded waits end it in any case; serving the window until then lets it end.
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        // Past the deadline the result is already lost, but messages are still served, in waits of
        // 100 ms at most.
        const DWORD wait = now >= deadline ? 100 : static_cast<DWORD>(deadline - now);
        const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, wait, QS_ALLINPUT);
        TestSupport::TimerRounds rounds;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
            if (rounds.CameRound(msg))
                break;
        }
        if (woke == WAIT_OBJECT_0) {
            ended = GetTickCount64() <= deadline;
            break;
        }
    }
    // Joined before the handle is closed, since the worker still uses it in SetEvent.
    worker.join();
    CloseHandle(done);
    return ended;
}

// For a text part the name is the field's name; for others it is the file name, under the field
// "pic". The boundary must not occur in the data. No parts give just the closing line.
std::string MultipartBody(const std::vector<SeenPart>& parts, const std::string& boundary)
{
    std::string body;
    for (const SeenPart& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"";
        if (part.isText)
            body += part.name + "\"\r\n\r\n";
        else
            body += "pic\"; filename=\"" + part.name + "\"\r\nContent-Type: image/jpeg\r\n\r\n";
        body += part.data + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

} // namespace ServerTest
