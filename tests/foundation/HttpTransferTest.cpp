/*
 * Drives the HTTP transfer and form-encoding functions against a test server and compares both
 * ends of each exchange: the request the server recorded, and the code and response text the
 * caller got back. A test usually gives its server a handler that builds the reply, makes
 * transfers to addresses from server.Url, then reads the server's records. Return values are
 * libcurl codes plus the module's own kReplyTooLarge, so an HTTP error status still counts as a
 * finished transfer. Response strings are appended to, so a test that reuses one has to clear it
 * before comparing again. Where transfers run on other threads, the strings and parts they use are
 * declared before the futures and so outlive them.
 */
#include "foundation/FormEncoding.h"
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "tests/support/HttpBodyParsers.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

using TestSupport::HttpReply;
using TestSupport::HttpRequest;
using TestSupport::HttpTestServer;

namespace {

// Header lines the test sends beyond what libcurl always sends.
std::vector<std::string> ExtraHeaderLines(const HttpRequest& request)
{
    std::vector<std::string> extra;
    for (const std::string& line : request.headerLines) {
        // A line without a colon is taken whole as its name, because find then returns npos.
        // "Token:abc 123" gives "Token" and is kept. The comparison is case-sensitive, so "host"
        // would count as extra.
        const std::string name = line.substr(0, line.find(':'));
        if (name != "Host" && name != "Accept" && name != "Content-Length" && name != "Content-Type")
            extra.push_back(line);
    }
    return extra;
}

// Assigns the address of the caller's characters, not a copy, so keep the string alive until the
// upload returns. A temporary will do when the part is built inside the upload call's own argument
// list, since it lives until that full expression ends.
std::shared_ptr<Utils::PostData> MemoryPart(const std::string& name, const std::string& type, const std::string& data)
{
    auto part = std::make_shared<Utils::PostData>();
    part->name = name;
    part->contentType = type;
    part->kind = Utils::PostData::KindData;
    part->data = data.data();
    // The explicit length lets a value contain NUL bytes. It is an int, so values have to stay
    // below 2 GiB.
    part->length = static_cast<int>(data.size());
    return part;
}

// Takes a path in the ANSI code page, as WideToAnsi returns it, and passes on its address; the
// path string has to live as long as the part is in use. No length is set, since the content comes
// from the file.
std::shared_ptr<Utils::PostData> FilePart(const std::string& name, const std::string& type, const std::string& path)
{
    auto part = std::make_shared<Utils::PostData>();
    part->name = name;
    part->contentType = type;
    part->kind = Utils::PostData::KindFile;
    part->data = path.c_str();
    return part;
}

} // namespace

// Sends four requests to one server and then picks them out of its record by position, so the
// order of the calls has to match the indexes used at the end.
TEST(HttpTransferTest, HeaderMapBecomesExactlyItsLines)
{
    HttpTestServer server;
    ASSERT_NE(0, server.Port());
    std::string response;

    // A null map and an empty one are separate cases with the same expected result: no added line.
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("", server.Url("/none"), response, nullptr));
    const Utils::HeaderMap empty;
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("", server.Url("/empty"), response, &empty));
    const Utils::HeaderMap one = {{"Token", "abc 123"}};
    ASSERT_EQ(CURLE_OK, Utils::HttpPost("", server.Url("/one"), "a=1", response, &one));
    const Utils::HeaderMap three = {{"Version", "1.2.3.4"}, {"Source", "pc"}, {"Token", "t"}};
    ASSERT_EQ(CURLE_OK, Utils::HttpPut("", server.Url("/three"), "", response, &three));

    const auto requests = server.Requests();
    // Fatal, because the checks after it index into the list.
    ASSERT_EQ(4u, requests.size());
    EXPECT_TRUE(ExtraHeaderLines(requests[0]).empty());
    EXPECT_TRUE(ExtraHeaderLines(requests[1]).empty());
    EXPECT_EQ(std::vector<std::string>{"Token:abc 123"}, ExtraHeaderLines(requests[2]));
    // In map order, with no blank after the colon.
    EXPECT_EQ((std::vector<std::string>{"Source:pc", "Token:t", "Version:1.2.3.4"}), ExtraHeaderLines(requests[3]));
}

// The handler echoes "METHOD:body", so one string comparison proves both the verb and the body
// that arrived.
TEST(HttpTransferTest, MethodsSendTheirBodiesAndAppendTheReply)
{
    HttpTestServer server;
    server.SetHandler(
        [](const HttpRequest& request) { return HttpReply::Text(200, request.method + ":" + request.body); });

    // Text already in the string has to survive: the echo lands after "kept|".
    std::string response = "kept|";
    ASSERT_EQ(CURLE_OK, Utils::HttpPost("", server.Url("/post"), "x=1&y=2", response));
    EXPECT_EQ("kept|POST:x=1&y=2", response);

    // Without this the PUT echo would follow the POST one and the comparison would fail.
    response.clear();
    ASSERT_EQ(CURLE_OK, Utils::HttpPut("", server.Url("/put"), "{\"a\":\"中文\"}", response));
    EXPECT_EQ("PUT:{\"a\":\"中文\"}", response);

    response.clear();
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("", server.Url("/get?id=7"), response));
    EXPECT_EQ("GET:", response);
    EXPECT_EQ("/get?id=7", server.LastRequest().target);

    // A body with a NUL byte in it goes out whole.
    response.clear();
    // The length of 3 is needed: built from the literal alone, the string would end at the NUL and
    // hold just "a".
    const std::string binary("a\0b", 3);
    ASSERT_EQ(CURLE_OK, Utils::HttpPost("", server.Url("/post"), binary, response));
    // Compared with the server's record, which shows what went out independently of how the reply
    // was read.
    EXPECT_EQ(binary, server.LastRequest().body);
}

// The return value tells whether the transfer worked, not what the server thought of the request.
// A 404 gives CURLE_OK with the error page in the response, so a caller has to judge the content
// itself.
TEST(HttpTransferTest, ErrorStatusIsNotAFailure)
{
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) { return HttpReply::Text(404, "<h1>没有</h1>"); });

    std::string response;
    EXPECT_EQ(CURLE_OK, Utils::HttpGet("", server.Url("/missing"), response));
    EXPECT_EQ("<h1>没有</h1>", response);
    response.clear();
    EXPECT_EQ(CURLE_OK, Utils::HttpPost("", server.Url("/missing"), "", response));
    EXPECT_EQ("<h1>没有</h1>", response);
}

// Three failures at different stages: a connection closed without an answer, a connection refused,
// and a URL with no host, which fails before anything is sent.
TEST(HttpTransferTest, NetworkFailuresReturnLibcurlCodes)
{
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) { return HttpReply::Drop(); });
    std::string response;
    EXPECT_EQ(CURLE_GOT_NOTHING, Utils::HttpGet("", server.Url("/drop"), response));

    // Nothing listens on the port of a stopped server.
    HttpTestServer closed;
    // Taken while the server is still running, so that the address holds a port that was really in
    // use.
    const std::string url = closed.Url("/");
    closed.Stop();
    EXPECT_EQ(CURLE_COULDNT_CONNECT, Utils::HttpGet("", url, response));
    EXPECT_EQ(CURLE_URL_MALFORMAT, Utils::HttpPost("", "http://", "", response));
}

TEST(HttpTransferTest, StalledRepliesTimeOut)
{
    // Four stalled requests at once: text requests give up after 6 s, a multipart upload once nothing
    // has moved for its stall limit (here 2 s; libcurl judges the speed over its last five seconds, so
    // the stall shows that much later).
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) { return HttpReply::Stall(); });
    using Clock = std::chrono::steady_clock;
    // Starts the transfer on its own thread and yields its code with the seconds it took.
    // std::launch::async matters: a deferred call would run only inside get(), one after another,
    // and the stalls would add up. The function is captured by copy because the thread outlives
    // this call's parameter.
    auto timed = [](std::function<int()> transfer) {
        return std::async(std::launch::async, [transfer] {
            const auto start = Clock::now();
            const int code = transfer();
            return std::make_pair(code, std::chrono::duration<double>(Clock::now() - start).count());
        });
    };
    // One response per transfer, as the four threads write at the same time. They stand before the
    // futures, whose destructors wait for their threads, so the strings outlive the writers.
    std::string r1, r2, r3, r4;
    const std::string field = "v";
    auto post = timed([&] { return Utils::HttpPost("", server.Url("/p"), "a", r1); });
    auto put = timed([&] { return Utils::HttpPut("", server.Url("/u"), "a", r2); });
    auto get = timed([&] { return Utils::HttpGet("", server.Url("/g"), r3); });
    auto form = timed([&] {
        return Utils::HttpPostForm("", server.Url("/f"), {MemoryPart("k", "text/plain", field)}, r4, nullptr, nullptr,
                                   2);
    });

    // Each thread measures its own time, so the order of these waits does not affect the figures.
    // The range of 5.5 to 9 s surrounds the 6 s limit with some room for a slow machine.
    for (auto* pending : {&post, &put, &get}) {
        const auto result = pending->get();
        EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, result.first);
        EXPECT_GE(result.second, 5.5);
        EXPECT_LT(result.second, 9.0);
    }
    const auto formResult = form.get();
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, formResult.first);
    // The stall limit of 2 s plus the five-second window makes about 7 s, so 13 s leaves some 6 s
    // of slack.
    EXPECT_GE(formResult.second, 1.5);
    EXPECT_LT(formResult.second, 13.0);
}

// A reply longer than any the web service sends fails every kind of request with kReplyTooLarge,
// refused at its announced length or cut off once the limit has arrived, and no more of it is read or
// kept; one of exactly the limit is read whole.
TEST(HttpTransferTest, AReplyPastTheLimitFailsWithoutBeingReadWhole)
{
    // Declared before any server because the handlers refer to it rather than copy it; it has to
    // outlive them.
    const std::string block(64 * 1024, 'x');
    const size_t limitBlocks = Utils::kReplyLimitBytes / block.size();
    // The division rounds down, so this makes sure that whole blocks add up to exactly the limit.
    // Otherwise the last part of the test would send a little less and miss the boundary.
    ASSERT_EQ(Utils::kReplyLimitBytes, limitBlocks * block.size());
    const auto serve = [&block](HttpTestServer& server, size_t blocks, bool announced) {
        // The count and the flag are captured by value, since the handler runs after serve has
        // returned and its parameters are gone.
        server.SetHandler([&block, blocks, announced](const HttpRequest&) {
            HttpReply reply = HttpReply::Text(200, block);
            // The reply's full length is blocks times 64 KiB, without a string of that size having
            // to be built here.
            reply.repeat = blocks;
            reply.announceLength = announced;
            return reply;
        });
    };
    const std::string field = "v";
    // Brings functions with different parameters to one signature, so that the loop treats every
    // kind of request alike.
    struct Transfer {
        const char* name;
        std::function<int(const std::string& url, std::string& response)> run;
    } transfers[] = {
        {"GET", [](const std::string& url, std::string& r) { return Utils::HttpGet("", url, r); }},
        {"POST", [](const std::string& url, std::string& r) { return Utils::HttpPost("", url, "a", r); }},
        {"PUT", [](const std::string& url, std::string& r) { return Utils::HttpPut("", url, "a", r); }},
        {"GET until stopped",
         [](const std::string& url, std::string& r) {
             return Utils::HttpGetUntilStopped("", url, r, nullptr, nullptr);
         }},
        {"multipart",
         [&field](const std::string& url, std::string& r) {
             return Utils::HttpPostForm("", url, {MemoryPart("k", "text/plain", field)}, r);
         }},
    };
    for (const bool announced : {true, false}) {
        for (const Transfer& transfer : transfers) {
            SCOPED_TRACE(std::string(announced ? "announced, " : "not announced, ") + transfer.name);
            // A new server for each of the ten combinations keeps its count of sent bytes to a
            // single transfer.
            HttpTestServer server;
            // Four times the limit leaves a clear gap: a client that read everything would go well
            // past the bound of twice the limit checked at the end.
            serve(server, 4 * limitBlocks, announced);
            // These 4 bytes are the 4 added to the limit in the size checks.
            std::string response = "kept";
            const int result = transfer.run(server.Url("/reply"), response);
            // A busy machine can end the transfer at its time limit before the limit's bytes have come:
            // then nothing says the reply is too large yet; once they have come, it fails as too large.
            if (result == CURLE_OPERATION_TIMEDOUT)
                EXPECT_LT(response.size(), 4 + Utils::kReplyLimitBytes) << "timed out past the limit";
            else
                EXPECT_EQ(Utils::kReplyTooLarge, result);
            EXPECT_EQ(0u, response.find("kept")) << "the reply is appended";
            EXPECT_LE(response.size(), 4 + Utils::kReplyLimitBytes);
            server.Stop();
            // What the connection buffers beside the limit, never the reply of four times its size.
            EXPECT_LT(server.BodyBytesSent(), 2 * Utils::kReplyLimitBytes);
        }
    }

    // The boundary from the other side: exactly the limit, unannounced, so the client has to count
    // the bytes. The response starts empty, hence no 4 in these checks.
    HttpTestServer server;
    serve(server, limitBlocks, false);
    std::string response;
    const int result = Utils::HttpGet("", server.Url("/reply"), response);
    // A busy machine may not move the limit's bytes within a plain request's time limit: then it times out
    // short of them, never refused as too large.
    if (result == CURLE_OPERATION_TIMEDOUT) {
        EXPECT_LT(response.size(), Utils::kReplyLimitBytes);
    } else {
        EXPECT_EQ(CURLE_OK, result);
        EXPECT_EQ(Utils::kReplyLimitBytes, response.size());
    }
}

TEST(HttpTransferTest, UploadEndsOnceItsOwnerStops)
{
    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) { return HttpReply::Stall(); });
    // Atomic because this thread sets it while the upload's thread may be reading it through the
    // stop callback.
    std::atomic<bool> stopped{false};
    Utils::CTransferStop stop([&] { return stopped.load(); });
    const std::string field = "v";
    std::string response;
    // Declared last so that it is destroyed first: if an assertion returns early, the future's
    // destructor still waits for the thread before the flag, the stop object and the response go
    // away.
    auto upload = std::async(std::launch::async, [&] {
        return Utils::HttpPostForm("", server.Url("/f"), {MemoryPart("k", "text/plain", field)}, response, nullptr,
                                   &stop);
    });
    // The upload waits on the stalled reply until its owner stops it.
    EXPECT_EQ(std::future_status::timeout, upload.wait_for(std::chrono::seconds(2)));
    stopped = true;
    ASSERT_EQ(std::future_status::ready, upload.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, upload.get());
    // With the call over, the stop object must no longer refer to the transfer, or a later use
    // would reach one that has ended.
    EXPECT_EQ(nullptr, stop.m_transferHandle);
}

TEST(HttpTransferTest, MultipartArrivesFieldByField)
{
    TestSupport::TempFolder folder;
    // The length of 12 carries the content past its embedded NUL, where the literal would
    // otherwise end after 8 bytes.
    const std::string picture("\x89PNG\r\n\x1a\n\0\x01\x02\xff", 12);
    ASSERT_TRUE(folder.Write(L"答题 图片.png", picture));
    // Bigger than libcurl's upload buffer, so that it is read in several chunks.
    std::string large(300 * 1024, '\0');
    // The bytes run 3, 10, 17 and so on. As 7 is odd, the pattern passes through all 256 byte
    // values before repeating, so NULs and line breaks occur, and a chunk shifted by anything but
    // a multiple of 256 shows up.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(folder.Write(L"large.bin", large));
    // Kept in named variables because the file parts hold on to the address of the path.
    const std::string picturePath = Utils::WideToAnsi(folder.File(L"答题 图片.png"));
    const std::string largePath = Utils::WideToAnsi(folder.File(L"large.bin"));

    HttpTestServer server;
    server.SetHandler([](const HttpRequest&) { return HttpReply::Text(200, "{\"ret\":0}"); });
    // Multipart values travel unescaped, so '&', '+' and '#' must arrive as they are. The final
    // line break meets the one that belongs to the boundary, and only the latter may be dropped.
    const std::string text = "学生 答案 & a=b+c#d\r\n";
    const Utils::HeaderMap headers = {{"Token", "tk"}};
    std::string response;
    // The null entry is to be skipped: five entries go in and four parts arrive, with "blob"
    // following "empty" directly.
    const int result = Utils::HttpPostForm("", server.Url("/upload"),
                                           {MemoryPart("answer", "text/plain; charset=utf-8", text),
                                            FilePart("file", "image/png", picturePath), MemoryPart("empty", "", ""),
                                            nullptr, FilePart("blob", "application/octet-stream", largePath)},
                                           response, &headers);
    ASSERT_EQ(CURLE_OK, result);
    // The reply's status line and headers come first, then the body.
    EXPECT_EQ(0u, response.find("HTTP/1.1 200 OK\r\n"));
    // The last 13 characters are the 4 that end the headers and the 9 of the body. The other
    // transfer functions give the body alone, so callers of this one have to split the two.
    EXPECT_EQ("\r\n\r\n{\"ret\":0}", response.substr(response.size() - 13));

    const HttpRequest request = server.LastRequest();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("tk", request.Header("Token"));
    const auto parts = TestSupport::ParseMultipart(request.body, request.Header("Content-Type"));
    ASSERT_EQ(4u, parts.size());

    EXPECT_EQ("answer", parts[0].name);
    // Only parts read from a file carry a file name; a server commonly tells uploads from plain
    // fields by it.
    EXPECT_FALSE(parts[0].hasFileName);
    EXPECT_EQ("text/plain; charset=utf-8", parts[0].contentType);
    EXPECT_EQ(text, parts[0].data);

    EXPECT_EQ("file", parts[1].name);
    EXPECT_TRUE(parts[1].hasFileName);
    EXPECT_EQ("答题 图片.png", parts[1].fileName); // UTF-8, whatever the ANSI code page
    EXPECT_EQ("image/png", parts[1].contentType);
    EXPECT_EQ("binary", parts[1].Header("Content-Transfer-Encoding"));
    EXPECT_EQ(picture, parts[1].data);

    EXPECT_EQ("empty", parts[2].name);
    EXPECT_EQ("", parts[2].data);

    EXPECT_EQ("blob", parts[3].name);
    EXPECT_EQ("large.bin", parts[3].fileName);
    EXPECT_EQ(large.size(), parts[3].data.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KiB of binary data twice.
    EXPECT_TRUE(large == parts[3].data);
}

// A file that cannot be read has to be noticed before connecting, so the server never sees half an
// upload. The connection count of 0 proves it, where an empty request list would not.
TEST(HttpTransferTest, MultipartWithMissingFileSendsNothing)
{
    TestSupport::TempFolder folder;
    HttpTestServer server;
    std::string response;
    const std::string missing = Utils::WideToAnsi(folder.File(L"不存在.jpg"));
    EXPECT_EQ(CURLE_READ_ERROR,
              Utils::HttpPostForm("", server.Url("/upload"), {FilePart("file", "image/jpeg", missing)}, response));
    EXPECT_EQ(0u, server.ConnectionCount());
}

TEST(HttpTransferTest, FormValuesReachTheServerUnchanged)
{
    // The values, and one name, hold characters that would split or change a field if sent
    // unescaped: "a&b=c+d#e" would break at '&', and '#' would end a query.
    const Utils::FormFields fields = {
        {"name", "张三"}, {"expr", "a&b=c+d#e"}, {"blank", "x y"},   {"pct", "100%"},
        {"empty", ""},    {"键 &=", "值"},       {"slash", "a/b?c"},
    };
    HttpTestServer server;
    std::string response;

    ASSERT_EQ(CURLE_OK, Utils::HttpPost("", server.Url("/form"), Utils::EncodeFormFields(fields), response));
    EXPECT_EQ(fields, TestSupport::ParseUrlEncoded(server.LastRequest().body));

    // The same fields go through the query this time. The path must still be "/q", although one
    // value contains both '/' and '?'.
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("", Utils::AppendQuery(server.Url("/q"), fields), response));
    EXPECT_EQ("/q", server.LastRequest().Path());
    EXPECT_EQ(fields, TestSupport::ParseUrlEncoded(server.LastRequest().Query()));

    // A URL that already has a query is continued with '&'.
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("", Utils::AppendQuery(server.Url("/q?a=1"), {{"b", "&"}}), response));
    // The '&' inside the value becomes %26 while the joining one stays plain, which keeps the two
    // apart.
    EXPECT_EQ("a=1&b=%26", server.LastRequest().Query());
}

TEST(HttpTransferTest, EscapingKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ("", Utils::EscapeUrlValue(""));
    EXPECT_EQ("AZaz09-._~", Utils::EscapeUrlValue("AZaz09-._~"));
    // A space becomes %20, not '+', and the hex digits are upper case.
    EXPECT_EQ("%26%3D%2B%23%20%25%2F%3F", Utils::EscapeUrlValue("&=+# %/?"));
    // Escaping works on UTF-8 bytes, so this one character gives three escapes.
    EXPECT_EQ("%E4%B8%AD", Utils::EscapeUrlValue("中"));
    EXPECT_EQ("%00a", Utils::EscapeUrlValue(std::string("\0a", 2)));
    EXPECT_EQ("", Utils::EncodeFormFields({}));
    // With no fields the URL stays as it is, without a trailing '?'.
    EXPECT_EQ("http://h/p", Utils::AppendQuery("http://h/p", {}));

    // Values of several megabytes, beyond what libcurl escapes in one call, are escaped whole.
    const std::string big(5 * 1024 * 1024, '&');
    const std::string escaped = Utils::EscapeUrlValue(big);
    // Each '&' becomes three characters, so 5 MiB grow to 15 MiB. The last six are then checked to
    // show that the end was not cut.
    ASSERT_EQ(big.size() * 3, escaped.size());
    EXPECT_EQ("%26%26", escaped.substr(escaped.size() - 6));
}

// libcurl takes any count other than the one it offered as a write error and ends the transfer.
// Returning 0 for a null buffer or target therefore stops it instead of losing data silently.
TEST(HttpTransferTest, WriteCallbackRefusesNullTargets)
{
    char data[] = "abc";
    std::string text;
    // The byte count is size times items, here 1 * 3, and the result has to equal it.
    EXPECT_EQ(3u, Utils::CurlWriteToString(data, 1, 3, &text));
    EXPECT_EQ("abc", text);
    EXPECT_EQ(0u, Utils::CurlWriteToString(data, 1, 3, nullptr));
    EXPECT_EQ(0u, Utils::CurlWriteToString(nullptr, 1, 3, &text));
}

TEST(HttpTransferTest, TransfersRunOnSeveralThreadsAtOnce)
{
    HttpTestServer server;
    server.SetHandler([](const HttpRequest& request) { return HttpReply::Text(200, request.target); });
    std::vector<std::future<std::pair<int, std::string>>> results;
    for (int i = 0; i < 12; ++i) {
        // The index is captured by value, because the loop changes it while the threads run. Each
        // thread asks for its own path and gets it echoed, so a reply mixed up between transfers
        // would show.
        results.push_back(std::async(std::launch::async, [&server, i] {
            std::string response;
            const int code = Utils::HttpGet("", server.Url("/n" + std::to_string(i)), response);
            return std::make_pair(code, response);
        }));
    }
    for (int i = 0; i < 12; ++i) {
        const auto result = results[i].get();
        EXPECT_EQ(CURLE_OK, result.first);
        EXPECT_EQ("/n" + std::to_string(i), result.second);
    }
}

TEST(HttpTransferTest, FirstUseOfLibcurlFromSeveralThreads)
{
    // In this process libcurl is set up already; a child process running only the test above makes
    // its twelve threads the first users, racing for the global set-up.
    wchar_t program[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, program, MAX_PATH));
    // The quotes keep a program path with spaces in one piece. The filter repeats the other test's
    // name as text, so renaming that test means changing it here as well; otherwise the child
    // would have nothing to run.
    std::wstring commandLine =
        std::wstring(L"\"") + program + L"\" --gtest_filter=HttpTransferTest.TransfersRunOnSeveralThreadsAtOnce";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, hence the address of a modifiable string's
    // first character.
    ASSERT_TRUE(
        CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    // Starts as a failure, so an exit code that cannot be read does not pass for success.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    // Ending a hung child and closing both handles come before the assertions, since a failed
    // ASSERT returns at once and would leave them behind.
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the child test program did not end within 60 s";
    EXPECT_EQ(0u, exitCode);
}

TEST(HttpTransferTest, DebugTracePrintsExactlyTheBytesGiven)
{
    char data[] = "GET /x HTTP/1.1";
    testing::internal::CaptureStdout();
    // The text is longer than the sizes passed, so only "GET /x" and "GET" may appear. The trace
    // goes by the size, as libcurl's data is not NUL-terminated; the other two kinds print
    // nothing.
    EXPECT_EQ(0, Utils::CurlDebugTrace(nullptr, CURLINFO_HEADER_OUT, data, 6, nullptr));
    EXPECT_EQ(0, Utils::CurlDebugTrace(nullptr, CURLINFO_DATA_IN, data, 3, nullptr));
    EXPECT_EQ(0, Utils::CurlDebugTrace(nullptr, CURLINFO_TEXT, data, 3, nullptr));
    EXPECT_EQ(0, Utils::CurlDebugTrace(nullptr, CURLINFO_SSL_DATA_IN, data, 3, nullptr));
    // Moves what stdio still buffers into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ("[HEADER_OUT]GET /x\n[DATA_IN]GET\n", testing::internal::GetCapturedStdout());

    // A non-empty debug text turns the trace on for a transfer.
    HttpTestServer server;
    std::string response;
    testing::internal::CaptureStdout();
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("trace", server.Url("/traced"), response));
    std::fflush(stdout);
    const std::string trace = testing::internal::GetCapturedStdout();
    // Searched for rather than compared whole, because the trace also holds header lines that this
    // test does not fix.
    EXPECT_NE(std::string::npos, trace.find("[HEADER_OUT]GET /traced HTTP/1.1\r\n")) << trace;
    EXPECT_NE(std::string::npos, trace.find("[HEADER_IN]HTTP/1.1 200 OK\r\n")) << trace;

    testing::internal::CaptureStdout();
    ASSERT_EQ(CURLE_OK, Utils::HttpGet("", server.Url("/quiet"), response));
    std::fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}
