// Painting the skinned bars from the "scroll_back" sprite: arrows and size box copied from their cells,
// the track stretched from its cell, the thumb composed of caps, a tiled body and a centred grip.

#include "skin/ScrollBarState.h"

#include "framework/DC.h"
#include "framework/GdiObject.h"

#include <algorithm>

namespace SkinLib {

namespace {

// Each value is the first column of a group of cells, to which the part's state is added: a hot
// second arrow is column 4 + 1 = 5. The arrow groups have a fourth cell for the disabled state.
enum Column { kFirstArrowColumn = 0, kSecondArrowColumn = 4, kCapsColumn = 8, kGripColumn = 11, kTrackColumn = 14 };

// 0 normal, 1 hot, 2 pressed.
int PartState(const SkinScrollBarState* state, int code)
{
    // A pressed part looks pressed only while the pointer is on it: OnTrackingMouseMove clears
    // hotPart as soon as the pointer slides off.
    if (state->hotPart != code)
        return 0;
    return (state->tracking && state->pressedPart == code) ? 2 : 1;
}

// Copies a (width x height) piece of the cell (column, row), starting at (dx, dy) inside the cell.
void CopyCell(HDC target, int x, int y, int width, int height, HDC sprite, int column, int row, int dx, int dy)
{
    // The sprite is a grid of square cells: with cell 17, column 9 of row 1 starts at (153, 17).
    const int cell = GetScrollMetrics().cell;
    ::BitBlt(target, x, y, width, height, sprite, column * cell + dx, row * cell + dy, SRCCOPY);
}

// Builds the thumb in a memory bitmap and copies it over in one go, so the overlapping layers
// never flicker on the screen.
void PaintThumb(HDC target, HDC sprite, const RECT& rect, bool vertical, int row, int thumbState)
{
    const int cell = GetScrollMetrics().cell;
    const int half = cell / 2;
    const int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    Win32xx::CDC memory;
    memory.CreateCompatibleDC(target);
    Win32xx::CBitmap bitmap;
    // Made compatible with `target`, not with `memory`: a new memory DC holds a monochrome bitmap,
    // and a bitmap made to match it would lose its colours.
    bitmap.CreateCompatibleBitmap(target, vertical ? cell : length, vertical ? length : cell);
    memory.SelectObject(bitmap);
    const int caps = kCapsColumn + thumbState;
    const int grip = kGripColumn + thumbState;
    // Body in half-cell steps from the grip cell's second half.
    for (int offset = half; offset < length - half; offset += std::max(half, 1)) {
        // The last step is cut so that the body ends where the closing cap may begin: with cell 17
        // and length 39 the steps are 8, 8 and 7.
        const int step = std::min(half, length - half - offset);
        if (vertical)
            CopyCell(memory, 0, offset, cell, step, sprite, grip, row, 0, half);
        else
            CopyCell(memory, offset, 0, step, cell, sprite, grip, row, 0, 0);
    }
    if (vertical) {
        CopyCell(memory, 0, 0, cell, half, sprite, caps, row, 0, 0);
        // The closing cap takes the rest of the cell, so an odd size loses no pixel: 17 is split
        // into 8 and 9.
        CopyCell(memory, 0, length - (cell - half), cell, cell - half, sprite, caps, row, 0, half);
    } else {
        CopyCell(memory, 0, 0, half, cell, sprite, caps, row, 0, 0);
        CopyCell(memory, length - (cell - half), 0, cell - half, cell, sprite, caps, row, half, 0);
    }
    // The grip needs a thumb longer than a cell and a half, more than 25 pixels for cell 17. It is
    // drawn last because it lies on top of the body.
    if (length > half + cell) {
        if (vertical)
            CopyCell(memory, 0, (length - cell) / 2, cell, cell, sprite, grip, row, 0, 0);
        else
            CopyCell(memory, (length - cell) / 2, 0, cell, cell, sprite, grip, row, 0, 0);
    }
    ::BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, 0, 0, SRCCOPY);
}

} // namespace

// Flattens the image once onto a solid background, because the SRCCOPY blits used for painting
// ignore alpha. The caller owns the returned bitmap and must delete it; nullptr means there was no
// image or no bitmap could be made.
HBITMAP CreateScrollBackBitmap(Gdiplus::Bitmap* image)
{
    if (image == nullptr)
        return nullptr;
    const int width = static_cast<int>(image->GetWidth());
    const int height = static_cast<int>(image->GetHeight());
    Win32xx::CBitmap bitmap;
    if (bitmap.CreateDIBSection32(nullptr, width, height, nullptr) == nullptr)
        return nullptr;
    Win32xx::CDC memory;
    memory.CreateCompatibleDC(nullptr);
    memory.SelectObject(bitmap);
    // Shows through wherever the image is transparent. A COLORREF has blue in the high byte, so
    // this is red E9, green EE, blue F2.
    memory.FillSolidRect(RECT{0, 0, width, height}, 0xF2EEE9);
    {
        // The inner scope ends the Graphics object before its DC is destroyed.
        Gdiplus::Graphics graphics(memory.GetHDC());
        graphics.DrawImage(image, 0, 0, width, height);
    }
    // The DC goes first, so that the bitmap is no longer selected when it is handed out; a bitmap
    // can be selected into only one DC at a time.
    memory.Destroy();
    return static_cast<HBITMAP>(bitmap.Detach());
}

// `windowDc` must be a DC of the whole window, since the layout is in window coordinates. Paints
// the track, then the thumb, then the arrows.
void PaintScrollBar(SkinScrollBarState* state, HDC windowDc, bool vertical)
{
    const BarLayout layout = GetBarLayout(state, vertical);
    if (!layout.shown || state->backBitmap == nullptr)
        return;
    const int cell = GetScrollMetrics().cell;
    const int row = vertical ? 0 : 1;
    const int code = vertical ? kPartVertical : 0;
    const int disabled = (state->disabledArrows >> (vertical ? 2 : 0)) & ESB_DISABLE_BOTH;
    Win32xx::CDC sprite;
    sprite.CreateCompatibleDC(windowDc);
    sprite.SelectObject(state->backBitmap);

    const RECT& bar = layout.rect;
    RECT first = vertical ? RECT{bar.left, bar.top, bar.right, bar.top + cell}
                          : RECT{bar.left, bar.top, bar.left + cell, bar.bottom};
    RECT second = vertical ? RECT{bar.left, bar.bottom - cell, bar.right, bar.bottom}
                           : RECT{bar.right - cell, bar.top, bar.right, bar.bottom};
    RECT track = vertical ? RECT{bar.left, first.bottom, bar.right, second.top}
                          : RECT{first.right, bar.top, second.left, bar.bottom};

    // A bar with both arrows disabled shows a bare track, and so does one too short for its thumb:
    // length 40 with cell 17 leaves 6 pixels, less than the minimum thumb of 10.
    const bool thumbShown =
        layout.thumbLength > 0 && disabled != ESB_DISABLE_BOTH && layout.thumbLength <= layout.length - 2 * cell;
    RECT thumb = {};
    if (thumbShown) {
        thumb = vertical
            ? RECT{bar.left, bar.top + layout.thumbStart, bar.right, bar.top + layout.thumbStart + layout.thumbLength}
            : RECT{bar.left + layout.thumbStart, bar.top, bar.left + layout.thumbStart + layout.thumbLength,
                   bar.bottom};
    }

    // The saved state brings back the clip region and stretch mode; without it the thumb would be
    // clipped out of its own place.
    const int saved = ::SaveDC(windowDc);
    if (track.right > track.left && track.bottom > track.top) {
        // Keeps the track off the thumb's area, so that the thumb is not wiped and redrawn visibly
        // while it moves.
        if (thumbShown)
            ::ExcludeClipRect(windowDc, thumb.left, thumb.top, thumb.right, thumb.bottom);
        ::SetStretchBltMode(windowDc, HALFTONE);
        ::StretchBlt(windowDc, track.left, track.top, track.right - track.left, track.bottom - track.top, sprite,
                     kTrackColumn * cell, row * cell, cell, cell, SRCCOPY);
    }
    ::RestoreDC(windowDc, saved);
    if (thumbShown)
        PaintThumb(windowDc, sprite, thumb, vertical, row, PartState(state, code | kPartThumb));

    // State 3 is the disabled cell and wins over hot and pressed.
    const int firstState = (disabled & ESB_DISABLE_LTUP) ? 3 : PartState(state, code | kPartFirstArrow);
    const int secondState = (disabled & ESB_DISABLE_RTDN) ? 3 : PartState(state, code | kPartSecondArrow);
    CopyCell(windowDc, first.left, first.top, first.right - first.left, first.bottom - first.top, sprite,
             kFirstArrowColumn + firstState, row, 0, 0);
    CopyCell(windowDc, second.left, second.top, second.right - second.left, second.bottom - second.top, sprite,
             kSecondArrowColumn + secondState, row, 0, 0);
}

void PaintSizeBox(SkinScrollBarState* state, HDC windowDc)
{
    const RECT box = GetSizeBoxRect(state);
    if (box.right <= box.left || state->backBitmap == nullptr)
        return;
    Win32xx::CDC sprite;
    sprite.CreateCompatibleDC(windowDc);
    sprite.SelectObject(state->backBitmap);
    // The size box has the sprite's third row: column 0 for a bar on the right, column 1 for one
    // on the left.
    CopyCell(windowDc, box.left, box.top, box.right - box.left, box.bottom - box.top, sprite,
             state->leftScrollBar ? 1 : 0, 2, 0, 0);
}

// Paints at once instead of invalidating, so a changed thumb shows before the caller goes on. A
// hidden window is skipped.
void RepaintScrollBar(SkinScrollBarState* state, bool vertical)
{
    if (!::IsWindowVisible(state->wnd))
        return;
    Win32xx::CWindowDC dc(state->wnd);
    PaintScrollBar(state, dc, vertical);
}

void RepaintScrollBars(SkinScrollBarState* state)
{
    if (!::IsWindowVisible(state->wnd))
        return;
    Win32xx::CWindowDC dc(state->wnd);
    PaintScrollBar(state, dc, true);
    PaintScrollBar(state, dc, false);
    PaintSizeBox(state, dc);
}

} // namespace SkinLib
