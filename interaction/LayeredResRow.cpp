/*
 * Lays out, paints and handles the pointer for one resource in a scrolled list. The constructor
 * fetches the images and measures the title once; Layout turns these into three rectangles, which
 * DrawRow paints and HitTest checks. Pointer handlers change only the hover and pressed flags, and
 * a completed click posts the resource to the host window. All coordinates arrive already shifted
 * into content positions, so nothing here knows the scroll position.
 */
#include "interaction/LayeredResRow.h"

#include "foundation/OwnedMessage.h"
#include "interaction/WidgetHost.h"
#include "shell/AppMessages.h"
#include "shell/DocIconCache.h"
#include "shell/ResPaneStyle.h"

#include <algorithm>

namespace {

// The title keeps this far from the icon and from the download mark's column.
const int kTitleGap = 4;

int Width(const std::shared_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetWidth()) : 0;
}

int Height(const std::shared_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetHeight()) : 0;
}

} // namespace

// The resource may be null: the row then has no icon and a title width of 0, which makes the title
// rectangle empty, so HitTest cannot succeed.
CLayeredResInfoPane::CLayeredResInfoPane(CLWidgetContainer* view, CourseResPtr res)
    : CLayeredWidget(view), m_view(view), m_resource(std::move(res))
{
    const ResPaneStyle& style = ResPaneStyle::Get();
    m_doneImage = style.doneMark;
    m_failedImage = style.failedMark;
    if (!m_resource)
        return;
    // Exercises and the homework requirement have no file type to show.
    if (m_resource->zyqf != "2" && m_resource->zyqf != "4") {
        m_icon = DocIconCache::Instance().GetIcon(m_resource->fileType.c_str());
        if (!m_icon)
            m_icon = DocIconCache::Instance().GetIcon(L".def");
    }
    m_title = FormatResTitle(*m_resource).c_str();
    m_titleWidth = MeasurePaneText(m_title, style.rowFont);
}

bool CLayeredResInfoPane::IsExercise() const
{
    return m_resource && m_resource->zyqf == "2";
}

int CLayeredResInfoPane::GetHeight() const
{
    return m_visible ? ResPaneStyle::Get().rowHeight : 0;
}

void CLayeredResInfoPane::OnSize(int, int, int, int)
{
    Layout();
}

// Needs the position and size set first. With m_x 0, m_w 300, a row height of 24, a 16 by 16 icon
// and a title 100 wide, the icon spans 24 to 40, the title 44 to 144 and the mark starts at 270. A
// title 400 wide would end at 266.
int CLayeredResInfoPane::Layout()
{
    const int rowHeight = ResPaneStyle::Get().rowHeight;
    const int iconW = Width(m_icon);
    const int iconH = std::min(rowHeight, Height(m_icon));
    const int iconTop = m_y + (rowHeight - iconH) / 2;
    m_iconRect = RECT{m_x + rowHeight, iconTop, m_x + rowHeight + iconW, iconTop + iconH};

    const int titleLeft = m_iconRect.right + (m_icon ? kTitleGap : 0);
    // In a very narrow row the limit stays at the title's left edge, giving an empty rectangle
    // instead of an inverted one.
    const int titleRight = std::max(titleLeft, m_x + m_w - kIndicatorWidth - kTitleGap);
    m_titleRect = RECT{titleLeft, m_y, std::min(titleRight, titleLeft + m_titleWidth), m_y + m_h};

    const int markH = std::min(m_h, Height(m_doneImage));
    const int markTop = m_y + (m_h - markH) / 2;
    const int markLeft = m_x + m_w - kIndicatorWidth;
    m_indicatorRect = RECT{markLeft, markTop, markLeft + Width(m_doneImage), markTop + markH};
    return m_titleWidth;
}

void CLayeredResInfoPane::DrawRow(Gdiplus::Graphics& graphics) const
{
    Gdiplus::Pen separator{Gdiplus::Color(kSeparatorColour), 1.0f};
    const INT bottom = m_y + m_h - 1;
    graphics.DrawLine(&separator, m_x, bottom, m_x + m_w, bottom);
    if (const auto& frame = ResPaneStyle::Get().rowFrame)
        graphics.DrawImage(frame.get(), m_x, m_y, static_cast<INT>(frame->GetWidth()),
                           static_cast<INT>(frame->GetHeight()));
    if (!m_resource)
        return;
    const bool exercise = IsExercise();
    if (!exercise && m_icon)
        graphics.DrawImage(m_icon.get(),
                           Gdiplus::Rect(m_iconRect.left, m_iconRect.top, m_iconRect.right - m_iconRect.left,
                                         m_iconRect.bottom - m_iconRect.top));
    DrawPaneText(graphics, m_title, *ResPaneStyle::Get().rowGdiFont, m_hover ? kHoverColour : kTitleColour,
                 m_titleRect);
    if (!exercise)
        DrawResDownloadMark(graphics, m_indicatorRect, m_resource->state, m_percentage);
}

void CLayeredResInfoPane::Invalidate()
{
    m_view->Invalidate();
}

bool CLayeredResInfoPane::HitTest(int x, int y) const
{
    return m_visible && m_enabled && PtInRect(&m_titleRect, POINT{x, y});
}

// Pointer moves arrive constantly, and a repaint covers the whole view, so an unchanged flag must
// not cause one.
void CLayeredResInfoPane::SetFlag(int& flag, bool value)
{
    const int next = value ? 1 : 0;
    if (flag == next)
        return;
    flag = next;
    Invalidate();
}

bool CLayeredResInfoPane::OnLButtonDown(UINT, int x, int y)
{
    if (!HitTest(x, y))
        return false;
    SetFlag(m_pressed, true);
    return true;
}

// A release counts only after a press on this same title. If the pointer was dragged off in
// between, the press is dropped without opening anything, and the false answer lets the view offer
// the release to the next pane.
bool CLayeredResInfoPane::OnLButtonUp(UINT, int x, int y)
{
    if (!m_pressed)
        return false;
    const bool inside = HitTest(x, y);
    SetFlag(m_pressed, false);
    if (inside)
        OpenResource();
    return inside;
}

bool CLayeredResInfoPane::OnLButtonDblClk(UINT, int x, int y)
{
    // Clearing the press keeps the release that ends a double click from opening the resource a
    // second time.
    m_pressed = 0;
    return HitTest(x, y);
}

bool CLayeredResInfoPane::OnMouseMove(UINT, int x, int y)
{
    SetFlag(m_hover, HitTest(x, y));
    return m_hover != 0;
}

bool CLayeredResInfoPane::OnMouseHover(UINT flags, int x, int y)
{
    return OnMouseMove(flags, x, y);
}

// A miss sets the arrow and answers false, so the view asks the next row, which sets the cursor
// again. The hand survives because a hit answers true and ends that walk.
bool CLayeredResInfoPane::OnSetCursor(int x, int y)
{
    const bool inside = HitTest(x, y);
    ::SetCursor(::LoadCursorW(nullptr, inside ? IDC_HAND : IDC_ARROW));
    return inside;
}

void CLayeredResInfoPane::OnMouseLeave()
{
    // Both flags are cleared directly rather than through SetFlag, so leaving costs one repaint at
    // most. A forgotten press also means that a later release opens nothing.
    const bool changed = m_hover || m_pressed;
    m_hover = 0;
    m_pressed = 0;
    if (changed)
        Invalidate();
}

void CLayeredResInfoPane::OpenResource() const
{
    WidgetHost* overlay = GetWidgetHost();
    if (!overlay || !m_resource)
        return;
    // A copy of the pointer travels with the message: the overlay passes it on to the lesson window by
    // posting, and the popup (with this row) may be gone before that one handles it.
    Utils::PostOwned(overlay->GetHwnd(), UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(m_resource));
}
