// Where the skinned bars lie and what part of them a point falls on.

#include "skin/ScrollBarState.h"

#include "skin/SkinConfig.h"

#include <algorithm>

namespace SkinLib {

// The record hangs on the window as a property; nullptr means the window has no skinned bars.
// DetachSkinScrollBars deletes it, so code that sends messages must fetch it again afterwards.
SkinScrollBarState* GetScrollBarState(HWND wnd)
{
    return static_cast<SkinScrollBarState*>(::GetPropW(wnd, kScrollStateProperty));
}

const ScrollMetrics& GetScrollMetrics()
{
    // Worked out on the first call and kept for the rest of the run; a later change of the
    // configuration has no effect here.
    static const ScrollMetrics metrics = [] {
        const CSkinConfig* config = CSkinConfig::GetInstance();
        const SIZE cell = config->GetScrollBarCellSize();
        return ScrollMetrics{cell.cx, cell.cx, cell.cy};
    }();
    return metrics;
}

SCROLLINFO& BarInfo(SkinScrollBarState* state, bool vertical)
{
    return vertical ? state->vert : state->horz;
}

// Without a page size or a real range there is no thumb, and the mouse handlers ignore moves and
// presses on such a bar.
bool HasUsableRange(const SCROLLINFO& info)
{
    return info.nPage != 0 && info.nMin < info.nMax;
}

namespace {

// The client area in window coordinates.
RECT ClientInWindow(HWND wnd)
{
    // Bars are painted on a window DC, whose origin is the window's corner, not the client's. With
    // the window at (100, 100) and the client's origin at (108, 131) on the screen, the client
    // rectangle starts at (8, 31).
    RECT window = {};
    ::GetWindowRect(wnd, &window);
    RECT client = {};
    ::GetClientRect(wnd, &client);
    POINT origin = {0, 0};
    ::ClientToScreen(wnd, &origin);
    ::OffsetRect(&client, origin.x - window.left, origin.y - window.top);
    return client;
}

} // namespace

// Derives everything afresh from the style, the client area and the stored values, so painting and
// hit-testing agree. The bar lies just outside the client's edge, in the strip that OnNcCalcSize
// took away.
BarLayout GetBarLayout(SkinScrollBarState* state, bool vertical)
{
    const ScrollMetrics& metrics = GetScrollMetrics();
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(state->wnd, GWL_STYLE));
    BarLayout layout = {};
    layout.shown = (style & (vertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
    const RECT client = ClientInWindow(state->wnd);
    if (vertical) {
        if (state->leftScrollBar)
            layout.rect = RECT{client.left - metrics.verticalWidth, client.top, client.left, client.bottom};
        else
            layout.rect = RECT{client.right, client.top, client.right + metrics.verticalWidth, client.bottom};
        layout.length = client.bottom - client.top;
    } else {
        layout.rect = RECT{client.left, client.bottom, client.right, client.bottom + metrics.horizontalHeight};
        layout.length = client.right - client.left;
    }
    const SCROLLINFO& info = BarInfo(state, vertical);
    const int cell = metrics.cell;
    const int track = layout.length - 2 * cell;
    if (info.nPage != 0 && info.nMin < info.nMax && track > 0) {
        // Example with cell 17 and length 234, so track 200: range 0..99, page 20, position 40
        // give a thumb of 20 * 200 / 100 = 40 and an offset of 40 * 160 / 80 = 80, so the thumb
        // starts at 97.
        const int range = info.nMax - info.nMin + 1;
        int thumb = ::MulDiv(static_cast<int>(info.nPage), track, range);
        // The minimum keeps the thumb grabbable, but can make it longer than a very short track;
        // HitTestBar and PaintScrollBar check for that.
        thumb = std::max(thumb, 10);
        int offset = ::MulDiv(info.nPos - info.nMin, track - thumb, range - static_cast<int>(info.nPage));
        // When the page fills the whole range the divisor above is 0 and MulDiv returns -1; the
        // clamp turns that into 0.
        offset = std::max(0, std::min(offset, track - thumb));
        layout.thumbStart = cell + offset;
        layout.thumbLength = thumb;
    }
    return layout;
}

// The corner where the two strips meet. It is empty unless both bars are shown, which PaintSizeBox
// and the hit test rely on.
RECT GetSizeBoxRect(SkinScrollBarState* state)
{
    const BarLayout vertical = GetBarLayout(state, true);
    const BarLayout horizontal = GetBarLayout(state, false);
    if (!vertical.shown || !horizontal.shown)
        return RECT{};
    return RECT{vertical.rect.left, horizontal.rect.top, vertical.rect.right, horizontal.rect.bottom};
}

// `along` counts pixels from the bar's start. With thumb 97..136 in a bar of 234 and cell 17: 10
// is the first arrow, 50 the track before, 100 the thumb, 150 the track after and 220 the second
// arrow. Without a thumb the whole track counts as after.
int HitTestBar(SkinScrollBarState* state, bool vertical, int along)
{
    const BarLayout layout = GetBarLayout(state, vertical);
    const int cell = GetScrollMetrics().cell;
    const int disabled = (state->disabledArrows >> (vertical ? 2 : 0)) & ESB_DISABLE_BOTH;
    const bool hasThumb = layout.thumbLength > 0 && layout.thumbLength <= layout.length - 2 * cell;
    int part = kPartNone;
    if (along < cell)
        part = kPartFirstArrow;
    else if (along >= layout.length - cell)
        part = kPartSecondArrow;
    else if (hasThumb && along < layout.thumbStart)
        part = kPartTrackBefore;
    else if (hasThumb && along < layout.thumbStart + layout.thumbLength)
        part = kPartThumb;
    else
        part = kPartTrackAfter;
    if (disabled == ESB_DISABLE_BOTH && part != kPartThumb)
        return kPartNone;
    if (part == kPartFirstArrow && (disabled & ESB_DISABLE_LTUP))
        return kPartNone;
    if (part == kPartSecondArrow && (disabled & ESB_DISABLE_RTDN))
        return kPartNone;
    return part;
}

// `onBar` can be true while the result is kPartNone, as over a disabled arrow. `vertical` is
// written only when a bar is hit, so the caller must set it beforehand.
int HitTestScreenPoint(SkinScrollBarState* state, POINT screen, bool& onBar, bool& vertical)
{
    RECT window = {};
    ::GetWindowRect(state->wnd, &window);
    const POINT point = {screen.x - window.left, screen.y - window.top};
    onBar = false;
    for (bool isVertical : {true, false}) {
        const BarLayout layout = GetBarLayout(state, isVertical);
        if (layout.shown && ::PtInRect(&layout.rect, point)) {
            onBar = true;
            vertical = isVertical;
            const int along = isVertical ? point.y - layout.rect.top : point.x - layout.rect.left;
            const int part = HitTestBar(state, isVertical, along);
            return part == kPartNone ? kPartNone : (part | (isVertical ? kPartVertical : 0));
        }
    }
    return kPartNone;
}

} // namespace SkinLib
