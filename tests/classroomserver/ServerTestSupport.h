#pragma once

// What the classroom server's tests share: a raw HTTP client for request lines and bodies that no
// well-behaved client would send, a free loopback port, and a server thread run with the tests'
// own callbacks.

#include "classroomserver/HttpServerThread.h"
#include "foundation/CriticalSection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ServerTest {

// How long a test's tear-down gives the server thread to stop. The stop itself is the lifecycle tests'
// subject; here the server must just be gone, and only a hang should take this long: on a busy two-core
// machine the loop that has just seen a thousand connections of a flood close took over 5 s to end, and
// a server left running fails every later test of the process on its port.
constexpr DWORD kTearDownStopMs = 60000;

struct RawReply {
    bool replied = false; // a status line arrived before the time limit
    bool closedByServer = false; // the server ended the connection before the time limit
    int status = 0;
    std::string headers; // the header block, without the status line
    std::string body;
    std::string raw; // every byte that arrived, pipelined replies included

    std::string Header(const std::string& name) const;
};

struct SendOptions {
    int timeoutMs = 5000;
    // Shut the sending side once the request is out, as simple clients and scripts do.
    bool halfClose = false;
    // Send from this loopback address instead of 127.0.0.1: the server then sees a peer that is not
    // 127.0.0.1.
    const char* sourceAddress = nullptr;
};

// Sends `request` as it stands to 127.0.0.1:`port` and reads until the server closes the connection
// or the time limit passes.
RawReply SendRaw(uint16_t port, const std::string& request, const SendOptions& options);
RawReply SendRaw(uint16_t port, const std::string& request, int timeoutMs = 5000);

// "GET <target> HTTP/1.1" with Host and "Connection: close".
RawReply Get(uint16_t port, const std::string& target, int timeoutMs = 5000);

// A multipart POST with the given Content-Type value and body.
RawReply PostMultipart(uint16_t port, const std::string& contentType, const std::string& body, int timeoutMs = 5000);

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
uint16_t FreePort();

// One part as a handler saw it, copied out of the server's body buffer.
struct SeenPart {
    std::string name;
    std::string data;
    bool isText = true;
};

// What the test callbacks recorded on the server thread.
struct Recorder {
    Utils::CriticalSection lock;
    std::string getPath;
    QueryMap getQuery;
    std::string postKey;
    std::vector<SeenPart> postParts;
    int posts = 0;
};

Recorder& Recorded();
// How many POSTs the recording callback has seen.
int RecordedPosts();

// GET: the path "refuse" is refused; "block" waits until ReleaseBlockedGet (at most 20 s); "hold" holds
// the server's thread for the query's "ms" (at most 20 s), as a handler waiting on the UI thread does; every other
// path is answered with "path?k=v&k=v" of what arrived (keys in map order).
bool RecordingGet(const std::string& path, QueryMap& query, std::string& reply, void* user);
// POST: records key and parts and answers "posted:" + key.
bool RecordingPost(const std::string& key, PostPartList& parts, std::string& reply, void* user);
void ReleaseBlockedGet();
void ResetBlockedGet();

// Starts the server thread with the recording callbacks on a free port and waits until it listens.
bool StartRecordingServer(HttpServerThreadParam& param);
// Waits up to `timeoutMs` until the server listens (true) or its thread has ended (false).
bool WaitUntilListening(const HttpServerThreadParam& param, int timeoutMs);

// Runs `fn` on a thread of its own while this thread serves its windows, as a UI thread does for the
// server's calls onto it; false when it did not end within `timeoutMs` (it is still waited for, so that
// nothing outlives the caller).
bool RunOffUiThread(const std::function<void()>& fn, DWORD timeoutMs);

// A multipart body of `parts` between `boundary` lines: text fields, and files by their names.
std::string MultipartBody(const std::vector<SeenPart>& parts, const std::string& boundary);

} // namespace ServerTest
