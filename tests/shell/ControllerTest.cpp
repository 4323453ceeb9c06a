#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "shell/ClientApp.h"
#include "shell/MainWnd.h"
#include "shell/SplitWString.h"
#include "shell/UpdWaitObj.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace {

struct OpenCalls {
    int openAt = -1;
    bool inGroup = false;
    int opened = 0;
};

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
    using CMainWnd::OnMessage;
    // Creating the window shows the sign-in dialog; some cases need a controller without any dialog.
    void DropLoginDlg() { m_loginDlg.reset(); }
};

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
    for (bool withNeighbours : {true, false}) {
        SCOPED_TRACE(withNeighbours);
        TestController controller(withNeighbours ? neighbours : ControllerNeighbours());
        ASSERT_NE(nullptr, controller.Create(nullptr));
        CourseResPtr res = std::make_shared<CourseResInfo>();
        ASSERT_TRUE(Utils::PostOwned(controller.GetHwnd(), UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(res)));
        auto query = std::make_unique<QueryMap>();
        (*query)["order"] = "3";
        ASSERT_TRUE(Utils::PostOwned(controller.GetHwnd(), UWM_HTTP_OPEN_RESOURCE, 1, std::move(query)));
        Pump();
        controller.m_curRes.reset();
        EXPECT_EQ(1, res.use_count());
        EXPECT_EQ(withNeighbours ? 3 : -1, calls.openAt);
        EXPECT_EQ(withNeighbours, calls.inGroup);
        calls = OpenCalls();
        // The window gone: the post fails and the copy is freed by the sender's side.
        const HWND gone = controller.GetHwnd();
        controller.Destroy();
        EXPECT_FALSE(Utils::PostOwned(gone, UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(res)));
        EXPECT_EQ(1, res.use_count());
    }
}

TEST(ControllerTest, ExitRequestWithoutADialogLeaves)
{
    TestController controller{ControllerNeighbours()};
    ASSERT_NE(nullptr, controller.Create(nullptr));
    EXPECT_EQ(static_cast<LONG_PTR>(WS_POPUP), GetWindowLongPtrW(controller.GetHwnd(), GWL_STYLE) & ~WS_CLIPSIBLINGS);
    EXPECT_FALSE(controller.IsWindowVisible());
    controller.DropLoginDlg();
    controller.SendMessage(UWM_EXIT_REQUEST);
    EXPECT_FALSE(controller.IsWindow());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0, static_cast<int>(msg.wParam));
}

TEST(ControllerTest, AThrowingFactoryLeavesNoWindow)
{
    ControllerNeighbours neighbours;
    neighbours.classroomServer = [](CMainWnd&) -> std::unique_ptr<ClassroomServer> {
        throw std::runtime_error("no server");
    };
    CClientApp app(neighbours);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(nullptr, CClientApp::GetMainWnd());
    EXPECT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr));
}

TEST(ControllerTest, GettersWithoutCourseOrStudents)
{
    TestController controller{ControllerNeighbours()};
    EXPECT_EQ("", controller.GetCourseJieid());
    EXPECT_EQ("", controller.GetCurCourseId());
    EXPECT_EQ(nullptr, controller.FindStudent("s1"));
    auto course = std::make_shared<CourseInfo>();
    course->id = "k1";
    course->jieid = "j1";
    controller.m_curCourse = course;
    EXPECT_EQ("j1", controller.GetCourseJieid());
    EXPECT_EQ("k1", controller.GetCurCourseId());
    // Loading ended without success: the wait ends at once instead of running to its limit.
    controller.m_studentsLoadEnded = true;
    std::map<std::string, std::shared_ptr<StudentInfo>> map;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(controller.GetStudentMap(map, 10000));
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_TRUE(controller.GetStudents(1000).empty());
}

TEST(SplitWStringTest, PiecesBetweenSeparators)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}}, {L"a", {L"a"}}, {L",", {L"", L""}}, {L"a,,b,", {L"a", L"", L"b", L""}}, {L",a", {L"", L"a"}},
    };
    std::vector<std::wstring> pieces = {L"left over"};
    for (const Case& c : cases) {
        SplitWString(pieces, c.text, L',');
        EXPECT_EQ(c.pieces, pieces);
    }
}

TEST(UpdWaitObjTest, WaitEndsAtItsLimitWhileReset)
{
    UpdWaitObj wait;
    EXPECT_TRUE(wait.Wait(0)) << "created signalled";
    wait.Reset();
    EXPECT_FALSE(wait.Wait(50));
    wait.Set();
    EXPECT_TRUE(wait.Wait(0));
}
