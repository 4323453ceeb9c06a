/*
 * Tests the skinned scroll bars and the detours that serve the system's scroll functions from a
 * record kept per skinned window. Most tests create a hidden window, attach the skin, set a range
 * through the ordinary functions and then press, drag or paint the bars. RecordingWindowProc
 * stores the scroll messages that arrive in g_scrolls and can destroy the window or remove the
 * skin in the middle of a message, as set in g_trap. Both globals are shared by the tests, so a
 * gesture starts by clearing g_scrolls. The detours are process-wide and must be in place whenever
 * a skinned window is used.
 */
#include "SkinTestSupport.h"

#include "skin/InlineHook.h"
#include "skin/ScrollBarState.h"
#include "skin/SkinScrollBar.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/GuardedBlocks.h"
#include "tests/support/GuardedNew.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

using SkinLib::ScrollBarDetours::Install;
using SkinLib::ScrollBarDetours::Remove;

namespace {

// The scroll messages the test window received: (message, code, position).
struct ScrollMessage {
    UINT message;
    WORD code;
    WORD position;
};
// Filled by RecordingWindowProc for any window of the test class, in order of arrival.
std::vector<ScrollMessage> g_scrolls;

// What the window's own handler does, once, on a message (for the scroll messages, one scroll code).
enum class HandlerAction { kNone, kDestroyWindow, kRemoveSkin };
// The code is compared only for the two scroll messages and is ignored for others. An action of
// kNone means that no trap is set.
struct HandlerTrap {
    UINT message;
    WORD code;
    HandlerAction action;
};
HandlerTrap g_trap = {0, 0, HandlerAction::kNone};

void SpringTrap(HWND wnd, UINT message, WPARAM wParam)
{
    if (g_trap.action == HandlerAction::kNone || g_trap.message != message)
        return;
    if ((message == WM_VSCROLL || message == WM_HSCROLL) && g_trap.code != LOWORD(wParam))
        return;
    const HandlerAction action = g_trap.action;
    // Disarmed before acting: destroying the window or detaching the skin can send further
    // messages to this same window procedure, and the trap must not spring again inside itself. It
    // also tells the test that the handler ran.
    g_trap.action = HandlerAction::kNone;
    if (action == HandlerAction::kDestroyWindow)
        ::DestroyWindow(wnd);
    else
        SkinLib::DetachSkinScrollBars(wnd);
}

// A scroll message is recorded before the trap is sprung, so the message that ends the window or
// the skin still appears in g_scrolls.
LRESULT CALLBACK RecordingWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL || message == WM_HSCROLL)
        g_scrolls.push_back(ScrollMessage{message, LOWORD(wParam), HIWORD(wParam)});
    SpringTrap(wnd, message, wParam);
    // The trap may have destroyed the window, and its handle must not go on to the default
    // procedure then.
    if (!::IsWindow(wnd))
        return 0;
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

// A hidden 200 x 200 pop-up with both bars and no border.
HWND CreateScrollingWindow(DWORD exStyle = 0)
{
    // A class name can be registered only once per process, while windows of the class are created
    // again and again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordingWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SkinTestScrollingWnd";
        ::RegisterClassW(&wc);
        registered = true;
    }
    return ::CreateWindowExW(exStyle, L"SkinTestScrollingWnd", L"", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 100, 100, 200,
                             200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Serves both directions. To set values, the mask names the fields given; to read them, the mask
// alone matters and the other arguments stay at 0.
SCROLLINFO Info(UINT mask, int minPos = 0, int maxPos = 0, UINT page = 0, int pos = 0)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.nMin = minPos;
    info.nMax = maxPos;
    info.nPage = page;
    info.nPos = pos;
    return info;
}

// The screen point `along` pixels down the vertical bar, in its middle.
LPARAM VerticalBarPoint(HWND wnd, int along)
{
    // The window must have skinned bars, since the point comes from their layout. The layout is
    // read anew at each call, in window coordinates, and the result is packed as mouse messages
    // carry it.
    SkinLib::SkinScrollBarState* state = SkinLib::GetScrollBarState(wnd);
    const SkinLib::BarLayout layout = SkinLib::GetBarLayout(state, true);
    const POINT point =
        SkinTest::WindowPointToScreen(wnd, (layout.rect.left + layout.rect.right) / 2, layout.rect.top + along);
    return MAKELPARAM(point.x, point.y);
}

// The detour test keeps its targets and original bytes in this order, so one index names the same
// function in all three lists.
const char* const kFunctions[8] = {"SetScrollInfo",  "GetScrollInfo",  "SetScrollPos",  "GetScrollPos",
                                   "SetScrollRange", "GetScrollRange", "ShowScrollBar", "EnableScrollBar"};

// The function the export leads to while no hook is in place (Wine exports some of these as jump stubs
// into win32u, which its own controls call directly; the hooks patch the destination).
const uint8_t* HookTarget(const char* name)
{
    // With a hook in place the function itself would begin with a jump, and following it would end
    // in the detour instead of the function.
    return static_cast<const uint8_t*>(
        SkinLib::FollowJumpStubs(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"USER32.DLL"), name))));
}

// Five bytes are what a relative jump overwrites: the opcode 0xE9 and a four-byte distance.
std::vector<uint8_t> FirstBytes(const uint8_t* code)
{
    return std::vector<uint8_t>(code, code + 5);
}

// What the scroll functions answer for a window without skinned bars.
std::vector<int> PlainWindowAnswers()
{
    // Uses a new window each time, so that two runs start from the same state and their answers
    // can be compared as whole lists. Return values and the values read back are both included, in
    // a fixed order.
    HWND wnd = CreateScrollingWindow();
    std::vector<int> answers;
    SCROLLINFO info = Info(SIF_ALL, 0, 50, 10, 20);
    answers.push_back(::SetScrollInfo(wnd, SB_VERT, &info, FALSE));
    SCROLLINFO read = Info(SIF_ALL);
    answers.push_back(::GetScrollInfo(wnd, SB_VERT, &read));
    answers.insert(answers.end(), {read.nMin, read.nMax, static_cast<int>(read.nPage), read.nPos});
    answers.push_back(::SetScrollPos(wnd, SB_VERT, 30, FALSE));
    answers.push_back(::GetScrollPos(wnd, SB_VERT));
    answers.push_back(::SetScrollRange(wnd, SB_HORZ, 5, 15, FALSE));
    int low = 0;
    int high = 0;
    answers.push_back(::GetScrollRange(wnd, SB_HORZ, &low, &high));
    answers.insert(answers.end(), {low, high});
    answers.push_back(::EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_UP));
    answers.push_back(::ShowScrollBar(wnd, SB_HORZ, FALSE));
    // The style bits show whether ShowScrollBar really hid the horizontal bar, beyond what it
    // returned.
    answers.push_back(static_cast<int>(::GetWindowLongW(wnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)));
    ::DestroyWindow(wnd);
    return answers;
}

} // namespace

TEST(ScrollBarTest, DetoursPassOtherWindowsThroughAndRestoreTheCode)
{
    SkinLib::CThemeManager* manager = SkinTest::EnabledManager();
    ASSERT_TRUE(manager->AreScrollBarDetoursInstalled())
        << Win32xx::CString(SkinLib::ScrollBarDetours::LastError().c_str()).ToAnsi();

    // The manager has installed the detours already. They are taken out first, because the real
    // targets and their original bytes can be read only from unpatched code.
    Remove();
    std::vector<const uint8_t*> targets;
    std::vector<std::vector<uint8_t>> original;
    for (const char* name : kFunctions) {
        targets.push_back(HookTarget(name));
        original.push_back(FirstBytes(targets.back()));
    }
    const std::vector<int> withoutHooks = PlainWindowAnswers();

    ASSERT_TRUE(Install());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(0xE9, FirstBytes(targets[i])[0]) << kFunctions[i];
    }
    // The window has no skinned bars, so the detours must hand each call on and give the same
    // answers as the unhooked functions did.
    EXPECT_EQ(withoutHooks, PlainWindowAnswers());

    Remove();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(original[i], FirstBytes(targets[i])) << kFunctions[i];
    }
    // Leaves the detours installed, as they were found, for the tests that run afterwards.
    ASSERT_TRUE(Install());
}

TEST(ScrollBarTest, SkinnedWindowIsServedFromItsRecord)
{
    SkinTest::EnabledManager();
    HWND wnd = CreateScrollingWindow();
    ASSERT_TRUE(SkinLib::AttachSkinScrollBars(wnd));
    EXPECT_FALSE(SkinLib::AttachSkinScrollBars(wnd)) << "attached twice";
    EXPECT_FALSE(SkinLib::AttachSkinScrollBars(nullptr));
    SkinLib::SkinScrollBarState* state = SkinLib::GetScrollBarState(wnd);
    ASSERT_NE(nullptr, state);

    // The bars take the sprite's cell (16 pixels) from the client area.
    RECT client = {};
    ::GetClientRect(wnd, &client);
    // 200 - 16 = 184 in both directions, since the window has no border and shows both bars.
    EXPECT_EQ(184, client.right);
    EXPECT_EQ(184, client.bottom);

    SCROLLINFO info = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 30);
    // SetScrollInfo returns the position after the call, whereas SetScrollPos further down returns
    // the one before it, 30 when 45 is set.
    EXPECT_EQ(30, ::SetScrollInfo(wnd, SB_VERT, &info, TRUE));
    SCROLLINFO read = Info(SIF_ALL);
    ASSERT_TRUE(::GetScrollInfo(wnd, SB_VERT, &read));
    EXPECT_EQ(0, read.nMin);
    EXPECT_EQ(99, read.nMax);
    EXPECT_EQ(10u, read.nPage);
    EXPECT_EQ(30, read.nPos);
    SCROLLINFO system = Info(SIF_ALL);
    SkinLib::RealScroll::GetScrollInfo(wnd, SB_VERT, &system);
    EXPECT_NE(30, system.nPos) << "the system's own bar is left alone";

    EXPECT_EQ(30, ::GetScrollPos(wnd, SB_VERT));
    EXPECT_EQ(30, ::SetScrollPos(wnd, SB_VERT, 45, TRUE));
    EXPECT_EQ(45, ::GetScrollPos(wnd, SB_VERT));
    int low = -1;
    int high = -1;
    EXPECT_TRUE(::GetScrollRange(wnd, SB_VERT, &low, &high));
    EXPECT_EQ(0, low);
    EXPECT_EQ(99, high);
    EXPECT_TRUE(::EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_UP));
    // The vertical bar's two arrow flags are kept two bits up in the record: ESB_DISABLE_UP is 1,
    // so the value is 4.
    EXPECT_EQ(ESB_DISABLE_UP << 2, state->disabledArrows);
    EXPECT_FALSE(::EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_UP)) << "nothing changed";
    // Both arrows are enabled again, so that the checks on disabled arrows below start from 0.
    EXPECT_TRUE(::EnableScrollBar(wnd, SB_VERT, ESB_ENABLE_BOTH));

    // Calls the emulation refuses.
    SCROLLINFO wrongSize = Info(SIF_ALL);
    wrongSize.cbSize = sizeof(SCROLLINFO) + 4;
    EXPECT_FALSE(::GetScrollInfo(wnd, SB_VERT, &wrongSize));
    // SB_CTL means a scroll bar control, but the record holds only the window's own two bars.
    EXPECT_EQ(0, ::SetScrollInfo(wnd, SB_CTL, &info, TRUE));
    EXPECT_FALSE(::EnableScrollBar(wnd, SB_CTL, ESB_DISABLE_BOTH));

    // A very long range keeps the thumb at 10 pixels.
    SCROLLINFO longRange = Info(SIF_RANGE | SIF_PAGE, 0, 100000, 1);
    ::SetScrollInfo(wnd, SB_VERT, &longRange, FALSE);
    // One position out of 100001 would give a thumb of less than a pixel, which could be neither
    // seen nor grabbed.
    EXPECT_EQ(10, SkinLib::GetBarLayout(state, true).thumbLength);

    // Page 10 over the range 0..9 hides the bar; with SIF_DISABLENOSCROLL a shown bar stays, disabled.
    SCROLLINFO fits = Info(SIF_RANGE | SIF_PAGE, 0, 9, 10);
    ::SetScrollInfo(wnd, SB_VERT, &fits, TRUE);
    // The range 0..9 has ten positions and the page covers all ten, so there is nothing left to
    // scroll.
    EXPECT_EQ(0, ::GetWindowLongW(wnd, GWL_STYLE) & WS_VSCROLL);
    ::GetClientRect(wnd, &client);
    EXPECT_EQ(200, client.right) << "the frame follows the hidden bar";
    EXPECT_TRUE(::ShowScrollBar(wnd, SB_VERT, TRUE));
    EXPECT_NE(0, ::GetWindowLongW(wnd, GWL_STYLE) & WS_VSCROLL);
    // A range that scrolls is set first, so that the disabled arrows checked next come from the
    // last call and not from an earlier state.
    SCROLLINFO wider = Info(SIF_RANGE | SIF_PAGE, 0, 99, 10);
    ::SetScrollInfo(wnd, SB_VERT, &wider, TRUE);
    SCROLLINFO fitsKept = Info(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10);
    ::SetScrollInfo(wnd, SB_VERT, &fitsKept, TRUE);
    EXPECT_NE(0, ::GetWindowLongW(wnd, GWL_STYLE) & WS_VSCROLL);
    // ESB_DISABLE_BOTH is 3, moved two bits up for the vertical bar: 12.
    EXPECT_EQ(ESB_DISABLE_BOTH << 2, state->disabledArrows);

    // Detaching gives the system bars what the skinned ones held.
    SCROLLINFO last = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 80, 20, 40);
    ::SetScrollInfo(wnd, SB_VERT, &last, FALSE);
    ASSERT_TRUE(SkinLib::DetachSkinScrollBars(wnd));
    EXPECT_FALSE(SkinLib::HasSkinScrollBars(wnd));
    // The window is no longer skinned, so this call passes through the detour and reads the
    // system's own bar.
    SCROLLINFO after = Info(SIF_ALL);
    ASSERT_TRUE(::GetScrollInfo(wnd, SB_VERT, &after));
    EXPECT_EQ(0, after.nMin);
    EXPECT_EQ(80, after.nMax);
    EXPECT_EQ(20u, after.nPage);
    EXPECT_EQ(40, after.nPos);
    EXPECT_FALSE(SkinLib::DetachSkinScrollBars(wnd));
    ::DestroyWindow(wnd);
}

TEST(ScrollBarTest, PressingThePartsSendsTheSystemsMessages)
{
    SkinTest::EnabledManager();
    HWND wnd = CreateScrollingWindow();
    ASSERT_TRUE(SkinLib::AttachSkinScrollBars(wnd));
    SCROLLINFO info = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 30);
    ::SetScrollInfo(wnd, SB_VERT, &info, FALSE);
    SkinLib::SkinScrollBarState* state = SkinLib::GetScrollBarState(wnd);
    const SkinLib::BarLayout layout = SkinLib::GetBarLayout(state, true);
    ASSERT_GT(layout.thumbLength, 0);

    struct Case {
        const char* what;
        int along;
        std::vector<WORD> codes;
    };
    // Distances run from the top of the bar, and each arrow takes 16 pixels. So 4 lies in the
    // first arrow, 16 is the first pixel after it, length - 20 is 4 pixels before the second arrow
    // and length - 4 lies in it. At position 30 the thumb has moved down, which leaves track above
    // it for the page-up case.
    const Case cases[] = {
        {"second arrow", layout.length - 4, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"first arrow", 4, {SB_LINEUP, SB_ENDSCROLL}},
        {"track after the thumb", layout.length - 20, {SB_PAGEDOWN, SB_ENDSCROLL}},
        {"first pixel of the track", 16, {SB_PAGEUP, SB_ENDSCROLL}},
        {"thumb, released without moving",
         layout.thumbStart + layout.thumbLength / 2,
         {SB_THUMBPOSITION, SB_ENDSCROLL}},
    };
    // The window procedure does not change its position on a scroll message, so it stays at 30 and
    // the layout taken once fits all cases.
    for (const Case& test : cases) {
        g_scrolls.clear();
        const LPARAM point = VerticalBarPoint(wnd, test.along);
        // The system sends this result along with a press outside the client area, so the press
        // below passes the same HTVSCROLL.
        EXPECT_EQ(HTVSCROLL, ::SendMessageW(wnd, WM_NCHITTEST, 0, point)) << test.what;
        ::SendMessageW(wnd, WM_NCLBUTTONDOWN, HTVSCROLL, point);
        ::SendMessageW(wnd, WM_LBUTTONUP, 0, 0);
        std::vector<WORD> codes;
        for (const ScrollMessage& message : g_scrolls) {
            EXPECT_EQ(static_cast<UINT>(WM_VSCROLL), message.message) << test.what;
            codes.push_back(message.code);
        }
        EXPECT_EQ(test.codes, codes) << test.what;
        // The comparison above does not end the test when it fails, so the list may be empty here.
        if (test.codes.front() == SB_THUMBPOSITION && !g_scrolls.empty()) {
            EXPECT_EQ(30, g_scrolls.front().position) << "the unchanged position";
        }
    }

    // Holding an arrow repeats its message every 50 ms from 400 ms after the press.
    g_scrolls.clear();
    ::SendMessageW(wnd, WM_NCLBUTTONDOWN, HTVSCROLL, VerticalBarPoint(wnd, layout.length - 4));
    const DWORD start = ::GetTickCount();
    // By 750 ms there should be one message from the press and about eight repeats, at 400, 450
    // and so on up to 750. With the final SB_ENDSCROLL that makes about ten; the bounds of 4 and
    // 12 leave room for late timers.
    FrameworkTest::PumpUntil([&] { return ::GetTickCount() - start > 750; }, 2000);
    ::SendMessageW(wnd, WM_LBUTTONUP, 0, 0);
    ASSERT_GE(g_scrolls.size(), 4u);
    EXPECT_EQ(SB_ENDSCROLL, g_scrolls.back().code);
    // Written as i + 1 < size so that the last entry, the SB_ENDSCROLL, is left out.
    for (size_t i = 0; i + 1 < g_scrolls.size(); ++i)
        EXPECT_EQ(SB_LINEDOWN, g_scrolls[i].code);
    EXPECT_LE(g_scrolls.size(), 12u);
    ::DestroyWindow(wnd);
}

TEST(ScrollBarTest, DraggingTheThumbTracksThePosition)
{
    SkinTest::EnabledManager();
    HWND wnd = CreateScrollingWindow();
    ASSERT_TRUE(SkinLib::AttachSkinScrollBars(wnd));
    SCROLLINFO info = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
    ::SetScrollInfo(wnd, SB_VERT, &info, FALSE);
    SkinLib::SkinScrollBarState* state = SkinLib::GetScrollBarState(wnd);
    const SkinLib::BarLayout layout = SkinLib::GetBarLayout(state, true);
    // The middle of the thumb, so that the press surely lands on it and not on the track.
    const int grab = layout.thumbStart + layout.thumbLength / 2;
    g_scrolls.clear();
    ::SendMessageW(wnd, WM_NCLBUTTONDOWN, HTVSCROLL, VerticalBarPoint(wnd, grab));
    EXPECT_TRUE(g_scrolls.empty()) << "pressing the thumb sends nothing yet";

    // The drag follows the message position: move the pointer, then let a posted move arrive.
    const int free = layout.length - 2 * 16 - layout.thumbLength;
    // The thumb can travel the bar's length less both arrows and its own length. Half of that way
    // is added to the grab point, so the thumb itself moves by exactly that half.
    const LPARAM target = VerticalBarPoint(wnd, grab + free / 2);
    ::SetCursorPos(static_cast<short>(LOWORD(target)), static_cast<short>(HIWORD(target)));
    ::PostMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, 0);
    // The posted move carries 0 as its coordinates, so the tracked position can only come from
    // where the pointer was put.
    FrameworkTest::PumpMessages();
    ASSERT_FALSE(g_scrolls.empty());
    EXPECT_EQ(SB_THUMBTRACK, g_scrolls.back().code);
    const int tracked = g_scrolls.back().position;
    // The last position is 99 - 10 + 1 = 90, and half of it is 45. The tolerance of 2 covers the
    // rounding from pixels to positions.
    EXPECT_NEAR(45, tracked, 2) << "half the free track is half of range minus page";
    SCROLLINFO read = Info(SIF_TRACKPOS | SIF_POS);
    ::GetScrollInfo(wnd, SB_VERT, &read);
    EXPECT_EQ(tracked, read.nTrackPos);
    EXPECT_EQ(0, read.nPos) << "the window moves its own position";

    ::SendMessageW(wnd, WM_LBUTTONUP, 0, 0);
    // At least one SB_THUMBTRACK, then SB_THUMBPOSITION and SB_ENDSCROLL. This also makes the
    // index size() - 2 below valid.
    ASSERT_GE(g_scrolls.size(), 3u);
    EXPECT_EQ(SB_THUMBPOSITION, g_scrolls[g_scrolls.size() - 2].code);
    EXPECT_EQ(tracked, g_scrolls[g_scrolls.size() - 2].position);
    EXPECT_EQ(SB_ENDSCROLL, g_scrolls.back().code);
    ::DestroyWindow(wnd);
}

TEST(ScrollBarTest, LeftScrollBarWindowsGetTheBarOnTheLeft)
{
    SkinTest::EnabledManager();
    HWND wnd = CreateScrollingWindow(WS_EX_LEFTSCROLLBAR);
    ASSERT_TRUE(SkinLib::AttachSkinScrollBars(wnd));
    SkinLib::SkinScrollBarState* state = SkinLib::GetScrollBarState(wnd);
    EXPECT_EQ(0, SkinLib::GetBarLayout(state, true).rect.left);
    RECT window = {};
    ::GetWindowRect(wnd, &window);
    POINT client = {0, 0};
    ::ClientToScreen(wnd, &client);
    // The frame takes the bar's 16 pixels from the left, so the client area starts that far inside
    // the window. The size box has to move to the left corner with the bar.
    EXPECT_EQ(16, client.x - window.left);
    const RECT box = SkinLib::GetSizeBoxRect(state);
    EXPECT_EQ(0, box.left);

    // As large as the window, so the layout's window coordinates are also pixel positions on the
    // surface.
    DrawingTest::Surface surface(200, 200, 0xFF000000);
    SkinLib::PaintSizeBox(state, surface.Dc());
    int spriteWidth = 0;
    int spriteHeight = 0;
    const std::vector<uint32_t> sprite = DrawingTest::ReadPixels(state->backBitmap, spriteWidth, spriteHeight);
    // The left-hand size box comes from row 2, column 1.
    for (int x = 0; x < 16; x += 2) {
        EXPECT_EQ(DrawingTest::Rgb(sprite[static_cast<size_t>(32 + 12) * spriteWidth + 16 + x]),
                  DrawingTest::Rgb(surface.At(box.left + x, box.top + 12)));
    }
    ::DestroyWindow(wnd);
}

TEST(ScrollBarTest, BarsArePaintedFromTheSprite)
{
    SkinTest::EnabledManager();
    HWND wnd = CreateScrollingWindow();
    ASSERT_TRUE(SkinLib::AttachSkinScrollBars(wnd));
    // Position 0 puts the thumb next to the first arrow, so the place just before the second arrow
    // shows bare track for the last check.
    SCROLLINFO info = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
    ::SetScrollInfo(wnd, SB_VERT, &info, FALSE);
    SkinLib::SkinScrollBarState* state = SkinLib::GetScrollBarState(wnd);
    int spriteWidth = 0;
    int spriteHeight = 0;
    const std::vector<uint32_t> sprite = DrawingTest::ReadPixels(state->backBitmap, spriteWidth, spriteHeight);
    // 256 x 48 pixels are 16 columns and 3 rows of 16-pixel cells; the offsets below rely on this.
    ASSERT_EQ(256, spriteWidth);
    ASSERT_EQ(48, spriteHeight);
    auto spriteAt = [&](int x, int y) { return DrawingTest::Rgb(sprite[static_cast<size_t>(y) * spriteWidth + x]); };

    DrawingTest::Surface surface(200, 200, 0xFF000000);
    SkinLib::PaintScrollBar(state, surface.Dc(), true);
    SkinLib::PaintSizeBox(state, surface.Dc());
    const SkinLib::BarLayout layout = SkinLib::GetBarLayout(state, true);
    // Arrows copied from their cells: up (column 0) at the top, down (column 4) at the bottom.
    for (int y = 0; y < 16; y += 3) {
        for (int x = 0; x < 16; x += 3) {
            // Every third pixel in both directions gives 36 samples per arrow. ASSERT stops at the
            // first difference instead of reporting each wrong pixel.
            ASSERT_EQ(spriteAt(x, y), DrawingTest::Rgb(surface.At(layout.rect.left + x, layout.rect.top + y)));
            ASSERT_EQ(spriteAt(4 * 16 + x, y),
                      DrawingTest::Rgb(surface.At(layout.rect.left + x, layout.rect.bottom - 16 + y)));
        }
    }
    // The size box from row 2, column 0.
    const RECT box = SkinLib::GetSizeBoxRect(state);
    // The middle of the cell: row 2 starts at y 32, so the sample is at (8, 40).
    EXPECT_EQ(spriteAt(8, 32 + 8), DrawingTest::Rgb(surface.At(box.left + 8, box.top + 8)));
    // The track between thumb and second arrow comes from the track cell (column 14).
    EXPECT_EQ(spriteAt(14 * 16 + 8, 8), DrawingTest::Rgb(surface.At(layout.rect.left + 8, layout.rect.bottom - 24)));
    ::DestroyWindow(wnd);
}

TEST(ScrollBarTest, WineListBoxInASkinnedDialogScrollsThroughTheRecord)
{
    SkinTest::EnabledManager();
    const SkinTest::ChildControl list[] = {
        {SkinTest::kListBoxAtom, 101, WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 5, 5, 100, 80}};
    HWND dialog = SkinTest::CreateTestDialog(WS_POPUP | WS_CAPTION, list, 1, SkinTest::NoShadowDialogProc);
    ASSERT_NE(nullptr, dialog);
    HWND box = ::GetDlgItem(dialog, 101);
    // The test never attaches the bars itself: the list box got them when the skinned dialog was
    // created.
    ASSERT_TRUE(SkinLib::HasSkinScrollBars(box));
    for (int i = 0; i < 40; ++i)
        ::SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"第一课 课件"));

    // The list box's own SetScrollInfo calls landed in the record.
    SCROLLINFO read = Info(SIF_ALL);
    ASSERT_TRUE(::GetScrollInfo(box, SB_VERT, &read));
    // 40 entries are numbered 0 to 39. The page depends on the height of a row, so it is only held
    // between its limits.
    EXPECT_EQ(39, read.nMax);
    EXPECT_GT(read.nPage, 0u);
    EXPECT_LT(read.nPage, 40u);
    EXPECT_NE(0, ::GetWindowLongW(box, GWL_STYLE) & WS_VSCROLL);

    // A click on the down arrow reaches the list box as WM_VSCROLL, as from a system bar.
    const LPARAM point = VerticalBarPoint(box, SkinLib::GetBarLayout(SkinLib::GetScrollBarState(box), true).length - 4);
    ::SendMessageW(box, WM_NCLBUTTONDOWN, HTVSCROLL, point);
    ::SendMessageW(box, WM_LBUTTONUP, 0, 0);
    // One line down from the top makes entry 1 the first visible one, and the list box then writes
    // the same position back to the record.
    EXPECT_EQ(1, ::SendMessageW(box, LB_GETTOPINDEX, 0, 0));
    EXPECT_EQ(1, ::GetScrollPos(box, SB_VERT));
    ::DestroyWindow(dialog);
}

TEST(ScrollBarTest, HandlerThatDestroysTheWindowOrRemovesTheSkinEndsTheScrolling)
{
    SkinTest::EnabledManager();
    // What the test does to the window: a press and release on the second arrow, the same on the
    // thumb, or a request to compute the frame again.
    enum class Gesture { kClickArrow, kClickThumb, kFrameChange };
    struct Case {
        const char* what;
        Gesture gesture;
        UINT message;
        WORD code;
        HandlerAction action;
    };
    // Each case names the message during which the handler acts. A click on an arrow sends
    // SB_LINEDOWN at the press and SB_ENDSCROLL at the release, while the thumb sends
    // SB_THUMBPOSITION and SB_ENDSCROLL, both at the release. The code is 0 where the message is
    // not a scroll message.
    const Case cases[] = {
        {"arrow pressed, skin removed", Gesture::kClickArrow, WM_VSCROLL, SB_LINEDOWN, HandlerAction::kRemoveSkin},
        {"arrow pressed, window destroyed", Gesture::kClickArrow, WM_VSCROLL, SB_LINEDOWN,
         HandlerAction::kDestroyWindow},
        {"arrow released, skin removed", Gesture::kClickArrow, WM_VSCROLL, SB_ENDSCROLL, HandlerAction::kRemoveSkin},
        {"arrow released, window destroyed", Gesture::kClickArrow, WM_VSCROLL, SB_ENDSCROLL,
         HandlerAction::kDestroyWindow},
        {"thumb dropped, skin removed", Gesture::kClickThumb, WM_VSCROLL, SB_THUMBPOSITION, HandlerAction::kRemoveSkin},
        {"thumb dropped, window destroyed", Gesture::kClickThumb, WM_VSCROLL, SB_THUMBPOSITION,
         HandlerAction::kDestroyWindow},
        {"thumb released, skin removed", Gesture::kClickThumb, WM_VSCROLL, SB_ENDSCROLL, HandlerAction::kRemoveSkin},
        {"thumb released, window destroyed", Gesture::kClickThumb, WM_VSCROLL, SB_ENDSCROLL,
         HandlerAction::kDestroyWindow},
        {"capture lost, skin removed", Gesture::kClickThumb, WM_CAPTURECHANGED, 0, HandlerAction::kRemoveSkin},
        {"frame recomputed, skin removed", Gesture::kFrameChange, WM_NCCALCSIZE, 0, HandlerAction::kRemoveSkin},
        {"frame recomputed, window destroyed", Gesture::kFrameChange, WM_NCCALCSIZE, 0, HandlerAction::kDestroyWindow},
    };
    for (const Case& test : cases) {
        HWND wnd = CreateScrollingWindow();
        // The count runs on from case to case, so only its growth within this case matters.
        const int faultsBefore = TestSupport::GuardedBlocks::FaultCount();
        // Set directly before attaching, so that the record becomes the guarded block. The
        // comparison of the two addresses below proves it; otherwise the later checks would watch
        // some other block.
        TestSupport::GuardedNew::GuardNextBlock(sizeof(SkinLib::SkinScrollBarState));
        ASSERT_TRUE(SkinLib::AttachSkinScrollBars(wnd)) << test.what;
        ASSERT_EQ(TestSupport::GuardedNew::Block(), SkinLib::GetScrollBarState(wnd)) << test.what;
        SCROLLINFO info = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 30);
        ::SetScrollInfo(wnd, SB_VERT, &info, FALSE);
        // A copy taken while the record exists, because the handler may free it during the
        // gesture.
        const SkinLib::BarLayout layout = SkinLib::GetBarLayout(SkinLib::GetScrollBarState(wnd), true);

        g_scrolls.clear();
        // Armed only after the set-up, so that messages sent while attaching or setting the range
        // cannot spring the trap.
        g_trap = HandlerTrap{test.message, test.code, test.action};
        // Nothing is moved or resized; SWP_FRAMECHANGED alone makes the system send WM_NCCALCSIZE.
        if (test.gesture == Gesture::kFrameChange) {
            ::SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        } else {
            // Press and release are both sent in each case. If the press already destroyed the
            // window, sending the release to its old handle just fails.
            const int along =
                test.gesture == Gesture::kClickArrow ? layout.length - 4 : layout.thumbStart + layout.thumbLength / 2;
            ::SendMessageW(wnd, WM_NCLBUTTONDOWN, HTVSCROLL, VerticalBarPoint(wnd, along));
            ::SendMessageW(wnd, WM_LBUTTONUP, 0, 0);
        }
        EXPECT_EQ(HandlerAction::kNone, g_trap.action) << test.what << ": the handler ran";
        // If the handler did not run, the trap is still set and could spring during the clean-up
        // or in the next case.
        g_trap.action = HandlerAction::kNone;
        // The record must be gone by the end of the gesture, not merely detached. Its pages are
        // then inaccessible, so any later use by the scroll code raises the fault count.
        EXPECT_TRUE(TestSupport::GuardedBlocks::IsReleased(TestSupport::GuardedNew::Block())) << test.what;
        EXPECT_EQ(faultsBefore, TestSupport::GuardedBlocks::FaultCount()) << test.what << ": the freed record was used";
        if (test.action == HandlerAction::kRemoveSkin) {
            ASSERT_TRUE(::IsWindow(wnd)) << test.what;
            EXPECT_FALSE(SkinLib::HasSkinScrollBars(wnd)) << test.what;
            // The system's bars are back and the window scrolls on as without the skin.
            EXPECT_NE(0, ::GetWindowLongW(wnd, GWL_STYLE) & WS_VSCROLL) << test.what;
            // The press captured the mouse, and removing the skin halfway must give it up, or the
            // window would go on receiving all mouse input.
            EXPECT_EQ(nullptr, ::GetCapture()) << test.what;
            ::DestroyWindow(wnd);
        } else {
            EXPECT_FALSE(::IsWindow(wnd)) << test.what;
        }
    }
}
