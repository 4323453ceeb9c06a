#pragma once

// The classroom server of the running program as the classroom's phones reach it on 127.0.0.1:8888:
// GET requests of the remote and the answer apps, multipart posts of pictures. The caller has started
// Winsock (WSAStartup, declared here); every wait is bounded.

// Winsock 2 goes before the rest of the system's headers.
#include <winsock2.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace E2E {

// A reply's status line and body; both empty when nothing came.
struct ServerReply {
    std::string status;
    std::string body;
};

// How long a reply of the server may take before the test gives up: the UI thread answers most requests
// at once (well under a second quiet), so this only ends a request that would never be answered, far past
// what a loaded machine takes.
constexpr DWORD kReplyWaitMs = 30000;
// A day or a lesson the remote chooses is loaded from the web service first; the server waits up to 10 s.
constexpr DWORD kLoadReplyWaitMs = 45000;
// The status line of a request the server took.
extern const char kOkStatusLine[];

// The server's answer to a GET of `target` (path and query).
ServerReply Ask(const std::string& target, DWORD replyWaitMs = kReplyWaitMs);

// Asks `target` every 500 ms until the server takes it (the UI thread may be busy loading at first).
ServerReply AskUntilTaken(const std::string& target, DWORD timeoutMs);

// Asks `target` like Ask, and again, a few times, while the server refuses it unread (406): a UI thread
// busy past the server's short wait is refused so, and nothing of the request was done.
ServerReply AskServed(const std::string& target, DWORD replyWaitMs = kReplyWaitMs);

// A multipart post of text fields (name, value) and files (field name, path; the file's own name goes
// with it) to the server, sent again every 500 ms while its reply's body is not `wanted`, until
// `timeoutMs`: the last reply's body.
std::string PostFormUntil(const std::vector<std::pair<std::string, std::string>>& texts,
                          const std::vector<std::pair<std::string, std::wstring>>& files, const std::string& wanted,
                          DWORD timeoutMs);

} // namespace E2E
