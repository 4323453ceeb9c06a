// The router's checks before any handler: readiness, the class guard, the tables and the rate limits.

#include "tests/classroomserver/RouterFixture.h"

#include <atomic>
#include <thread>

namespace {

using namespace RouterTest;

class RouterDispatch : public RouterFixture { };

TEST_F(RouterDispatch, NothingIsRoutedBeforeTheLessonWindowIsUpAndTheServerEnabled)
{
    const QueryMap pulse = {{"uid", "s1"}, {"classid", kClass}};
    EXPECT_EQ("{\"status\":\"1\"}", Get("pulse", pulse));

    m_controller->m_serverRunning = 0;
    EXPECT_EQ("<refused>", Get("pulse", pulse));
    EXPECT_EQ("<refused>", Post("wdtda", {{"xsbjid", kClass}}));
    m_controller->m_serverRunning = 1;

    m_lesson->Destroy();
    EXPECT_EQ("<refused>", Get("pulse", pulse)) << "a lesson window without its dialog";
    m_controller->m_courseDlg.reset();
    EXPECT_EQ("<refused>", Get("pulse", pulse));
    std::string reply;
    PostPartList parts = MakeParts({{"xsbjid", kClass}});
    EXPECT_FALSE(m_router->DispatchPost("project", parts, reply));
    EXPECT_EQ("", reply) << "a refused post is answered empty";
}

TEST_F(RouterDispatch, ClassGuardAndTables)
{
    struct Case {
        const char* path;
        QueryMap query;
        const char* reply;
    } cases[] = {
        {"pulse", {{"uid", "s1"}, {"classid", "7002"}}, kFailed},
        {"pulse", {{"uid", "s1"}}, kFailed},
        {"pulse", {}, kFailed},
        {"tchinfo", {{"uid", kTeacher}, {"classid", "7002"}}, "{\"status\":\"0\"}"}, // the teacher passes
        {"pulse", {{"uid", kTeacher}, {"classid", "9"}}, kFailed},
        {"nosuchroute", {{"classid", kClass}}, ""},
        {"Pulse", {{"classid", kClass}}, ""},
        {"interact", {{"classid", kClass}}, kFailed},
        {"interact", {{"classid", kClass}, {"cmdname", "nosuch"}}, kFailed},
        {"interact", {{"classid", kClass}, {"cmdname", "Open"}}, kFailed},
        {"interact", {{"classid", kClass}, {"cmdname", "xtgrpanswers"}}, "{\"status\":\"0\"}"}, // no group named
        {"interact", {{"classid", "7002"}, {"cmdname", "open"}}, kFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reply, Get(c.path, c.query)) << c.path;

    EXPECT_EQ(kFailed, Post("wdtda", {{"uid", "s1"}})) << "no class named";
    EXPECT_EQ(kFailed, Post("project", {{"uid", kTeacher}, {"xsbjid", "7002"}})) << "no teacher exception";
    EXPECT_EQ(kFailed, Post("project", {{"xsbjid", kClass, false}})) << "a file part names no class";
    EXPECT_EQ("", Post("nosuchkey", {{"xsbjid", kClass}}));
}

TEST_F(RouterDispatch, RateLimitsCountFromTheLastAcceptedRequest)
{
    auto action = [&](const char* name, uint32_t at) {
        m_now = at;
        std::string reply;
        QueryMap query = {{"classid", kClass}, {"cmdname", name}};
        m_router->DispatchGet("interact", query, reply);
        return reply;
    };
    // A 200 ms action: 150 ms after is too soon, 250 ms after is taken.
    const char notShown[] = "{\"status\":\"0\"}";
    EXPECT_EQ(notShown, action("showimage", 1000));
    EXPECT_EQ(kTooFrequent, action("showimage", 1150));
    EXPECT_EQ(notShown, action("showimage", 1250));
    EXPECT_EQ(notShown, action("zoomimage", 1260)) << "each action has its own clock";

    // A 300 ms action asked every 100 ms: a refusal does not move the clock, so every third is taken.
    std::string taken;
    for (uint32_t at = 5000; at <= 6000; at += 100)
        taken += action("racectrl", at) != kTooFrequent ? "T" : "-";
    EXPECT_EQ("T--T--T--T-", taken);

    // The tick's wrap-around is harmless.
    EXPECT_EQ(kFailed, action("navigate", 0xFFFFFF00u));
    EXPECT_EQ(kTooFrequent, action("navigate", 0x10u));
    EXPECT_EQ(kFailed, action("navigate", 0x50u));

    // Actions without a limit are never refused.
    for (uint32_t at = 9000; at < 9003; ++at)
        EXPECT_EQ("{\"datalist\":{\"date\":\"2024-03-15\"},\"status\":\"1\"}", action("getdate", at));

    // A limited route: "startset", 500 ms.
    m_now = 20000;
    EXPECT_EQ(kFailed, Get("startset", {{"classid", kClass}})) << "no current window";
    m_now = 20499;
    EXPECT_EQ(kTooFrequent, Get("startset", {{"classid", kClass}}));
    m_now = 20500;
    EXPECT_EQ(kFailed, Get("startset", {{"classid", kClass}}));
}

} // namespace

// A long repaint on a loaded machine keeps the UI thread from its messages for seconds; the phones'
// reads never wait for it, so nothing is refused for it.
TEST_F(RouterDispatch, AUiThreadBusyForSecondsRefusesNoRead)
{
    const struct {
        const char* path;
        QueryMap query;
        std::string reply;
    } cases[] = {
        {"pulse", {{"uid", "s1"}, {"classid", kClass}}, "{\"status\":\"1\"}"},
        {"pulse", {{"uid", kTeacher}, {"classid", kClass}}, "{\"status\":\"-1\"}"},
        {"tchinfo",
         {{"classid", kClass}},
         "{\"tch_info\":[{\"name\":\"\xE7\x8E\x8B\xE8\x80\x81\xE5\xB8\x88\"}],\"status\":\"1\"}"},
    };
    for (const auto& c : cases) {
        QueryMap query = c.query;
        std::string reply;
        bool routed = false;
        std::thread phone([&] { routed = m_router->DispatchGet(c.path, query, reply); });
        // Busy past the longest the server ever waited for the UI thread, without a look at the queue.
        Sleep(CMainWnd::kServerUiCallMs + 1000);
        phone.join();
        EXPECT_TRUE(routed) << c.path;
        EXPECT_EQ(c.reply, reply) << c.path;
    }
}

// A request may hold the window in front while the teacher closes it; the object still goes on the UI
// thread, whichever thread lets go of it last.
TEST_F(RouterDispatch, AWindowClosedWhileARequestHoldsItIsReleasedOnTheUiThread)
{
    class NotingWindow : public ShellTest::FakeResourceWindow {
    public:
        explicit NotingWindow(std::atomic<DWORD>& releasedOn) : m_releasedOn(releasedOn) { }
        ~NotingWindow() override { m_releasedOn = GetCurrentThreadId(); }

    private:
        std::atomic<DWORD>& m_releasedOn;
    };
    std::atomic<DWORD> releasedOn{0};
    m_open.window = std::make_shared<NotingWindow>(releasedOn);
    ShowResource();
    m_controller->PublishClassroomView();
    std::shared_ptr<ResourceWindow> held;
    ASSERT_TRUE(RunOffUiThread([&] { held = m_controller->FindCurrentWindow(); }));
    ASSERT_TRUE(held);
    m_open.window.reset();
    std::thread request([&] { held.reset(); });
    request.join();
    ASSERT_TRUE(ShellTest::PumpFor([&] { return releasedOn != 0; }, 5000));
    EXPECT_EQ(GetCurrentThreadId(), releasedOn);
    m_open.window = std::make_shared<ShellTest::FakeResourceWindow>();
}

// At exit a request may still hold the window in front once the controller's window is gone: with no UI
// thread left to take it, the object is left to the process's end rather than torn down on the request's
// thread.
TEST_F(RouterDispatch, AWindowHeldPastTheControllersWindowIsNotReleasedOnTheRequestsThread)
{
    class NotingWindow : public ShellTest::FakeResourceWindow {
    public:
        explicit NotingWindow(std::atomic<DWORD>& releasedOn) : m_releasedOn(releasedOn) { }
        ~NotingWindow() override { m_releasedOn = GetCurrentThreadId(); }

    private:
        std::atomic<DWORD>& m_releasedOn;
    };
    static std::atomic<DWORD> releasedOn{0};
    m_open.window = std::make_shared<NotingWindow>(releasedOn);
    ShowResource();
    m_controller->PublishClassroomView();
    std::shared_ptr<ResourceWindow> held;
    ASSERT_TRUE(RunOffUiThread([&] { held = m_controller->FindCurrentWindow(); }));
    ASSERT_TRUE(held);
    m_open.window = std::make_shared<ShellTest::FakeResourceWindow>();
    m_controller->Destroy();
    DWORD requestThread = 0;
    std::thread request([&] {
        requestThread = GetCurrentThreadId();
        held.reset();
    });
    request.join();
    EXPECT_NE(requestThread, releasedOn.load());
}
