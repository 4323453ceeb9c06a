#include "tests/e2e/ClassroomRequests.h"

#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"

#include <memory>

namespace E2E {

namespace {

const u_short kServerPort = 8888;
const char kServerUrl[] = "http://127.0.0.1:8888/";
const DWORD kRetryMs = 500;
// A refusal of a busy UI thread passes within a few seconds, on a loaded machine as well (a window that
// opens holds the lesson window for over 1.5 s there); one that stays is the test's answer.
const int kServedAsks = 8;
// The server closes the connection after its reply; this many reads take the largest reply it gives.
const int kMostReads = 64;

} // namespace

const char kOkStatusLine[] = "HTTP/1.1 200 OK";

ServerReply Ask(const std::string& target, DWORD replyWaitMs)
{
    ServerReply answer;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return answer;
    const DWORD wait = replyWaitMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kServerPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char buffer[4096];
        for (int reads = 0; reads < kMostReads; ++reads) {
            const int got = recv(s, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    closesocket(s);
    answer.status = reply.substr(0, reply.find("\r\n"));
    const size_t body = reply.find("\r\n\r\n");
    if (body != std::string::npos)
        answer.body = reply.substr(body + 4);
    return answer;
}

ServerReply AskUntilTaken(const std::string& target, DWORD timeoutMs)
{
    ServerReply reply = Ask(target);
    for (DWORD waited = 0; reply.status != kOkStatusLine && waited < timeoutMs; waited += kRetryMs) {
        Sleep(kRetryMs);
        reply = Ask(target);
    }
    return reply;
}

ServerReply AskServed(const std::string& target, DWORD replyWaitMs)
{
    const char kRefused[] = "HTTP/1.1 406";
    ServerReply reply = Ask(target, replyWaitMs);
    for (int again = 0; again < kServedAsks && reply.status.rfind(kRefused, 0) == 0; ++again) {
        Sleep(kRetryMs);
        reply = Ask(target, replyWaitMs);
    }
    return reply;
}

std::string PostFormUntil(const std::vector<std::pair<std::string, std::string>>& texts,
                          const std::vector<std::pair<std::string, std::wstring>>& files, const std::string& wanted,
                          DWORD timeoutMs)
{
    // The parts point into these: they live as long as the posts.
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const auto& file : files)
        paths.push_back(Utils::WideToAnsi(file.second));
    std::vector<std::shared_ptr<Utils::PostData>> parts;
    for (const auto& text : texts) {
        auto part = std::make_shared<Utils::PostData>();
        part->name = text.first;
        part->data = text.second.data();
        part->length = static_cast<int>(text.second.size());
        parts.push_back(part);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        auto part = std::make_shared<Utils::PostData>();
        part->name = files[i].first;
        part->kind = Utils::PostData::KindFile;
        part->data = paths[i].c_str();
        parts.push_back(part);
    }
    std::string body;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        std::string reply;
        Utils::HttpPostForm(std::string(), kServerUrl, parts, reply);
        // The reply comes with its headers (and a "100 Continue" before them): the body is after the last.
        const size_t start = reply.rfind("\r\n\r\n");
        body = start == std::string::npos ? reply : reply.substr(start + 4);
        if (body == wanted || GetTickCount64() >= deadline)
            return body;
        Sleep(kRetryMs);
    }
}

} // namespace E2E
