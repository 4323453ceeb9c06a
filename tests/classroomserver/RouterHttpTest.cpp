// The router behind the real server on a free loopback port: what a phone sees on the wire.

#include "classroomserver/HttpServerThread.h"
#include "shell/AppMessages.h"
#include "tests/classroomserver/RouterFixture.h"
#include "tests/classroomserver/ServerTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace RouterTest;

// A connection to the server from 127.0.0.1, or INVALID_SOCKET.
SOCKET ConnectFromLoopback(uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s != INVALID_SOCKET && connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// One address that hoards the server's connections: idle ones opened at once, and threads that each
// keep a few open, opening a new one whenever the server closes one of theirs.
class Flood {
public:
    Flood(uint16_t port, int idle, int threads) : m_port(port)
    {
        for (int i = 0; i < idle; ++i)
            m_idle.push_back(ConnectFromLoopback(port));
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Reconnect(); });
    }
    ~Flood()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
        for (SOCKET s : m_idle)
            closesocket(s);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    int IdleOpened() const
    {
        return static_cast<int>(
            std::count_if(m_idle.begin(), m_idle.end(), [](SOCKET s) { return s != INVALID_SOCKET; }));
    }
    int Reconnects() const { return m_connects; }

private:
    static constexpr size_t kHeldPerThread = 4;

    void Reconnect()
    {
        std::vector<SOCKET> held;
        while (!m_stop) {
            if (held.size() < kHeldPerThread) {
                const SOCKET s = ConnectFromLoopback(m_port);
                if (s != INVALID_SOCKET) {
                    held.push_back(s);
                    ++m_connects;
                }
                continue;
            }
            fd_set readable;
            FD_ZERO(&readable);
            for (SOCKET s : held)
                FD_SET(s, &readable);
            timeval wait = {0, 20 * 1000};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
                continue;
            char buffer[256];
            for (auto it = held.begin(); it != held.end();) {
                if (FD_ISSET(*it, &readable) && recv(*it, buffer, sizeof(buffer), 0) <= 0) {
                    closesocket(*it);
                    it = held.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (SOCKET s : held)
            closesocket(s);
    }

    const uint16_t m_port;
    std::vector<SOCKET> m_idle;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connects{0};
};

class RouterOverHttp : public RouterFixture {
protected:
    void SetUp() override
    {
        RouterFixture::SetUp();
        m_param.onGet = &HttpGetCallback;
        m_param.onPost = &HttpPostCallback;
        m_param.mayWait = &HttpRouteMayWait;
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

// A client that opens idle connections from one address, and reopens them as they are closed, must not
// keep the class out: each phone has an address of its own, and its answer is taken, once, while the flood
// goes on. How quickly is flood_bench's to measure; a phone kept out would wait here until the bound.
TEST_F(RouterOverHttp, AClassAnswersWhileOneAddressFloodsTheServerWithIdleConnections)
{
    StoreExercise("x1", "duoxt", "ABCD");
    ShowResource();
    m_open.window->exercise = true;
    m_open.window->overlay.answering = true;
    // Only ends a phone that is never answered: far past what a loaded two-core machine takes.
    const ULONGLONG kAnswerMs = 60000;

    struct Phone {
        std::string address;
        ServerTest::RawReply reply;
        ULONGLONG tookMs = 0;
    };
    std::vector<Phone> phones(kStudentCount);
    int idleOpened = 0;
    int reconnectsMeanwhile = 0;
    EXPECT_TRUE(RunOffUiThread(
        [&] {
            Flood flood(Port(), 1000, 16);
            idleOpened = flood.IdleOpened();
            // The phones come once the flood's threads are reconnecting.
            for (int wait = 0; wait < 500 && flood.Reconnects() < 200; ++wait)
                Sleep(20);
            const int reconnectsBefore = flood.Reconnects();
            std::vector<std::thread> answering;
            for (int i = 0; i < kStudentCount; ++i) {
                answering.emplace_back([&, i] {
                    Phone& phone = phones[i];
                    phone.address = "127.0.0." + std::to_string(i + 2);
                    ServerTest::SendOptions options;
                    options.sourceAddress = phone.address.c_str();
                    options.timeoutMs = static_cast<int>(kAnswerMs);
                    const ULONGLONG start = GetTickCount64();
                    phone.reply = ServerTest::SendRaw(Port(),
                                                      "GET /myanswer?classid=7001&xsid=" + StudentUid(i + 1) +
                                                          "&xsda=A&xtid=x1&kcid=k1 HTTP/1.1\r\nHost: a\r\n"
                                                          "Connection: close\r\n\r\n",
                                                      options);
                    phone.tookMs = GetTickCount64() - start;
                });
            }
            for (std::thread& phone : answering)
                phone.join();
            // Phones answered within milliseconds may see no reconnect of their own: the flood is shown to
            // have lasted past them by one more reconnect, however soon after.
            for (int wait = 0; wait < 500 && flood.Reconnects() == reconnectsBefore; ++wait)
                Sleep(20);
            reconnectsMeanwhile = flood.Reconnects() - reconnectsBefore;
        },
        5 * 60000));

    EXPECT_EQ(1000, idleOpened);
    EXPECT_GT(reconnectsMeanwhile, 0) << "the flood had stopped before the phones were done";
    int answered = 0;
    std::string failed;
    for (const Phone& phone : phones) {
        if (phone.reply.status == 200 && phone.reply.body == "{\"status\":\"1\"}")
            ++answered;
        else
            failed += phone.address + ": " + std::to_string(phone.reply.status) + " " + phone.reply.body + " after " +
                std::to_string(phone.tookMs) + " ms\n";
    }
    EXPECT_EQ(kStudentCount, answered) << failed;
    std::vector<std::string> stored = m_open.window->overlay.submitted;
    std::sort(stored.begin(), stored.end());
    std::vector<std::string> expected;
    for (int i = 1; i <= kStudentCount; ++i)
        expected.push_back(StudentUid(i) + " A k1 x1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, stored);
}

// The remote's "getcourse" waits up to its bound for the lesson window to load a day; the phones' pulses
// meanwhile are answered at once, and the wait still ends with the day's lessons once they are in. A
// phone that gave up on its own wait and closed its connection does not hurt the server.
TEST_F(RouterOverHttp, APulseIsAnsweredAtOnceWhileTheRemoteWaitsForTheLessonWindowToLoadADay)
{
    auto course = std::make_shared<CourseInfo>();
    course->lx = "1";
    course->id = "k2";
    course->bjid = kClass;
    course->uid = kTeacher;
    StoreLessons("2024-03-18", {course});
    m_lesson->date = "2024-03-15";
    SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    m_controller->PublishClassroomView();
    m_lesson->ignoreDates = true;
    // The day comes in well after the pulse, and well within the remote's wait.
    const DWORD kDayLoadsMs = 5000;
    const ULONGLONG kPulseMs = 2500;
    RunOnUiThreadAfter(kDayLoadsMs, [this] {
        m_lesson->date = "2024-03-18";
        SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    });

    ServerTest::RawReply week;
    ULONGLONG weekMs = 0;
    ServerTest::RawReply pulse;
    ULONGLONG pulseMs = 0;
    EXPECT_TRUE(RunOffUiThread(
        [&] {
            std::thread remote([&] {
                const ULONGLONG start = GetTickCount64();
                week = ServerTest::Get(Port(), "/getcourse?classid=7001&date=2024-03-18", 30000);
                weekMs = GetTickCount64() - start;
            });
            const SOCKET gaveUp = ConnectFromLoopback(Port());
            const std::string request =
                "GET /kcdetail?classid=7001&kcid=k2&date=2024-03-18 HTTP/1.1\r\nHost: a\r\n\r\n";
            if (gaveUp != INVALID_SOCKET) {
                send(gaveUp, request.data(), static_cast<int>(request.size()), 0);
                closesocket(gaveUp);
            }
            for (int wait = 0; wait < 500 && m_lesson->calls.empty(); ++wait)
                Sleep(10);
            const ULONGLONG start = GetTickCount64();
            pulse = ServerTest::Get(Port(), "/pulse?uid=s3&classid=7001", 30000);
            pulseMs = GetTickCount64() - start;
            remote.join();
        },
        60000));

    ASSERT_TRUE(pulse.replied);
    EXPECT_EQ("{\"status\":\"1\"}", pulse.body);
    EXPECT_LT(pulseMs, kPulseMs) << "the pulse waited for the remote's route";
    ASSERT_TRUE(week.replied);
    EXPECT_EQ(200, week.status);
    EXPECT_NE(std::string::npos, week.body.find("\"id\":\"k2\"")) << week.body;
    EXPECT_LT(weekMs, ULONGLONG(RequestRouter::kCourseDataWaitMs)) << "the remote's wait ran out";
    EXPECT_EQ("{\"status\":\"1\"}", Fetch("/pulse?uid=s3&classid=7001").body) << "the server goes on";
}

// A stop while the remote's route waits for a day that never comes ends the wait early, and in time.
TEST_F(RouterOverHttp, AStopWhileTheRemoteWaitsForADayEndsWithinItsBound)
{
    m_lesson->ignoreDates = true;
    m_controller->PublishClassroomView();
    ServerTest::RawReply week;
    ULONGLONG weekMs = 0;
    std::thread remote([&] {
        const ULONGLONG start = GetTickCount64();
        week = ServerTest::Get(Port(), "/getcourse?classid=7001&date=2024-04-01", 30000);
        weekMs = GetTickCount64() - start;
    });
    for (int wait = 0; wait < 500 && m_lesson->calls.empty(); ++wait) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(10);
    }
    EXPECT_EQ(std::vector<std::string>{"date 2024-04-01"}, m_lesson->calls);
    m_router->SetStopping(true);
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(StopHttpServerThread(&m_param, 3000));
    EXPECT_LT(GetTickCount64() - start, 5000u);
    remote.join();
    EXPECT_LT(weekMs, 5000u) << "the wait ran its full course";
    // Refused, or closed unanswered with the server.
    if (week.replied)
        EXPECT_EQ("{\"status\":\"-1\"}", week.body);
}

} // namespace
