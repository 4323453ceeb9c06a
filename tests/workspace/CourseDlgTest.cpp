#include "workspace/CourseDlg.h"

#include "foundation/Clock.h"
#include "shell/BlankDlg.h"
#include "shell/LoadingDlg.h"
#include "skin/Panel.h"
#include "skin/ThemeManager.h"
#include "tests/datastore/StoreFixture.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/support/ServiceFixture.h"
#include "tests/workspace/BrowserRecorder.h"
#include "tests/workspace/LessonTestSupport.h"
#include "webclient/RequestBlocks.h"
#include "workspace/ButtonsPanel.h"
#include "workspace/CourseResView.h"
#include "workspace/CourseNavPanel.h"
#include "workspace/DateCaption.h"
#include "workspace/NoticeBar.h"
#include "workspace/ResInfoPane.h"
#include "workspace/SplitResView.h"
#include "workspace/OfficePanel.h"
#include "workspace/TabPanel.h"
#include "workspace/WeekPanel.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using LessonTest::ChildRect;
using LessonTest::Pump;
using LessonTest::RecordingController;
using ShellTest::PumpUntil;

namespace {

using LessonTest::kWaitMs;

Utils::DateTime Day(int year, int month, int day, int hour = 0)
{
    Utils::DateTime value;
    value.year = year;
    value.month = month;
    value.day = day;
    value.hour = hour;
    return value;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
        std::to_string(r.bottom);
}

// Every shown control of the lesson window lies inside its client area; the rows of `rowArea` (which
// scrolls) lie across the area they are shown in, where their marks are at the right end.
void ExpectControlsInside(HWND lesson, HWND rowArea)
{
    RECT client = {};
    GetClientRect(lesson, &client);
    MapWindowPoints(lesson, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT rowsShown = {};
    GetClientRect(GetParent(rowArea), &rowsShown);
    MapWindowPoints(GetParent(rowArea), nullptr, reinterpret_cast<POINT*>(&rowsShown), 2);
    for (HWND control : LessonTest::ShownDescendants(lesson)) {
        RECT place = {};
        GetWindowRect(control, &place);
        // Laid out with no size: not there for the teacher (the buttons panel's exercise-group switch).
        if (IsRectEmpty(&place))
            continue;
        // Rows below the shown ones are reached by the scroll bar; across, all of a row is to be seen.
        const bool row = control == rowArea || IsChild(rowArea, control) != FALSE;
        const RECT& area = row ? rowsShown : client;
        EXPECT_TRUE(place.left >= area.left && place.right <= area.right &&
                    (row || (place.top >= area.top && place.bottom <= area.bottom)))
            << LessonTest::ClassName(control) << " " << GetDlgCtrlID(control) << " of "
            << LessonTest::ClassName(GetParent(control)) << " at " << Text(place) << " in " << Text(area);
    }
}

// Each shown panel of the lesson window shows the picture it draws when drawn whole now: nothing is left of
// an older one.
void ExpectPanelsDrawnWhole(HWND lesson)
{
    for (HWND panel = GetWindow(lesson, GW_CHILD); panel != nullptr; panel = GetWindow(panel, GW_HWNDNEXT)) {
        if (!IsWindowVisible(panel))
            continue;
        const std::vector<uint32_t> shown = LessonTest::ScreenPixels(panel);
        RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const std::vector<uint32_t> whole = LessonTest::ScreenPixels(panel);
        ASSERT_EQ(whole.size(), shown.size());
        const auto stale = std::inner_product(whole.begin(), whole.end(), shown.begin(), size_t{0}, std::plus<>(),
                                              std::not_equal_to<>());
        EXPECT_EQ(0u, stale) << "pixels left of an older picture in " << LessonTest::ClassName(panel) << " at "
                             << Text(ChildRect(panel));
    }
}

// `lower` comes after `upper` in the z-order of the top-level windows.
bool Below(HWND lower, HWND upper)
{
    for (HWND wnd = GetWindow(upper, GW_HWNDNEXT); wnd != nullptr; wnd = GetWindow(wnd, GW_HWNDNEXT)) {
        if (wnd == lower)
            return true;
    }
    return false;
}

bool HasVisibleStyle(HWND wnd)
{
    return (GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The tray menu is recorded, not tracked (a tracked menu would hold the test in its loop).
class TrayMenuCourseDlg : public CCourseDlg {
public:
    struct Item {
        UINT id;
        std::wstring text;
        bool grayed;
    };
    std::vector<std::vector<Item>> menus;

protected:
    void TrackTrayMenu(HMENU menu, POINT /*screen*/) override
    {
        std::vector<Item> items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
            items.push_back({GetMenuItemID(menu, i), text, (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0});
        }
        menus.push_back(items);
    }
};

// The lesson window whose loading overlay counts its drawings.
class OverlayCountingDlg : public CCourseDlg {
public:
    class CountingOverlay : public CLoadingDlg {
    public:
        CountingOverlay(HWND owner, int& draws) : CLoadingDlg(owner), m_draws(draws) { }

    protected:
        void Draw(Win32xx::CDC* dc) override
        {
            ++m_draws;
            CLoadingDlg::Draw(dc);
        }

    private:
        int& m_draws;
    };

    int m_overlayDraws = 0;

protected:
    std::unique_ptr<CLoadingDlg> MakeLoadingOverlay() override
    {
        return std::make_unique<CountingOverlay>(GetHwnd(), m_overlayDraws);
    }
};

// Looks at a window as its thread's loop takes the first message after the window is shown: which of its
// windows still waits for a paint then (its class), or "" when none does.
class FirstLookHook {
public:
    explicit FirstLookHook(HWND window) : m_hook(SetWindowsHookExW(WH_GETMESSAGE, Taken, nullptr, GetCurrentThreadId()))
    {
        s_window = window;
        s_taken = false;
        s_leftToPaint.clear();
    }
    ~FirstLookHook()
    {
        UnhookWindowsHookEx(m_hook);
        s_window = nullptr;
    }
    FirstLookHook(const FirstLookHook&) = delete;
    FirstLookHook& operator=(const FirstLookHook&) = delete;

    bool Hooked() const { return m_hook != nullptr; }
    static bool Taken() { return s_taken; }
    static const std::string& LeftToPaint() { return s_leftToPaint; }

private:
    static LRESULT CALLBACK Taken(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION && !s_taken && s_window != nullptr && IsWindowVisible(s_window)) {
            s_taken = true;
            if (const HWND unpainted = LessonTest::FirstLeftToPaint(s_window))
                s_leftToPaint = LessonTest::ClassName(unpainted) + " id " + std::to_string(GetDlgCtrlID(unpainted));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static HWND s_window;
    static bool s_taken;
    static std::string s_leftToPaint;
    HHOOK m_hook;
};

HWND FirstLookHook::s_window = nullptr;
bool FirstLookHook::s_taken = false;
std::string FirstLookHook::s_leftToPaint;

class CourseDlgTest : public StoreTesting::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        OpenStore();
        DrawingTest::EnsureGdiplus();
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
    }

    void TearDown() override
    {
        m_dialog.reset();
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    void MakeController(bool online = false, bool previewOnly = false)
    {
        m_controller = std::make_unique<RecordingController>(m_store.get(), &m_log);
        m_controller->SetOnline(online);
        m_controller->SetPreviewOnly(previewOnly);
        // Whatever the controller asks of the service goes to the stand-in.
        ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceTesting::ServiceBase() + "\n"));
        m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
    }

    // The window made; shown and its messages handled unless `show` is false.
    void Open(bool online = false, bool previewOnly = false, bool show = true,
              std::unique_ptr<CCourseDlg> dialog = nullptr)
    {
        if (!m_controller)
            ASSERT_NO_FATAL_FAILURE(MakeController(online, previewOnly));
        m_dialog = dialog ? std::move(dialog) : std::make_unique<CCourseDlg>();
        m_dialog->SetOwner(m_controller.get());
        ASSERT_NE(nullptr, m_dialog->DoModeless(m_controller->GetHwnd()));
        if (!show)
            return;
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
    }

    // Gives the lesson window a client area of cx by cy.
    void SizeClient(int cx, int cy)
    {
        const RECT client0 = m_dialog->GetClientRect();
        const RECT window0 = m_dialog->GetWindowRect();
        // The skinned frame may draw its own border: correct by what the window really has.
        const int extraX = (window0.right - window0.left) - client0.right;
        const int extraY = (window0.bottom - window0.top) - client0.bottom;
        m_dialog->SetWindowPos(nullptr, 0, 0, cx + extraX, cy + extraY, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump(100);
    }

    HWND Dlg() const { return m_dialog->GetHwnd(); }

    LessonTest::OpenLog m_log;
    std::unique_ptr<RecordingController> m_controller;
    std::unique_ptr<CCourseDlg> m_dialog;
};

} // namespace

TEST(LessonLayoutTest, PanelsAtTheirPlacesAtEitherSize)
{
    struct Case {
        int cx;
        int cy;
        SIZE buttons;
        RECT weekBar;
        RECT buttonsRect;
        RECT courseList;
        RECT tabs;
        RECT office;
        RECT blankPage;
        RECT splitter;
    };
    const Case cases[] = {
        {1280,
         800,
         {151, 40},
         {0, 0, 1129, 41},
         {1129, 0, 1280, 41},
         {0, 41, 200, 759},
         {0, 759, 1180, 800},
         {1185, 759, 1275, 800},
         {0, 41, 1280, 759},
         {200, 41, 1280, 759}},
        {800,
         600,
         {151, 40},
         {0, 0, 649, 41},
         {649, 0, 800, 41},
         {0, 41, 200, 559},
         {0, 559, 700, 600},
         {705, 559, 795, 600},
         {0, 41, 800, 559},
         {200, 41, 800, 559}},
        // Preview only: no buttons panel, the week bar spans the width.
        {800,
         600,
         {0, 0},
         {0, 0, 800, 41},
         {800, 0, 800, 41},
         {0, 41, 200, 559},
         {0, 559, 700, 600},
         {705, 559, 795, 600},
         {0, 41, 800, 559},
         {200, 41, 800, 559}},
    };
    for (const Case& c : cases) {
        LessonPanelSizes sizes;
        sizes.weekBarHeight = 41;
        sizes.buttons = c.buttons;
        sizes.courseListWidth = 200;
        sizes.tabsHeight = 41;
        const LessonLayout layout = ComputeLessonLayout(c.cx, c.cy, sizes);
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy) + " buttons " + std::to_string(c.buttons.cx));
        EXPECT_TRUE(SameRect(c.weekBar, layout.weekBar)) << Text(layout.weekBar);
        EXPECT_TRUE(SameRect(c.buttonsRect, layout.buttons)) << Text(layout.buttons);
        EXPECT_TRUE(SameRect(c.courseList, layout.courseList)) << Text(layout.courseList);
        EXPECT_TRUE(SameRect(c.tabs, layout.tabs)) << Text(layout.tabs);
        EXPECT_TRUE(SameRect(c.office, layout.office)) << Text(layout.office);
        EXPECT_TRUE(SameRect(c.blankPage, layout.blankPage)) << Text(layout.blankPage);
        EXPECT_TRUE(SameRect(c.splitter, layout.splitter)) << Text(layout.splitter);
    }
}

TEST(LessonDateCaptionTest, TodayOnlyOnTheConstructionDayAndSundayIsTheSeventh)
{
    const Utils::DateTime friday = Day(2024, 3, 15);
    EXPECT_EQ(L"今天：2024 年 3 月 15 日 星期五     ", LessonDateCaption(friday, friday));
    EXPECT_EQ(L"日期：2024 年 3 月 16 日 星期六     ", LessonDateCaption(Day(2024, 3, 16), friday));
    EXPECT_EQ(L"日期：2024 年 3 月 17 日 星期日     ", LessonDateCaption(Day(2024, 3, 17), friday));
    EXPECT_EQ(L"日期：2024 年 3 月 11 日 星期一     ", LessonDateCaption(Day(2024, 3, 11), friday));
    EXPECT_EQ(L"日期：2000 年 2 月 29 日 星期二     ", LessonDateCaption(Day(2000, 2, 29), friday));
    EXPECT_EQ(7, IsoWeekday(Day(2023, 1, 1)));
}

TEST_F(CourseDlgTest, ChildRectanglesAt1280x800AndAtTheMinimum)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The buttons panel is as wide as its connect picture asks, the card column as its page buttons.
    const int bw = m_dialog->GetButtonsPanel()->GetPreferredSize().cx;
    const int nw = m_dialog->GetCourseList()->GetButtonWidth();
    ASSERT_GT(bw, 0);
    ASSERT_GT(nw, 0);
    for (const SIZE size : {SIZE{1280, 800}, SIZE{800, 600}}) {
        SizeClient(size.cx, size.cy);
        const RECT client = m_dialog->GetClientRect();
        ASSERT_EQ(size.cx, client.right);
        ASSERT_EQ(size.cy, client.bottom);
        const int cx = client.right;
        const int cy = client.bottom;
        SCOPED_TRACE(std::to_string(cx) + "x" + std::to_string(cy));
        EXPECT_TRUE(SameRect({0, 0, cx - bw, 41}, ChildRect(m_dialog->GetWeekBar()->GetHwnd())));
        EXPECT_TRUE(SameRect({cx - bw, 0, cx, 41}, ChildRect(m_dialog->GetButtonsPanel()->GetHwnd())));
        EXPECT_TRUE(SameRect({0, 41, nw, cy - 41}, ChildRect(m_dialog->GetCourseList()->GetHwnd())));
        EXPECT_TRUE(SameRect({0, cy - 41, cx - 100, cy}, ChildRect(m_dialog->GetTabPanel()->GetHwnd())));
        EXPECT_TRUE(SameRect({cx - 95, cy - 41, cx - 5, cy}, ChildRect(m_dialog->GetOfficePanel()->GetHwnd())));
        EXPECT_TRUE(SameRect({nw, 41, cx, cy - 41}, ChildRect(m_dialog->GetResourceSplitter()->GetHwnd())));
        EXPECT_TRUE(SameRect({0, 41, cx, cy - 41}, ChildRect(m_dialog->GetBlankPage()->GetHwnd())));
    }
    EXPECT_FALSE(HasVisibleStyle(m_dialog->GetBlankPage()->GetHwnd()));
    MINMAXINFO info = {};
    SendMessageW(Dlg(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(640, info.ptMinTrackSize.x);
    EXPECT_EQ(400, info.ptMinTrackSize.y);
}

// From the smallest size the window allows to a full screen, the window takes the size it is given and
// every panel lies inside its client area. With OLVIX_LESSON_HOLD_MS set, each size stays up that long,
// for a look at it.
TEST_F(CourseDlgTest, EverySizeFromTheSmallestToTheScreenLaysOutInsideTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    MINMAXINFO info = {};
    SendMessageW(Dlg(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const DWORD hold = std::getenv("OLVIX_LESSON_HOLD_MS") ? std::atoi(std::getenv("OLVIX_LESSON_HOLD_MS")) : 0;
    const SIZE sizes[] = {{1024, 768}, {info.ptMinTrackSize.x, info.ptMinTrackSize.y}, {1920, 1080}, {640, 400}};
    for (const SIZE size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        const RECT before = m_dialog->GetWindowRect();
        const bool resized = before.right - before.left != size.cx || before.bottom - before.top != size.cy;
        m_dialog->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        // Before any paint: each panel is to be drawn whole, not only the part its new size uncovered (a
        // kept part would show the footer's right-aligned text where it was before, beside the new one).
        for (HWND child = GetWindow(Dlg(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT own = {};
            GetClientRect(child, &own);
            if (!resized || !HasVisibleStyle(child) || IsRectEmpty(&own))
                continue;
            RECT update = {};
            GetUpdateRect(child, &update, FALSE);
            EXPECT_TRUE(EqualRect(&own, &update)) << "to draw " << Text(update) << " of " << Text(own);
        }
        Pump(100);
        const RECT window = m_dialog->GetWindowRect();
        EXPECT_EQ(size.cx, window.right - window.left);
        EXPECT_EQ(size.cy, window.bottom - window.top);
        const RECT client = m_dialog->GetClientRect();
        for (HWND child = GetWindow(Dlg(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!HasVisibleStyle(child))
                continue;
            const RECT place = ChildRect(child);
            EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right &&
                        place.bottom <= client.bottom && place.right > place.left && place.bottom > place.top)
                << Text(place) << " in " << Text(client);
        }
        if (hold > 0)
            Pump(hold);
    }
}

// A lesson's window as a teacher has it: a day of several cards, an opened lesson's tab, and more resource
// rows than the tallest window shows, alone and beside the exercise group's pane. From the smallest size
// the window allows to a full screen: every shown control lies inside the client area, and after the new
// size each panel shows the picture it draws whole at that size, with nothing left of its picture at the
// old one (the footer's right-aligned text once, the week bar's end buttons, the card column's arrow).
TEST_F(CourseDlgTest, AtEverySizeEachControlIsInsideTheWindowAndEachPanelShowsItsWholePicture)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CourseList cards;
    for (const char* id : {"k1", "k2", "k3", "k4", "k5"}) {
        auto card = std::make_shared<CourseInfo>();
        card->id = id;
        card->lx = "0";
        card->xkname = "语文";
        card->title = "《春》";
        cards.push_back(card);
    }
    m_dialog->SetCourseList(cards);
    Pump();
    ClassResInfo lecture;
    lecture.id = "k1";
    for (int i = 0; i < 40; ++i) {
        auto row = std::make_shared<MaterialInfo>();
        row->kcid = "k1";
        row->zyid = "m" + std::to_string(i);
        row->zyqf = "1";
        row->ytlx = "1";
        row->title = "讲义 " + std::to_string(i);
        row->filetype = ".pdf";
        lecture.groups["jksc"].push_back(row);
    }
    m_dialog->ShowCourse(lecture, cards.front());
    ASSERT_NE(nullptr, m_dialog->OpenCourseTab(cards.front()));
    Pump();
    int rows = 0;
    m_dialog->GetResourceView()->ForEachRow([&](CResInfoPane&) { ++rows; });
    ASSERT_EQ(40, rows);

    MINMAXINFO info = {};
    SendMessageW(Dlg(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const SIZE sizes[] = {{1024, 768}, {info.ptMinTrackSize.x, info.ptMinTrackSize.y}, {1920, 1080}, {640, 400}};
    const HWND rowArea = m_dialog->GetResourceView()->GetHwnd();
    // The lesson's rows alone, then beside the exercise group's pane.
    for (const bool groupMode : {false, true}) {
        if (groupMode != m_dialog->IsXtGroupMode())
            SendMessageW(Dlg(), UWM_XTGROUP_PANEL_TOGGLE, 0, 0);
        ASSERT_EQ(groupMode, m_dialog->IsXtGroupMode());
        for (const SIZE size : sizes) {
            SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy) +
                         (groupMode ? " with the group" : ""));
            m_dialog->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            ASSERT_TRUE(PumpUntil([&] { return LessonTest::NothingLeftToPaint(Dlg()); }, kWaitMs));
            ExpectControlsInside(Dlg(), rowArea);
            ExpectPanelsDrawnWhole(Dlg());
        }
    }
}

TEST_F(CourseDlgTest, PreviewOnlyHidesTheButtonsPanelAndTheWeekBarTakesTheWidth)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, true));
    SizeClient(1000, 700);
    EXPECT_FALSE(HasVisibleStyle(m_dialog->GetButtonsPanel()->GetHwnd()));
    EXPECT_TRUE(SameRect({0, 0, 1000, 41}, ChildRect(m_dialog->GetWeekBar()->GetHwnd())));
}

// Timer 1 asks the service for unsent lessons once, two seconds after the window opened, and only when
// the lesson is taught from here online.
TEST_F(CourseDlgTest, UnsentLessonCheckOnlyOnlineAndNotPreviewOnly)
{
    struct Case {
        bool online;
        bool previewOnly;
        bool timer;
    };
    for (const Case c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(std::string(c.online ? "online" : "offline") + (c.previewOnly ? " preview" : ""));
        ASSERT_NO_FATAL_FAILURE(Open(c.online, c.previewOnly, false));
        EXPECT_EQ(c.timer, KillTimer(Dlg(), CCourseDlg::kUnsentCheckTimerId) != FALSE);
        m_dialog.reset();
        m_controller->Destroy();
        m_controller.reset();
    }
}

TEST_F(CourseDlgTest, TimerOneAsksTheServiceOnceAndEnds)
{
    ASSERT_FALSE(ServiceTesting::ServiceBase().empty()) << "the stand-in web service is not running: run through ctest";
    ServiceTesting::Control("reset");
    ASSERT_NO_FATAL_FAILURE(MakeController(true, false));
    ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceTesting::ServiceBase() + "\n"));
    m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
    LoginThreadParam block;
    block.client = &m_controller->GetWebClient();
    block.account = ServiceTesting::kTeacherAccount;
    block.password = ServiceTesting::kTeacherPassword;
    ASSERT_TRUE(m_controller->GetWebClient().RunSignIn(block)) << block.error;
    m_controller->GetWebClient().TakeSignedInUser(block, true);
    m_controller->SetCurClassId(ServiceTesting::kClass60);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(PumpUntil([] { return ServiceTesting::Requests("/Course/noSend").size() == 1; }, kWaitMs));
    EXPECT_FALSE(KillTimer(Dlg(), CCourseDlg::kUnsentCheckTimerId));
    Pump(2500);
    EXPECT_EQ(1u, ServiceTesting::Requests("/Course/noSend").size());
}

// A day the service did not give is not "no lessons": an empty one's blank page says why, with the button
// that does what it says (fetch the day again, or leave for the sign-in); stored cards after a failure are
// said in the caption to be the stored ones. With OLVIX_LESSON_HOLD_MS set, each page stays up that long,
// for a look at it.
TEST_F(CourseDlgTest, ADayTheServiceDidNotGiveSaysWhyWithWhatToDo)
{
    const DWORD hold = std::getenv("OLVIX_LESSON_HOLD_MS") ? std::atoi(std::getenv("OLVIX_LESSON_HOLD_MS")) : 0;
    ASSERT_NO_FATAL_FAILURE(Open(true));
    SizeClient(1000, 700);
    auto caption = [&] {
        wchar_t text[256] = {};
        GetWindowTextW(Dlg(), text, 256);
        return std::wstring(text);
    };
    auto card = std::make_shared<CourseInfo>();
    card->id = "k1";
    card->lx = "0";
    card->xkname = "语文";
    card->title = "《春》";

    // Stored cards: the caption says so after a failure, and says nothing more once the service gave the day.
    m_dialog->SetDayNotice(RequestFailure::kUnreachable, L"获取课程列表失败，请检查网络连接！");
    m_dialog->SetCourseList({card});
    EXPECT_NE(std::wstring::npos, caption().find(L"显示的是本机保存的课程")) << caption();
    Pump(hold);
    m_dialog->SetDayNotice(RequestFailure::kNone, L"");
    m_dialog->SetCourseList({card});
    EXPECT_EQ(L"     ", caption().substr(caption().size() - 5)) << caption();
    m_dialog->SetCourseList({});
    m_dialog->ShowBlankPage(true);
    EXPECT_STREQ(L"暂无相关课程和作业!", m_dialog->GetBlankPage()->GetText().c_str());
    EXPECT_EQ(nullptr, m_dialog->GetBlankPage()->GetActionButton());

    const struct {
        RequestFailure failure;
        const wchar_t* title;
        const wchar_t* said; // in the hint
        const wchar_t* action;
        UINT message; // what the button sends the controller, with its wParam
        WPARAM wParam;
    } cases[] = {
        {RequestFailure::kUnreachable, L"无法连接课程服务，未能取得当天的课程", L"请检查网络连接", L"重试",
         UWM_COURSE_DATE_CHANGED, 1},
        {RequestFailure::kRefused, L"课程服务未能给出当天的课程", L"服务器繁忙", L"重试", UWM_COURSE_DATE_CHANGED, 1},
        // Last: it ends the window.
        {RequestFailure::kTokenRefused, L"登录已失效，未能取得当天的课程", L"Token无效，请重新登录", L"重新登录",
         UWM_CHILDDLG_CLOSED, static_cast<WPARAM>(LessonWindow::kCloseToSignIn)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.failure));
        m_controller->received.clear();
        const wchar_t* serviceText =
            c.failure == RequestFailure::kRefused ? L"服务器繁忙，请稍后再试" : L"Token无效，请重新登录";
        m_dialog->SetDayNotice(c.failure, serviceText);
        m_dialog->SetCourseList({});
        m_dialog->ShowBlankPage(true);
        Pump();
        const CBlankDlg* blank = m_dialog->GetBlankPage();
        EXPECT_STREQ(c.title, blank->GetText().c_str());
        EXPECT_NE(std::wstring::npos, blank->GetNotice().hint.find(c.said)) << blank->GetNotice().hint;
        EXPECT_EQ(std::wstring::npos, caption().find(L"本机保存")) << "no stored cards to speak of";
        const HWND button = blank->GetActionButton();
        ASSERT_NE(nullptr, button);
        EXPECT_TRUE(IsWindowVisible(button));
        wchar_t text[32] = {};
        GetWindowTextW(button, text, 32);
        EXPECT_STREQ(c.action, text);
        Pump(hold);
        RECT inside = {};
        GetWindowRect(button, &inside);
        MapWindowPoints(nullptr, blank->GetHwnd(), reinterpret_cast<POINT*>(&inside), 2);
        const RECT page = blank->GetClientRect();
        EXPECT_TRUE(inside.left >= 0 && inside.top >= 0 && inside.right <= page.right && inside.bottom <= page.bottom)
            << Text(inside) << " in " << Text(page);
        SendMessageW(button, BM_CLICK, 0, 0);
        Pump();
        const auto sent = std::find_if(m_controller->received.begin(), m_controller->received.end(),
                                       [&](const std::pair<UINT, WPARAM>& m) { return m.first == c.message; });
        ASSERT_NE(m_controller->received.end(), sent);
        EXPECT_EQ(c.wParam, sent->second);
    }
}

// Over cards and resource rows the notice band says what the blank page says of an empty day: a lesson
// whose resources the service did not give says why, with a button that asks again or leaves for the
// sign-in; the stored cards of a day whose sign-in the service no longer takes offer the sign-in. The
// band pushes the panels below it down and goes once there is nothing to say. With OLVIX_LESSON_HOLD_MS
// set, each band stays up that long, for a look at it.
TEST_F(CourseDlgTest, TheNoticeBandSaysWhyOverCardsAndRowsWithWhatToDo)
{
    const DWORD hold = std::getenv("OLVIX_LESSON_HOLD_MS") ? std::atoi(std::getenv("OLVIX_LESSON_HOLD_MS")) : 0;
    ASSERT_NO_FATAL_FAILURE(Open(true));
    SizeClient(1000, 700);
    auto card = std::make_shared<CourseInfo>();
    card->id = "k1";
    card->lx = "0";
    card->xkname = "语文";
    card->title = "《春》";
    const CNoticeBar* band = m_dialog->GetNoticeBar();
    ASSERT_NE(nullptr, band);
    auto buttonText = [&] {
        wchar_t text[32] = {};
        GetWindowTextW(band->GetActionButton(), text, 32);
        return std::wstring(text);
    };
    // The band lies across the top of the middle, the course list and the resources below it.
    auto expectBandAbovePanels = [&] {
        const RECT place = ChildRect(band->GetHwnd());
        const RECT client = m_dialog->GetClientRect();
        EXPECT_EQ(0, place.left);
        EXPECT_EQ(client.right, place.right);
        EXPECT_EQ(ChildRect(m_dialog->GetWeekBar()->GetHwnd()).bottom, place.top);
        EXPECT_EQ(place.bottom, ChildRect(m_dialog->GetCourseList()->GetHwnd()).top);
        EXPECT_EQ(place.bottom, ChildRect(m_dialog->GetResourceSplitter()->GetHwnd()).top);
        RECT button = {};
        GetWindowRect(band->GetActionButton(), &button);
        MapWindowPoints(nullptr, band->GetHwnd(), reinterpret_cast<POINT*>(&button), 2);
        const RECT own = band->GetClientRect();
        EXPECT_TRUE(button.left > own.right / 2 && button.top >= 0 && button.right <= own.right &&
                    button.bottom <= own.bottom)
            << Text(button) << " in " << Text(own);
    };

    // Stored cards after the service was out of reach: the caption says so, the band has nothing to add.
    m_dialog->ShowBlankPage(false);
    m_dialog->SetDayNotice(RequestFailure::kUnreachable, L"获取课程列表失败，请检查网络连接！");
    m_dialog->SetCourseList({card});
    EXPECT_FALSE(HasVisibleStyle(band->GetHwnd()));

    const struct {
        RequestFailure failure;
        const wchar_t* serviceText;
        const wchar_t* said;
        const wchar_t* action;
        UINT message; // what the button sends the controller, with its wParam
        WPARAM wParam;
    } cases[] = {
        {RequestFailure::kUnreachable, L"获取课程资源列表失败，请检查网络连接！",
         L"无法连接课程服务，本课的资源未能显示", L"重试", UWM_COURSE_SELECTED, 1},
        {RequestFailure::kRefused, L"服务器繁忙，请稍后再试", L"（服务回复：服务器繁忙，请稍后再试）", L"重试",
         UWM_COURSE_SELECTED, 1},
    };
    m_dialog->SetDayNotice(RequestFailure::kNone, L"");
    m_dialog->SetCourseList({card});
    // The list chooses its first card, which clears the resource area before the lesson's rows come.
    Pump();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.failure));
        m_controller->received.clear();
        m_controller->selected.clear();
        m_dialog->SetResourcesNotice(c.failure, c.serviceText);
        m_dialog->ShowCourse(ClassResInfo(), card);
        Pump();
        ASSERT_TRUE(HasVisibleStyle(band->GetHwnd()));
        EXPECT_NE(std::wstring::npos, band->GetNotice().text.find(c.said)) << band->GetNotice().text;
        ASSERT_NE(nullptr, band->GetActionButton());
        EXPECT_EQ(c.action, buttonText());
        expectBandAbovePanels();
        Pump(hold);
        SendMessageW(band->GetActionButton(), BM_CLICK, 0, 0);
        Pump();
        const auto sent = std::find_if(m_controller->received.begin(), m_controller->received.end(),
                                       [&](const std::pair<UINT, WPARAM>& m) { return m.first == c.message; });
        ASSERT_NE(m_controller->received.end(), sent);
        EXPECT_EQ(c.wParam, sent->second);
        EXPECT_EQ(std::vector<std::string>{"k1"}, m_controller->selected) << "the shown lesson, asked again";
        EXPECT_FALSE(HasVisibleStyle(band->GetHwnd())) << "gone with the rows it spoke of";
    }

    // The service gave the rows: nothing to say, and the panels are back under the week bar.
    m_dialog->SetResourcesNotice(RequestFailure::kNone, L"");
    m_dialog->ShowCourse(ClassResInfo(), card);
    Pump();
    EXPECT_FALSE(HasVisibleStyle(band->GetHwnd()));
    EXPECT_EQ(ChildRect(m_dialog->GetWeekBar()->GetHwnd()).bottom, ChildRect(m_dialog->GetCourseList()->GetHwnd()).top);

    // An empty day's blank page speaks alone.
    m_dialog->SetDayNotice(RequestFailure::kTokenRefused, L"Token无效，请重新登录");
    m_dialog->SetCourseList({});
    m_dialog->ShowBlankPage(true);
    EXPECT_FALSE(HasVisibleStyle(band->GetHwnd()));

    // Stored cards of a day whose sign-in the service no longer takes: the band offers the sign-in, whose
    // button leaves the window for it (last: it ends the window).
    m_controller->received.clear();
    m_dialog->ShowBlankPage(false);
    m_dialog->SetDayNotice(RequestFailure::kTokenRefused, L"Token无效，请重新登录");
    m_dialog->SetCourseList({card});
    Pump();
    ASSERT_TRUE(HasVisibleStyle(band->GetHwnd()));
    EXPECT_NE(std::wstring::npos, band->GetNotice().text.find(L"登录已失效，显示的是本机保存的课程"))
        << band->GetNotice().text;
    ASSERT_NE(nullptr, band->GetActionButton());
    EXPECT_EQ(L"重新登录", buttonText());
    expectBandAbovePanels();
    Pump(hold);
    SendMessageW(band->GetActionButton(), BM_CLICK, 0, 0);
    Pump();
    const auto closed = std::find_if(m_controller->received.begin(), m_controller->received.end(),
                                     [](const std::pair<UINT, WPARAM>& m) { return m.first == UWM_CHILDDLG_CLOSED; });
    ASSERT_NE(m_controller->received.end(), closed);
    EXPECT_EQ(static_cast<WPARAM>(LessonWindow::kCloseToSignIn), closed->second);
}

// The lesson window is drawn whole as it is shown, as the controller shows it at a class choice, before
// the lesson's start, the day's lessons and their rows, each a message of its own, come in: when its loop
// takes its first message after the showing, no window of it waits for its paint. Left to the loop, the
// paint came only once every other message was handled, seconds after the choice on a busy machine.
TEST_F(CourseDlgTest, TheWindowIsDrawnWholeAsItIsShownBeforeItsLoopTakesAMessage)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, false, false));
    // What the controller posts while the window comes: the loop has it to take at once.
    PostMessageW(m_controller->GetHwnd(), WM_NULL, 0, 0);
    const FirstLookHook hook(Dlg());
    ASSERT_TRUE(hook.Hooked());
    m_dialog->ShowWindow(SW_SHOW);
    Pump();
    ASSERT_TRUE(FirstLookHook::Taken());
    EXPECT_EQ("", FirstLookHook::LeftToPaint()) << "still to paint as the loop took its first message";
}

TEST_F(CourseDlgTest, LoadEventFollowsLoadingAndTheBlankPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SizeClient(1000, 700);
    const HANDLE loaded = m_dialog->GetLoadEvent();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(loaded, 0));
    EXPECT_TRUE(m_dialog->IsOpen());

    m_dialog->ShowLoading();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(loaded, 0));
    ASSERT_NE(nullptr, m_dialog->GetLoadingOverlay());
    EXPECT_TRUE(IsWindowVisible(m_dialog->GetLoadingOverlay()->GetHwnd()));
    EXPECT_EQ(L"正在拼命加载中.", std::wstring(m_dialog->GetLoadingOverlay()->GetText().c_str()));
    RECT client = m_dialog->GetClientRect();
    MapWindowPoints(Dlg(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(SameRect(client, m_dialog->GetLoadingOverlay()->GetWindowRect()))
        << Text(m_dialog->GetLoadingOverlay()->GetWindowRect()) << " over " << Text(client);
    m_dialog->HideLoading();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(loaded, 0));
    EXPECT_FALSE(IsWindowVisible(m_dialog->GetLoadingOverlay()->GetHwnd()));

    // A day without lessons ends a load as well.
    m_dialog->ShowLoading();
    m_dialog->ShowBlankPage(true);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(loaded, 0));
    EXPECT_FALSE(m_dialog->IsLoadingShown());
    EXPECT_FALSE(IsWindowVisible(m_dialog->GetLoadingOverlay()->GetHwnd()));
    EXPECT_TRUE(IsWindowVisible(m_dialog->GetBlankPage()->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(m_dialog->GetCourseList()->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(m_dialog->GetResourceSplitter()->GetHwnd()));
    m_dialog->ShowBlankPage(false);
    EXPECT_FALSE(IsWindowVisible(m_dialog->GetBlankPage()->GetHwnd()));
    EXPECT_TRUE(IsWindowVisible(m_dialog->GetCourseList()->GetHwnd()));

    // No lesson chosen: the server's wait ends at once, and the week bar takes days again.
    ResetEvent(loaded);
    m_dialog->ClearResources();
    EXPECT_FALSE(m_dialog->IsResourcesShown());
    m_dialog->MarkCourseShown();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(loaded, 0));
    EXPECT_TRUE(m_dialog->IsResourcesShown());
    m_dialog->ClearResources();
    m_dialog->ShowCourse(ClassResInfo(), std::make_shared<CourseInfo>());
    EXPECT_TRUE(m_dialog->IsResourcesShown());
}

// While the controller waits for the service to start the lesson, the loading mark stays over the window
// whatever the lesson's own loads do, and goes with the last of the two to end, in either order; the load
// event follows the lesson's loads alone.
TEST_F(CourseDlgTest, TheLoadingMarkStaysWhileTheLessonStartsAndGoesWhenTheStartAndTheLoadsAreOver)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SizeClient(1000, 700);
    const HANDLE loaded = m_dialog->GetLoadEvent();
    const auto markShown = [&] {
        const CLoadingDlg* mark = m_dialog->GetLoadingOverlay();
        return mark != nullptr && IsWindowVisible(mark->GetHwnd()) != FALSE;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool markAfter;
    };
    const std::vector<std::vector<Step>> orders = {
        {{"starting", [&] { m_dialog->SetLessonStarting(true); }, true},
         {"a lesson loads", [&] { m_dialog->ShowLoading(); }, true},
         {"its load ends", [&] { m_dialog->HideLoading(); }, true},
         {"started", [&] { m_dialog->SetLessonStarting(false); }, false}},
        {{"starting", [&] { m_dialog->SetLessonStarting(true); }, true},
         {"a lesson loads", [&] { m_dialog->ShowLoading(); }, true},
         {"started", [&] { m_dialog->SetLessonStarting(false); }, true},
         {"its load ends", [&] { m_dialog->HideLoading(); }, false}},
        {{"starting", [&] { m_dialog->SetLessonStarting(true); }, true},
         {"an empty day", [&] { m_dialog->ShowBlankPage(true); }, true},
         {"started", [&] { m_dialog->SetLessonStarting(false); }, false}},
    };
    for (const std::vector<Step>& order : orders) {
        m_dialog->ShowBlankPage(false);
        for (const Step& step : order) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(step.markAfter, markShown());
        }
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(loaded, 0)) << "no load left unended";
    }
}

// The overlay covers the whole window, and under Wine each drawing of it costs as much as a paint of the
// window, and it shows at each lesson chosen: it keeps its picture while hidden, a moving window takes it
// along, and only a new size or text draws it again.
TEST_F(CourseDlgTest, TheLoadingOverlayIsDrawnOnlyForANewSizeOrTextNotForAMoveOrAShowingAgain)
{
    auto dialog = std::make_unique<OverlayCountingDlg>();
    OverlayCountingDlg& counting = *dialog;
    ASSERT_NO_FATAL_FAILURE(Open(false, false, true, std::move(dialog)));
    SizeClient(1000, 700);
    auto moveBy = [&](int dx, int cx) {
        const RECT window = m_dialog->GetWindowRect();
        m_dialog->SetWindowPos(nullptr, window.left + dx, window.top, window.right - window.left + cx,
                               window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const struct {
        const char* why;
        std::function<void()> act;
        int draws;
    } steps[] = {
        {"the first showing", [&] { m_dialog->ShowLoading(); }, 1},
        {"hidden", [&] { m_dialog->HideLoading(); }, 0},
        {"shown again", [&] { m_dialog->ShowLoading(); }, 0},
        {"the window moved", [&] { moveBy(20, 0); }, 0},
        {"the window widened", [&] { moveBy(0, 40); }, 1},
        {"hidden while the window moves",
         [&] {
             m_dialog->HideLoading();
             moveBy(-20, 0);
         },
         0},
        {"shown after the move", [&] { m_dialog->ShowLoading(); }, 0},
        {"hidden while the window widens",
         [&] {
             m_dialog->HideLoading();
             moveBy(0, 30);
         },
         0},
        {"shown at the new size", [&] { m_dialog->ShowLoading(); }, 1},
        {"drawn with a download's text",
         [&] {
             m_dialog->GetLoadingOverlay()->SetText(L"正在疯狂下载中.");
             m_dialog->GetLoadingOverlay()->Redraw();
         },
         1},
        {"hidden, its text set back", [&] { m_dialog->HideLoading(); }, 0},
        {"shown with the lesson's text", [&] { m_dialog->ShowLoading(); }, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        // Counted without handling messages: the overlay's dots step on a timer.
        counting.m_overlayDraws = 0;
        step.act();
        EXPECT_EQ(step.draws, counting.m_overlayDraws);
    }
    RECT client = m_dialog->GetClientRect();
    MapWindowPoints(Dlg(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(SameRect(client, m_dialog->GetLoadingOverlay()->GetWindowRect()));
    EXPECT_TRUE(IsWindowVisible(m_dialog->GetLoadingOverlay()->GetHwnd()));
}

// The teacher closes the window: the controller hears of it first, then gets the end code; the
// window is not destroyed inside its own close handler but when its owner deletes it.
TEST_F(CourseDlgTest, CloseByTheTeacherTellsTheControllerFirstAndEndsWithOne)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_controller->received.clear(); // the week bar's announcement of its day
    PostMessageW(Dlg(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_controller->Got(UWM_CHILDDLG_CLOSED); }, kWaitMs));
    ASSERT_EQ(2u, m_controller->received.size());
    EXPECT_EQ(UWM_COURSEDLG_CLOSING, m_controller->received[0].first);
    EXPECT_EQ(1u, m_controller->received[0].second);
    EXPECT_EQ(UWM_CHILDDLG_CLOSED, m_controller->received[1].first);
    EXPECT_EQ(1u, m_controller->received[1].second);
    EXPECT_FALSE(m_dialog->IsOpen());
    EXPECT_FALSE(IsWindowVisible(Dlg()));
    const HWND wnd = Dlg();
    m_dialog.reset();
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_TRUE(PumpUntil([&] { return m_controller->Got(UWM_COURSEDLG_DESTROYED); }, kWaitMs));
}

// The controller closes it (leaving the program): ended at once, destroyed before the end code.
TEST_F(CourseDlgTest, CloseByTheControllerEndsTheWindowBeforeTheEndCode)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_controller->received.clear(); // the week bar's announcement of its day
    m_dialog->Close(3);
    EXPECT_FALSE(m_dialog->IsWindow());
    EXPECT_FALSE(m_dialog->IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return m_controller->Got(UWM_CHILDDLG_CLOSED); }, kWaitMs));
    ASSERT_EQ(3u, m_controller->received.size());
    EXPECT_EQ(UWM_COURSEDLG_CLOSING, m_controller->received[0].first);
    EXPECT_EQ(UWM_COURSEDLG_DESTROYED, m_controller->received[1].first);
    EXPECT_EQ(UWM_CHILDDLG_CLOSED, m_controller->received[2].first);
    EXPECT_EQ(3u, m_controller->received[2].second);
}

TEST_F(CourseDlgTest, TrayIconDoubleClickRestoresTheMinimisedWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const NOTIFYICONDATAW& tray = m_dialog->GetTrayIcon().GetData();
    EXPECT_EQ(sizeof(NOTIFYICONDATAW), tray.cbSize);
    EXPECT_EQ(Dlg(), tray.hWnd);
    EXPECT_EQ(100u, tray.uID);
    EXPECT_EQ(UWM_TRAYICON_NOTIFY, tray.uCallbackMessage);
    EXPECT_EQ(7u, tray.uFlags);
    EXPECT_EQ(std::wstring(L"Olvix 客户端"), tray.szTip);

    ShowWindow(Dlg(), SW_MINIMIZE);
    Pump(100);
    ASSERT_TRUE(IsIconic(Dlg()));
    // A right click with no application links leaves the window as it is.
    SendMessageW(Dlg(), UWM_TRAYICON_NOTIFY, 100, WM_RBUTTONUP);
    EXPECT_TRUE(IsIconic(Dlg()));
    PostMessageW(Dlg(), UWM_TRAYICON_NOTIFY, 100, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(PumpUntil([&] { return !IsIconic(Dlg()); }, kWaitMs));
}

// The tray menu names the controller's application links by position, open to a user of type 1 up to the
// third; a chosen entry opens in the bundled browser, a command past the list opens nothing.
TEST_F(CourseDlgTest, TrayMenuListsTheApplicationLinksAndOpensTheChosenOne)
{
    auto dialog = std::make_unique<TrayMenuCourseDlg>();
    TrayMenuCourseDlg* tray = dialog.get();
    ASSERT_NO_FATAL_FAILURE(Open(false, false, false, std::move(dialog)));
    // This program fills no links: no menu.
    SendMessageW(Dlg(), UWM_TRAYICON_NOTIFY, 100, WM_RBUTTONUP);
    EXPECT_TRUE(tray->menus.empty());

    const std::vector<std::string> links = {"http://127.0.0.1:9/app/0", "http://127.0.0.1:9/app/1",
                                            "http://127.0.0.1:9/app/2", "http://127.0.0.1:9/app/3",
                                            "http://127.0.0.1:9/app/4"};
    m_controller->SetAppLinks(links);
    const std::vector<std::wstring> texts = {L"课程", L"素材", L"习题", L"班级管理", L"http://127.0.0.1:9/app/4"};
    struct Case {
        int userType;
        const char* enabled;
    };
    const Case cases[] = {{1, "11100"}, {2, "11110"}, {3, "11110"}};
    for (const Case& c : cases) {
        m_controller->BuildWebAppLinks(c.userType, 1);
        tray->menus.clear();
        SendMessageW(Dlg(), UWM_TRAYICON_NOTIFY, 100, WM_RBUTTONUP);
        ASSERT_EQ(1u, tray->menus.size()) << c.userType;
        const auto& items = tray->menus[0];
        ASSERT_EQ(links.size(), items.size()) << c.userType;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(1000u + i, items[i].id) << c.userType << " " << i;
            EXPECT_EQ(texts[i], items[i].text) << c.userType << " " << i;
            EXPECT_EQ(c.enabled[i] == '0', items[i].grayed) << c.userType << " " << i;
        }
    }
    // Other mouse messages show no menu.
    tray->menus.clear();
    SendMessageW(Dlg(), UWM_TRAYICON_NOTIFY, 100, WM_LBUTTONDBLCLK);
    SendMessageW(Dlg(), UWM_TRAYICON_NOTIFY, 100, WM_MOUSEMOVE);
    EXPECT_TRUE(tray->menus.empty());

    WorkspaceTest::BrowserRecorder recorder;
    ASSERT_TRUE(recorder.Ready());
    // Past the list first: a browser started by them would log before the real choice does.
    SendMessageW(Dlg(), WM_COMMAND, 1005, 0);
    SendMessageW(Dlg(), WM_COMMAND, 1999, 0);
    SendMessageW(Dlg(), WM_COMMAND, 1002, 0);
    const std::string logged = recorder.WaitLines(1);
    EXPECT_NE(std::string::npos, logged.find("chrome.exe\" \"" + links[2] + "\"")) << logged;
    EXPECT_EQ(1, std::count(logged.begin(), logged.end(), '\n')) << logged;
}

// The choice of a lesson and a resource to open travel on to the controller with their heap copies;
// without a controller the copies are freed all the same.
TEST_F(CourseDlgTest, RelaysHandTheHeapCopiesOnOrFreeThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = "k1";
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = "z1";
    PostMessageW(Dlg(), UWM_COURSE_SELECTED, 1, reinterpret_cast<LPARAM>(new std::shared_ptr<CourseInfo>(lesson)));
    PostMessageW(Dlg(), UWM_OPEN_RESOURCE, 0, reinterpret_cast<LPARAM>(new CourseResPtr(res)));
    PostMessageW(Dlg(), UWM_COURSE_SELECTED, 0, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return m_controller->selected.size() == 2 && !m_controller->openedRes.empty(); }, kWaitMs));
    EXPECT_EQ("k1", m_controller->selected[0]);
    EXPECT_EQ("", m_controller->selected[1]);
    EXPECT_EQ("z1", m_controller->openedRes[0]);
    EXPECT_FALSE(m_dialog->IsResourcesShown());
    EXPECT_EQ(1, lesson.use_count());
    // The window keeps the resource it was last asked to open, and nothing else.
    EXPECT_EQ(res, m_dialog->GetPendingRes());
    EXPECT_EQ(2, res.use_count());
    EXPECT_EQ(42, SendMessageW(Dlg(), UWM_RES_INFO_CLICK, 0, 0));

    m_dialog->SetOwner(nullptr);
    SendMessageW(Dlg(), UWM_COURSE_SELECTED, 0, reinterpret_cast<LPARAM>(new std::shared_ptr<CourseInfo>(lesson)));
    SendMessageW(Dlg(), UWM_OPEN_RESOURCE, 0, reinterpret_cast<LPARAM>(new CourseResPtr(res)));
    EXPECT_EQ(1, lesson.use_count());
    EXPECT_EQ(2, res.use_count());
    EXPECT_EQ(0, SendMessageW(Dlg(), UWM_RES_INFO_CLICK, 0, 0));
}

// The controller's list of the day becomes the card column's cards; the day's remembered card is chosen
// and reaches the controller, as do the remote control's choice and the refresh's first card.
TEST_F(CourseDlgTest, TheDaysLessonsBecomeCardsWhoseChoiceReachesTheController)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CourseList day;
    for (const char* id : {"k1", "k2", "k3"}) {
        auto lesson = std::make_shared<CourseInfo>();
        lesson->id = id;
        lesson->lx = "0";
        lesson->title = std::string("第") + id;
        day.push_back(lesson);
    }
    m_dialog->SetCourseList(day);
    EXPECT_EQ(3u, m_dialog->GetCourseList()->GetView().GetCards().size());
    m_dialog->SelectCourseById("k3");
    m_dialog->SelectCourseById("k9"); // not of the day: nothing
    ASSERT_TRUE(PumpUntil([&] { return m_controller->selected.size() >= 2; }, kWaitMs));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ((std::vector<std::string>{"k1", "k3"}), m_controller->selected);

    // The refresh starts the day again from its first card.
    SendMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(CCourseDlg::kRefreshCommand, 0), 0);
    m_dialog->SetCourseList(day);
    ASSERT_TRUE(PumpUntil([&] { return m_controller->selected.size() >= 3; }, kWaitMs));
    EXPECT_EQ("k1", m_controller->selected.back());
}

// The remote control's choice scrolls its card into view, and the page buttons follow the scroll.
TEST_F(CourseDlgTest, ARemoteLessonChoiceScrollsTheCardsAndThePageButtonsFollow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SizeClient(800, 600);
    CourseList day;
    for (int i = 0; i < 8; ++i) {
        auto lesson = std::make_shared<CourseInfo>();
        lesson->id = "k" + std::to_string(i);
        lesson->lx = "0";
        day.push_back(lesson);
    }
    m_dialog->SetCourseList(day);
    CourseNavPanel& column = *m_dialog->GetCourseList();
    const auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(column.GetHwnd(), id)) != FALSE; };
    ASSERT_FALSE(enabled(kPageUpButtonId));
    ASSERT_TRUE(enabled(kPageDownButtonId)) << "eight cards must not fit";
    const struct {
        const char* id;
        bool up;
        bool down;
    } steps[] = {{"k7", true, false}, {"k0", false, true}};
    for (const auto& step : steps) {
        m_dialog->SelectCourseById(step.id);
        EXPECT_EQ(step.up, column.GetView().GetScrollOffset() != 0) << step.id;
        EXPECT_EQ(step.up, enabled(kPageUpButtonId)) << step.id;
        EXPECT_EQ(step.down, enabled(kPageDownButtonId)) << step.id;
    }
}

TEST_F(CourseDlgTest, DayButtonsOfTheWeekBarAndTheRefreshAskTheControllerForTheCourseList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // At its start the week bar announces its day: the controller loads it.
    ASSERT_EQ(1u, m_controller->received.size());
    EXPECT_EQ(UWM_COURSE_DATE_CHANGED, m_controller->received[0].first);
    EXPECT_EQ(0u, m_controller->received[0].second);
    m_controller->received.clear();
    const HWND weekButton =
        CreateWindowExW(0, L"BUTTON", L"一", WS_CHILD, 0, 0, 10, 10, m_dialog->GetWeekBar()->GetHwnd(),
                        reinterpret_cast<HMENU>(301), nullptr, nullptr);
    const HWND strayButton = CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD, 0, 0, 10, 10, Dlg(),
                                             reinterpret_cast<HMENU>(301), nullptr, nullptr);
    SendMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), reinterpret_cast<LPARAM>(strayButton));
    EXPECT_TRUE(m_controller->received.empty());
    SendMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), reinterpret_cast<LPARAM>(weekButton));
    SendMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(CCourseDlg::kRefreshCommand, 0), 0);
    // Unknown commands do nothing.
    SendMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(1003, 0), 0);
    ASSERT_EQ(2u, m_controller->received.size());
    EXPECT_EQ(UWM_COURSE_DATE_CHANGED, m_controller->received[0].first);
    EXPECT_EQ(0u, m_controller->received[0].second);
    EXPECT_EQ(UWM_COURSE_DATE_CHANGED, m_controller->received[1].first);
    EXPECT_EQ(1u, m_controller->received[1].second);
}

TEST_F(CourseDlgTest, CaptionSaysTodayOnlyForTheDayTheWindowWasMade)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const Utils::DateTime today = m_dialog->GetToday();
    wchar_t caption[80] = {};
    GetWindowTextW(Dlg(), caption, 80);
    EXPECT_EQ(LessonDateCaption(today, today), caption);
    EXPECT_EQ(0u, std::wstring(caption).find(L"今天："));
    m_dialog->SelectDate("2024-03-17");
    GetWindowTextW(Dlg(), caption, 80);
    EXPECT_EQ(L"日期：2024 年 3 月 17 日 星期日     ", std::wstring(caption));
    EXPECT_EQ("2024-03-17", m_dialog->GetCurDate());
}

// Activated by other means than a click, the lesson window goes just below the current resource
// window and that window's centre window is activated; a click leaves them alone.
TEST_F(CourseDlgTest, ActivationPutsTheWindowBelowTheCurrentResourceWindow)
{
    m_log.window = std::make_shared<LessonTest::RealResourceWindow>();
    ASSERT_NO_FATAL_FAILURE(MakeController());
    m_controller->m_curRes = std::make_shared<CourseResInfo>();
    // Without an owner window, so that only the resource window decides its place.
    m_dialog = std::make_unique<CCourseDlg>();
    m_dialog->SetOwner(m_controller.get());
    ASSERT_NE(nullptr, m_dialog->DoModeless(nullptr));
    m_dialog->ShowWindow(SW_SHOWNORMAL);
    Pump();
    m_log.window->activated = 0;
    ShowWindow(m_log.window->GetHwnd(), SW_SHOWNOACTIVATE);
    SetWindowPos(m_log.window->GetHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(Dlg(), WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
    EXPECT_EQ(0, m_log.window->activated);
    EXPECT_FALSE(Below(Dlg(), m_log.window->GetHwnd()));
    SendMessageW(Dlg(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    EXPECT_EQ(1, m_log.window->activated);
    EXPECT_TRUE(Below(Dlg(), m_log.window->GetHwnd()));

    // Hidden (Escape), it is still the current window while it goes: the activation its hiding gives the
    // lesson window must not bring it back.
    ShowWindow(m_log.window->GetHwnd(), SW_HIDE);
    SendMessageW(Dlg(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    EXPECT_EQ(1, m_log.window->activated);
}

TEST_F(CourseDlgTest, StudentsLoadedFlagFollowsTheMessage)
{
    ASSERT_NO_FATAL_FAILURE(MakeController());
    m_controller->m_studentsLoaded = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(m_dialog->IsStudentsLoaded());
    EXPECT_EQ(1, SendMessageW(Dlg(), UWM_STUDENTS_LOADED, 0, 0));
    EXPECT_FALSE(m_dialog->IsStudentsLoaded());
    SendMessageW(Dlg(), UWM_STUDENTS_LOADED, 1, 0);
    EXPECT_TRUE(m_dialog->IsStudentsLoaded());
}
