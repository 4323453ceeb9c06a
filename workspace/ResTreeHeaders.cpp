/*
 * Paints the headers of the resource tree and lets a click collapse a group. Layout works out the
 * expand mark's rectangle and leaves it empty when there is none; drawing reads it to place the
 * mark and to limit the title. A click flips the state, repaints and posts the new state to the
 * parent.
 */
#include "workspace/ResTreeHeaders.h"

#include "shell/ResPaneStyle.h"
#include "workspace/WorkspaceMessages.h"

namespace {

constexpr UINT kEmptyTemplate = 136;
// The expand mark keeps this far from the header's right edge; the title stops short of it.
constexpr int kMarkRightMargin = 15;
constexpr int kTitleGap = 5;
// The collapsed mark is the fifth frame of the strip.
constexpr int kCollapsedFrame = 4;

} // namespace

CResGroupPane::CResGroupPane() : SkinLib::CPanel(kEmptyTemplate)
{
}

CResGroupPane::~CResGroupPane()
{
    if (IsWindow())
        Destroy();
}

void CResGroupPane::SetClickable(bool clickable)
{
    m_clickable = clickable;
    // The mark's rectangle depends on m_clickable, so a live window is laid out again; before
    // creation only the flag is kept.
    if (IsWindow()) {
        const RECT client = GetClientRect();
        Layout(SIZE_RESTORED, client.right, client.bottom);
    }
}

BOOL CResGroupPane::Layout(UINT, int cx, int cy)
{
    m_markRect = {};
    const auto& marks = ResPaneStyle::Get().expandMarks;
    if (m_clickable && marks) {
        // The mark is square, its side the strip's height. With cx 300, cy 30 and a side of 16,
        // left is 269 and top 7, and the title stops at 264.
        const int side = static_cast<int>(marks->GetHeight());
        const int left = cx - kMarkRightMargin - side;
        m_markRect = {left, (cy - side) / 2, left + side, (cy - side) / 2 + side};
    }
    Invalidate(FALSE);
    return TRUE;
}

void CResGroupPane::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(*this, dc,
                      [this](Gdiplus::Graphics& graphics, const RECT& client) { DrawHeader(graphics, client); });
}

void CResGroupPane::DrawHeader(Gdiplus::Graphics& graphics, const RECT& client)
{
    const bool marked = m_markRect.right > m_markRect.left;
    DrawResGroupHeader(graphics, client, m_title.c_str(),
                       marked ? m_markRect.left - kTitleGap : client.right - kTitleGap);
    if (!marked)
        return;
    const auto& marks = ResPaneStyle::Get().expandMarks;
    const int side = m_markRect.right - m_markRect.left;
    // Frames lie side by side: with a side of 16 the collapsed one starts at x 64, the expanded
    // one at 0.
    graphics.DrawImage(marks.get(), Gdiplus::Rect(m_markRect.left, m_markRect.top, side, side),
                       m_collapsed ? kCollapsedFrame * side : 0, 0, side, side, Gdiplus::UnitPixel);
}

void CResGroupPane::Toggle()
{
    m_collapsed = !m_collapsed;
    Invalidate(FALSE);
    ::PostMessageW(GetParent(), UWM_RES_GROUP_TOGGLED, m_collapsed ? 1 : 0, reinterpret_cast<LPARAM>(this));
}

INT_PTR CResGroupPane::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The second press of a quick pair can arrive as a double click; without that case its toggle
    // would be lost.
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && m_clickable) {
        Toggle();
        return TRUE;
    }
    return SkinLib::CPanel::DialogProc(message, wParam, lParam);
}

CResCatPane::CResCatPane() : SkinLib::CPanel(kEmptyTemplate)
{
}

CResCatPane::~CResCatPane()
{
    if (IsWindow())
        Destroy();
}

void CResCatPane::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(*this, dc, [this](Gdiplus::Graphics& graphics, const RECT& client) {
        DrawResCatHeader(graphics, client, m_name.c_str());
    });
}
