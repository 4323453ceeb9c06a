/*
 * Tests the loading overlay's layout through its rectangles, and its mouse handling and dot
 * animation through messages sent to a real window and pixels read from its back buffer. The
 * pictures are flat colours written to a temporary folder, so a single pixel tells which picture
 * or button frame was drawn. The layout test calls Layout without making a window; the window
 * tests share a fixture that creates, shows and draws the overlay first, because the rectangles
 * and pixels they read come from that.
 */
#include "shell/LoadingDlg.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/shell/PanelPictures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using DrawingTest::Alpha;
using DrawingTest::Rgb;
using ShellTest::PictureFolder;
using ShellTest::PumpUntil;

namespace {

const wchar_t kLoading[] = L"Skins\\Client\\正在下载中.png";
const wchar_t kBack[] = L"Skins\\Client\\正在下载背景.png";
const wchar_t kClose[] = L"Skins\\Interactive\\关闭按钮2.png";
// Colours of the four frames in the close button's strip, from left to right. A strip of 120 x 30
// gives frames of 30 x 30; no test expects the fourth.
const uint32_t kNormal = 0xFF0000, kHover = 0x00FF00, kPressed = 0x0000FF, kUnused = 0xFFFFFF;

// An overlay at a known place of the screen, its layout open to the test.
class PlacedLoadingDlg : public CLoadingDlg {
public:
    PlacedLoadingDlg(const std::wstring& folder, const RECT& place) : CLoadingDlg(nullptr, folder)
    {
        // Set before the window is created, so the overlay comes up at this place and its client
        // area has a known size.
        m_wndRect = place;
    }
    using CLoadingDlg::Layout;
    // Whole drawings of the overlay.
    int m_draws = 0;

protected:
    void Draw(Win32xx::CDC* dc) override
    {
        // Counts only drawings that go through Draw, which lets a test tell a whole drawing from a
        // partial one.
        ++m_draws;
        CLoadingDlg::Draw(dc);
    }
};

uint32_t BackPixel(const CLoadingDlg& overlay, int x, int y)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = DrawingTest::ReadPixels(overlay.GetBackBuffer()->GetBitmap(), width, height);
    // Pixels lie row by row, so with a width of 600 the point (5, 5) is at index 3005. The point
    // must lie inside the bitmap, and each call reads the whole bitmap anew.
    return pixels[static_cast<size_t>(y) * width + x];
}

struct Box {
    int x, y, width, height;
};

void ExpectBox(const Box& expected, const Gdiplus::Rect& actual, const std::string& what)
{
    EXPECT_EQ(expected.x, actual.X) << what;
    EXPECT_EQ(expected.y, actual.Y) << what;
    EXPECT_EQ(expected.width, actual.Width) << what;
    EXPECT_EQ(expected.height, actual.Height) << what;
}

} // namespace

// In a room of 600 x 400 a card of 300 x 200 lands at (600 - 300) / 2 = 150 and (400 - 200) / 2 =
// 100; one of 800 x 500 gets the negative corner (-100, -50). The close button keeps 15 from the
// card's top and right edges: 150 + 300 - 15 - 30 = 405. The text starts 25 left of the loading
// picture and 25 below it, 130 + 80 + 25 = 235, and is as wide as the card.
TEST(LoadingDlgTest, TheCardIsCentredWhateverItsSizeAndTheRestFollowsIt)
{
    DrawingTest::EnsureGdiplus();
    const struct {
        const char* name;
        int backWidth, backHeight;
        int loadingWidth, loadingHeight; // 0: no loading picture
        Box back, loading, close, text;
    } cases[] = {
        {"smaller than the room",
         300,
         200,
         100,
         80,
         {150, 100, 300, 200},
         {250, 130, 100, 80},
         {405, 115, 30, 30},
         {225, 235, 300, 25}},
        {"larger than the room",
         800,
         500,
         100,
         80,
         {-100, -50, 800, 500},
         {250, 130, 100, 80},
         {655, -35, 30, 30},
         {225, 235, 800, 25}},
        {"loading picture missing",
         300,
         200,
         0,
         0,
         {150, 100, 300, 200},
         {150, 100, 300, 100},
         {405, 115, 30, 30},
         {125, 225, 300, 25}},
    };
    for (const auto& c : cases) {
        PictureFolder folder;
        ASSERT_TRUE(folder.Write(kBack, c.backWidth, c.backHeight, {0x808080}));
        // Not writing the file is what makes the picture missing. Its place then falls back to the
        // card's corner and width with half the card's height, (150, 100, 300, 100), and the text
        // follows that: 150 - 25 = 125 and 100 + 100 + 25 = 225.
        if (c.loadingWidth > 0) {
            ASSERT_TRUE(folder.Write(kLoading, c.loadingWidth, c.loadingHeight, {0x404040}));
        }
        ASSERT_TRUE(folder.Write(kClose, 120, 30, {kNormal, kHover, kPressed, kUnused}));
        PlacedLoadingDlg overlay(folder.ProgramFolder(), RECT{0, 0, 600, 400});
        ASSERT_TRUE(overlay.Layout(SIZE_RESTORED, 600, 400)) << c.name;
        ExpectBox(c.back, overlay.GetBackRect(), std::string(c.name) + ": background");
        ExpectBox(c.loading, overlay.GetLoadingRect(), std::string(c.name) + ": loading picture");
        ExpectBox(c.close, overlay.GetCloseRect(), std::string(c.name) + ": close button");
        const Gdiplus::RectF& text = overlay.GetTextRect();
        // The text's place is in floating point; the casts cut off fractions so that it can be
        // compared like the others.
        ExpectBox(c.text,
                  Gdiplus::Rect(static_cast<int>(text.X), static_cast<int>(text.Y), static_cast<int>(text.Width),
                                static_cast<int>(text.Height)),
                  std::string(c.name) + ": text");
    }
    PictureFolder empty;
    PlacedLoadingDlg bare(empty.ProgramFolder(), RECT{0, 0, 600, 400});
    EXPECT_FALSE(bare.Layout(SIZE_RESTORED, 600, 400)) << "no background picture, nothing to place";
}

class LoadingDlgWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DrawingTest::EnsureGdiplus();
        ASSERT_TRUE(m_folder.Write(kBack, 300, 200, {0x808080}));
        ASSERT_TRUE(m_folder.Write(kLoading, 100, 80, {0x404040}));
        ASSERT_TRUE(m_folder.Write(kClose, 120, 30, {kNormal, kHover, kPressed, kUnused}));
        // 600 x 400 again, so the first layout case's numbers hold here too. The corner is away
        // from the screen's origin, which keeps client and screen coordinates from being the same.
        m_overlay = std::make_unique<PlacedLoadingDlg>(m_folder.ProgramFolder(), RECT{100, 100, 700, 500});
        ASSERT_NE(nullptr, m_overlay->Create(nullptr));
        // Shows the window without activating it.
        m_overlay->ShowWindow(SW_SHOWNA);
        m_overlay->Redraw();
    }

    // Client point at the middle of the close button.
    LPARAM CloseCentre() const
    {
        const Gdiplus::Rect& close = m_overlay->GetCloseRect();
        // Mouse messages carry client coordinates, the same ones the layout uses, so nothing has
        // to be converted.
        return MAKELPARAM(close.X + close.Width / 2, close.Y + close.Height / 2);
    }

    uint32_t CloseFrame() const
    {
        const Gdiplus::Rect& close = m_overlay->GetCloseRect();
        // The middle of the button is well inside the frame, clear of its edges, and the alpha is
        // left out of the comparison.
        return Rgb(BackPixel(*m_overlay, close.X + close.Width / 2, close.Y + close.Height / 2));
    }

    PictureFolder m_folder;
    std::unique_ptr<PlacedLoadingDlg> m_overlay;
};

TEST_F(LoadingDlgWindowTest, TheShadeIsHalfTransparentAndTheCloseButtonShowsNormalHoverAndPressed)
{
    ASSERT_EQ(405, m_overlay->GetCloseRect().X) << "laid out in its 600 x 400 client area";
    // (5, 5) lies outside the card, which starts at (150, 100), so this is the bare shade: an
    // alpha of 85 out of 255, one third opaque.
    EXPECT_EQ(85u, Alpha(BackPixel(*m_overlay, 5, 5)));
    // Inside the card, but left of the loading picture and the text, so only the background
    // picture shows.
    EXPECT_EQ(0x808080u, Rgb(BackPixel(*m_overlay, 160, 290)));
    EXPECT_EQ(kNormal, CloseFrame());
    // Sent, not posted: the handler has finished by the time the pixel is read.
    SendMessageW(m_overlay->GetHwnd(), WM_MOUSEMOVE, 0, CloseCentre());
    EXPECT_EQ(kHover, CloseFrame());
    SendMessageW(m_overlay->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, CloseCentre());
    EXPECT_EQ(kPressed, CloseFrame());
    SendMessageW(m_overlay->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(kNormal, CloseFrame()) << "a press outside lets go of the button";
    // Hovers again first, so that the normal frame afterwards shows the effect of leaving the
    // button.
    SendMessageW(m_overlay->GetHwnd(), WM_MOUSEMOVE, 0, CloseCentre());
    SendMessageW(m_overlay->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(kNormal, CloseFrame());
}

TEST_F(LoadingDlgWindowTest, APressOnTheCloseButtonClosesWhereverItIsReleased)
{
    // Kept in a variable because the handle is still needed for IsWindow after the overlay has
    // closed.
    const HWND wnd = m_overlay->GetHwnd();
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Released over the button, yet nothing closes: the place of the press decides, not that of
    // the release.
    SendMessageW(wnd, WM_LBUTTONUP, 0, CloseCentre());
    EXPECT_TRUE(IsWindow(wnd)) << "a press elsewhere closes nothing";
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, CloseCentre());
    SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(LoadingDlgWindowTest, TheDotsStepEvery300MsOnlyWhileShown)
{
    // A full round of ten steps takes 3 s; a loaded machine's timers come late, so each wait has room
    // for one five times slower.
    const DWORD kStepsWaitMs = 15000;
    const int start = m_overlay->GetDotCount();
    // The remainder follows the wrap: from 8 the third step is 1. A value missed between two
    // checks comes round again ten steps later.
    ASSERT_TRUE(PumpUntil([&] { return m_overlay->GetDotCount() == (start + 3) % 10; }, kStepsWaitMs));
    m_overlay->ShowWindow(SW_HIDE);
    const int hidden = m_overlay->GetDotCount();
    // A condition that never holds turns the pump into a plain wait of one second that still
    // dispatches timers. That spans three periods of 300 ms, so a timer left running would show.
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(hidden, m_overlay->GetDotCount()) << "no steps while hidden";
    m_overlay->ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(PumpUntil([&] { return m_overlay->GetDotCount() != hidden; }, kStepsWaitMs));
    // The count wraps after nine dots.
    EXPECT_TRUE(PumpUntil([&] { return m_overlay->GetDotCount() == 0; }, kStepsWaitMs));
}

// The overlay covers the lesson window, and a whole drawing of it costs under Wine as much as a paint of
// that window: a step of the dots draws only the text's place, and leaves the very pixels a whole drawing
// with that many dots would.
TEST_F(LoadingDlgWindowTest, ADotsStepDrawsOnlyTheTextAndLeavesWhatAWholeDrawingWould)
{
    // Has to be the id the overlay gives its dot timer; the check of the count after each message
    // fails if it is not.
    const UINT_PTR dotTimer = 1;
    const Gdiplus::RectF& text = m_overlay->GetTextRect();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        m_overlay->m_draws = 0;
        const int dots = m_overlay->GetDotCount();
        // Steps the dots at once, without waiting for the clock. The test never pumps messages, so
        // the real timer cannot add a step between the two pictures.
        SendMessageW(m_overlay->GetHwnd(), WM_TIMER, dotTimer, 0);
        ASSERT_EQ((dots + 1) % 10, m_overlay->GetDotCount());
        EXPECT_EQ(0, m_overlay->m_draws);
        int width = 0, height = 0;
        // Copied before Redraw, which draws over the same back buffer with the same number of
        // dots.
        const std::vector<uint32_t> stepped =
            DrawingTest::ReadPixels(m_overlay->GetBackBuffer()->GetBitmap(), width, height);
        m_overlay->Redraw();
        EXPECT_EQ(1, m_overlay->m_draws);
        const std::vector<uint32_t> whole =
            DrawingTest::ReadPixels(m_overlay->GetBackBuffer()->GetBitmap(), width, height);
        ASSERT_EQ(whole.size(), stepped.size());
        int differing = 0, inText = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                // Compares the full value including alpha, over the whole overlay, so damage
                // outside the text's place would count as well.
                differing += stepped[i] != whole[i] ? 1 : 0;
                inText +=
                    text.Contains(static_cast<float>(x), static_cast<float>(y)) && Rgb(whole[i]) != 0x808080u ? 1 : 0;
            }
        }
        EXPECT_EQ(0, differing);
        EXPECT_GT(inText, 0) << "the text is drawn over the card";
    }
}
