/*
 * Tests the strip of lesson tabs in the course window by driving real windows: the fixture creates
 * a recording controller, then the lesson window owned by it, and sizes that window so the strip
 * is exactly 1,000 pixels wide. Tests open lessons through the window, then read the tabs back
 * from the strip, send them mouse messages or paint them into memory surfaces. What a tab causes
 * is read from the controller's received messages and the shared log. Expected widths, positions
 * and limits all rest on the 1,000 pixels, so a change to the sizing in SetUp changes the numbers
 * below.
 */
#include "workspace/CourseDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "foundation/DeploymentSettings.h"
#include "skin/ThemeManager.h"
#include "tests/datastore/StoreFixture.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/workspace/LessonTestSupport.h"
#include "shell/DocIconCache.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/TabPanel.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using LessonTest::ChildRect;
using LessonTest::Pump;
using LessonTest::RecordingController;
using ShellTest::PumpUntil;
using ShellTest::ToolTipText;

namespace {

using LessonTest::kWaitMs;
// Held in kcid, this key marks a resource as grouped; savedKcid then carries the lesson key to be
// put back later.
const char kGroupId[] = "Exercise_Group";

// The lesson window with rows, as the shown lesson's list leaves them.
class RowsCourseDlg : public CCourseDlg {
public:
    using CCourseDlg::m_resList;
    // Replaces the rows, wrapping each resource in a fresh row but sharing the resource itself, so
    // a flag set on it through the caller's pointer is seen here too.
    void SetRows(const std::vector<CourseResPtr>& rows)
    {
        m_resList.clear();
        for (const CourseResPtr& res : rows) {
            auto row = std::make_shared<ResInfoCatData>();
            row->res = res;
            m_resList.push_back(row);
        }
    }
};

// Makes a new object at each call, so two calls with one id give equal ids at different addresses.
// The period joins the title in the tooltip, and lx picks the icon.
std::shared_ptr<CourseInfo> TabLesson(const std::string& id, const std::string& title = "数学",
                                      const std::string& period = "", const std::string& lx = "0")
{
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = id;
    lesson->title = title;
    lesson->ksname = period;
    lesson->lx = lx;
    return lesson;
}

// The id doubles as the title. With zyqf "1" the file type tells a video from a document: ".mp4"
// is skipped by navigation, ".pdf" is not.
CourseResPtr Res(const std::string& zyid, const std::string& kcid, int order, const std::string& zyqf = "2",
                 const wchar_t* fileType = L"")
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = zyid;
    res->kcid = kcid;
    res->order = order;
    res->zyqf = zyqf;
    res->title = Utils::Utf8ToWide(zyid).c_str();
    res->fileType = fileType;
    return res;
}

// Turns a null result into text, so a missing neighbour can stand in a table of expected ids and a
// failure prints a readable value.
std::string Id(const CourseResPtr& res)
{
    return res ? res->zyid : "(none)";
}

// Owns the controller and the lesson window for one test. Both work on real window handles, so
// construction, sizing and destruction follow a fixed order.
class CourseTabsTest : public StoreTesting::StoreTest {
protected:
    void SetUp() override
    {
        // The store must be open before the controller is made, because the controller is handed
        // the raw store pointer.
        StoreTest::SetUp();
        OpenStore();
        DrawingTest::EnsureGdiplus();
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
        m_controller = std::make_unique<RecordingController>(m_store.get(), &m_log);
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        m_dialog = std::make_unique<RowsCourseDlg>();
        m_dialog->SetOwner(m_controller.get());
        ASSERT_NE(nullptr, m_dialog->DoModeless(m_controller->GetHwnd()));
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        // The strip is 1,000 pixels wide.
        const RECT client = m_dialog->GetClientRect();
        // The difference between window and client size is the frame, which SetWindowPos counts
        // in. With a window 816 wide and a client area of 800, it asks for 1116 and so gets a
        // client area of 1100.
        const RECT window = m_dialog->GetWindowRect();
        m_dialog->SetWindowPos(nullptr, 0, 0, 1100 + (window.right - window.left) - client.right,
                               700 + (window.bottom - window.top) - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        // Stops here if the layout differs, since every width expected by the tests would then be
        // wrong.
        ASSERT_EQ(1000, Strip().GetClientRect().right);
        // The week bar's announcement of its day is not what these tests watch.
        m_controller->received.clear();
    }

    void TearDown() override
    {
        // The window goes first: it holds a raw pointer to the controller as its owner and was
        // created on the controller's window. The checks below matter because googletest runs
        // TearDown even when an assertion in SetUp failed.
        m_dialog.reset();
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    CTabPanel& Strip() const { return *m_dialog->GetTabPanel(); }
    COpenCourseTab* Open(const std::shared_ptr<CourseInfo>& lesson)
    {
        // The window hands back the base type; the cast keeps null as null, so callers can still
        // assert on the result.
        return static_cast<COpenCourseTab*>(m_dialog->OpenCourseTab(lesson));
    }
    // Gives the middle of the close mark in the tab's client coordinates, which is what the mouse
    // messages carry. UpdateWindow first has any pending paint done, so the mark is read from a
    // painted tab.
    static POINT MarkCentre(COpenCourseTab* tab)
    {
        UpdateWindow(tab->GetHwnd());
        const RECT mark = tab->GetCloseMark();
        return {(mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2};
    }
    // SendMessage returns only after the tab has handled the message, so a test can check the
    // effects on the next line.
    static void Press(COpenCourseTab* tab, POINT at)
    {
        SendMessageW(tab->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    // Takes the window handle rather than the tab, because this message may close the tab, and the
    // handle can still be asked about afterwards.
    static void Release(HWND tab, POINT at) { SendMessageW(tab, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y)); }

    // Declared before the controller that is given its address, so it is destroyed after it.
    LessonTest::OpenLog m_log;
    std::unique_ptr<RecordingController> m_controller;
    std::unique_ptr<RowsCourseDlg> m_dialog;
};

} // namespace

// Up to four tabs take 1000 / 4 = 250 pixels each; the fifth makes all of them 1000 / 5 = 200.
TEST_F(CourseTabsTest, TabsAreAQuarterOfTheStripUpToFourThenShare)
{
    const int expectedWidths[] = {250, 250, 250, 250, 200};
    for (int count = 1; count <= 5; ++count) {
        // Each id must be new, since opening a known id returns the existing tab and the count
        // would not grow.
        ASSERT_NE(nullptr, Open(TabLesson("k" + std::to_string(count))));
        const std::vector<COpenCourseTab*> tabs = Strip().GetTabs();
        ASSERT_EQ(static_cast<size_t>(count), tabs.size());
        // Every tab is measured again at each count, so the earlier ones are shown to move as
        // well. With five tabs the last one starts at 4 * 200 = 800.
        for (int i = 0; i < count; ++i) {
            const RECT rect = ChildRect(tabs[i]->GetHwnd());
            SCOPED_TRACE(std::to_string(count) + " tabs, tab " + std::to_string(i));
            EXPECT_EQ(i * expectedWidths[count - 1], rect.left);
            EXPECT_EQ(expectedWidths[count - 1], rect.right - rect.left);
            EXPECT_EQ(0, rect.top);
            EXPECT_EQ(41, rect.bottom);
        }
    }
}

// A tab keeps its shadow laid out for the size it was painted at; made narrower, it paints the shadow,
// frame and cross of its new width, as a tab made at that width does. It draws its look again in the
// buffer it had, now larger than the tab: what it paints is, pixel for pixel, what it paints once the look
// is made afresh in a buffer of its size.
TEST_F(CourseTabsTest, ATabMadeNarrowerPaintsItsEdgeAsATabMadeAtThatWidth)
{
    for (int i = 1; i <= 4; ++i)
        ASSERT_NE(nullptr, Open(TabLesson("k" + std::to_string(i))));
    COpenCourseTab* first = Strip().GetTabs()[0];
    // GDI may batch drawing calls; GdiFlush completes them before the surface's pixels are read.
    const auto paint = [](COpenCourseTab* tab, DrawingTest::Surface& surface) {
        Win32xx::CDC dc(surface.Dc());
        tab->Paint(&dc);
        GdiFlush();
    };
    DrawingTest::Surface wide(250, 41);
    // The picture itself is not compared. Painting at 250 pixels is what gives the tab a layout
    // and buffer of the old size to carry into the narrower width.
    paint(first, wide);
    for (int i = 5; i <= 6; ++i)
        ASSERT_NE(nullptr, Open(TabLesson("k" + std::to_string(i))));
    // Six tabs share the strip: 1000 / 6 gives 166 in whole pixels.
    ASSERT_EQ(166, first->GetClientRect().right);
    DrawingTest::Surface narrowed(166, 41);
    DrawingTest::Surface fresh(166, 41);
    paint(first, narrowed);
    paint(Strip().GetTabs()[5], fresh);
    // The right edge (shadow, frame and cross, right of every text) below the strip's line.
    int different = 0;
    // Only the last 14 columns, 152 to 165, are compared, because two different tabs are set side
    // by side here.
    for (int y = CTabPanel::kTopGap + 1; y < 41; ++y) {
        for (int x = 166 - 14; x < 166; ++x)
            different += DrawingTest::Rgb(narrowed.At(x, y)) != DrawingTest::Rgb(fresh.At(x, y)) ? 1 : 0;
    }
    EXPECT_EQ(0, different);
    // 0xFAFAFA is the strip's plain background. Without this check, two edges with nothing painted
    // on them would also count as equal.
    EXPECT_NE(DrawingTest::Rgb(narrowed.At(160, 20)), 0xFAFAFAu) << "the shadow lies along the right edge";

    // Given its lesson again, the tab drops its look.
    first->SetCourse(first->GetCourse(), first->GetResList());
    // Same tab and same lesson, so here the whole area can be compared, and with the raw pixel
    // values instead of only their colour part.
    DrawingTest::Surface afresh(166, 41);
    paint(first, afresh);
    different = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 166; ++x)
            different += narrowed.At(x, y) != afresh.At(x, y) ? 1 : 0;
    }
    EXPECT_EQ(0, different);
}

// The second lesson object is a different one with the same id and still yields the first tab, so
// matching is by id and not by address. A null lesson opens nothing.
TEST_F(CourseTabsTest, OneTabPerLessonFoundByIdAndByResource)
{
    COpenCourseTab* first = Open(TabLesson("k1"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(static_cast<CourseTab*>(first), m_dialog->OpenCourseTab(TabLesson("k1")));
    EXPECT_EQ(1, Strip().GetTabCount());
    EXPECT_EQ(static_cast<CourseTab*>(first), m_dialog->FindCourseTab("k1"));
    EXPECT_EQ(nullptr, m_dialog->FindCourseTab("k2"));
    EXPECT_TRUE(Strip().HasTab("k1"));
    // The tab holds no resource "z"; the match comes from its kcid "k1" alone.
    const std::shared_ptr<CourseInfo> found = m_dialog->FindTabCourse(Res("z", "k1", 1));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("k1", found->id);
    EXPECT_EQ(nullptr, m_dialog->FindTabCourse(Res("z", "k9", 1)));
    EXPECT_EQ(nullptr, m_dialog->OpenCourseTab(nullptr));
}

// Closing with the red cross, cancelling by holding it, reopening by a click elsewhere. The tab closed
// by its own click is hidden during that click and destroyed after it, and no list keeps it.
TEST_F(CourseTabsTest, CrossClosesHoldingItCancelsElsewhereReopens)
{
    COpenCourseTab* tab = Open(TabLesson("k1"));
    ASSERT_NE(nullptr, tab);
    // Gives the tab a resource to open, so that the plain click below leaves "z7" in the log.
    tab->SetCurrentRes(Res("z7", "k1", 1));
    // Entered by hand so that the later check for an empty list shows the close taking it out.
    m_controller->m_openedTabs.push_back(tab);
    // Kept now because the checks after closing ask about the window when the tab may be gone.
    const HWND wnd = tab->GetHwnd();
    const POINT cross = MarkCentre(tab);
    const RECT mark = tab->GetCloseMark();
    const RECT client = tab->GetClientRect();
    // A single tab is 250 wide, so its mark starts at 250 - 6 - 7 = 237.
    EXPECT_EQ(client.right - 6 - 7, mark.left) << "the skin's right shadow margin is 6";

    Press(tab, {20, 20});
    Release(wnd, {20, 20});
    ASSERT_EQ(1u, m_controller->received.size());
    EXPECT_EQ(UWM_COURSE_TAB_ADDED, m_controller->received[0].first);
    ASSERT_EQ(1u, m_log.opened.size());
    EXPECT_EQ("z7", m_log.opened[0]);

    Press(tab, cross);
    // The hold is recognised only after some time, so messages are pumped until the tab reports
    // it; releasing before that would be an ordinary closing click.
    ASSERT_TRUE(PumpUntil([&] { return tab->IsHeld(); }, 2000));
    Release(wnd, cross);
    EXPECT_EQ(tab, Strip().FindTab("k1"));
    EXPECT_TRUE(IsWindowVisible(wnd));

    // Drops what the earlier clicks sent, so the count of one below belongs to the closing click
    // alone.
    m_controller->received.clear();
    Press(tab, cross);
    Release(wnd, cross);
    ASSERT_EQ(1u, m_controller->received.size());
    EXPECT_EQ(UWM_COURSE_TAB_REMOVED, m_controller->received[0].first);
    ASSERT_EQ(1u, m_log.closedTabs.size());
    EXPECT_EQ(static_cast<CourseTab*>(tab), m_log.closedTabs[0]);
    EXPECT_EQ(nullptr, Strip().FindTab("k1"));
    EXPECT_TRUE(m_controller->m_openedTabs.empty());
    // The tab is still inside its own mouse handler when it closes, so its window has to outlive
    // the click; it disappears once messages are pumped.
    EXPECT_TRUE(IsWindow(wnd));
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd); }, kWaitMs));
    // The controller's second remove of the same tab finds nothing.
    EXPECT_FALSE(m_dialog->RemoveTab(tab));
}

// The lesson's rows in order without those the exercise group holds; videos are skipped by next and
// previous, nothing else is.
TEST_F(CourseTabsTest, NavigationSkipsVideosAndPositionsCountTheList)
{
    // Five rows of which the tab lists four: x1, v1, p1, v2. From x1 next passes v1 and lands on
    // p1; from p1 next meets only v2 and finds nothing.
    const CourseResPtr exercise = Res("x1", "k1", 1);
    const CourseResPtr video = Res("v1", "k1", 2, "1", L".mp4");
    const CourseResPtr pdf = Res("p1", "k1", 3, "1", L".pdf");
    const CourseResPtr lastVideo = Res("v2", "k1", 4, "1", L".mp4");
    const CourseResPtr grouped = Res("x2", "k1", 5);
    grouped->inGroup = true;
    m_dialog->SetRows({exercise, video, pdf, lastVideo, grouped});
    COpenCourseTab* tab = Open(TabLesson("k1"));
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(4u, tab->GetResList().size());
    EXPECT_EQ(4, tab->GetResCount());

    struct Case {
        CourseResPtr from;
        const char* next;
        const char* previous;
        int index;
    };
    // Positions count from 1 and include videos. A resource not in the list, whether unknown or
    // grouped, gets one past the end: 4 + 1 = 5.
    const Case cases[] = {
        {exercise, "p1", "(none)", 1},
        {video, "p1", "x1", 2},
        {pdf, "(none)", "x1", 3},
        {lastVideo, "(none)", "p1", 4},
        {Res("x9", "k1", 9), "(none)", "(none)", 5},
        {grouped, "(none)", "(none)", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->zyid);
        EXPECT_EQ(c.next, Id(tab->GetNextRes(c.from)));
        EXPECT_EQ(c.previous, Id(tab->GetPrevRes(c.from)));
        EXPECT_EQ(c.index, tab->GetResIndex(*c.from));
    }
    EXPECT_EQ("(none)", Id(tab->GetNextRes(nullptr)));

    // An exercise leaving the group comes back by its order, after the entries of an equal one.
    const CourseResPtr back = Res("x3", "k1", 3);
    tab->InsertRes(back);
    const CourseResPtr last = Res("x4", "k1", 99);
    tab->InsertRes(last);
    const std::vector<CourseResPtr> list = tab->GetResList();
    ASSERT_EQ(6u, list.size());
    EXPECT_EQ("x3", list[3]->zyid);
    EXPECT_EQ("x4", list[5]->zyid);
}

// The rows are the pseudo-resource, x1 and x2. The count leaves the first out and gives 2, while
// the position counts it, so x2 is at 3.
TEST_F(CourseTabsTest, GroupTabCountsWithoutItsPseudoResourceAndItsCloseGivesTheKeysBack)
{
    const CourseResPtr first = Res("x1", kGroupId, 1);
    first->savedKcid = "k1";
    const CourseResPtr second = Res("x2", kGroupId, 2);
    second->savedKcid = "k2";
    XtGroupData group;
    group.groupRes = MakeXtGroupResInfo();
    for (const CourseResPtr& res : {first, second}) {
        auto entry = std::make_shared<XtGroupInfo>();
        entry->res = res;
        group.exercises.push_back(entry);
    }
    // Added straight to the strip, so the test can supply its own group rows instead of those of
    // the controller.
    COpenCourseTab* tab = Strip().AddTab();
    ASSERT_NE(nullptr, tab);
    tab->SetCourse(m_controller->GetXtGroupCourse(), XtGroupRows(group));
    EXPECT_EQ(2, tab->GetResCount());
    EXPECT_EQ(3, tab->GetResIndex(*second));
    EXPECT_EQ("x2", Id(tab->GetNextRes(first)));

    // Removing the tab moves each savedKcid back into kcid and empties it. The rows share the
    // resources, so the change shows through the pointers held here.
    ASSERT_TRUE(m_dialog->RemoveTab(tab));
    EXPECT_EQ("k1", first->kcid);
    EXPECT_EQ("", first->savedKcid);
    EXPECT_EQ("k2", second->kcid);
    EXPECT_EQ(0, Strip().GetTabCount());

    // Made by the lesson window, the group tab takes the controller's group: its pseudo-resource first.
    COpenCourseTab* made = Open(m_controller->GetXtGroupCourse());
    ASSERT_NE(nullptr, made);
    ASSERT_FALSE(made->GetResList().empty());
    EXPECT_EQ(GetXtGroupResId(), made->GetResList()[0]->zyid);
    // The list holds the pseudo-resource, yet the count is 0 because that entry is never counted.
    EXPECT_EQ(0, made->GetResCount());
}

// The current kcid decides, not the presence of a saved key: "k2" is no group key, so the leftover
// "stale" is neither used nor cleared.
TEST(RestoreResCourseIdTest, OnlyAGroupedResourceGetsItsKeyBack)
{
    CourseResInfo grouped;
    grouped.kcid = kGroupId;
    grouped.savedKcid = "k1";
    RestoreResCourseId(grouped);
    EXPECT_EQ("k1", grouped.kcid);
    EXPECT_EQ("", grouped.savedKcid);
    CourseResInfo own;
    own.kcid = "k2";
    own.savedKcid = "stale";
    RestoreResCourseId(own);
    EXPECT_EQ("k2", own.kcid);
    EXPECT_EQ("stale", own.savedKcid);
}

// One tab needs at least 13 pixels. At 200 pixels 200 / 13 gives 15; at 1,000 it would give 76, so
// the cap of 20 applies.
TEST_F(CourseTabsTest, TabLimitFollowsTheStripWidthUpToTwenty)
{
    EXPECT_EQ(13, CTabPanel::GetTabUnitWidth());
    EXPECT_EQ(20, Strip().GetMaxTabCount());
    Strip().MoveWindow(0, 0, 200, 41, TRUE);
    EXPECT_EQ(15, Strip().GetMaxTabCount());
}

// A lesson with a period shows it in brackets after the title; an empty period leaves no empty
// brackets. The lx value "1" changes the icon from 29 to 30.
TEST_F(CourseTabsTest, PictureTitleAndTooltipFromTheLesson)
{
    struct Case {
        std::shared_ptr<CourseInfo> lesson;
        const wchar_t* tooltip;
        int icon;
    };
    const Case cases[] = {
        {TabLesson("k1", "一元二次方程", "第三课时"), L"一元二次方程【第三课时】", 29},
        {TabLesson("k2", "作业一", "", "1"), L"作业一", 30},
    };
    for (const Case& c : cases) {
        COpenCourseTab* tab = Open(c.lesson);
        ASSERT_NE(nullptr, tab);
        SCOPED_TRACE(c.lesson->id);
        EXPECT_EQ(c.tooltip, tab->GetTooltipText());
        // Checks the text registered with the tooltip control itself, not just the one the tab
        // reports.
        EXPECT_EQ(c.tooltip, ToolTipText(tab->GetToolTipWnd(), tab->GetHwnd()));
        EXPECT_EQ(DocIconCache::Instance().GetIconAt(c.icon), tab->GetIcon());
    }
}

TEST_F(CourseTabsTest, SiteCaptionShowsWhereFewerThanFourTabsCoverTheStrip)
{
    EXPECT_EQ(std::wstring(DeploymentSettings::kSiteCaption) + L"(客户端版本:" +
                  Utils::Utf8ToWide(Utils::GetAppVersion()) + L")",
              Strip().GetCaptionText());
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(nullptr, Open(TabLesson("k" + std::to_string(i))));
    // Only the strip's own background is drawn here, not its child tabs, so the surface shows what
    // would lie beneath them.
    DrawingTest::Surface surface(1000, 41);
    Win32xx::CDC dc(surface.Dc());
    const RECT area = {0, 0, 1000, 41};
    Strip().DrawBackground(&dc, &area);
    EXPECT_EQ(0xD2D2D2u, DrawingTest::Rgb(surface.At(500, 3)));
    EXPECT_EQ(0xFAFAFAu, DrawingTest::Rgb(surface.At(5, 20)));
    // The caption's pixels lie right of the three tabs, in the last quarter.
    int captionPixels = 0;
    int coveredPixels = 0;
    // Starts below the separating line seen at y = 3, whose colour would otherwise be counted as
    // caption.
    for (int y = 4; y < 41; ++y) {
        for (int x = 0; x < 1000; ++x) {
            if (DrawingTest::Rgb(surface.At(x, y)) == 0xFAFAFAu)
                continue;
            (x >= 750 ? captionPixels : coveredPixels)++;
        }
    }
    // A lower bound, since the exact number of glyph pixels depends on the font and its smoothing.
    EXPECT_GT(captionPixels, 20);
    EXPECT_EQ(0, coveredPixels);
    const RECT lastTab = ChildRect(Strip().GetTabs()[2]->GetHwnd());
    EXPECT_EQ(750, lastTab.right);
}

// The classroom server's thread looks tabs up while the UI thread makes and removes them.
TEST_F(CourseTabsTest, ServerThreadReadsTheTabsWhileTheyChange)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The results are ignored because they may change at any moment; the test is that the lookups
    // can run alongside the changes. The thread uses this test's locals by reference, so it must
    // be joined before they go.
    std::thread server([&] {
        const CourseResPtr res = Res("z", "k1", 1);
        while (!stop) {
            m_dialog->FindCourseTab("k1");
            m_dialog->FindTabCourse(res);
            Strip().GetTabs();
            Strip().HasTab("k2");
            ++reads;
        }
    });
    // No ASSERT in this loop: it would return from the test with the thread still running, and
    // destroying a joinable std::thread ends the process.
    for (int round = 0; round < 30; ++round) {
        COpenCourseTab* a = Open(TabLesson("k1"));
        COpenCourseTab* b = Open(TabLesson("k2"));
        m_dialog->RemoveTab(a);
        m_dialog->RemoveTab(b);
    }
    stop = true;
    server.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(0, Strip().GetTabCount());
}

TEST_F(CourseTabsTest, EscapeNeverReachesTheTab)
{
    COpenCourseTab* tab = Open(TabLesson("k1"));
    ASSERT_NE(nullptr, tab);
    MSG escape = {tab->GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0};
    MSG other = {tab->GetHwnd(), WM_KEYDOWN, 'A', 0};
    // A true result means the message is consumed and not dispatched further; the letter key shows
    // that other keys still pass.
    EXPECT_TRUE(tab->PreTranslateMessage(&escape));
    EXPECT_FALSE(tab->PreTranslateMessage(&other));
}
