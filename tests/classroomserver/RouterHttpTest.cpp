// The router behind the real server on a free loopback port: what a phone sees on the wire.

#include "classroomserver/HttpServerThread.h"
#include "tests/classroomserver/RouterFixture.h"
#include "tests/classroomserver/ServerTestSupport.h"

namespace {

using namespace RouterTest;

class RouterOverHttp : public RouterFixture {
protected:
    void SetUp() override
    {
        RouterFixture::SetUp();
        m_param.onGet = &HttpGetCallback;
        m_param.onPost = &HttpPostCallback;
        m_param.user = m_router.get();
        m_param.port = ServerTest::FreePort();
        ASSERT_TRUE(StartHttpServerThread(m_param));
        ASSERT_TRUE(ServerTest::WaitUntilListening(m_param, 10000));
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopHttpServerThread(&m_param, 2000));
        RouterFixture::TearDown();
    }

    ServerTest::RawReply Fetch(const std::string& target)
    {
        ServerTest::RawReply reply;
        EXPECT_TRUE(RunOffUiThread([&] { reply = ServerTest::Get(Port(), target); }));
        return reply;
    }

    ServerTest::RawReply Send(const std::vector<TestPart>& parts)
    {
        ServerTest::RawReply reply;
        EXPECT_TRUE(RunOffUiThread([&] {
            reply = ServerTest::PostMultipart(Port(), "multipart/form-data; boundary=B",
                                              ServerTest::MultipartBody(parts, "B"));
        }));
        return reply;
    }

    uint16_t Port() const { return static_cast<uint16_t>(m_param.port); }

    HttpServerThreadParam m_param;
};

TEST_F(RouterOverHttp, PhonesSeeTheRoutersStatuses)
{
    struct Case {
        const char* target;
        int status;
        const char* body;
    } cases[] = {
        {"/pulse?uid=s3&classid=7001", 200, "{\"status\":\"1\"}"},
        {"/pulse?uid=s3&classid=7002", 200, "{\"status\":\"-1\"}"},
        {"/tchinfo?uid=10086&classid=1", 200, "{\"status\":\"0\"}"},
        {"/myanswer?xsid=s61&classid=7001&xsda=A", 200, "{\"status\":\"-1\"}"},
        {"/unknown?classid=7001", 200, ""},
        {"/interact?classid=7001&cmdname=open", 200, "{\"status\":\"0\"}"},
        {"/interact?classid=7001&cmdname=nosuch", 200, "{\"status\":\"-1\"}"},
        {"/getcourse?classid=7001&date=2024-02-30", 200, "{\"dataList\":[]}"},
    };
    for (const Case& c : cases) {
        const ServerTest::RawReply reply = Fetch(c.target);
        ASSERT_TRUE(reply.replied) << c.target;
        EXPECT_EQ(c.status, reply.status) << c.target;
        EXPECT_EQ(c.body, reply.body) << c.target;
    }
    const ServerTest::RawReply posted = Send({{"cmd", "wdtda"}, {"xsbjid", "7002"}, {"uid", "s1"}});
    ASSERT_TRUE(posted.replied);
    EXPECT_EQ(200, posted.status);
    EXPECT_EQ("{\"status\":\"-1\"}", posted.body);

    // Before the lesson window: a GET is refused with 406, a POST answered empty.
    m_controller->m_courseDlg.reset();
    m_controller->PublishClassroomView();
    const ServerTest::RawReply early = Fetch("/pulse?uid=s3&classid=7001");
    ASSERT_TRUE(early.replied);
    EXPECT_EQ(406, early.status);
    const ServerTest::RawReply earlyPost = Send({{"xsbjid", "7001"}, {"uid", "s1"}});
    ASSERT_TRUE(earlyPost.replied);
    EXPECT_EQ(200, earlyPost.status);
    EXPECT_EQ("", earlyPost.body);
}

} // namespace
