/*
 * Builds a scrolling list and an overlay frame in memory, then checks the positions, rectangles
 * and visibility their widgets end up with. Mouse events go in through the root container and
 * timer ticks through the frame's OnTimer, so no test waits for real input or time. Several tests
 * also write fields such as the bar's position directly, and a following Layout, SetRect or
 * SetTotal call brings the bar back into a consistent state.
 */
#include "WidgetTestSupport.h"

#include "interaction/ImgButton.h"
#include "interaction/LayeredMsg.h"
#include "interaction/LayeredScrl.h"
#include "interaction/LayeredTooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts the scroll notifications, so a test can tell how many times the list was told to move and
// not just where it ended.
class ScrollingList : public CLayeredScrlWidget {
public:
    explicit ScrollingList(CLWidgetContainer* parent) : CLayeredScrlWidget(parent) { }
    void OnScrolled() override { ++scrolled; }
    int scrolled = 0;
};

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetTest::EnsureGdiplus();
        m_list = new ScrollingList(&m_root);
        // The 300 pixel height becomes the bar's page, so content of 1000 gives a largest position
        // of 700.
        m_list->SetRect(0, 0, 200, 300);
    }
    CLayeredScrlbar& Bar() { return *m_list->m_vertBar; }

    CLWidgetContainer m_root{nullptr};
    ScrollingList* m_list;
};

TEST_F(ScrollBarTest, ShortContentHidesTheBarAtTheTop)
{
    m_list->SetContentSize(1000, -1);
    ASSERT_TRUE(Bar().m_visible);
    // A position left over from longer content: once the content is 250 high in a 300 high view,
    // it has to fall back to 0.
    Bar().m_position = 400;
    Bar().Layout();
    m_list->SetContentSize(250, -1);
    EXPECT_FALSE(Bar().m_visible);
    EXPECT_EQ(0, Bar().m_position);
    EXPECT_FALSE(m_list->m_horzBar->m_visible);
}

TEST_F(ScrollBarTest, AGrownViewAtTheEndKeepsTheEndShown)
{
    m_list->SetContentSize(1000, -1);
    EXPECT_EQ(300, Bar().m_page);
    Bar().m_position = 700;
    Bar().Layout();
    EXPECT_EQ(700, Bar().m_position);
    // With a page of 400 the last valid position is 1000 - 400 = 600, so the old 700 would show
    // 100 pixels past the end.
    Bar().SetRect(Bar().m_x, 0, Bar().m_w, 400);
    EXPECT_EQ(600, Bar().m_position);
    EXPECT_EQ(Bar().m_total, Bar().m_position + Bar().m_page);
}

TEST_F(ScrollBarTest, DraggingAndWheelingStayWithinTheContent)
{
    m_list->SetContentSize(1000, -1);
    // The thumb is copied before the drag because it moves along; the press must land inside it to
    // start a capture.
    const RECT thumb = Bar().m_thumb;
    const int x = thumb.left + 2;
    ASSERT_TRUE(m_root.OnLButtonDown(0, x, thumb.top + 2));
    m_root.OnMouseMove(0, x, 5000);
    EXPECT_EQ(700, Bar().m_position);
    m_root.OnMouseMove(0, x, -5000);
    EXPECT_EQ(0, Bar().m_position);
    m_root.OnLButtonUp(0, x, 0);
    EXPECT_EQ(0, Bar().m_captured);

    // Taken before both wheel turns: the upward one at the top is handled but moves nothing, so
    // together they notify once.
    const int before = m_list->scrolled;
    EXPECT_TRUE(m_root.OnMouseWheel(60, 10, 10));
    EXPECT_EQ(0, Bar().m_position);
    EXPECT_TRUE(m_root.OnMouseWheel(-240, 10, 10));
    // One line, whatever the delta (the position then follows the thumb's pixel).
    EXPECT_NEAR(30, Bar().m_position, 2);
    EXPECT_EQ(before + 1, m_list->scrolled);
}

TEST_F(ScrollBarTest, DegenerateSizesNeverDivideByZeroNorLeaveTheRange)
{
    struct Case {
        int barHeight, total, position;
    };
    const Case cases[] = {{300, 0, 50}, {15, 1000, 500}, {20, 1000, 999}, {300, 300, 10}, {1, 5, 3}};
    for (const Case& c : cases) {
        CLayeredScrlbar& bar = Bar();
        bar.SetRect(190, 0, 10, c.barHeight);
        // Set after SetRect, so that SetTotal is the call that meets the out-of-range value. With
        // a page of 20, for instance, 999 of 1000 must come back to 980 or less.
        bar.m_position = c.position;
        bar.SetTotal(c.total);
        EXPECT_GE(bar.m_position, 0) << c.barHeight << "/" << c.total;
        EXPECT_LE(bar.m_position, std::max(0, c.total - bar.m_page)) << c.barHeight << "/" << c.total;
        EXPECT_LE(bar.m_thumbLength, bar.m_trackLength);
    }
}

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wnd = WidgetTest::MakeBareOverlay();
        // The banner test reads m_banner from the frame, so it has to be created here first.
        Frame()->CreateBanner();
    }
    CLayeredFrame* Frame() { return m_wnd->GetFrame(); }
    // Puts a new 44 by 44 button into the frame and returns a copy of the tooltip's rectangle,
    // which later calls leave unchanged.
    RECT TipFor(int x, int y, const wchar_t* text)
    {
        auto* button = new CImgButton(Frame());
        button->SetRect(x, y, 44, 44);
        button->m_tooltip = text;
        Frame()->m_tooltip->ShowFor(button, true, 0, 0);
        return Frame()->m_tooltip->GetRect();
    }

    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(TooltipTest, ATooltipGoesToTheSideAwayFromTheCentreAndStaysOnScreen)
{
    const RECT frame = Frame()->GetRect();
    ASSERT_EQ(1920, frame.right);
    ASSERT_EQ(1080, frame.bottom);
    // 1860 lies right of the centre at 960, so the tip goes left of the button and ends 5 pixels
    // before it, at 1855.
    const RECT right = TipFor(1860, 500, L"抢答");
    EXPECT_EQ(1860 - 5, right.right);
    const RECT bottom = TipFor(900, 1020, L"放大");
    EXPECT_EQ(1020 - 5, bottom.bottom);
    const RECT top = TipFor(900, 16, L"放大");
    EXPECT_EQ(16 + 44 + 5, top.top);
    const RECT left = TipFor(16, 500, L"放大");
    EXPECT_EQ(16 + 44 + 5, left.left);
    // Centred above a button near the left corner it would leave the screen: moved in, 5 pixels to spare.
    const RECT clamped = TipFor(60, 1020, L"上一个素材或习题上一个素材或习题");
    EXPECT_EQ(5, clamped.left);
    EXPECT_EQ(1020 - 5, clamped.bottom);
    // Sticks out 40 pixels on the right and 20 at the top; the clamp corrects both edges in place.
    RECT outside = {1900, -20, 1960, 10};
    Frame()->m_tooltip->ClampToFrame(outside);
    EXPECT_EQ(1920 - 5, outside.right);
    EXPECT_EQ(5, outside.top);

    Frame()->m_tooltip->ShowFor(nullptr, false, 0, 0);
    EXPECT_FALSE(Frame()->m_tooltip->m_visible);
    auto* silent = new CImgButton(Frame());
    Frame()->m_tooltip->ShowFor(silent, true, 0, 0); // no text: nothing at all
    EXPECT_FALSE(Frame()->m_tooltip->m_visible);
}

TEST_F(TooltipTest, TheBannerCountsDownThenShowsItsTextBlinkingUntilItHides)
{
    CLayeredMsg* banner = Frame()->m_banner;
    banner->m_text = L"答题时间结束";
    banner->Show(10);
    EXPECT_TRUE(banner->m_visible);
    // Entry 0 is taken before any tick, so entry n shows the state after n ticks: "1" after nine,
    // the text after ten, then three blinks.
    std::vector<std::wstring> shown = {banner->GetShownText()};
    std::vector<int> on = {banner->m_textOn};
    for (int tick = 0; tick < 13; ++tick) {
        EXPECT_TRUE(Frame()->OnTimer(banner->m_tickTimerId));
        shown.push_back(banner->GetShownText());
        on.push_back(banner->m_textOn);
    }
    EXPECT_EQ(L"10", shown[0]);
    EXPECT_EQ(L"1", shown[9]);
    EXPECT_EQ(L"答题时间结束", shown[10]);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0}), on);
    EXPECT_FALSE(Frame()->OnTimer(banner->m_hideTimerId)); // later widgets get the event too
    EXPECT_FALSE(banner->m_visible);
    // The last blink left the text off, so hiding has to turn it on again for the next Show.
    EXPECT_EQ(1, banner->m_textOn);

    banner->Show(0);
    EXPECT_EQ(L"答题时间结束", banner->GetShownText());
}

} // namespace
