// GET requests over real sockets: how request lines are split, decoded and answered.

#include "tests/classroomserver/ServerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ServerTest;

class GetRequests : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartRecordingServer(param_)); }
    static void TearDownTestSuite() { EXPECT_TRUE(StopHttpServerThread(&param_, kTearDownStopMs)); }
    static uint16_t Port() { return static_cast<uint16_t>(param_.port); }
    static HttpServerThreadParam param_;
};

HttpServerThreadParam GetRequests::param_;

TEST_F(GetRequests, RequestLinesGetTheirStatusAndDecodedQuery)
{
    struct Case {
        const char* target;
        int status;
        const char* reply; // what the callback saw, as "path?k=v&k=v"; null when it must not run
    };
    const Case cases[] = {
        {"/pulse?uid=7", 200, "pulse?uid=7"},
        {"/pulse", 406, nullptr}, // no query string at all: refused, not routed
        {"/?uid=7", 406, nullptr}, // empty path
        {"/?", 406, nullptr},
        {"/pulse?", 200, "pulse?"}, // an empty query still routes
        {"/myanswer?xtid=1&xtid=2&xtid=3", 200, "myanswer?xtid=3"}, // a repeated key keeps its last value
        {"/myanswer?name=a+b", 200, "myanswer?name=a b"}, // '+' is a blank in values
        {"/myanswer?name=%E4%BD%A0%E5%A5%BD%21", 200, "myanswer?name=\xE4\xBD\xA0\xE5\xA5\xBD!"},
        {"/myanswer?a%20b=1", 200, "myanswer?a%20b=1"}, // names are taken as they stand
        {"/myanswer?a=1&flag&b=2", 200, "myanswer?"}, // an argument without '=' empties the query
        {"/myanswer?a=1&=2", 200, "myanswer?"}, // so does an empty name
        {"/myanswer?a=1&&b=2", 200, "myanswer?"},
        {"/myanswer?a=&b=2", 200, "myanswer?a=&b=2"}, // an empty value is a value
        {"/myanswer?a=1&", 200, "myanswer?a=1"},
        {"/my%61nswer?a=1", 200, "my%61nswer?a=1"}, // the path is not decoded
        {"/interact/x?a=1", 200, "interact/x?a=1"},
        {"/refuse?a=1", 406, nullptr}, // the callback declines
        {"/File?path=x", 200, "File?path=x"}, // "file" is matched case-sensitively
        {"myanswer?a=1", 400, nullptr}, // no leading '/': not a path of ours
        {"?a=1", 400, nullptr},
        {"http://127.0.0.1/myanswer?a=1", 400, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        {
            Recorder& recorder = Recorded();
            Utils::ScopedLock hold(recorder.lock);
            recorder.getPath = "(none)";
        }
        const RawReply reply = Get(Port(), c.target);
        ASSERT_TRUE(reply.replied);
        EXPECT_EQ(c.status, reply.status);
        if (c.reply != nullptr) {
            EXPECT_EQ(c.reply, reply.body);
        } else {
            Recorder& recorder = Recorded();
            Utils::ScopedLock hold(recorder.lock);
            EXPECT_EQ("(none)", recorder.getPath);
        }
    }
}

TEST_F(GetRequests, ErrorRepliesCarryTheirReasonPhrase)
{
    const RawReply refused = Get(Port(), "/pulse");
    ASSERT_TRUE(refused.replied);
    EXPECT_EQ(406, refused.status);
    EXPECT_NE(std::string::npos, refused.body.find("Bad Request"));

    const RawReply missing = Get(Port(), "/file?path=");
    ASSERT_TRUE(missing.replied);
    EXPECT_EQ(404, missing.status);
    EXPECT_NE(std::string::npos, missing.body.find("Document not found!"));
}

TEST_F(GetRequests, StopRequestWithoutAStopInProgressChangesNothing)
{
    const RawReply quit = Get(Port(), "/Quit_S?timeout=0");
    ASSERT_TRUE(quit.replied);
    EXPECT_EQ(403, quit.status);
    Sleep(100);
    const RawReply after = Get(Port(), "/pulse?x=1");
    ASSERT_TRUE(after.replied);
    EXPECT_EQ(200, after.status);
}

TEST_F(GetRequests, MethodsOtherThanGetAndPostWithoutABodyAreRefused)
{
    const RawReply head = SendRaw(Port(), "HEAD /pulse?x=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(head.replied);
    EXPECT_EQ(400, head.status);
    const RawReply put = SendRaw(Port(),
                                 "PUT /pulse?x=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
                                 "Content-Length: 0\r\n\r\n");
    ASSERT_TRUE(put.replied);
    EXPECT_EQ(400, put.status);
}

} // namespace
