/*
 * Drives image buttons and the answer clock in an overlay window, handing mouse and timer calls to
 * the frame directly instead of waiting for real input. Results are read from the widgets' fields,
 * the back buffer and the messages posted to the overlay. Taking posted messages also removes
 * them, so a check sees just what came since the last one. The clock tests reuse the button
 * fixture for its overlay and frame.
 */
#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "interaction/CommitPanel.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/LayeredTooltip.h"
#include "shell/AppMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ImgButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wnd = WidgetTest::MakeOverlay([](CInteractWnd* host, int) {
            auto frame = std::unique_ptr<CLayeredFrame>(new WidgetTest::BareFrame(host));
            return frame;
        });
        Frame()->CreateBanner();
        // Drops commands left over from the set-up, so that the counts in the tests start at zero.
        WidgetTest::TakePosted(*m_wnd, WM_COMMAND);
    }
    CLayeredFrame* Frame() { return m_wnd->GetFrame(); }

    CImgButton* MakeButton(int frames, int kind, int group = 0)
    {
        auto* button = new CImgButton(Frame());
        // Strip of a known picture: the tool-bar strips are 4 states, the hide-all toggle 8.
        button->SetImage(false, InteractSkinImages::GetInstance()->Get(frames == 8 ? 36 : (frames == 4 ? 3 : 25)),
                         frames);
        button->SetKind(kind, group);
        // Each button starts at the same place, so a test removes the previous one or moves the
        // new one before clicking.
        button->SetRect(200, 200, button->m_w, button->m_h);
        return button;
    }
    // A full click at the button's centre, released at (upX, upY) offsets from the centre.
    void Click(CImgButton* b, int upDx = 0, int upDy = 0)
    {
        const int x = b->m_x + b->m_w / 2, y = b->m_y + b->m_h / 2;
        Frame()->OnLButtonDown(MK_LBUTTON, x, y);
        Frame()->OnLButtonUp(0, x + upDx, y + upDy);
    }
    size_t Commands() { return WidgetTest::TakePosted(*m_wnd, WM_COMMAND).size(); }

    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(ImgButtonTest, TheStateDecidesWhichPictureIsDrawn)
{
    struct Case {
        int frames;
        int kind;
        int checked, pressed, enabled, hover;
        int picture;
    };
    // Within a strip, 0 is normal, 1 hover, 2 pressed or checked and 3 disabled. Disabled wins
    // over hover, pressed wins over hover, and hover wins over checked. With 8 pictures a checked
    // toggle adds 4, so checked and pressed gives 4 + 2 = 6. A push button ignores the checked
    // flag, and the single-picture cases expect 0 even when disabled or pressed.
    const Case cases[] = {
        {4, CImgButton::kPush, 0, 0, 1, 0, 0},   {4, CImgButton::kPush, 0, 0, 1, 1, 1},
        {4, CImgButton::kPush, 0, 1, 1, 1, 2},   {4, CImgButton::kPush, 0, 0, 0, 1, 3},
        {4, CImgButton::kRadio, 1, 0, 1, 0, 2},  {4, CImgButton::kToggle, 1, 0, 1, 1, 1},
        {8, CImgButton::kToggle, 1, 0, 1, 0, 4}, {8, CImgButton::kToggle, 1, 0, 1, 1, 5},
        {8, CImgButton::kToggle, 1, 1, 1, 1, 6}, {8, CImgButton::kToggle, 1, 0, 0, 0, 7},
        {8, CImgButton::kToggle, 0, 0, 0, 0, 3}, {8, CImgButton::kPush, 1, 0, 1, 0, 0},
        {1, CImgButton::kPush, 0, 0, 0, 1, 0},   {1, CImgButton::kPush, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CImgButton* b = MakeButton(c.frames, c.kind);
        b->m_checked = c.checked;
        b->m_pressed = c.pressed;
        b->m_enabled = c.enabled;
        b->m_hover = c.hover;
        EXPECT_EQ(c.picture, b->GetStateIndex())
            << c.frames << " frames, kind " << c.kind << ", checked " << c.checked << ", pressed " << c.pressed
            << ", enabled " << c.enabled << ", hover " << c.hover;
        CLayeredWidget::RemoveChild(Frame(), b);
    }
}

TEST_F(ImgButtonTest, TheDrawnPixelsComeFromThePictureOfTheState)
{
    CImgButton* b = MakeButton(4, CImgButton::kPush);
    auto image = b->m_image;
    const int pw = b->m_w;
    auto source = [&](int picture) {
        Gdiplus::Color color;
        image->GetPixel(picture * pw + 2, pw / 2, &color); // the button's rounded square, away from its glyph
        return color.GetValue();
    };
    // If the two pictures looked alike at this point, comparing the drawn pixels would prove
    // nothing.
    ASSERT_NE(source(0), source(1));
    m_wnd->Redraw();
    const uint32_t normal = WidgetTest::BackBufferPixel(*m_wnd, b->m_x + 2, b->m_y + pw / 2);
    b->m_hover = 1;
    b->Invalidate();
    const uint32_t hover = WidgetTest::BackBufferPixel(*m_wnd, b->m_x + 2, b->m_y + pw / 2);
    EXPECT_NE(normal, hover);
    // Just the alpha byte, the top 8 bits, is matched with the strip; the colours are only
    // required to differ between the two states.
    EXPECT_EQ(source(0) >> 24, normal >> 24);
    EXPECT_EQ(source(1) >> 24, hover >> 24);
}

TEST_F(ImgButtonTest, ClicksPostOneCommandOnlyWhenTheyShould)
{
    CImgButton* push = MakeButton(4, CImgButton::kPush);
    push->m_id = 2040;
    Click(push);
    std::vector<MSG> posted = WidgetTest::TakePosted(*m_wnd, WM_COMMAND);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(2040u, posted[0].wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(push), posted[0].lParam);

    // The release is a full width to the right of the centre, so half a width past the edge.
    Click(push, push->m_w); // released outside
    EXPECT_EQ(0u, Commands());
    EXPECT_EQ(1, push->m_pressed); // until the mouse leaves
    Frame()->OnMouseMove(0, 5, 5);
    push->OnMouseLeave();
    EXPECT_EQ(0, push->m_pressed);

    push->m_enabled = 0;
    Click(push);
    EXPECT_EQ(0u, Commands());
    push->m_enabled = 1;
    push->Show(false);
    Click(push);
    EXPECT_EQ(0u, Commands());
    CLayeredWidget::RemoveChild(Frame(), push);

    // Both radio buttons share group 0, so checking the second clears the first.
    CImgButton* first = MakeButton(4, CImgButton::kRadio, 0);
    CImgButton* second = MakeButton(4, CImgButton::kRadio, 0);
    second->SetRect(300, 200, second->m_w, second->m_h);
    Click(first);
    EXPECT_EQ(1u, Commands());
    Click(first); // already checked
    EXPECT_EQ(0u, Commands());
    Click(second);
    EXPECT_EQ(1u, Commands());
    EXPECT_EQ(0, first->m_checked);
    EXPECT_EQ(1, second->m_checked);
    EXPECT_TRUE(second->OnLButtonDblClk(0, second->m_x + 1, second->m_y + 1));
}

TEST_F(ImgButtonTest, ATooltipShowsAfterItsDelayAndHidesOnItsTimer)
{
    CImgButton* b = MakeButton(4, CImgButton::kPush);
    b->m_tooltip = L"答案统计";
    b->m_tooltipEnabled = 1;
    Frame()->OnMouseMove(0, b->m_x + 3, b->m_y + 3);
    EXPECT_EQ(1, b->m_hover);
    EXPECT_EQ(1, b->m_delayRunning);
    CLayeredTooltip* tooltip = Frame()->m_tooltip;
    EXPECT_FALSE(tooltip->m_visible);
    // Another widget's timer stops the delay but shows nothing.
    EXPECT_FALSE(Frame()->OnTimer(999999));
    EXPECT_EQ(0, b->m_delayRunning);
    EXPECT_FALSE(tooltip->m_visible);
    // The delay has to be started again, because the other widget's timer ended it without showing
    // the tooltip.
    b->StartTooltipTimer();
    EXPECT_TRUE(Frame()->OnTimer(b->m_delayTimerId));
    EXPECT_TRUE(tooltip->m_visible);
    EXPECT_EQ(b, tooltip->m_target);
    EXPECT_TRUE(Frame()->OnTimer(b->m_hideTimerId));
    EXPECT_FALSE(tooltip->m_visible);
    EXPECT_EQ(0, b->m_tooltipShown);
}

TEST_F(ImgButtonTest, AToggleShowsTheTooltipOfItsState)
{
    CImgButton* b = MakeButton(8, CImgButton::kToggle);
    // The bar separates the text of the unchecked state from that of the checked one. A push
    // button gives the string unsplit, and with no tooltip text the caption is used.
    b->m_tooltip = L"隐藏所有按钮|显示所有按钮";
    EXPECT_EQ(L"隐藏所有按钮", b->GetTooltipText());
    Click(b);
    EXPECT_EQ(1, b->m_checked);
    EXPECT_EQ(L"显示所有按钮", b->GetTooltipText());
    b->m_kind = CImgButton::kPush;
    EXPECT_EQ(L"隐藏所有按钮|显示所有按钮", b->GetTooltipText());
    b->m_tooltip.clear();
    b->m_caption = L"3/10";
    EXPECT_EQ(L"3/10", b->GetTooltipText());
}

class CommitPanelTest : public ImgButtonTest {
protected:
    CCommitPanel* MakeClock(int minutes, int seconds)
    {
        auto* clock = new CCommitPanel(Frame());
        clock->m_minutes = minutes;
        clock->m_seconds = seconds;
        clock->m_total = 30;
        // Start comes last because it picks the timer from the time set: 0:00 counts up, the other
        // times used here count down.
        clock->Start();
        return clock;
    }
    // Ticks the clock through the frame, as the overlay's timer does, and collects what it posted.
    std::string Tick(CCommitPanel* clock, int ticks)
    {
        std::string events;
        for (int i = 0; i < ticks; ++i) {
            // The countdown's id is 0 while the clock counts up, so this picks the timer in use.
            const int id = clock->m_countdownTimerId ? clock->m_countdownTimerId : clock->m_countUpTimerId;
            Frame()->OnTimer(id);
            // Messages are taken after each tick, so an event is tied to the tick that caused it;
            // a warning records the time shown, an end the number of the tick.
            if (!WidgetTest::TakePosted(*m_wnd, UWM_ANSWER_TIME_WARNING).empty())
                events += "warning@" + clock->GetTimeText() + ";";
            if (!WidgetTest::TakePosted(*m_wnd, UWM_ANSWER_TIME_UP).empty())
                events += "up@" + std::to_string(i + 1) + ";";
        }
        return events;
    }
};

TEST_F(CommitPanelTest, CountdownsTickToTheirEnd)
{
    struct Case {
        int minutes, seconds, ticks;
        const char* shown;
        const char* events;
    };
    // The warning comes on reaching 0:10, so a clock that starts at 0:05 gives none. Zero is shown
    // for one tick before the time is up: from 0:05 the fifth tick shows 0:0 and the sixth posts
    // the end. Seconds have no leading zero.
    const Case cases[] = {
        {0, 5, 5, "0:0", ""},
        {0, 5, 6, "0:0", "up@6;"},
        {0, 11, 1, "0:10", "warning@0:10;"},
        {0, 11, 12, "0:0", "warning@0:10;up@12;"},
        {1, 0, 1, "0:59", ""},
        {1, 0, 50, "0:10", "warning@0:10;"},
    };
    for (const Case& c : cases) {
        CCommitPanel* clock = MakeClock(c.minutes, c.seconds);
        EXPECT_NE(0, clock->m_countdownTimerId);
        EXPECT_EQ(c.events, Tick(clock, c.ticks)) << c.minutes << ":" << c.seconds << " x" << c.ticks;
        EXPECT_EQ(c.shown, clock->GetTimeText()) << c.minutes << ":" << c.seconds << " x" << c.ticks;
        clock->Stop();
        CLayeredWidget::RemoveChild(Frame(), clock);
    }
}

TEST_F(CommitPanelTest, ACountUpPassesTheMinuteAndIgnoresOtherTimers)
{
    CCommitPanel* clock = MakeClock(0, 0);
    EXPECT_EQ(0, clock->m_countdownTimerId);
    ASSERT_NE(0, clock->m_countUpTimerId);
    EXPECT_EQ("", Tick(clock, 59));
    EXPECT_EQ("0:59", clock->GetTimeText());
    // An id the clock does not own must not advance it; the next real tick then gives 1:0, not
    // 1:1.
    Frame()->OnTimer(clock->m_countUpTimerId + 100000);
    EXPECT_EQ("0:59", clock->GetTimeText());
    Tick(clock, 1);
    EXPECT_EQ("1:0", clock->GetTimeText());
    clock->m_minutes = 3;
    clock->m_seconds = 5;
    EXPECT_EQ("3:5", clock->GetTimeText());
    clock->Stop();
}

} // namespace
