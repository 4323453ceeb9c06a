#include "interaction/OpenImgWnd.h"

#include "tests/interaction/InteractionTestSupport.h"
#include "tests/interaction/ResWndTestSupport.h"
#include "tests/interaction/WidgetTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/BadPictures.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/ImportSwap.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ResWndTest;

namespace {

// The test picture: the red channel counts 20-pixel bands from the top, the green one 8-pixel columns,
// so a pixel tells where in the picture it came from.
const int kBand = 20;
const int kColumn = 8;
const int kBlue = 77;

uint32_t BandColour(int x, int y)
{
    return 0xFF000000u | (static_cast<uint32_t>(y / kBand) << 16) | (static_cast<uint32_t>(x / kColumn) << 8) | kBlue;
}

int Red(uint32_t pixel)
{
    return static_cast<int>((pixel >> 16) & 0xFF);
}

const uint32_t kWhite = 0xFFFFFF;

SCROLLINFO VerticalBar(HWND wnd)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(wnd, SB_VERT, &info);
    return info;
}

int Position(HWND wnd)
{
    return VerticalBar(wnd).nPos;
}

// Pixels (0x00RRGGBB) of an area of what a window shows, read back from the DC given, not drawn again.
std::vector<uint32_t> Shown(HDC source, const RECT& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC copy = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, source, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> shown(pixels, pixels + static_cast<size_t>(width) * height);
    for (uint32_t& pixel : shown)
        pixel &= 0xFFFFFF;
    SelectObject(copy, old);
    DeleteDC(copy);
    DeleteObject(bitmap);
    return shown;
}

std::vector<uint32_t> ShownClient(HWND wnd)
{
    RECT client = {};
    GetClientRect(wnd, &client);
    HDC dc = GetDC(wnd);
    std::vector<uint32_t> shown = Shown(dc, client);
    ReleaseDC(wnd, dc);
    return shown;
}

std::vector<uint32_t> ShownScrollBar(HWND wnd)
{
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    GetScrollBarInfo(wnd, OBJID_VSCROLL, &bar);
    RECT window = {};
    GetWindowRect(wnd, &window);
    OffsetRect(&bar.rcScrollBar, -window.left, -window.top);
    HDC dc = GetWindowDC(wnd);
    std::vector<uint32_t> shown = Shown(dc, bar.rcScrollBar);
    ReleaseDC(wnd, dc);
    return shown;
}

// How many pixels of the client differ from a paint from scratch at the window's offset.
int DifferentFromFreshPaint(COpenImgWnd& wnd)
{
    const Painted fresh(wnd);
    const std::vector<uint32_t> shown = ShownClient(wnd.GetHwnd());
    int different = 0;
    for (int y = 0; y < fresh.Height(); ++y) {
        for (int x = 0; x < fresh.Width(); ++x)
            different += shown[static_cast<size_t>(y) * fresh.Width() + x] != fresh.At(x, y) ? 1 : 0;
    }
    return different;
}

// What the menu showed: whether each of its two commands was checked.
struct MenuSeen {
    int shown = 0;
    bool fillChecked = false;
    bool fitChecked = false;
};
MenuSeen g_menuSeen;

// Runs inside the menu's own loop: reads the open menu and ends it.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND menuWnd = FindWindowW(L"#32768", nullptr);
    if (!menuWnd)
        return;
    KillTimer(nullptr, id);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWnd, MN_GETHMENU, 0, 0));
    ++g_menuSeen.shown;
    g_menuSeen.fillChecked = (GetMenuState(menu, COpenImgWnd::kCmdFillWidth, MF_BYCOMMAND) & MF_CHECKED) != 0;
    g_menuSeen.fitChecked = (GetMenuState(menu, COpenImgWnd::kCmdFitPage, MF_BYCOMMAND) & MF_CHECKED) != 0;
    EndMenu();
}

MenuSeen RightClick(HWND wnd)
{
    g_menuSeen = MenuSeen();
    SetTimer(nullptr, 0, 50, ReadOpenMenu);
    SendMessageW(wnd, WM_RBUTTONUP, 0, MAKELPARAM(400, 300));
    InteractionTest::PumpMessages();
    return g_menuSeen;
}

// A picture window whose scroll bar counts its frames by a clock the test moves: steps within one frame
// or a frame apart whatever the machine's speed.
class HeldClockImgWnd : public COpenImgWnd {
public:
    using COpenImgWnd::COpenImgWnd;

    // Moves the clock past the frame of the bar's last redraw.
    void NextFrame() { m_nowMs += COpenImgWnd::kScrollBarFrameMs; }

protected:
    ULONGLONG FrameClockMs() const override { return m_nowMs; }

private:
    // Any start: the bar's first redraw counts from 0.
    ULONGLONG m_nowMs = 1000000;
};

class ImgWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetTest::EnsureGdiplus();
        ASSERT_TRUE(m_root.Ok());
    }

    DataRootScope m_root;
    RecordingOwner m_owner;
};

TEST_F(ImgWndTest, ATallPictureFillsTheWidthScrollsByLinesAndFitsWholeOnTheMenuCommand)
{
    const CourseResPtr res = StoreMaterial("img-tall", L"长图", L".png", MakePng(1600, 4800, BandColour));
    ASSERT_TRUE(res);
    COpenImgWnd wnd(res, &m_owner);
    ASSERT_TRUE(wnd.OpenShow());
    const HWND hwnd = wnd.GetHwnd();
    EXPECT_EQ(std::vector<std::string>{"current"}, m_owner.m_calls);
    EXPECT_TRUE(wnd.GetStyle() & WS_VSCROLL);
    SetClientSize(hwnd, 1600, 900);
    InteractionTest::PumpMessages();

    SCROLLINFO bar = VerticalBar(hwnd);
    EXPECT_EQ(0, bar.nMin);
    EXPECT_EQ(49, bar.nMax);
    EXPECT_EQ(9u, bar.nPage);
    EXPECT_EQ(96, wnd.GetLineUnit());
    EXPECT_EQ(4800, wnd.GetDisplaySize().cy);
    EXPECT_EQ(BandColour(800, 10) & 0xFFFFFF, Painted(wnd).At(800, 10));

    // One line is 96 pixels; the painting follows the offset.
    SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(1, Position(hwnd));
    EXPECT_EQ(96, wnd.GetOffset());
    EXPECT_EQ(BandColour(800, 96 + 14) & 0xFFFFFF, Painted(wnd).At(800, 14));

    // A wheel turn is one line per message, however far it turned; less than a notch is nothing.
    struct Step {
        UINT message;
        WPARAM wParam;
        int position;
    };
    const Step steps[] = {
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 2},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 1},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 1},
        {WM_KEYDOWN, VK_NEXT, 10},
        {WM_KEYDOWN, VK_END, 41},
        {WM_KEYDOWN, VK_PRIOR, 32},
        {WM_KEYDOWN, VK_HOME, 0},
        {WM_KEYDOWN, VK_DOWN, 1},
        {WM_KEYDOWN, VK_RIGHT, 10},
        {WM_KEYDOWN, VK_UP, 9},
        {WM_KEYDOWN, VK_LEFT, 0},
        {WM_KEYDOWN, VK_RIGHT, 9},
        {WM_KEYDOWN, VK_RIGHT, 18},
    };
    for (const Step& step : steps) {
        SendMessageW(hwnd, step.message, step.wParam, 0);
        EXPECT_EQ(step.position, Position(hwnd)) << "message " << step.message << " " << step.wParam;
    }
    EXPECT_EQ(18 * 96, wnd.GetOffset());

    // At the end the last 36 rows of the client lie below the picture's end: they are painted white.
    SendMessageW(hwnd, WM_KEYDOWN, VK_END, 0);
    ASSERT_EQ(41 * 96, wnd.GetOffset());
    {
        const Painted end(wnd);
        EXPECT_EQ(BandColour(800, 4799) & 0xFFFFFF, end.At(800, 4800 - 41 * 96 - 1));
        for (int y : {4800 - 41 * 96, 899})
            EXPECT_EQ(kWhite, end.At(800, y)) << y;
    }
    SendMessageW(hwnd, WM_KEYDOWN, VK_HOME, 0);
    for (int i = 0; i < 18; ++i)
        SendMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(18 * 96, wnd.GetOffset());

    // A narrower window keeps the offset in pixels, down to a whole line of the new layout.
    SetClientSize(hwnd, 1200, 900);
    InteractionTest::PumpMessages();
    EXPECT_EQ(72, wnd.GetLineUnit());
    EXPECT_EQ(1728 / 72 * 72, wnd.GetOffset());
    SetClientSize(hwnd, 1600, 900);
    InteractionTest::PumpMessages();
    EXPECT_EQ(1728, wnd.GetOffset());
    // Choosing the mode the window is in keeps the offset too.
    SendMessageW(hwnd, WM_COMMAND, COpenImgWnd::kCmdFillWidth, 0);
    EXPECT_EQ(1728, wnd.GetOffset());

    MenuSeen seen = RightClick(hwnd);
    EXPECT_EQ(1, seen.shown);
    EXPECT_TRUE(seen.fillChecked);
    EXPECT_FALSE(seen.fitChecked);

    // Fitted: 300 x 900, centred, drawn from the top on white; nothing left to scroll, so the bar goes
    // and the client area widens.
    SendMessageW(hwnd, WM_COMMAND, COpenImgWnd::kCmdFitPage, 0);
    InteractionTest::PumpMessages();
    EXPECT_FALSE(wnd.IsFillWidth());
    EXPECT_EQ(300, wnd.GetDisplaySize().cx);
    EXPECT_EQ(900, wnd.GetDisplaySize().cy);
    EXPECT_EQ(0, Position(hwnd));
    EXPECT_EQ(0, wnd.GetOffset());
    const Painted fitted(wnd);
    const int left = (fitted.Width() - 300) / 2;
    EXPECT_EQ(kWhite, fitted.At(left - 5, 450));
    EXPECT_EQ(kWhite, fitted.At(left + 305, 450));
    EXPECT_NEAR(2400 / kBand, Red(fitted.At(left + 150, 450)), 2);
    EXPECT_NEAR(0, Red(fitted.At(left + 5, 3)), 1);
    EXPECT_NEAR(4800 / kBand - 1, Red(fitted.At(left + 295, 897)), 2);
    EXPECT_NEAR(5 / 0.1875 / kColumn, (fitted.At(left + 5, 450) >> 8) & 0xFF, 2);
    EXPECT_NEAR(295 / 0.1875 / kColumn, (fitted.At(left + 295, 450) >> 8) & 0xFF, 2);

    seen = RightClick(hwnd);
    EXPECT_EQ(1, seen.shown);
    EXPECT_FALSE(seen.fillChecked);
    EXPECT_TRUE(seen.fitChecked);

    SendMessageW(hwnd, WM_COMMAND, COpenImgWnd::kCmdFillWidth, 0);
    EXPECT_TRUE(wnd.IsFillWidth());
    EXPECT_EQ(96, wnd.GetLineUnit());

    wnd.Close();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ("closed", m_owner.m_calls.back());
}

// A step moves the pixels the window shows and paints only the strip it uncovers; a burst of steps
// leaves the scroll bar behind until its frame is over, and then the bar shows where the burst ended.
TEST_F(ImgWndTest, EachStepShowsThePictureAPaintFromScratchDrawsAndTheBarCatchesUpWithABurst)
{
    const CourseResPtr res = StoreMaterial("img-steps", L"长图", L".png", MakePng(1600, 4800, BandColour));
    ASSERT_TRUE(res);
    HeldClockImgWnd wnd(res, &m_owner);
    ASSERT_TRUE(wnd.OpenShow());
    const HWND hwnd = wnd.GetHwnd();
    SetClientSize(hwnd, 1600, 900);
    InteractionTest::PumpMessages();
    UpdateWindow(hwnd);
    ASSERT_EQ(0, DifferentFromFreshPaint(wnd));

    struct Step {
        UINT request;
        int position;
    };
    const Step steps[] = {{SB_LINEDOWN, 1}, {SB_LINEDOWN, 2},  {SB_LINEUP, 1},  {SB_PAGEDOWN, 10},
                          {SB_BOTTOM, 41},  {SB_LINEDOWN, 41}, {SB_LINEUP, 40}, {SB_PAGEUP, 31},
                          {SB_TOP, 0},      {SB_LINEUP, 0},    {SB_LINEDOWN, 1}};
    for (const Step& step : steps) {
        wnd.NextFrame();
        SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(step.request, 0), 0);
        UpdateWindow(hwnd);
        ASSERT_EQ(step.position, Position(hwnd)) << "request " << step.request;
        EXPECT_EQ(0, DifferentFromFreshPaint(wnd)) << "request " << step.request << " to " << step.position;
    }

    // Two steps in one frame: the second leaves the bar for its timer.
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return !wnd.IsScrollBarBehind(); }));
    wnd.NextFrame();
    SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    UpdateWindow(hwnd);
    EXPECT_EQ(19, Position(hwnd));
    EXPECT_EQ(0, DifferentFromFreshPaint(wnd));
    EXPECT_TRUE(wnd.IsScrollBarBehind());
    const std::vector<uint32_t> behind = ShownScrollBar(hwnd);
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return !wnd.IsScrollBarBehind(); }));
    const std::vector<uint32_t> caughtUp = ShownScrollBar(hwnd);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(ShownScrollBar(hwnd), caughtUp);
    EXPECT_NE(behind, caughtUp);
    wnd.Close();
}

// Steps a hand apart each draw the bar: from the copy of the system's drawing of it where one fits (a
// moved thumb over the track it left), by the system under the mouse or after the bar changed its thumb's
// length. Either way the bar shows what the system's own redraw of it shows.
TEST_F(ImgWndTest, StepsAHandApartShowTheBarAsTheSystemDrawsItAfterEachStep)
{
    const CourseResPtr res = StoreMaterial("img-hand", L"长图", L".png", MakePng(1600, 4800, BandColour));
    ASSERT_TRUE(res);
    struct Case {
        const char* mouse;
        bool overBar;
    };
    const Case cases[] = {{"away from the bar", false}, {"over the bar", true}};
    for (const Case& c : cases) {
        HeldClockImgWnd wnd(res, &m_owner);
        ASSERT_TRUE(wnd.OpenShow());
        const HWND hwnd = wnd.GetHwnd();
        SetClientSize(hwnd, 1600, 900);
        InteractionTest::PumpMessages();
        UpdateWindow(hwnd);
        SCROLLBARINFO bar = {};
        bar.cbSize = sizeof(bar);
        ASSERT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar));
        SetCursorPos(c.overBar ? (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2 : bar.rcScrollBar.left - 200,
                     (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2);
        struct Step {
            UINT request;
            int clientHeight; // the window made this high first, when not 0
        };
        const Step steps[] = {{SB_LINEDOWN, 0},   {SB_LINEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_LINEUP, 0},
                              {SB_LINEDOWN, 600}, {SB_LINEDOWN, 0}, {SB_BOTTOM, 0},   {SB_TOP, 0}};
        for (const Step& step : steps) {
            if (step.clientHeight > 0) {
                SetClientSize(hwnd, 1600, step.clientHeight);
                InteractionTest::PumpMessages();
                UpdateWindow(hwnd);
            }
            wnd.NextFrame();
            SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(step.request, 0), 0);
            UpdateWindow(hwnd);
            EXPECT_FALSE(wnd.IsScrollBarBehind()) << c.mouse;
            const std::vector<uint32_t> shown = ShownScrollBar(hwnd);
            RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            EXPECT_EQ(ShownScrollBar(hwnd), shown)
                << c.mouse << ": request " << step.request << " to " << Position(hwnd);
            EXPECT_EQ(0, DifferentFromFreshPaint(wnd)) << c.mouse << ": request " << step.request;
        }
        wnd.Close();
    }
}

TEST_F(ImgWndTest, APictureShownUnderFiftyPixelsHighScrollsByPixelsWithoutFailing)
{
    const CourseResPtr res = StoreMaterial("img-flat", L"横幅", L".png", MakePng(1600, 30, BandColour));
    ASSERT_TRUE(res);
    COpenImgWnd wnd(res, &m_owner);
    ASSERT_TRUE(wnd.OpenShow());
    SetClientSize(wnd.GetHwnd(), 1600, 900);
    InteractionTest::PumpMessages();

    EXPECT_EQ(30, wnd.GetDisplaySize().cy);
    EXPECT_EQ(1, wnd.GetLineUnit());
    const SCROLLINFO bar = VerticalBar(wnd.GetHwnd());
    EXPECT_EQ(29, bar.nMax);
    // The system shortens the page to the whole range.
    EXPECT_EQ(30u, bar.nPage);
    SendMessageW(wnd.GetHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(wnd.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(0, wnd.GetOffset());
    EXPECT_EQ(BandColour(800, 25) & 0xFFFFFF, Painted(wnd).At(800, 25));
    wnd.Close();
}

// Notes whether the window was painted, so a test sees whether the open drew the picture before it returned.
class PaintMarkImgWnd : public COpenImgWnd {
public:
    using COpenImgWnd::COpenImgWnd;

    void OnDraw(Win32xx::CDC* dc) override
    {
        COpenImgWnd::OnDraw(dc);
        m_painted = true;
    }

    bool m_painted = false;
};

TEST_F(ImgWndTest, AnOpenedPictureIsOnTheScreenWhenTheOpenReturnsWithoutTheViewersSettleWait)
{
    // A picture has no viewer to hand the keyboard to: nothing waits for the windows to settle, and the
    // picture does not wait for the message loop to be drawn.
    const CourseResPtr res = StoreMaterial("img-open", L"打开", L".png", MakePng(800, 600, BandColour));
    ASSERT_TRUE(res);
    PaintMarkImgWnd wnd(res, &m_owner);
    bool opened = false;
    DWORD pausedMs = 0;
    {
        TestSupport::SleepTally sleeps;
        ASSERT_TRUE(sleeps.Ok());
        opened = wnd.OpenShow();
        pausedMs = sleeps.AskedMs();
    }
    ASSERT_TRUE(opened);
    ASSERT_TRUE(wnd.m_painted) << "the picture was not drawn during the open";
    EXPECT_LT(pausedMs, COPenResWnd::kSettleMs);
    EXPECT_EQ(0, DifferentFromFreshPaint(wnd));
    wnd.Close();
}

// A material photo cut short inside its scan data shows the rows it holds, as any viewer shows it, where
// it used to leave no window.
TEST_F(ImgWndTest, APictureCutInsideItsScanDataShowsTheRowsItHolds)
{
    const CourseResPtr res = StoreMaterial("img-cut", L"半张图", L".jpg", TestSupport::JpegCutInItsScanData());
    ASSERT_TRUE(res);
    COpenImgWnd wnd(res, &m_owner);
    ASSERT_TRUE(wnd.OpenShow());
    SetClientSize(wnd.GetHwnd(), 640, 480);
    InteractionTest::PumpMessages();
    EXPECT_EQ(640, wnd.GetDisplaySize().cy);
    const uint32_t top = Painted(wnd).At(100, 40);
    EXPECT_TRUE(TestSupport::IsCutJpegTopRed(Gdiplus::Color(0xFF000000u | top))) << std::hex << top;
    wnd.Close();
}

TEST_F(ImgWndTest, AMissingOrUnreadablePictureLeavesNoWindow)
{
    ShellTest::MessageBoxWatcher boxes;
    const CourseResPtr missing = StoreMaterial("img-missing", L"丢失的图片", L".jpg", std::string());
    ASSERT_TRUE(missing);
    COpenImgWnd unavailable(missing, &m_owner);
    EXPECT_FALSE(unavailable.OpenShow());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Olvix 客户端提示！", boxes.Boxes()[0].caption);
    EXPECT_EQ(L"资源：丢失的图片 不可用！\n它的文件不在本机，从服务器下载也没有成功：请检查网络连接后再打开。",
              boxes.Boxes()[0].text);

    const CourseResPtr broken = StoreMaterial("img-broken", L"坏图", L".png", std::string(4096, 'x'));
    ASSERT_TRUE(broken);
    COpenImgWnd unreadable(broken, &m_owner);
    EXPECT_FALSE(unreadable.OpenShow());
    EXPECT_EQ(1u, boxes.Boxes().size());
    EXPECT_TRUE(m_owner.m_calls.empty());
}

// A material picture is the service's file: the ones whose header or segments give them away never
// reach a decoder (a PNG's text chunk claiming two gigabytes cost that much memory), and leave no window.
TEST_F(ImgWndTest, APictureRefusedByItsHeaderIsNeverDecoded)
{
    ShellTest::MessageBoxWatcher boxes;
    int index = 0;
    for (const TestSupport::BadPicture& picture : TestSupport::BadPictures()) {
        if (!picture.refusedByItsHeader || picture.bytes.empty())
            continue;
        SCOPED_TRACE(picture.kind);
        const std::string id = "img-bad-" + std::to_string(index++);
        const CourseResPtr material = StoreMaterial(id, L"坏图", L".png", picture.bytes);
        ASSERT_TRUE(material);
        TestSupport::DecodeTally decodes;
        ASSERT_TRUE(decodes.Ok());
        COpenImgWnd wnd(material, &m_owner);
        EXPECT_FALSE(wnd.OpenShow());
        EXPECT_EQ(0, decodes.Calls());
    }
    EXPECT_GT(index, 3);
    EXPECT_TRUE(m_owner.m_calls.empty());
}

} // namespace
