/*
 * Drives a pair of scroll bars and the widget that owns them: the bars turn presses, drags and
 * wheel steps into a content position, and the widget repaints from it. Sizes come first, from
 * SetContentSize through SetRect and OnSize, which sets a bar's page, and then SetTotal, which
 * limits its position. Layout derives arrows, track and thumb from those values, and hit testing
 * and drawing read the same rectangles. User input goes through ScrollTo, which rounds the
 * position to a thumb pixel and calls OnScrolled, whereas SetPosition keeps the exact value and
 * notifies no one.
 */
#include "interaction/LayeredScrl.h"

#include "interaction/WidgetResources.h"
#include "skin/SkinConfig.h"

#include <algorithm>

namespace {

// The scroll-bar picture of the skin configuration.
const int kScrollBarImage = 10;
// Wheel steps of this size scroll one line.
const int kWheelStep = 120;

// If the limits cross, `low` wins.
int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// Right and bottom edges are exclusive, so neighbouring parts never share a pixel and an empty
// rectangle contains nothing.
bool Inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

CLayeredScrlbar::CLayeredScrlbar(CLayeredScrlWidget* parent, bool horizontal)
    : CLayeredWidget(parent), m_horizontal(horizontal ? 1 : 0), m_gdiplus(GdiplusSession::Shared()),
      m_image(SkinLib::CSkinConfig::GetInstance()->GetImage(kScrollBarImage))
{
    // A bar stays hidden, and refuses input, until SetContentSize finds that the content does not
    // fit.
    m_visible = 0;
}

CLayeredScrlbar::~CLayeredScrlbar()
{
    m_image.reset();
}

int CLayeredScrlbar::MaxPosition() const
{
    return std::max(0, m_total - m_page);
}

void CLayeredScrlbar::SetTotal(int total)
{
    m_total = std::max(0, total);
    m_position = Clamp(m_position, 0, MaxPosition());
    // Layout ends in PositionThumb, so a position set exactly by SetPosition is rounded to a thumb
    // pixel again here.
    Layout();
}

void CLayeredScrlbar::Layout()
{
    const int length = m_horizontal ? m_w : m_h;
    // Each arrow takes at most half the length, so the two cannot overlap: a bar 14 long gets
    // arrows of 7 and no track.
    const int arrow = m_arrowsShown ? std::min(m_cellHeight, std::max(0, length / 2)) : 0;
    if (m_horizontal) {
        m_firstArrow = RECT{m_x, m_y, m_x + arrow, m_y + m_h};
        m_secondArrow = RECT{m_x + m_w - arrow, m_y, m_x + m_w, m_y + m_h};
        m_track = RECT{m_x + arrow, m_y, m_x + m_w - arrow, m_y + m_h};
    } else {
        m_firstArrow = RECT{m_x, m_y, m_x + m_w, m_y + arrow};
        m_secondArrow = RECT{m_x, m_y + m_h - arrow, m_x + m_w, m_y + m_h};
        m_track = RECT{m_x, m_y + arrow, m_x + m_w, m_y + m_h - arrow};
    }
    m_trackLength = std::max(0, length - 2 * arrow);
    // The thumb is to the track as the page is to the total: page 100, total 400 and track 80 give
    // 20. The minimum length is applied before the limit to the track, so a short track still
    // wins.
    if (m_trackLength <= 0)
        m_thumbLength = 0;
    else if (m_total <= 0)
        m_thumbLength = m_trackLength;
    else
        m_thumbLength = Clamp(std::max(::MulDiv(m_page, m_trackLength, m_total), m_minThumbLength), 0, m_trackLength);
    PositionThumb();
}

// Used where the thumb decides the position. With 60 free pixels and a largest position of 300,
// position 33 puts the thumb at offset 7, which reads back as 35.
void CLayeredScrlbar::PositionThumb()
{
    const int free = PlaceThumb();
    const int offset = (m_horizontal ? m_thumb.left - m_track.left : m_thumb.top - m_track.top);
    // The position follows the pixel offset; with no room to move it can only be 0.
    m_position = free > 0 ? Clamp(::MulDiv(offset, MaxPosition(), free), 0, MaxPosition()) : 0;
}

void CLayeredScrlbar::SetPosition(int position)
{
    m_position = Clamp(position, 0, MaxPosition());
    PlaceThumb();
}

int CLayeredScrlbar::PlaceThumb()
{
    const int free = m_trackLength - m_thumbLength;
    const int range = m_total - std::max(m_page, 1);
    // Both tests are needed: content that fits leaves no range to divide by, and a thumb filling
    // the track has nowhere to go.
    const int offset = free > 0 && range > 0 ? Clamp(::MulDiv(m_position, free, range), 0, free) : 0;
    const int start = (m_horizontal ? m_track.left : m_track.top) + offset;
    const int end = start + m_thumbLength;
    if (m_horizontal) {
        m_thumb = RECT{start, m_y, end, m_y + m_h};
        // The two page areas and the thumb share edges and together fill the track, so a click on
        // the track always meets one of them.
        m_pageBefore = RECT{m_track.left, m_y, start, m_y + m_h};
        m_pageAfter = RECT{end, m_y, m_track.right, m_y + m_h};
    } else {
        m_thumb = RECT{m_x, start, m_x + m_w, end};
        m_pageBefore = RECT{m_x, m_track.top, m_x + m_w, start};
        m_pageAfter = RECT{m_x, end, m_x + m_w, m_track.bottom};
    }
    return free;
}

void CLayeredScrlbar::OnSize(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const int page = m_horizontal ? w : h;
    m_previousPage = m_page;
    const int growth = page - m_page;
    // Near the end, a growing page keeps the far edge of the view in place. With total 400, a page
    // going from 100 to 150 moves position 260 to 210, and both views end at 360. On the first
    // sizing this can go below 0, which the clamp below corrects.
    if (growth > 0 && m_position >= m_total - page)
        m_position -= growth;
    m_page = page;
    m_position = Clamp(m_position, 0, MaxPosition());
    Layout();
}

int CLayeredScrlbar::HitTestPart(int x, int y) const
{
    if (m_arrowsShown && Inside(m_firstArrow, x, y))
        return kFirstArrow;
    if (m_arrowsShown && Inside(m_secondArrow, x, y))
        return kSecondArrow;
    if (Inside(m_pageBefore, x, y))
        return kPageBefore;
    if (Inside(m_pageAfter, x, y))
        return kPageAfter;
    if (Inside(m_thumb, x, y))
        return kThumb;
    return kNone;
}

void CLayeredScrlbar::ScrollTo(int position)
{
    const int limited = Clamp(position, 0, MaxPosition());
    if (limited == m_position)
        return;
    m_position = limited;
    // The rounding comes before the call, so OnScrolled sees the final position. The bar does not
    // repaint itself here; the widget's OnScrolled does that.
    PositionThumb();
    if (auto* widget = dynamic_cast<CLayeredScrlWidget*>(m_parent))
        widget->OnScrolled();
}

bool CLayeredScrlbar::OnLButtonDown(UINT, int x, int y)
{
    m_pressedFirst = m_pressedSecond = m_pressedThumb = 0;
    if (!m_visible)
        return false;
    const int part = HitTestPart(x, y);
    if (part == kNone)
        return false;
    // Set for every part, not just the thumb: until the button goes up, OnMouseMove leaves the
    // hover state alone.
    m_captured = 1;
    switch (part) {
    case kFirstArrow:
        m_pressedFirst = 1;
        ScrollTo(m_position - m_lineStep);
        break;
    case kSecondArrow:
        m_pressedSecond = 1;
        ScrollTo(m_position + m_lineStep);
        break;
    case kPageBefore:
        ScrollTo(m_position - m_page);
        break;
    case kPageAfter:
        ScrollTo(m_position + m_page);
        break;
    default:
        m_pressedThumb = 1;
        m_dragging = 1;
        m_dragStart = Along(x, y);
        break;
    }
    Invalidate();
    return true;
}

bool CLayeredScrlbar::OnLButtonUp(UINT, int x, int y)
{
    if (!m_captured)
        return false;
    m_pressedFirst = m_pressedSecond = m_pressedThumb = 0;
    m_captured = 0;
    m_dragging = 0;
    Invalidate();
    // The press state is cleared wherever the button goes up, but a release off the bar returns
    // false and is offered to the next widget.
    return HitTestPart(x, y) != kNone;
}

bool CLayeredScrlbar::OnLButtonDblClk(UINT flags, int x, int y)
{
    // The second press of a quick pair counts as a full press, so rapid clicks on an arrow each
    // scroll a line.
    return OnLButtonDown(flags, x, y);
}

bool CLayeredScrlbar::OnMouseMove(UINT, int x, int y)
{
    if (!m_visible)
        return false;
    if (m_captured) {
        if (!m_dragging)
            return false;
        const int d = Along(x, y) - m_dragStart;
        // At the far end the drag start stays put, so the thumb moves back only once the pointer
        // has returned past that point.
        if (d >= 0 && m_position == MaxPosition())
            return false;
        m_dragStart = Along(x, y);
        // Pixels become content units by total over track: with total 400 and track 80, moving 3
        // pixels scrolls 15. The start moves along with each event, so `d` is only the latest
        // step.
        if (m_trackLength > 0)
            ScrollTo(m_position + d * m_total / m_trackLength);
        return false;
    }
    const int part = HitTestPart(x, y);
    const int hotFirst = part == kFirstArrow, hotSecond = part == kSecondArrow, hotThumb = part == kThumb;
    if (hotFirst != m_hotFirst || hotSecond != m_hotSecond || hotThumb != m_hotThumb) {
        m_hotFirst = hotFirst;
        m_hotSecond = hotSecond;
        m_hotThumb = hotThumb;
        Invalidate();
    }
    return false;
}

void CLayeredScrlbar::OnMouseLeave()
{
    // With m_captured still set, further moves are ignored until the button goes up.
    m_dragging = 0;
}

bool CLayeredScrlbar::OnMouseWheel(int delta, int, int)
{
    if (!m_visible)
        return false;
    // Only the sign of the whole steps counts: 240 scrolls one line just as 120 does, and 119
    // scrolls nothing.
    const int steps = delta / kWheelStep;
    if (steps > 0)
        ScrollTo(m_position - m_lineStep);
    else if (steps < 0)
        ScrollTo(m_position + m_lineStep);
    // Taken wherever the pointer is, even at the end of the range. The vertical bar is the earlier
    // child, so while visible it gets the wheel before the horizontal one.
    return true;
}

void CLayeredScrlbar::DrawCell(Gdiplus::Graphics& graphics, int column, const RECT& to) const
{
    if (to.right <= to.left || to.bottom <= to.top)
        return;
    const int row = m_horizontal ? 1 : 0;
    graphics.DrawImage(m_image.get(), Gdiplus::Rect(to.left, to.top, to.right - to.left, to.bottom - to.top),
                       column * m_cellWidth, row * m_cellHeight, m_cellWidth, m_cellHeight, Gdiplus::UnitPixel);
}

void CLayeredScrlbar::DrawTrack(Gdiplus::Graphics& graphics) const
{
    const int start = m_horizontal ? m_track.left : m_track.top;
    const int end = m_horizontal ? m_track.right : m_track.bottom;
    const int cell = m_horizontal ? m_cellWidth : m_cellHeight;
    // The cell size must be above 0 or the loop would not advance. A short last tile is the whole
    // cell squeezed, not cut.
    for (int at = start; at < end; at += cell) {
        const int stop = std::min(at + cell, end);
        const RECT tile = m_horizontal ? RECT{at, m_y, stop, m_y + m_h} : RECT{m_x, at, m_x + m_w, stop};
        DrawCell(graphics, 14, tile);
    }
}

void CLayeredScrlbar::DrawThumb(Gdiplus::Graphics& graphics) const
{
    const int column = m_pressedThumb ? 10 : (m_hotThumb ? 9 : 8);
    const int row = m_horizontal ? 1 : 0;
    const int start = m_horizontal ? m_thumb.left : m_thumb.top;
    const int end = m_horizontal ? m_thumb.right : m_thumb.bottom;
    const int half = (m_horizontal ? m_cellWidth : m_cellHeight) / 2;
    // A thumb too short for both end caps is not drawn, though HitTestPart still finds it.
    if (end - start < 2 * half)
        return;
    auto piece = [&](int from, int to, int sourceX, int sourceY, int sourceW, int sourceH) {
        const Gdiplus::Rect dest =
            m_horizontal ? Gdiplus::Rect(from, m_y, to - from, m_h) : Gdiplus::Rect(m_x, from, m_w, to - from);
        graphics.DrawImage(m_image.get(), dest, sourceX, sourceY, sourceW, sourceH, Gdiplus::UnitPixel);
    };
    const int cx = column * m_cellWidth, cy = row * m_cellHeight;
    if (m_horizontal) {
        piece(start, start + half, cx, cy, half, m_cellHeight);
        piece(end - half, end, cx + half, cy, m_cellWidth - half, m_cellHeight);
    } else {
        piece(start, start + half, cx, cy, m_cellWidth, half);
        piece(end - half, end, cx, cy + half, m_cellWidth, m_cellHeight - half);
    }
    const int cell = m_horizontal ? m_cellWidth : m_cellHeight;
    // The middle comes from the cell three columns on, and its last piece is cut, not squeezed.
    // With cells of 10, a thumb from 20 to 53 has caps of 5 and middle pieces of 10, 10 and 3.
    for (int at = start + half; at < end - half; at += cell) {
        const int stop = std::min(at + cell, end - half);
        piece(at, stop, (column + 3) * m_cellWidth, cy, m_horizontal ? stop - at : m_cellWidth,
              m_horizontal ? m_cellHeight : stop - at);
    }
}

void CLayeredScrlbar::Draw(HDC target)
{
    if (!m_visible || !m_image)
        return;
    auto graphics = WidgetGraphics(target);
    DrawTrack(*graphics);
    if (m_arrowsShown) {
        DrawCell(*graphics, m_pressedFirst ? 2 : (m_hotFirst ? 1 : 0), m_firstArrow);
        DrawCell(*graphics, m_pressedSecond ? 6 : (m_hotSecond ? 5 : 4), m_secondArrow);
    }
    DrawThumb(*graphics);
}

CLayeredScrlWidget::CLayeredScrlWidget(CLWidgetContainer* parent) : CLWidgetContainer(parent)
{
    // The base constructor adds each bar to this widget's child list, which owns it; these
    // pointers must not be deleted.
    m_vertBar = new CLayeredScrlbar(this, false);
    m_horzBar = new CLayeredScrlbar(this, true);
}

void CLayeredScrlWidget::Draw(HDC target)
{
    DrawContent(target);
    // With m_drawChildren set, Render draws the bars after this method, so they lie above the
    // overlay. Otherwise they are drawn here, beneath it.
    if (!m_drawChildren) {
        if (m_vertBar->m_visible)
            m_vertBar->Draw(target);
        if (m_horzBar->m_visible)
            m_horzBar->Draw(target);
    }
    DrawOverlay(target);
}

void CLayeredScrlWidget::OnScrolled()
{
    Invalidate();
}

RECT CLayeredScrlWidget::GetScrollArea() const
{
    return GetRect();
}

void CLayeredScrlWidget::DrawContent(HDC)
{
}

void CLayeredScrlWidget::DrawOverlay(HDC)
{
}

RECT CLayeredScrlWidget::GetViewRect() const
{
    RECT view = GetScrollArea();
    if (m_vertBar->m_visible)
        view.right -= m_vertBar->m_w;
    if (m_horzBar->m_visible)
        view.bottom -= m_horzBar->m_h;
    return view;
}

void CLayeredScrlWidget::SetContentSize(int contentHeight, int contentWidth)
{
    const RECT area = GetScrollArea();
    const int areaW = area.right - area.left;
    const int areaH = area.bottom - area.top;
    bool vertical = areaH < contentHeight;
    bool horizontal = false;
    if (contentWidth != -1) {
        const int barW = m_vertBar->m_cellWidth;
        horizontal = areaW - (vertical ? barW : 0) < contentWidth;
        // A horizontal bar takes height, which can call for the vertical one too: in an area of
        // 100 by 100 with bars of 10, content 105 wide and 95 high needs both.
        if (horizontal)
            vertical = areaH - m_horzBar->m_cellHeight < contentHeight;
    }
    const int barW = vertical ? m_vertBar->m_cellWidth : 0;
    const int barH = horizontal ? m_horzBar->m_cellHeight : 0;
    // The bars' sizes first (they set the page), then the totals (which limit the positions).
    if (vertical)
        m_vertBar->SetRect(area.right - barW, area.top, barW, areaH - barH);
    else
        m_vertBar->m_position = 0;
    // Written directly, without Show, so nothing is repainted here and the caller has to do it.
    m_vertBar->m_visible = vertical ? 1 : 0;
    m_vertBar->SetTotal(contentHeight);
    if (contentWidth == -1)
        return;
    if (horizontal)
        m_horzBar->SetRect(area.left, area.bottom - barH, areaW - barW, barH);
    else
        m_horzBar->m_position = 0;
    m_horzBar->m_visible = horizontal ? 1 : 0;
    m_horzBar->SetTotal(contentWidth);
}

void CLayeredScrlWidget::LayoutScrollBars(const RECT& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    const int barW = m_vertBar->m_cellWidth;
    const int barH = m_horzBar->m_cellHeight;
    // Both bars are placed even while hidden, and each stops short of the corner only if the other
    // is visible, so visibility must be settled before this call.
    m_vertBar->SetRect(rect.right - barW, rect.top, barW, h - (m_horzBar->m_visible ? barH : 0));
    m_horzBar->SetRect(rect.left, rect.bottom - barH, w - (m_vertBar->m_visible ? barW : 0), barH);
}
