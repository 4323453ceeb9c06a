#pragma once

// Inside the skinned scroll bars: the per-window record kept in the window property "Vq_SkinSB", the
// geometry of the bars along the "scroll_back" sprite's cells, painting, and the system functions the
// detours fall back on.

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

// Hit codes: the part in the low nibble, 0x10 for the vertical bar.
enum ScrollPart {
    kPartNone = 0,
    kPartFirstArrow = 1,
    kPartSecondArrow = 2,
    kPartThumb = 3,
    kPartTrackBefore = 4,
    kPartTrackAfter = 5,
    kPartVertical = 0x10,
};

struct SkinScrollBarState {
    HWND wnd;
    // Bits 0-1 the horizontal bar's ESB_DISABLE flags, bits 2-3 the vertical bar's.
    int disabledArrows;
    SCROLLINFO horz;
    SCROLLINFO vert;
    WNDPROC prevWndProc;
    int leftScrollBar;
    // Set while the emulation changes the window's style itself.
    int styleGuard;
    int leaveTracking;
    int richEdit;
    int pressedPart;
    int pressedTrackPos;
    int dragOffset;
    // WM_HSCROLL or WM_VSCROLL in the low word, the scroll code in the high word.
    DWORD repeatMessage;
    int hotPart;
    int tracking;
    HBITMAP backBitmap;
    std::shared_ptr<Gdiplus::Bitmap> image;
};

const wchar_t* const kScrollStateProperty = L"Vq_SkinSB";

SkinScrollBarState* GetScrollBarState(HWND wnd);

// Cell size and bar thicknesses of the sprite, read once.
struct ScrollMetrics {
    int cell;
    int verticalWidth;
    int horizontalHeight;
};
const ScrollMetrics& GetScrollMetrics();

// Where one bar lies, in window coordinates (origin at the window rectangle's top-left).
struct BarLayout {
    bool shown;
    RECT rect;
    // Along the bar: its length, the thumb's start (from the bar's start) and length; thumbLength 0 when
    // the bar has no thumb.
    int length;
    int thumbStart;
    int thumbLength;
};

SCROLLINFO& BarInfo(SkinScrollBarState* state, bool vertical);
BarLayout GetBarLayout(SkinScrollBarState* state, bool vertical);
// The size-box square, empty unless both bars are shown.
RECT GetSizeBoxRect(SkinScrollBarState* state);
// The part at `along` (offset from the bar's start), respecting disabled arrows.
int HitTestBar(SkinScrollBarState* state, bool vertical, int along);
// The bar's hit code (with kPartVertical) under a screen point, or kPartNone.
int HitTestScreenPoint(SkinScrollBarState* state, POINT screen, bool& onBar, bool& vertical);
// The bar has a usable range: page set and min below max.
bool HasUsableRange(const SCROLLINFO& info);

void PaintScrollBar(SkinScrollBarState* state, HDC windowDc, bool vertical);
void PaintSizeBox(SkinScrollBarState* state, HDC windowDc);
// Repaints one bar (or both and the size box) on the window's DC.
void RepaintScrollBar(SkinScrollBarState* state, bool vertical);
void RepaintScrollBars(SkinScrollBarState* state);
HBITMAP CreateScrollBackBitmap(Gdiplus::Bitmap* image);

// The system's scroll-bar functions, reached through the trampolines while the detours are in place.
namespace RealScroll {

int SetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info);
BOOL EnableScrollBar(HWND wnd, UINT bar, UINT arrows);

} // namespace RealScroll

} // namespace SkinLib
