#include "DrawingTestSupport.h"

#include "foundation/LayeredWnd.h"

#include <gtest/gtest.h>

#include <windowsx.h>

#include <functional>
#include <string>
#include <vector>

using DrawingTest::Alpha;
using DrawingTest::Rgb;

namespace {

// Left half half-transparent red, right half opaque blue, drawn with GDI+ as the overlay does.
class TwoToneWnd : public Utils::CLayeredWnd {
public:
    // Large enough that the default overlapped style's minimum tracking size does not change it.
    explicit TwoToneWnd(bool visible = true) : m_visible(visible) { m_wndRect = RECT{100, 100, 300, 250}; }

    void PreCreate(CREATESTRUCT& cs) override
    {
        CLayeredWnd::PreCreate(cs);
        // A tool window: no taskbar button, and quick to take down under a bare X server.
        cs.dwExStyle |= WS_EX_TOOLWINDOW;
        if (!m_visible)
            cs.style &= ~WS_VISIBLE;
    }
    void Draw(Win32xx::CDC* dc) override
    {
        ++draws;
        Gdiplus::Graphics graphics(dc->GetHDC());
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        Gdiplus::SolidBrush red(Gdiplus::Color(128, 255, 0, 0));
        Gdiplus::SolidBrush blue(Gdiplus::Color(255, 0, 0, 255));
        graphics.FillRectangle(&red, 0, 0, 100, 150);
        graphics.FillRectangle(&blue, 100, 0, 100, 150);
    }
    BOOL OnLButtonDown(UINT flags, int x, int y) override { return Record("down", flags, x, y, 1); }
    BOOL OnLButtonUp(UINT flags, POINT point) override { return Record("up", flags, point.x, point.y, 0); }
    BOOL OnMouseWheel(UINT flags, int x, int y) override
    {
        return Record("wheel" + std::to_string(GET_WHEEL_DELTA_WPARAM(flags)), flags, x, y, 1);
    }
    BOOL OnMouseMove(UINT flags, int x, int y) override
    {
        Record("move", flags, x, y, 1);
        return CLayeredWnd::OnMouseMove(flags, x, y);
    }
    BOOL OnTimer(UINT_PTR id) override { return Record("timer" + std::to_string(id), 0, 0, 0, 1); }

    BOOL Record(const std::string& what, UINT flags, int x, int y, BOOL handled)
    {
        log += what + "(" + std::to_string(x) + "," + std::to_string(y) + ");";
        return handled;
    }

    int draws = 0;
    std::string log;

private:
    bool m_visible;
};

// Each full redraw whitens (ARGB all ones) only part of the window: the first one all of it, then
// leaves a clip to the left half in the DC; the ones after only the right half.
class PartWhiteningWnd : public TwoToneWnd {
public:
    void Draw(Win32xx::CDC* dc) override
    {
        ++draws;
        const HDC hdc = dc->GetHDC();
        if (draws == 1) {
            ::PatBlt(hdc, 0, 0, 200, 150, WHITENESS);
            ::IntersectClipRect(hdc, 0, 0, 100, 150);
        } else {
            ::PatBlt(hdc, 100, 0, 100, 150, WHITENESS);
        }
    }
};

class LayeredWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DrawingTest::EnsureGdiplus(); }
};

TEST_F(LayeredWndTest, PerPixelAlphaReachesTheBufferHandedToUpdateLayeredWindow)
{
    TwoToneWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_LAYERED);
    EXPECT_FALSE(wnd.GetStyle() & (WS_CAPTION | WS_THICKFRAME));
    const RECT client = wnd.GetClientRect();
    EXPECT_EQ(client.right, 200); // all client area once the frame is gone
    EXPECT_EQ(client.bottom, 150);

    EXPECT_TRUE(wnd.Redraw());
    EXPECT_EQ(wnd.draws, 1);
    ASSERT_NE(wnd.GetBackBuffer(), nullptr);
    ::GdiFlush();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 150);
    const uint32_t left = pixels[10 * 200 + 10];
    const uint32_t right = pixels[10 * 200 + 170];
    EXPECT_NEAR(static_cast<int>(Alpha(left)), 128, 1);
    EXPECT_NEAR(static_cast<int>((left >> 16) & 0xFF), 128, 1); // premultiplied red
    EXPECT_EQ(Alpha(right), 255u);
    EXPECT_EQ(Rgb(right), 0x0000FFu);

    // A buffer held keeps its pixels: the next full redraw draws into a new one.
    std::shared_ptr<Utils::MemDC> first = wnd.GetBackBuffer();
    wnd.Redraw();
    EXPECT_NE(wnd.GetBackBuffer(), first);
}

TEST_F(LayeredWndTest, Mode1NeverDrawsAndTakesTheAlphaAtTheNextRedraw)
{
    TwoToneWnd wnd;
    wnd.SetMode(1);
    ASSERT_NE(wnd.Create(), nullptr);
    wnd.SetAlpha(100);
    EXPECT_TRUE(wnd.Redraw());
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(wnd, &key, &alpha, &flags));
    EXPECT_EQ(alpha, 100);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));

    wnd.SetColorKey(RGB(1, 2, 3), 1);
    EXPECT_TRUE(wnd.Redraw());
    ASSERT_TRUE(::GetLayeredWindowAttributes(wnd, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(1, 2, 3));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    EXPECT_EQ(wnd.draws, 0);
    EXPECT_EQ(wnd.GetBackBuffer(), nullptr);
}

TEST_F(LayeredWndTest, AHiddenWindowKeepsItsBackBufferCurrentForWhenItShowsAgain)
{
    TwoToneWnd wnd(false);
    ASSERT_NE(wnd.Create(), nullptr);
    DrawingTest::Surface source(200, 150, 0xFF00FF00);
    // The first partial update of a hidden window draws everything first, as a visible one does.
    wnd.RedrawRect(RECT{160, 10, 170, 20}, source.Dc());
    EXPECT_EQ(wnd.draws, 1);
    ASSERT_NE(wnd.GetBackBuffer(), nullptr);
    ::GdiFlush();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    ASSERT_EQ(width, 200);
    EXPECT_EQ(pixels[15 * 200 + 165], 0xFF00FF00u);
    EXPECT_EQ(Rgb(pixels[15 * 200 + 175]), 0x0000FFu);

    wnd.Redraw();
    EXPECT_EQ(wnd.draws, 2);
    ::GdiFlush();
    pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    EXPECT_EQ(Rgb(pixels[15 * 200 + 165]), 0x0000FFu);
}

// What the screen shows at (x, y) of the window's client area once it settles, waited for up to a bound:
// the X server shows a window's pixels a moment after they are handed over.
COLORREF SettledScreenPixel(const Utils::CLayeredWnd& wnd, int x, int y, COLORREF expected)
{
    const RECT placed = wnd.GetWindowRect();
    COLORREF shown = CLR_INVALID;
    for (int wait = 0; wait < 100; ++wait) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        HDC screen = ::GetDC(nullptr);
        shown = ::GetPixel(screen, placed.left + x, placed.top + y);
        ::ReleaseDC(nullptr, screen);
        if (shown == expected)
            break;
        ::Sleep(20);
    }
    return shown;
}

// A hidden window's drawings reach the screen as it shows: the last of them, whole and partial alike.
TEST_F(LayeredWndTest, AWindowDrawnWhileHiddenShowsItsLastDrawingWhenShown)
{
    TwoToneWnd wnd(false);
    ASSERT_NE(wnd.Create(), nullptr);
    ASSERT_TRUE(wnd.Redraw());
    DrawingTest::Surface green(200, 150, 0xFF00FF00);
    ASSERT_TRUE(wnd.RedrawRect(RECT{160, 10, 170, 20}, green.Dc()));
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(RGB(0, 255, 0), SettledScreenPixel(wnd, 165, 15, RGB(0, 255, 0)));
    EXPECT_EQ(RGB(0, 0, 255), SettledScreenPixel(wnd, 175, 15, RGB(0, 0, 255)));

    // Hidden again and drawn whole: the green is gone when it shows.
    wnd.ShowWindow(SW_HIDE);
    ASSERT_TRUE(wnd.Redraw());
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(RGB(0, 0, 255), SettledScreenPixel(wnd, 165, 15, RGB(0, 0, 255)));
}

// The two ways a window is hidden and shown again: ShowWindow sends WM_SHOWWINDOW, SetWindowPos does not.
struct HideAndShow {
    const char* how;
    std::function<void(TwoToneWnd&)> hide;
    std::function<void(TwoToneWnd&)> show;
};

const HideAndShow kHideAndShow[] = {
    {"ShowWindow", [](TwoToneWnd& w) { w.ShowWindow(SW_HIDE); },
     [](TwoToneWnd& w) { w.ShowWindow(SW_SHOWNOACTIVATE); }},
    {"SetWindowPos",
     [](TwoToneWnd& w) {
         w.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
     },
     [](TwoToneWnd& w) {
         w.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
};

// A tab's full-screen windows stay hidden for the rest of the day once the teacher moves on: each would
// keep a screen-sized buffer for nothing. Hidden, a window holds none, nor makes one when asked to redraw;
// shown again it draws a new one.
TEST_F(LayeredWndTest, AHiddenWindowGivesItsBufferBackAndDrawsANewOneWhenShownAgain)
{
    for (const auto& c : kHideAndShow) {
        TwoToneWnd wnd;
        ASSERT_NE(wnd.Create(), nullptr) << c.how;
        ASSERT_TRUE(wnd.Redraw()) << c.how;
        ASSERT_NE(wnd.GetBackBuffer(), nullptr) << c.how;

        c.hide(wnd);
        EXPECT_EQ(wnd.GetBackBuffer(), nullptr) << c.how;
        EXPECT_TRUE(wnd.Redraw()) << c.how;
        DrawingTest::Surface green(200, 150, 0xFF00FF00);
        EXPECT_TRUE(wnd.RedrawRect(RECT{160, 10, 170, 20}, green.Dc())) << c.how;
        EXPECT_EQ(wnd.GetBackBuffer(), nullptr) << c.how;
        EXPECT_EQ(wnd.draws, 1) << c.how;

        c.show(wnd);
        ASSERT_NE(wnd.GetBackBuffer(), nullptr) << c.how;
        EXPECT_EQ(wnd.draws, 2) << c.how;
        EXPECT_EQ(RGB(0, 0, 255), SettledScreenPixel(wnd, 175, 15, RGB(0, 0, 255))) << c.how;
    }
}

// A window that shows and hides often keeps its buffer: shown again it is not drawn, and the screen gets
// its last drawing, with what a partial update put into it while hidden.
TEST_F(LayeredWndTest, AWindowThatKeepsItsBufferIsNotDrawnAgainAsItShows)
{
    for (const auto& c : kHideAndShow) {
        TwoToneWnd wnd;
        wnd.KeepBufferWhileHidden();
        ASSERT_NE(wnd.Create(), nullptr) << c.how;
        ASSERT_TRUE(wnd.Redraw()) << c.how;
        const std::shared_ptr<Utils::MemDC> drawn = wnd.GetBackBuffer();
        ASSERT_NE(drawn, nullptr) << c.how;

        c.hide(wnd);
        EXPECT_EQ(wnd.GetBackBuffer(), drawn) << c.how;
        DrawingTest::Surface green(200, 150, 0xFF00FF00);
        EXPECT_TRUE(wnd.RedrawRect(RECT{160, 10, 170, 20}, green.Dc())) << c.how;
        c.show(wnd);
        EXPECT_EQ(wnd.GetBackBuffer(), drawn) << c.how;
        EXPECT_EQ(wnd.draws, 1) << c.how;
        EXPECT_EQ(RGB(0, 255, 0), SettledScreenPixel(wnd, 165, 15, RGB(0, 255, 0))) << c.how;
        EXPECT_EQ(RGB(0, 0, 255), SettledScreenPixel(wnd, 175, 15, RGB(0, 0, 255))) << c.how;
    }
}

TEST_F(LayeredWndTest, APartialUpdateCopiesOnlyItsAreaIntoTheBackBuffer)
{
    TwoToneWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    DrawingTest::Surface source(200, 150, 0xFF00FF00);
    // Without a back buffer the first partial update draws everything first.
    EXPECT_TRUE(wnd.RedrawRect(RECT{160, 10, 170, 20}, source.Dc()));
    EXPECT_EQ(wnd.draws, 1);
    ::GdiFlush();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    EXPECT_EQ(pixels[15 * 200 + 165], 0xFF00FF00u);
    EXPECT_EQ(Rgb(pixels[15 * 200 + 175]), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels[25 * 200 + 165]), 0x0000FFu);
}

// Areas apart, as a few tiles and a count are: each is copied, what lies between them is not, and the
// window shows them all.
TEST_F(LayeredWndTest, SeveralAreasAreCopiedIntoTheBackBufferAloneAndAllReachTheScreen)
{
    TwoToneWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    ASSERT_TRUE(wnd.Redraw());
    DrawingTest::Surface source(200, 150, 0xFF00FF00);
    EXPECT_TRUE(wnd.RedrawRects({RECT{110, 10, 120, 20}, RECT{170, 100, 180, 110}}, source.Dc()));
    EXPECT_EQ(wnd.draws, 1);
    ::GdiFlush();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    const struct {
        const char* what;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {"first area", 115, 15, RGB(0, 255, 0)},
        {"second area", 175, 105, RGB(0, 255, 0)},
        {"between them, below the first", 115, 105, RGB(0, 0, 255)},
        {"between them, above the second", 175, 15, RGB(0, 0, 255)},
        {"between them, in the middle", 145, 60, RGB(0, 0, 255)},
    };
    for (const auto& c : cases) {
        const uint32_t rgb = (GetRValue(c.colour) << 16) | (GetGValue(c.colour) << 8) | GetBValue(c.colour);
        EXPECT_EQ(rgb, Rgb(pixels[c.y * 200 + c.x])) << c.what;
        EXPECT_EQ(c.colour, SettledScreenPixel(wnd, c.x, c.y, c.colour)) << c.what;
    }
}

TEST_F(LayeredWndTest, MouseAndTimerMessagesReachTheHandlersWithSignedCoordinates)
{
    TwoToneWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* logged;
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7), "down(-5,7);"},
        {WM_LBUTTONUP, 0, MAKELPARAM(3, -2), "up(3,-2);"},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(40, 50), "wheel-120(40,50);"},
        {WM_TIMER, 9, 0, "timer9(0,0);"},
        {WM_MOUSEMOVE, 0, MAKELPARAM(12, 13), "move(12,13);"},
    };
    for (const Case& c : cases) {
        wnd.log.clear();
        const LRESULT result = wnd.SendMessage(c.message, c.wParam, c.lParam);
        EXPECT_EQ(wnd.log, c.logged);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(LayeredWndTest, MoveToStoresTheRectangleAndRedrawsWhenAsked)
{
    TwoToneWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    const RECT target = {30, 40, 280, 240};
    EXPECT_TRUE(wnd.MoveTo(target, FALSE));
    EXPECT_EQ(wnd.draws, 0);
    EXPECT_TRUE(::EqualRect(&wnd.GetWndRect(), &target));
    const RECT placed = wnd.GetWindowRect();
    EXPECT_TRUE(::EqualRect(&placed, &target));
    EXPECT_TRUE(wnd.MoveTo(RECT{0, 0, 200, 150}, TRUE));
    EXPECT_EQ(wnd.draws, 1);
}

TEST_F(LayeredWndTest, AFullRedrawDrawsAnUnheldBufferAgainFromTransparentWithNothingLeftOfTheDrawingBefore)
{
    PartWhiteningWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    ASSERT_TRUE(wnd.Redraw());
    const Utils::MemDC* first = wnd.GetBackBuffer().get();
    ASSERT_TRUE(wnd.Redraw());
    // The same buffer: a new window-sized one costs its pages met anew at every redraw.
    EXPECT_EQ(wnd.GetBackBuffer().get(), first);
    ::GdiFlush();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 150);
    // The left half, white before, is transparent again; the right half was not cut off by the clip the
    // drawing before left.
    EXPECT_EQ(pixels[70 * 200 + 50], 0u);
    EXPECT_EQ(pixels[70 * 200 + 150], 0xFFFFFFFFu);

    // A window of another size gets a buffer of that size.
    ASSERT_TRUE(wnd.MoveTo(RECT{100, 100, 340, 260}, TRUE));
    ::GdiFlush();
    pixels = DrawingTest::ReadPixels(wnd.GetBackBuffer()->GetBitmap(), width, height);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 160);
}

} // namespace
