// Connections as clients really use them: half-closed after the request, pipelined, and hostile ones
// that trickle or hoard, against which the server must keep answering the classroom.

#include "tests/classroomserver/ServerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ServerTest;

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

int PostCount()
{
    Recorder& recorder = Recorded();
    std::lock_guard<std::mutex> hold(recorder.lock);
    return recorder.posts;
}

class Connections : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartRecordingServer(param_)); }
    static void TearDownTestSuite() { EXPECT_TRUE(StopHttpServerThread(&param_, 200)); }
    static uint16_t Port() { return static_cast<uint16_t>(param_.port); }
    static HttpServerThreadParam param_;
};

HttpServerThreadParam Connections::param_;

// A client may shut its sending side once its request is out; the reply must still reach it, or a phone
// retries an answer that was stored and it arrives twice.
TEST_F(Connections, HalfClosedClientsGetEveryReplyTheirRequestsEarned)
{
    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n9\r\n--B--\r\n";
    const std::string post = "POST /upload HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                             "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    struct Case {
        const char* what;
        std::string request;
        int replies; // 200 replies that must arrive
        int posts; // times the POST handler must run
    };
    const Case cases[] = {
        {"GET, connection closed", "GET /pulse?x=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 1, 0},
        {"GET, kept alive", "GET /pulse?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", 1, 0},
        {"GET, HTTP/1.0", "GET /pulse?x=1 HTTP/1.0\r\n\r\n", 1, 0},
        {"multipart POST", post, 1, 1},
        {"three pipelined GETs",
         "GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\n\r\nGET /pulse?n=2 HTTP/1.1\r\nHost: a\r\n\r\n"
         "GET /pulse?n=3 HTTP/1.1\r\nHost: a\r\n\r\n",
         3, 0},
        {"pipelined POST and GET", post + "GET /pulse?n=2 HTTP/1.1\r\nHost: a\r\n\r\n", 2, 1},
    };
    SendOptions halfClosed;
    halfClosed.halfClose = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = PostCount();
        const RawReply reply = SendRaw(Port(), c.request, halfClosed);
        EXPECT_EQ(c.replies, Occurrences(reply.raw, " 200 OK\r\n")) << reply.raw;
        EXPECT_EQ(before + c.posts, PostCount());
    }
}

// The same requests from a client that keeps its sending side open: pipelined replies come in order.
TEST_F(Connections, PipelinedRequestsAreAnsweredInOrder)
{
    const RawReply reply = SendRaw(Port(),
                                   "GET /pulse?n=1 HTTP/1.1\r\nHost: a\r\n\r\nGET /pulse?n=2 HTTP/1.1\r\n"
                                   "Host: a\r\n\r\nGET /pulse?n=3 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    const size_t first = reply.raw.find("pulse?n=1");
    const size_t second = reply.raw.find("pulse?n=2");
    const size_t third = reply.raw.find("pulse?n=3");
    ASSERT_NE(std::string::npos, third) << reply.raw;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(3, Occurrences(reply.raw, " 200 OK\r\n"));
}

} // namespace
