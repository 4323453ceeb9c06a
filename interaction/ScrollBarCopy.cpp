/*
 * Keeps a picture of a window's scroll bar and paints the bar from it at a later thumb position.
 * Take reads the bar's shape, copies its pixels, checks that the track repeats and then splits the
 * copy into a track without a thumb and the thumb alone. Draw reads the shape afresh and paints
 * only if it still matches the one stored by Take. Both go through ReadShape, so a bar that is
 * hidden, tracked or under the mouse is neither copied nor drawn.
 */
#include "interaction/ScrollBarCopy.h"

#include <algorithm>
#include <vector>

namespace {

// The classic track's pattern repeats every 8 rows from the window's origin; a plain fill every row.
constexpr int kTrackPeriod = 8;

// The pixels of a buffer made by Utils::MemDC (a 32-bit DIB section, rows top-down or bottom-up).
std::vector<DWORD> ReadPixels(const Utils::MemDC& buffer)
{
    ::GdiFlush();
    DIBSECTION section = {};
    // GetObject fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
    // smaller size, and the empty result makes Take give up.
    if (::GetObjectW(buffer.GetBitmap(), sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return {};
    const int width = section.dsBm.bmWidth;
    const int height = section.dsBm.bmHeight;
    const auto* bits = static_cast<const DWORD*>(section.dsBm.bmBits);
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    const bool bottomUp = section.dsBmih.biHeight > 0;
    for (int y = 0; y < height; ++y) {
        // The result is always top-down: in a bottom-up buffer of 10 rows, row 0 is read from
        // stored row 9.
        const DWORD* row = bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width;
        std::copy(row, row + width, pixels.begin() + static_cast<size_t>(y) * width);
    }
    return pixels;
}

} // namespace

bool CScrollBarCopy::ReadShape(HWND wnd, Shape& shape)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    if (!::GetScrollBarInfo(wnd, OBJID_VSCROLL, &info))
        return false;
    const DWORD hidden = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE;
    // Entry 0 is the state of the bar itself and entry 3 that of the thumb.
    if ((info.rgstate[0] & hidden) != 0 || (info.rgstate[3] & hidden) != 0)
        return false;
    // The system draws the bar it tracks (pressed parts) and the bar under the mouse (hot parts) itself.
    if (::GetCapture() == wnd)
        return false;
    POINT cursor = {};
    if (::GetCursorPos(&cursor) && ::PtInRect(&info.rcScrollBar, cursor))
        return false;
    RECT window = {};
    ::GetWindowRect(wnd, &window);
    // The bar arrives in screen coordinates, while a window DC counts from the window's top left
    // corner.
    shape.bar = info.rcScrollBar;
    ::OffsetRect(&shape.bar, -window.left, -window.top);
    shape.arrow = ::GetSystemMetrics(SM_CYVSCROLL);
    shape.thumbTop = shape.bar.top + info.xyThumbTop;
    shape.thumbBottom = shape.bar.top + info.xyThumbBottom;
    // The thumb must be non-empty and lie between the arrows; this keeps the heights of the three
    // pieces painted by Draw from going negative.
    return shape.thumbTop >= shape.bar.top + shape.arrow && shape.thumbBottom <= shape.bar.bottom - shape.arrow &&
        shape.thumbTop < shape.thumbBottom;
}

bool CScrollBarCopy::SameShape(const Shape& shape) const
{
    // The thumb's length is compared but not its place, because a moved thumb is the very case
    // Draw serves.
    return ::EqualRect(&shape.bar, &m_shape.bar) && shape.arrow == m_shape.arrow &&
        shape.thumbBottom - shape.thumbTop == m_shape.thumbBottom - m_shape.thumbTop;
}

void CScrollBarCopy::Take(HWND wnd)
{
    // Dropped before anything can fail, so each early return leaves no copy and Draw answers
    // false.
    m_track.reset();
    m_thumb.reset();
    Shape shape;
    if (!ReadShape(wnd, shape))
        return;
    const int width = shape.bar.right - shape.bar.left;
    const int top = shape.bar.top + shape.arrow;
    const int bottom = shape.bar.bottom - shape.arrow;
    // Rows are kept by their window row: the pattern's phase is the row's.
    auto track = std::make_unique<Utils::MemDC>();
    track->Attach({0, 0, width, shape.bar.bottom}, nullptr, FALSE);
    const HDC screen = ::GetWindowDC(wnd);
    if (screen == nullptr)
        return;
    track->BitBlt(0, top, width, bottom - top, screen, shape.bar.left, top, SRCCOPY);
    ::ReleaseDC(wnd, screen);

    // Every track row outside the thumb must repeat the period's first whole rows outside it.
    const std::vector<DWORD> pixels = ReadPixels(*track);
    if (pixels.empty())
        return;
    const auto row = [&](int y) { return pixels.data() + static_cast<size_t>(y) * width; };
    const auto inThumb = [&](int y) { return y >= shape.thumbTop && y < shape.thumbBottom; };
    // For each remainder of the row number by 8, the first track row outside the thumb that has
    // it; -1 until one is found.
    std::vector<int> sample(kTrackPeriod, -1);
    for (int y = top; y < bottom; ++y) {
        if (inThumb(y))
            continue;
        // With top = 17 and the thumb on rows 40 to 59, row 17 becomes sample[1], and row 25 must
        // then equal it pixel for pixel.
        int& first = sample[y % kTrackPeriod];
        if (first < 0)
            first = y;
        else if (!std::equal(row(y), row(y) + width, row(first)))
            return;
    }
    for (int y = shape.thumbTop; y < shape.thumbBottom; ++y) {
        // A thumb that nearly fills the track may cover every row of some remainder. There is then
        // nothing to fill that row with, so no copy is kept.
        if (sample[y % kTrackPeriod] < 0)
            return;
    }
    auto thumb = std::make_unique<Utils::MemDC>();
    const int thumbLength = shape.thumbBottom - shape.thumbTop;
    thumb->Attach({0, 0, width, thumbLength}, nullptr, FALSE);
    // The thumb has to be saved before the loop below paints track over its rows.
    thumb->BitBlt(0, 0, width, thumbLength, track->GetHDC(), 0, shape.thumbTop, SRCCOPY);
    // In the example above, row 40 has remainder 0 and is filled from row 24, the first such row
    // below the top arrow.
    for (int y = shape.thumbTop; y < shape.thumbBottom; ++y)
        track->BitBlt(0, y, width, 1, track->GetHDC(), 0, sample[y % kTrackPeriod], SRCCOPY);
    // Stored only once both pictures are complete, so the shape always belongs to the pictures
    // beside it.
    m_shape = shape;
    m_track = std::move(track);
    m_thumb = std::move(thumb);
}

bool CScrollBarCopy::Draw(HWND wnd) const
{
    Shape shape;
    if (!m_track || !ReadShape(wnd, shape) || !SameShape(shape))
        return false;
    const HDC screen = ::GetWindowDC(wnd);
    if (screen == nullptr)
        return false;
    const int width = shape.bar.right - shape.bar.left;
    const int top = shape.bar.top + shape.arrow;
    // Three pieces follow, none overlapping. For a thumb now on rows 50 to 69 they are the track
    // from top to row 49, the thumb, and the track from row 70 to bottom. Track rows are copied to
    // the same row number, which keeps the pattern in step.
    const int bottom = shape.bar.bottom - shape.arrow;
    ::BitBlt(screen, shape.bar.left, top, width, shape.thumbTop - top, m_track->GetHDC(), 0, top, SRCCOPY);
    ::BitBlt(screen, shape.bar.left, shape.thumbTop, width, shape.thumbBottom - shape.thumbTop, m_thumb->GetHDC(), 0, 0,
             SRCCOPY);
    ::BitBlt(screen, shape.bar.left, shape.thumbBottom, width, bottom - shape.thumbBottom, m_track->GetHDC(), 0,
             shape.thumbBottom, SRCCOPY);
    ::ReleaseDC(wnd, screen);
    return true;
}
