#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/LayeredTooltip.h"
#include "interaction/PopupDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

CourseResPtr Lesson(const std::string& kcid)
{
    auto resource = std::make_shared<CourseResInfo>();
    resource->zyid = "r-" + kcid;
    resource->kcid = kcid;
    return resource;
}

// An overlay that counts the updates its widgets hand it.
class CountingOverlay : public CInteractWnd {
public:
    explicit CountingOverlay(CourseResPtr resource) : CInteractWnd(nullptr, kDocument, std::move(resource)) { }
    BOOL RedrawRects(const std::vector<RECT>& areas, HDC source) override
    {
        ++m_updates;
        return CInteractWnd::RedrawRects(areas, source);
    }

    int m_updates = 0;
};

class LayeredFrameTest : public ::testing::Test {
protected:
    void SetUp() override { m_wnd = WidgetTest::MakeOverlay(nullptr, Lesson("lesson-1")); }
    CLayeredFrame* Frame() { return m_wnd->GetFrame(); }
    std::shared_ptr<CPopupDlg> NewPopup()
    {
        std::shared_ptr<CPopupDlg> popup(new CPopupDlg(nullptr));
        return popup;
    }
    int Enabled(int id) { return Frame()->FindChild(id)->m_enabled; }

    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(LayeredFrameTest, TheBarsAreLaidOutByGroupGapAndSpacing)
{
    struct Case {
        int id, x, y;
    };
    // 1920 x 1080, margins 16, spacing 2, 44-pixel buttons; the position counter is 96 wide.
    const Case cases[] = {
        {2001, 1860, 16}, // right bar, start group
        {2002, 1860, 62}, // 16 + 44 + 2
        {2030, 1860, 208}, // gap 100
        {2031, 1860, 250}, // gap -4
        {2009, 1860, 292}, {2028, 1860, 920}, // end group: 1080 - 16 - 100 - 44
        {2024, 868, 1020}, // bottom bar, centred: 16 + (1904 - 16 - 172) / 2 - 6
        {2025, 908, 1020}, {2027, 1000, 1020},
    };
    for (const Case& c : cases) {
        CLayeredWidget* button = Frame()->FindChild(c.id);
        ASSERT_NE(nullptr, button) << c.id;
        EXPECT_EQ(c.x, button->m_x) << c.id;
        EXPECT_EQ(c.y, button->m_y) << c.id;
    }
    const RECT content = Frame()->GetContentRect();
    EXPECT_EQ(16, content.left);
    EXPECT_EQ(16, content.top);
    EXPECT_EQ(1920 - 16 - 44 - 16, content.right);
    EXPECT_EQ(1080 - 16 - 44 - 16, content.bottom);
    CLayeredWidget* toggle = Frame()->FindChild(ID_BTN_HIDE_ALL);
    ASSERT_NE(nullptr, toggle);
    EXPECT_EQ(1920 - toggle->m_w - 20, toggle->m_x);
    EXPECT_EQ(1080 - 16 - toggle->m_h - 10, toggle->m_y);

    auto bare = WidgetTest::MakeBareOverlay();
    EXPECT_EQ(1920 - 16, bare->GetFrame()->GetContentRect().right); // an empty right bar
}

TEST_F(LayeredFrameTest, AModalPopupDisablesTheBarsAndRestoresEveryFlagAfter)
{
    Frame()->FindChild(ID_BTN_RANDOM)->m_enabled = 0;
    auto first = NewPopup();
    auto second = NewPopup();
    const int firstId = Frame()->AddPopup(first, 600, 400);
    const int secondId = Frame()->AddPopup(second, 5000, 5000);
    EXPECT_FALSE(first->m_visible);
    const RECT area = Frame()->GetPopupArea();
    EXPECT_EQ(area.right - area.left, second->m_w); // limited to the popup area

    ASSERT_TRUE(Frame()->ShowPopup(firstId, 100, true, true));
    EXPECT_TRUE(first->m_visible);
    EXPECT_EQ(100, first->m_anchor);
    EXPECT_EQ(0, Enabled(ID_BTN_CLOSE));
    EXPECT_EQ(0, Enabled(ID_BTN_HIDE_ALL));
    ASSERT_TRUE(Frame()->ShowPopup(firstId, 100, true, true)); // again: no second save
    ASSERT_TRUE(Frame()->ShowPopup(secondId, 200, false, true));
    EXPECT_FALSE(first->m_visible);
    EXPECT_EQ(second.get(), Frame()->m_currentPopup);
    EXPECT_EQ(1, Enabled(ID_BTN_CLOSE)); // the modal one went, the bars came back
    EXPECT_EQ(0, Enabled(ID_BTN_RANDOM));
    EXPECT_EQ(0, Enabled(ID_BTN_HIDE_ALL));
    ASSERT_TRUE(Frame()->HidePopup(secondId));
    EXPECT_EQ(nullptr, Frame()->m_currentPopup);
    EXPECT_EQ(1, Enabled(ID_BTN_HIDE_ALL));
    EXPECT_EQ(0, Enabled(ID_BTN_RANDOM));
    EXPECT_FALSE(Frame()->ShowPopup(12345678, 0, true, true));
    EXPECT_FALSE(Frame()->HidePopup(12345678));
}

TEST_F(LayeredFrameTest, APopupShowingOrGoingDrawsOnlyWhatItChangesOnce)
{
    // The overlay covers the screen, and the remote steps through the statistics popups one after
    // another: each step draws the popups' rectangles and the buttons it disables or gives back, once,
    // and leaves the rest of the screen-sized buffer as it was.
    auto first = NewPopup();
    auto second = NewPopup();
    const int firstId = Frame()->AddPopup(first, 600, 400);
    const int secondId = Frame()->AddPopup(second, 200, 120);
    // Away from the bars and the popups; and at the popups' common centre.
    auto* away = new WidgetTest::DrawCounter(Frame());
    away->SetRect(0, 0, 4, 4);
    auto* centre = new WidgetTest::DrawCounter(Frame());
    centre->SetRect(second->m_x + second->m_w / 2, second->m_y + second->m_h / 2, 4, 4);
    const struct {
        const char* what;
        std::function<bool()> step;
    } steps[] = {
        {"a modal popup shows and disables the bars", [&] { return Frame()->ShowPopup(firstId, -1, true, true); }},
        {"the same popup shown again", [&] { return Frame()->ShowPopup(firstId, -1, true, true); }},
        {"another takes its place and the bars come back",
         [&] { return Frame()->ShowPopup(secondId, -1, false, true); }},
        {"it goes", [&] { return Frame()->HidePopup(secondId); }},
    };
    for (const auto& s : steps) {
        away->m_draws = 0;
        centre->m_draws = 0;
        ASSERT_TRUE(s.step()) << s.what;
        EXPECT_EQ(0, away->m_draws) << s.what;
        EXPECT_EQ(1, centre->m_draws) << s.what;
        EXPECT_EQ("", WidgetTest::DifferencesFromFullRedraw(*m_wnd)) << s.what;
    }
    EXPECT_FALSE(first->m_visible);
    EXPECT_FALSE(second->m_visible);
    ASSERT_TRUE(Frame()->ShowPopup(firstId, -1, false, true));
    ASSERT_TRUE(Frame()->ShowPopup(secondId, -1, false, true));
    // The first one's place is drawn without it.
    const int x = first->m_x + 10, y = first->m_y + 10;
    ASSERT_LT(x, second->m_x);
    EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*m_wnd, x, y) >> 24);
}

TEST_F(LayeredFrameTest, TheNavigationButtonsRefreshedReachTheOverlayInOneUpdate)
{
    // Each resource opened refreshes them: under Wine one update of the screen-sized overlay costs about as
    // much whatever its area.
    CountingOverlay wnd(Lesson("lesson-1"));
    wnd.Create(nullptr);
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    wnd.Redraw();
    InteractionTest::PumpMessages();
    CImgButton* position = wnd.GetFrame()->FindButton(ID_BTN_POSITION);
    ASSERT_NE(nullptr, position);
    position->m_caption.clear();
    wnd.m_updates = 0;
    wnd.GetFrame()->RefreshNavButtons();
    EXPECT_EQ(1, wnd.m_updates);
    EXPECT_EQ(L"0/0", position->m_caption); // no list of windows: nothing before or after it
    EXPECT_EQ("", WidgetTest::DifferencesFromFullRedraw(wnd));
}

TEST_F(LayeredFrameTest, PopupsClosedAndOpenedWhileTheOverlayIsHiddenAreRightWhenItShowsAgain)
{
    auto large = NewPopup();
    auto small = NewPopup();
    const int largeId = Frame()->AddPopup(large, 600, 400);
    const int smallId = Frame()->AddPopup(small, 200, 120);
    ASSERT_TRUE(Frame()->ShowPopup(largeId, large->m_y + large->m_h / 2, true, true));
    // A point of the large popup that the small one, in the same area, leaves uncovered.
    const int x = large->m_x + 20, y = large->m_y + large->m_h / 2;
    ASSERT_NE(0u, WidgetTest::BackBufferPixel(*m_wnd, x, y) >> 24);

    // The remote's "minimize": the overlay hides while its popups change.
    m_wnd->ShowWindow(SW_HIDE);
    ASSERT_TRUE(Frame()->HidePopup(largeId));
    ASSERT_TRUE(Frame()->ShowPopup(smallId, small->m_y + small->m_h / 2, true, true));
    ASSERT_LT(x, small->m_x);
    m_wnd->ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*m_wnd, x, y) >> 24); // the closed one is gone
    const int cx = small->m_x + small->m_w / 2, cy = small->m_y + small->m_h / 2;
    EXPECT_NE(0u, WidgetTest::BackBufferPixel(*m_wnd, cx, cy) >> 24); // the opened one is there
    ASSERT_TRUE(Frame()->HidePopup(smallId));
}

TEST_F(LayeredFrameTest, HideAllHidesEverythingButTheToggleAndShowAllBringsItBack)
{
    CImgButton* toggle = Frame()->FindButton(ID_BTN_HIDE_ALL);
    ASSERT_NE(nullptr, toggle);
    const int x = toggle->m_x + 2, y = toggle->m_y + 2;
    Frame()->OnLButtonDown(0, x, y);
    Frame()->OnLButtonUp(0, x, y);
    ASSERT_EQ(1, toggle->m_checked);
    EXPECT_TRUE(Frame()->OnToolbarCommand(ID_BTN_HIDE_ALL));
    EXPECT_FALSE(Frame()->FindChild(ID_BTN_CLOSE)->m_visible);
    EXPECT_FALSE(Frame()->FindChild(ID_BTN_NEXT)->m_visible);
    EXPECT_TRUE(toggle->m_visible);
    Frame()->ToggleToolbars();
    EXPECT_EQ(0, toggle->m_checked);
    EXPECT_TRUE(Frame()->FindChild(ID_BTN_CLOSE)->m_visible);
    EXPECT_FALSE(Frame()->m_tooltip->m_visible); // hidden before, stays hidden
}

TEST_F(LayeredFrameTest, ALessonsPopupMovesBetweenItsWindowsWithItsState)
{
    // In place of the popups the lesson's first frame made.
    ForgetCoursePopups("lesson-1");
    auto race = NewPopup();
    race->m_removeOnHide = 1;
    ASSERT_TRUE(StoreCoursePopup("lesson-1", CoursePopupKind::kRace, race));
    EXPECT_FALSE(StoreCoursePopup("lesson-1", CoursePopupKind::kRace, NewPopup()));
    auto second = WidgetTest::MakeOverlay(nullptr, Lesson("lesson-1"));

    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_RACE));
    EXPECT_TRUE(CLayeredWidget::HasChild(Frame(), race.get()));
    race->m_anchor = 4242; // state of the popup
    ASSERT_TRUE(Frame()->HidePopup(race->m_id));
    EXPECT_FALSE(CLayeredWidget::HasChild(Frame(), race.get()));
    EXPECT_EQ(nullptr, race->GetParent());

    ASSERT_TRUE(second->GetFrame()->ShowRace(300, true, true));
    EXPECT_TRUE(CLayeredWidget::HasChild(second->GetFrame(), race.get()));
    EXPECT_EQ(300, race->m_anchor);
    EXPECT_EQ(race, FindCoursePopup(second->GetFrame(), CoursePopupKind::kRace));
    EXPECT_FALSE(WidgetTest::MakeBareOverlay()->GetFrame()->ShowRandom(0, true, true)); // no lesson, none

    ForgetCoursePopups("lesson-1");
    EXPECT_FALSE(FindCoursePopup("lesson-1", CoursePopupKind::kRace));
    EXPECT_TRUE(CLayeredWidget::HasChild(second->GetFrame(), race.get())); // the showing frame still holds it
}

// The classroom server's thread holds the lesson's race for a buzz-in while the teacher closes the
// lesson's tab: the popup, its receivers and timers, is still destroyed on the UI thread.
TEST_F(LayeredFrameTest, ALessonsPopupLastHeldByTheServersThreadIsDestroyedOnTheUiThread)
{
    struct NotedPopup : CPopupDlg {
        explicit NotedPopup(DWORD& thread) : CPopupDlg(nullptr), destroyedOn(thread) { }
        ~NotedPopup() override { destroyedOn = GetCurrentThreadId(); }
        DWORD& destroyedOn;
    };
    DWORD destroyedOn = 0;
    ForgetCoursePopups("lesson-3");
    ASSERT_TRUE(StoreCoursePopup("lesson-3", CoursePopupKind::kRace, std::make_shared<NotedPopup>(destroyedOn)));
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE forgotten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread server([&] {
        std::shared_ptr<CPopupDlg> race = FindCoursePopup("lesson-3", CoursePopupKind::kRace);
        SetEvent(held);
        WaitForSingleObject(forgotten, 30000);
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 30000));
    ForgetCoursePopups("lesson-3");
    EXPECT_EQ(0u, destroyedOn) << "the server's thread still holds it";
    SetEvent(forgotten);
    server.join();
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return destroyedOn != 0; }));
    EXPECT_EQ(GetCurrentThreadId(), destroyedOn);
    CloseHandle(held);
    CloseHandle(forgotten);
}

// The remote's "close" of the resource list hides the lesson's list whichever of the lesson's windows
// shows it, and answers that nothing was shown once it is hidden.
TEST_F(LayeredFrameTest, TheRemoteCloseHidesTheLessonsListWhereverItIsShown)
{
    auto second = WidgetTest::MakeOverlay(nullptr, Lesson("lesson-1"));
    const std::shared_ptr<CPopupDlg> list = FindCoursePopup("lesson-1", CoursePopupKind::kResList);
    ASSERT_TRUE(list);
    for (CInteractWnd* shows : {m_wnd.get(), second.get()}) {
        const char* where = shows == m_wnd.get() ? "shown by the other window" : "shown by its own window";
        ASSERT_TRUE(shows->GetFrame()->ShowResList(0, true, true)) << where;
        ASSERT_TRUE(list->m_visible) << where;
        EXPECT_TRUE(second->CloseResList()) << where;
        InteractionTest::PumpMessages();
        EXPECT_FALSE(list->m_visible) << where;
        EXPECT_FALSE(CLayeredWidget::HasChild(shows->GetFrame(), list.get())) << where;
        EXPECT_FALSE(second->CloseResList()) << where;
    }
}

TEST_F(LayeredFrameTest, ALessonsPopupOutlivesTheOverlayWhoseTimersItsButtonsUsed)
{
    // Overlays of this lesson made by earlier tests left their own resource list in the lesson's store.
    ForgetCoursePopups("lesson-2");
    auto list = NewPopup();
    list->m_removeOnHide = 1;
    auto* button = new CImgButton(list.get());
    button->SetImage(false, InteractSkinImages::GetInstance()->Get(3), 4);
    button->m_tooltip = L"答案统计";
    button->m_tooltipEnabled = 1;
    ASSERT_TRUE(StoreCoursePopup("lesson-2", CoursePopupKind::kResList, list));
    {
        auto first = WidgetTest::MakeOverlay(nullptr, Lesson("lesson-2"));
        ASSERT_TRUE(first->GetFrame()->ShowResList(0, true, true));
        first->GetFrame()->OnMouseMove(0, button->m_x + 2, button->m_y + 2);
        EXPECT_EQ(1, button->m_delayRunning);
        EXPECT_EQ(first->GetHwnd(), button->m_timerWnd);
    }
    // The overlay is gone; the popup and its button live on in the lesson's store, detached.
    EXPECT_EQ(nullptr, list->GetParent());
    EXPECT_EQ(nullptr, button->GetWidgetHost());
    button->Invalidate();
    auto second = WidgetTest::MakeOverlay(nullptr, Lesson("lesson-2"));
    ASSERT_TRUE(second->GetFrame()->ShowResList(0, true, true));
    second->GetFrame()->OnMouseMove(0, button->m_x + 200, button->m_y + 200);
    EXPECT_EQ(0, button->m_hover);
    EXPECT_EQ(0, button->m_delayRunning);
    ForgetCoursePopups("lesson-2");
    ASSERT_TRUE(second->GetFrame()->HidePopup(list->m_id));
}

} // namespace
