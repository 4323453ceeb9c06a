/*
 * Exercises the controller's message handling, its ownership of heap blocks carried in messages,
 * its startup and exit, and the wait object behind its caches. Most cases build a controller with
 * few or no neighbours, post or send it messages on the test's own thread, and then look at its
 * state. Leaks and double frees are caught through shared pointer use counts: once messages are
 * handled or dropped, just the test's own reference may remain. Since the tests share one thread
 * and therefore one message queue, cases that destroy a window or cause a quit message also take
 * care of what is left queued.
 */
#include "foundation/Clock.h"
#include "foundation/OwnedMessage.h"
#include "foundation/ThreadBase.h"
#include "foundation/ThreadRegistry.h"
#include "shell/AppMessages.h"
#include "shell/ClientApp.h"
#include "foundation/DeploymentSettings.h"
#include "shell/MainWnd.h"
#include "shell/OwnedParameters.h"
#include "shell/UpdWaitObj.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <thread>
#include <tuple>
#include <stdexcept>

namespace {

// Lives outside the fake because the controller owns the fake, while the test reads the result
// afterwards. An `openAt` of -1 means OpenAt was not called.
struct OpenCalls {
    int openAt = -1;
    bool inGroup = false;
    int opened = 0;
};

// The unnamed namespace keeps this class apart from the one of the same name in ShellTest.
class FakeOpenResources : public OpenResources {
public:
    explicit FakeOpenResources(OpenCalls& calls) : m_calls(calls) { }
    std::shared_ptr<ResourceWindow> FindByResource(const CourseResPtr&) override { return nullptr; }
    std::shared_ptr<ResourceWindow> FindByKcid(const std::string&) override { return nullptr; }
    bool Open(const CourseResPtr&) override { return ++m_calls.opened > 0; }
    bool OpenXtGroup(const std::shared_ptr<XtGroupData>&) override { return false; }
    bool OpenAt(int order, bool inGroup) override
    {
        m_calls.openAt = order;
        m_calls.inGroup = inGroup;
        return true;
    }
    bool OpenPrevious() override { return false; }
    void CloseCourseTab(CourseTab*) override { }
    void CloseAll() override { }
    void OnTabCtrl(const QueryMap&) override { }
    void FanOutProgress(const ResProgressInfo&) override { }

private:
    OpenCalls& m_calls;
};

class TestController : public CMainWnd {
public:
    using CMainWnd::CMainWnd;
    using CMainWnd::m_cardSettings;
    using CMainWnd::OnMessage;
    // Creating the window shows the sign-in dialog; some cases need a controller without any dialog.
    void DropLoginDlg() { m_loginDlg.reset(); }
};

// A registered worker that reports one result as it is stopped, as a request thread does with what it
// had fetched when the controller's window goes.
class ReportingOnStopWorker : public Utils::CThreadBase {
public:
    // The worker holds its own reference to the result, so a use count of 1 in the test also
    // requires that the worker has been destroyed.
    ReportingOnStopWorker(HWND controller, CourseResPtr result)
        : CThreadBase(THREAD_PRIORITY_NORMAL, false), m_controller(controller), m_result(std::move(result))
    {
    }
    unsigned Run() override
    {
        // Nothing is posted until a stop is requested, which places the post inside the window's
        // destruction rather than before it.
        while (CheckRun())
            Sleep(5);
        Utils::PostOwned(m_controller, UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(m_result));
        return 0;
    }

private:
    HWND m_controller;
    CourseResPtr m_result;
};

// Handles what is queued, including messages that handlers post meanwhile, and returns without
// waiting once the queue is empty. A quit message is removed and ends the loop early, leaving
// later messages queued.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return;
        DispatchMessageW(&msg);
    }
}

} // namespace

TEST(ControllerTest, TableIsSortedAndOtherMessagesAreLeftToTheDefault)
{
    TestController controller{ControllerNeighbours()};
    const auto& table = controller.GetMessageTable();
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const MsgHandlerEntry& a, const MsgHandlerEntry& b) {
        return a.message < b.message;
    }));
    // No window has been created and both parameters are zero, so these handlers must cope with a
    // null lParam. A true result means that the table took the message.
    for (UINT message : {UWM_ACTIVATE_INSTANCE, UWM_HTTP_NAVIGATE - 1, UWM_OPEN_RESOURCE})
        EXPECT_TRUE(controller.OnMessage(message, 0, 0)) << std::hex << message;
    for (UINT message : {UWM_WEBDATA_EVENT5, UWM_DOWNLOAD_PROGRESS, static_cast<UINT>(WM_USER)})
        EXPECT_FALSE(controller.OnMessage(message, 0, 0)) << std::hex << message;
}

TEST(ControllerTest, HeapParametersAreFreedOnceWithOrWithoutNeighbours)
{
    OpenCalls calls;
    ControllerNeighbours neighbours;
    neighbours.openResources = [&](CMainWnd&) { return std::make_unique<FakeOpenResources>(calls); };
    // The second round has no factories, so the same blocks arrive with nobody to pass them to and
    // must still be freed.
    for (bool withNeighbours : {true, false}) {
        SCOPED_TRACE(withNeighbours);
        TestController controller(withNeighbours ? neighbours : ControllerNeighbours());
        ASSERT_NE(nullptr, controller.Create(nullptr));
        CourseResPtr res = std::make_shared<CourseResInfo>();
        ASSERT_TRUE(Utils::PostOwned(controller.GetHwnd(), UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(res)));
        auto query = std::make_unique<QueryMap>();
        (*query)["order"] = "3";
        // The wParam of 1 asks for the exercise group: with neighbours, OpenAt receives order 3
        // and `inGroup` true.
        ASSERT_TRUE(Utils::PostOwned(controller.GetHwnd(), UWM_HTTP_OPEN_RESOURCE, 1, std::move(query)));
        Pump();
        // Drops the reference the controller may keep to the opened resource, so that a count
        // above 1 can come just from a block that was not freed.
        controller.m_curRes.reset();
        EXPECT_EQ(1, res.use_count());
        EXPECT_EQ(withNeighbours ? 3 : -1, calls.openAt);
        EXPECT_EQ(withNeighbours, calls.inGroup);
        // Back to -1 and false, or the round without neighbours would still see the 3 of this one.
        calls = OpenCalls();
        // The window gone: the post fails and the copy is freed by the sender's side.
        const HWND gone = controller.GetHwnd();
        controller.Destroy();
        EXPECT_FALSE(Utils::PostOwned(gone, UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(res)));
        EXPECT_EQ(1, res.use_count());
    }
}

// Blocks that no handler takes (yet), or that are still queued when the window goes, are freed all the same.
TEST(ControllerTest, HeapParametersWithoutAHandlerOrAWindowAreFreedOnce)
{
    TestController controller{ControllerNeighbours()};
    ASSERT_NE(nullptr, controller.Create(nullptr));
    auto course = std::make_shared<CourseInfo>();
    CourseResPtr res = std::make_shared<CourseResInfo>();
    auto postCourse = [&] {
        return Utils::PostOwned(controller.GetHwnd(), UWM_COURSE_SELECTED, 1,
                                std::make_unique<std::shared_ptr<CourseInfo>>(course));
    };
    ASSERT_TRUE(postCourse());
    ASSERT_TRUE(
        Utils::PostOwned(controller.GetHwnd(), UWM_SELECT_DATE, 0, std::make_unique<std::string>("2024-03-15")));
    Pump();
    // The handled lesson is the current one now; only its block is gone.
    EXPECT_EQ(2, course.use_count());
    // Of the two references, one is the test's and one the controller's; clearing the current
    // lesson leaves the test's.
    controller.SetCurCourse(nullptr);
    EXPECT_EQ(1, course.use_count());

    // Queued, then the window goes before they are handled.
    ASSERT_TRUE(postCourse());
    ASSERT_TRUE(Utils::PostOwned(controller.GetHwnd(), UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(res)));
    // The second reference is now the one inside the queued block, which destroying the window has
    // to release.
    EXPECT_EQ(2, course.use_count());
    const HWND gone = controller.GetHwnd();
    controller.Destroy();
    EXPECT_EQ(1, course.use_count());
    EXPECT_EQ(1, res.use_count());
    EXPECT_FALSE(Utils::PostOwned(gone, UWM_COURSE_SELECTED, 0, std::make_unique<std::shared_ptr<CourseInfo>>(course)));
    EXPECT_EQ(1, course.use_count());
    // Clears messages still queued on this thread, which the next test would otherwise receive.
    Pump();
}

// The window's destruction waits for the workers; what they post until they have stopped is freed with
// the rest of the queue.
TEST(ControllerTest, ResultsPostedWhileTheWorkersStopAreFreed)
{
    TestController controller{ControllerNeighbours()};
    ASSERT_NE(nullptr, controller.Create(nullptr));
    CourseResPtr res = std::make_shared<CourseResInfo>();
    ASSERT_TRUE(Utils::RegisterAndStart(new ReportingOnStopWorker(controller.GetHwnd(), res)));
    controller.Destroy();
    // Up to three references exist here: the test's, the worker's member and the posted block. A
    // count of 1 shows that the last two are both gone.
    EXPECT_EQ(1, res.use_count()) << "the result posted during the stop was dropped with the window";
    Pump();
}

// Only the messages that carry a heap block have it freed: a key code, a number or the address of the
// sender's own member in lParam is left alone.
TEST(ControllerTest, OnlyMessagesThatCarryABlockHaveItFreed)
{
    int senderOwned = 7;
    // The address of a local variable: deleting it would corrupt memory, so each of these messages
    // must be refused by its number alone.
    const LPARAM notABlock = reinterpret_cast<LPARAM>(&senderOwned);
    for (UINT message : {UWM_CARD_USBHID_KEY, UWM_SHOW_IMAGE_N, UWM_RES_INFO_CLICK, UWM_COURSE_TAB_ADDED,
                         UWM_XT_ANSWERS_LOADED, UWM_STUDENT_TILE_CLICKED, UWM_WEBDATA_EVENT5, UWM_COURSEDLG_CLOSING})
        EXPECT_FALSE(FreeOwnedParameter(message, notABlock)) << std::hex << message;
    EXPECT_EQ(7, senderOwned);
    EXPECT_FALSE(FreeOwnedParameter(UWM_COURSE_SELECTED, 0)) << "null: no lesson, nothing to free";
    // A true result means the string was deleted by the call; the test itself does not free it.
    EXPECT_TRUE(FreeOwnedParameter(UWM_SELECT_COURSE, reinterpret_cast<LPARAM>(new std::string("7001202403150"))));
}

TEST(ControllerTest, ExitRequestWithoutADialogLeaves)
{
    TestController controller{ControllerNeighbours()};
    ASSERT_NE(nullptr, controller.Create(nullptr));
    // Windows adds WS_CLIPSIBLINGS to top-level windows by itself, so it is masked out before the
    // comparison.
    EXPECT_EQ(static_cast<LONG_PTR>(WS_POPUP), GetWindowLongPtrW(controller.GetHwnd(), GWL_STYLE) & ~WS_CLIPSIBLINGS);
    EXPECT_FALSE(controller.IsWindowVisible());
    controller.DropLoginDlg();
    // Sent rather than posted, so the window is already gone when the next line checks it.
    controller.SendMessage(UWM_EXIT_REQUEST);
    EXPECT_FALSE(controller.IsWindow());
    MSG msg;
    // Takes the quit message off the queue as well as checking it; left there, it would end the
    // pump of a later test early.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0, static_cast<int>(msg.wParam));
}

TEST(ControllerTest, AThrowingFactoryLeavesNoWindow)
{
    ControllerNeighbours neighbours;
    // The exception must not escape InitInstance, which has to report failure and leave no main
    // window behind.
    neighbours.classroomServer = [](CMainWnd&) -> std::unique_ptr<ClassroomServer> {
        throw std::runtime_error("no server");
    };
    CClientApp app(neighbours);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(nullptr, CClientApp::GetMainWnd());
    // Searches the whole desktop by class name, so a running copy of the application would make
    // this fail too.
    EXPECT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr));
}

TEST(ControllerTest, GettersWithoutCourseOrStudents)
{
    TestController controller{ControllerNeighbours()};
    EXPECT_EQ("", controller.GetCourseJieid());
    EXPECT_EQ("", controller.GetCurCourseId());
    EXPECT_EQ(nullptr, controller.ReadClassroomView()->FindStudent("s1"));
    auto course = std::make_shared<CourseInfo>();
    course->id = "k1";
    course->jieid = "j1";
    controller.SetCurCourse(course);
    EXPECT_EQ("j1", controller.GetCourseJieid());
    EXPECT_EQ("k1", controller.GetCurCourseId());
    // Loading ended without success: the wait ends at once instead of running to its limit.
    controller.m_studentsLoadEnded = true;
    // Published after the flag is set, so that the view handed to readers is made from the new
    // state.
    controller.PublishClassroomView();
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(controller.GetStudents(60000).empty());
    // Half of the 60000 ms limit leaves ample room for a slow machine, yet still fails if the wait
    // runs its full length.
    EXPECT_LT(GetTickCount64() - start, 30000u);
}

TEST(ControllerTest, StartsOnTodayWithTheDefaultBaseStationAndFilledCaches)
{
    const Utils::DateTime now{2024, 3, 15, 10, 30, 0};
    // Must come before the controller, whose starting date is taken from the clock when it is
    // constructed.
    Utils::FixedNowScope fixed(now);
    TestController controller{ControllerNeighbours()};
    const Utils::DateTime date = controller.GetCurDate();
    EXPECT_EQ(std::make_tuple(2024, 3, 15, 10, 30),
              std::make_tuple(date.year, date.month, date.day, date.hour, date.minute));
    EXPECT_EQ(DeploymentSettings::kDefaultCardIp, controller.m_cardSettings.cardip);
    EXPECT_EQ(1231, controller.m_cardSettings.cardport);
    EXPECT_TRUE(controller.m_courseListCache.Wait(0)) << "nothing to wait for before the first load";
    EXPECT_TRUE(controller.m_classResCache.Wait(0));
    EXPECT_EQ(2, controller.m_layoutSettings[0]);
    EXPECT_EQ(1, controller.m_layoutSettings[1]);

    controller.SetCurClassId("7001");
    controller.SetCurSchoolKey("北京市第一实验中学");
    EXPECT_EQ("7001", controller.GetCurClassId());
    EXPECT_EQ("北京市第一实验中学", controller.GetCurSchoolKey());
}

TEST(ControllerTest, TheCurrentSchoolIdIsThatOfTheSchoolTheKeyNames)
{
    TestController controller{ControllerNeighbours()};
    for (const char* name : {"北京市第一实验中学", "第二中学"}) {
        auto school = std::make_shared<SchoolInfo>();
        school->id = std::string("id-") + name;
        school->xxmc = name;
        controller.m_teacher.schools.push_back(school);
    }
    EXPECT_EQ("", controller.GetCurSchoolId()); // no key yet
    controller.SetCurSchoolKey("第二中学");
    EXPECT_EQ("id-第二中学", controller.GetCurSchoolId());
    // A key that matches no school must give an empty id, not keep the one found for the previous
    // key.
    controller.SetCurSchoolKey("第三中学");
    EXPECT_EQ("", controller.GetCurSchoolId());
}

// The server waits on a cache while the UI thread reloads it: reset empties it and holds waiters until
// the next store; a wait ends at its limit.
TEST(UpdWaitObjTest, CacheHoldsWaitersFromResetToStore)
{
    CourseListCache cache;
    cache.Store({std::make_shared<CourseInfo>()});
    EXPECT_EQ(1u, cache.Get().size());
    cache.Reset();
    EXPECT_TRUE(cache.Get().empty());
    EXPECT_FALSE(cache.Wait(50));

    auto course = std::make_shared<CourseInfo>();
    course->id = "7001202403150";
    std::thread loader([&] {
        // The delay makes it likely that the main thread is already waiting when the store comes;
        // the test also holds if it is not.
        Sleep(50);
        cache.Store({course});
    });
    const bool stored = cache.Wait(10000);
    // Joined before any ASSERT, because a failed one returns from the test, and destroying a
    // thread that is still joinable terminates the process.
    loader.join();
    ASSERT_TRUE(stored);
    ASSERT_EQ(1u, cache.Get().size());
    EXPECT_EQ("7001202403150", cache.Get().front()->id);
}

TEST(UpdWaitObjTest, WaitEndsAtItsLimitWhileReset)
{
    UpdWaitObj wait;
    EXPECT_TRUE(wait.Wait(0)) << "created signalled";
    wait.Reset();
    // A wait that runs out must not signal the object: it stays held until Set.
    EXPECT_FALSE(wait.Wait(50));
    wait.Set();
    EXPECT_TRUE(wait.Wait(0));
}

// Reloads that nobody waited for leave the object as a single one would: reset holds, set releases.
TEST(UpdWaitObjTest, ReloadsWithoutWaitersLeaveItsStateRight)
{
    UpdWaitObj wait;
    // If each Set left a release behind for a future waiter, three would have piled up here, and
    // the wait after the next Reset would wrongly succeed.
    for (int reload = 0; reload < 3; ++reload) {
        wait.Reset();
        wait.Set();
    }
    EXPECT_TRUE(wait.Wait(0));
    wait.Reset();
    EXPECT_FALSE(wait.Wait(20));
    wait.Set();
    wait.Reset();
    EXPECT_FALSE(wait.Wait(20)) << "a reset after a set nobody saw holds again";
    wait.Set();
    EXPECT_TRUE(wait.Wait(0));
}
