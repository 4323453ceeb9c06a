/*
 * Sends requests through WebApiClient to an HTTP server run by the test and checks how each
 * outcome becomes a success flag and an error text. A test first gives the server a handler that
 * makes the reply, then sends through the client, and last reads the client's error text or the
 * request the server recorded. The error text outlasts a request, so several tests plant "earlier"
 * beforehand to tell a replaced text from one left alone. Texts are compared in the ANSI code
 * page, which is how the client keeps them.
 */
#include "webclient/WebApiClient.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

using TestSupport::HttpReply;
using TestSupport::HttpRequest;
using TestSupport::HttpTestServer;

namespace {

class RequestFrameTest : public ::testing::Test {
protected:
    RequestFrameTest() : m_client(&m_user) { }

    // Sends a GET whose reply is `body`; the frame's result.
    bool Exchange(const std::string& body, const char* prefix = "前缀")
    {
        m_server.SetHandler([body](const HttpRequest&) { return HttpReply::Text(200, body); });
        Json::Value reply;
        return m_client.SendRequest(m_server.Url("/route"), nullptr, reply, prefix, false, kMethodGet);
    }

    HttpTestServer m_server;
    UserInfo m_user;
    // Takes the address of m_user, so it is declared after it: the user is built before the client
    // and destroyed after it.
    WebApiClient m_client;
};

} // namespace

TEST_F(RequestFrameTest, RetDecidesSuccess)
{
    struct Case {
        const char* reply;
        bool succeeds;
    };
    // The reply is refused when ret is true or a number other than 0. A missing ret, null and
    // false count as 0, so {"data":1} succeeds while -3 fails just as 1 does.
    const Case cases[] = {
        {R"({"ret":0,"data":[]})", true},   {R"({"data":1})", true},           {R"({"ret":null})", true},
        {R"({"ret":false})", true},         {R"({"ret":1,"msg":"x"})", false}, {R"({"ret":true,"msg":"x"})", false},
        {R"({"ret":-3,"msg":"x"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(c.succeeds, Exchange(c.reply));
    }
}

TEST_F(RequestFrameTest, RefusalKeepsTheServiceMessageInTheAnsiCodePage)
{
    EXPECT_FALSE(Exchange(R"({"ret":1,"msg":"班级不存在"})"));
    EXPECT_EQ(Utils::Utf8ToAnsi("班级不存在"), m_client.GetLastErrorText());
    EXPECT_EQ(m_client.GetLastErrorText(), m_client.GetThreadErrorText());
}

TEST_F(RequestFrameTest, RetOfAnotherTypeFailsWithTheLibrarysText)
{
    // None of these gives a ret that is accepted as a number: even the string "0" fails, and [1,2]
    // is not an object. The wording is the JSON library's, so the test asks for a new, non-empty
    // text and not for an exact one.
    for (const char* reply : {R"({"ret":"0"})", R"({"ret":[0]})", R"({"ret":{}})", R"([1,2])"}) {
        SCOPED_TRACE(reply);
        m_client.SetLastErrorText("earlier");
        EXPECT_FALSE(Exchange(reply));
        EXPECT_NE("earlier", m_client.GetLastErrorText());
        EXPECT_FALSE(m_client.GetLastErrorText().empty());
    }
}

TEST_F(RequestFrameTest, ReplyThatIsNotJsonKeepsTheEarlierError)
{
    m_client.SetLastErrorText("earlier");
    EXPECT_FALSE(Exchange("<html><body>502 Bad Gateway</body></html>"));
    EXPECT_FALSE(Exchange(R"({"ret":0,"data":[)"));
    EXPECT_FALSE(Exchange(""));
    EXPECT_EQ("earlier", m_client.GetLastErrorText());
}

// Nesting past the JSON reader's stack limit: the reader raises instead of reporting, in a few kilobytes.
std::string Nested(const char* open, const char* close, int depth, const std::string& around = "%")
{
    std::string nested;
    for (int i = 0; i < depth; ++i)
        nested += open;
    for (int i = 0; i < depth; ++i)
        nested += close;
    // The first '%' of around marks where the nested text goes: Nested("[", "]", 2,
    // R"({"ret":%})") gives {"ret":[[]]}. There must be one, since npos + 1 wraps to 0 and would
    // put the whole of around on both sides.
    const size_t at = around.find('%');
    return around.substr(0, at) + nested + around.substr(at + 1);
}

TEST_F(RequestFrameTest, ReplyNestedTooDeeplyFailsWithAReadableError)
{
    // The nesting passes the limit in different places: as the whole reply, inside data and inside
    // ret itself. The 800 repeats of {"x":[ open two levels each, which makes 1600.
    const std::string cases[] = {
        Nested("[", "]", 1001),
        Nested("{\"a\":", "}", 1001),
        Nested("[", "]", 2200, R"({"ret":0,"data":%})"),
        Nested("{\"x\":[", "]}", 800, R"({"ret":0,"msg":"ok","data":[%]})"),
        Nested("[", "]", 1100, R"({"ret":%})"),
    };
    for (const std::string& reply : cases) {
        SCOPED_TRACE(reply.substr(0, 40));
        m_client.SetLastErrorText("earlier");
        EXPECT_FALSE(Exchange(reply));
        EXPECT_EQ(Utils::Utf8ToAnsi("服务器返回的数据无法读取"), m_client.GetLastErrorText());
    }
    // Nesting within the limit is read as usual.
    EXPECT_TRUE(Exchange(Nested("[", "]", 900, R"({"ret":0,"data":%})")));
}

TEST_F(RequestFrameTest, TransportFailureSetsThePrefixOnlyWhenOneIsGiven)
{
    // No reply arrives, so there is no service message to show. The text is the caller's prefix
    // with a network hint after it, or stays as it was when the prefix is null.
    m_server.SetHandler([](const HttpRequest&) { return HttpReply::Drop(); });
    Json::Value reply;
    m_client.SetLastErrorText("earlier");
    EXPECT_FALSE(m_client.SendRequest(m_server.Url("/route"), nullptr, reply, nullptr, false, kMethodGet));
    EXPECT_EQ("earlier", m_client.GetLastErrorText());
    EXPECT_FALSE(m_client.SendRequest(m_server.Url("/route"), nullptr, reply, "获取课程列表失败", false, kMethodGet));
    EXPECT_EQ(Utils::Utf8ToAnsi("获取课程列表失败，请检查网络连接！"), m_client.GetLastErrorText());
}

// A reply longer than any the service sends fails the request in the program's words, after the
// request's prefix when it has one, whether its length was announced or not, and for the polls too.
TEST_F(RequestFrameTest, AReplyPastTheTransfersLimitFailsInTheProgramsWords)
{
    const std::string block = R"({"ret":0,"data":")" + std::string(64 * 1024, 'x');
    struct Case {
        bool announced;
        bool poll;
        const char* prefix;
        const char* error;
    } cases[] = {
        {true, false, "获取课程列表失败", "获取课程列表失败：服务器返回的数据过大"},
        {true, false, nullptr, "服务器返回的数据过大"},
        {true, true, "获取答案失败", "获取答案失败：服务器返回的数据过大"},
        {false, false, "获取课程列表失败", "获取课程列表失败：服务器返回的数据过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        m_server.SetHandler([&](const HttpRequest&) {
            HttpReply reply = HttpReply::Text(200, block);
            // The division rounds down, so the blocks add up to less than one block short of twice
            // the limit, still past it.
            reply.repeat = 2 * Utils::kReplyLimitBytes / block.size();
            reply.announceLength = c.announced;
            return reply;
        });
        m_client.SetLastErrorText("earlier");
        Json::Value reply;
        EXPECT_FALSE(c.poll
                         ? m_client.SendPollRequest(m_server.Url("/route"), reply, c.prefix, nullptr)
                         : m_client.SendRequest(m_server.Url("/route"), nullptr, reply, c.prefix, false, kMethodGet));
        EXPECT_EQ(Utils::Utf8ToAnsi(c.error), m_client.GetLastErrorText());
    }
}

TEST_F(RequestFrameTest, MethodAndBodyGoOutAsGiven)
{
    m_server.SetHandler([](const HttpRequest&) { return HttpReply::Text(200, "{}"); });
    const std::string body = "a=%E4%B8%AD&b=1";
    Json::Value reply;
    struct Case {
        int method;
        const char* expected;
    };
    // The value 5 falls back to GET. The body pointer is passed in all four cases, but GET sends
    // nothing from it.
    for (const Case c : {Case{kMethodGet, "GET"}, Case{kMethodPost, "POST"}, Case{kMethodPut, "PUT"}, Case{5, "GET"}}) {
        SCOPED_TRACE(c.method);
        ASSERT_TRUE(m_client.SendRequest(m_server.Url("/route?x=1"), &body, reply, nullptr, false, c.method));
        const HttpRequest request = m_server.LastRequest();
        EXPECT_EQ(c.expected, request.method);
        EXPECT_EQ("/route?x=1", request.target);
        EXPECT_EQ(std::string(c.expected) == "GET" ? "" : body, request.body);
    }
}

TEST_F(RequestFrameTest, SessionHeadersGoOnlyWhereAsked)
{
    m_server.SetHandler([](const HttpRequest&) { return HttpReply::Text(200, "{}"); });
    // '+', '/' and '=' must reach the header unchanged, without the percent-encoding that form
    // values get.
    m_user.access_token = "tok+en/=";
    m_client.SetSessionHeaders();
    Json::Value reply;
    ASSERT_TRUE(m_client.SendRequest(m_server.Url("/a"), nullptr, reply, nullptr, true, kMethodGet));
    const HttpRequest withHeaders = m_server.LastRequest();
    EXPECT_EQ("teacher_pc", withHeaders.Header("Source"));
    EXPECT_EQ("tok+en/=", withHeaders.Header("Token"));
    EXPECT_EQ(Utils::GetAppVersion(), withHeaders.Header("Version"));
    ASSERT_TRUE(m_client.SendRequest(m_server.Url("/b"), nullptr, reply, nullptr, false, kMethodGet));
    EXPECT_FALSE(m_server.LastRequest().HasHeader("Token"));
    EXPECT_FALSE(m_server.LastRequest().HasHeader("Source"));
}
