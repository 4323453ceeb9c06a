/*
 * Lays out and paints a combo box, with WndProc as the hub. The first WM_PAINT runs FirstLayout,
 * which reads the system's item and button rectangles, settles a fixed height for an editable box
 * and calls Relayout; later size changes call Relayout again. m_layoutDone keeps the size handling
 * off until then. Mouse and focus messages only set flags and invalidate, and OnPaint turns those
 * flags into colours and icon frames. A timer, not the leave message, ends the hover state.
 */
#include "skin/SkinComboBox.h"

#include "foundation/MemDC.h"
#include "foundation/NineGrid.h"
#include "skin/SkinDrawing.h"
#include "skin/TextFrame.h"
#include "skin/ThemeManager.h"

namespace SkinLib {

namespace {

// This is the timer's identifier, not its period; the period is given where the timer is set.
const UINT_PTR kHoverTimer = 1000;

bool SameRect(const RECT& a, const RECT& b)
{
    return ::EqualRect(&a, &b) != FALSE;
}

} // namespace

// A fixed height of 0 means that none has been chosen yet; FirstLayout then picks one, and keeps
// any other value.
CSkinCombobox::CSkinCombobox()
    : m_fixedHeight(0), m_layoutDone(0), m_useFrameMargins(0), m_hover(0), m_tracking(0), m_editWnd(nullptr),
      m_buttonHot(0), m_focused(0), m_buttonPressed(0), m_itemButtonGap(0), m_itemRect(), m_buttonRect(), m_iconRect()
{
    std::shared_ptr<TextFrameStyle> defaults = CThemeManager::GetInstance()->GetDefaultTextFrameStyle();
    // Each combo box gets its own copy, so a change to its style doesn't reach the shared default.
    // Without a default an empty style is made, because painting and layout use the pointer
    // unchecked.
    m_frameStyle = defaults ? std::make_shared<TextFrameStyle>(*defaults) : std::make_shared<TextFrameStyle>();
}

BOOL CSkinCombobox::GetTextFrameStyle(TextFrameStyle& style) const
{
    style = *m_frameStyle;
    return TRUE;
}

DWORD CSkinCombobox::ComboType() const
{
    // The low two bits of the window style hold the type: 1 is simple, 2 an editable drop-down, 3
    // a drop-down list. They must be compared as a number, since 3 contains the bits of both
    // others.
    return static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE)) & 3;
}

bool CSkinCombobox::IsEditable() const
{
    return ComboType() == CBS_DROPDOWN;
}

bool CSkinCombobox::UsesFrameImage() const
{
    return m_useFrameMargins && m_frameStyle->m_frameImage;
}

LRESULT CSkinCombobox::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // Relayout returns true only when it moved the edit box, and the message then ends here.
        // Otherwise the usual handling follows.
        if (IsEditable() && m_layoutDone && Relayout())
            return 0;
        break;
    case WM_LBUTTONDBLCLK:
        return 0;
    case WM_SETFOCUS:
        if (!m_focused) {
            m_focused = 1;
            ::InvalidateRect(m_wnd, nullptr, TRUE);
        }
        break;
    case WM_KILLFOCUS:
        // Losing the focus also drops the button's hot and pressed states, so it isn't left drawn
        // as active.
        m_focused = m_buttonHot = m_buttonPressed = 0;
        ::InvalidateRect(m_wnd, nullptr, TRUE);
        if (!m_layoutDone)
            return 0;
        break;
    case WM_ENABLE: {
        // The combo box still enables its edit box and list; then the frame is repainted at once.
        const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
        ::InvalidateRect(m_wnd, nullptr, FALSE);
        ::UpdateWindow(m_wnd);
        return result;
    }
    case WM_PAINT:
        // Must come before OnPaint, which needs the button and icon rectangles found here.
        if (!m_layoutDone)
            FirstLayout();
        // OnPaint returns 0 for simple combo boxes before it begins painting, so the update region
        // is still there for the previous procedure to paint.
        if (OnPaint())
            return 0;
        return CallPrevWindowProc(message, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
        // Overrides the height asked for, so that an editable box keeps its fixed height whoever
        // resizes it. The width is left free.
        if (IsEditable() && m_layoutDone && m_fixedHeight > 0)
            reinterpret_cast<WINDOWPOS*>(lParam)->cy = m_fixedHeight;
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            // The message is handled first, and only then is the text read and kept.
            const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
            m_text = GetWindowText();
            m_buttonPressed = m_buttonHot = 0;
            ::InvalidateRect(m_wnd, nullptr, TRUE);
            return result;
        }
        break;
    case WM_TIMER:
        // Timers with another identifier go on to the base class.
        if (OnTimer(wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN: {
        // The casts keep the sign: a captured mouse 5 pixels left of the window sends 65531 in the
        // low word, which must be read as -5.
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (!::PtInRect(&m_buttonRect, point))
            return 0;
        m_buttonPressed = 1;
        break;
    }
    case WM_LBUTTONUP: {
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Cleared before the position test, so a release away from the button also ends the press.
        m_buttonPressed = 0;
        if (!::PtInRect(&m_buttonRect, point))
            return 0;
        break;
    }
    default:
        break;
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

void CSkinCombobox::FirstLayout()
{
    // Set first, so that messages sent during the layout take the skin's branches and don't start
    // it a second time.
    m_layoutDone = 1;
    m_text = GetWindowText();
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    // On failure the rectangles stay empty and there is no edit window, and Relayout then does
    // nothing.
    if (::GetComboBoxInfo(m_wnd, &info)) {
        m_itemRect = info.rcItem;
        m_buttonRect = info.rcButton;
        m_editWnd = info.hwndItem;
    }
    // A drop-down list has no edit box to place; it needs only the button rectangle read above.
    if (!IsEditable())
        return;
    // The system's own distance between item and button is kept, and Relayout applies it again at
    // each new size.
    m_itemButtonGap = m_buttonRect.left - m_itemRect.right;
    RECT client = {};
    GetClientRectNormalized(&client);
    const int clientHeight = client.bottom - client.top;
    if (m_fixedHeight == 0) {
        // An icon decides the height, otherwise the current client does. An icon 22 high with
        // frame margins of 2 above and below gives 26.
        m_fixedHeight = m_iconImage ? static_cast<int>(m_iconImage->GetHeight()) : clientHeight;
        if (UsesFrameImage())
            m_fixedHeight += m_frameStyle->m_frameMargins.top + m_frameStyle->m_frameMargins.bottom;
    }
    // Item -1 stands for the selection field. Its height changes by as much as the client must: a
    // field of 15 in a client of 21 that should be 26 becomes 20.
    const LRESULT fieldHeight = ::SendMessageW(m_wnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    ::SendMessageW(m_wnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), fieldHeight + m_fixedHeight - clientHeight);
    // The control places its edit box again after a new item height; the skin's place comes last.
    Relayout();
}

bool CSkinCombobox::Relayout()
{
    if (m_editWnd == nullptr)
        return false;
    RECT inner = {};
    GetClientRectNormalized(&inner);
    // The margins stay zero without a frame image, so the sums below need no separate case.
    RECT margins = {};
    if (UsesFrameImage()) {
        margins = m_frameStyle->m_frameMargins;
        inner.left += margins.left;
        inner.top += margins.top;
        inner.right -= margins.right;
        inner.bottom -= margins.bottom;
    }
    RECT edit = {};
    ::GetWindowRect(m_editWnd, &edit);
    ::MapWindowPoints(nullptr, m_wnd, reinterpret_cast<POINT*>(&edit), 2);
    RECT placed = edit;
    if (m_iconImage && m_iconImage->GetHeight() > 0 && m_iconStateCount > 0) {
        const int frameWidth = static_cast<int>(m_iconImage->GetWidth()) / m_iconStateCount;
        const int imageHeight = static_cast<int>(m_iconImage->GetHeight());
        // When the fixed height came from the icon, taking the margins off again gives the image's
        // own height, 26 - 2 - 2 = 22, and the frame's width below isn't scaled.
        const int iconHeight = m_fixedHeight - margins.top - margins.bottom;
        m_iconRect =
            RECT{inner.left, inner.top, inner.left + frameWidth * iconHeight / imageHeight, inner.top + imageHeight};
        const int editHeight = edit.bottom - edit.top;
        // The edit box keeps its height and is centred between the upper and lower margins.
        placed.top = inner.top + (inner.bottom - inner.top - editHeight) / 2;
        placed.bottom = placed.top + editHeight;
        placed.left = m_iconRect.right;
        // The edge shifts by as much as the button must move to reach the inner right edge, so the
        // button keeps its width. With a button from 80 to 97, an inner right of 98 and no gap,
        // the edit box ends at 81 and the button becomes 81 to 98.
        placed.right = m_buttonRect.left + (inner.right - m_buttonRect.right) - m_itemButtonGap;
    } else if (m_useFrameMargins) {
        placed.left += margins.left;
        placed.right -= margins.right;
        placed.top += margins.top;
        placed.bottom += margins.top;
    }
    m_buttonRect = RECT{placed.right + m_itemButtonGap, inner.top, inner.right, inner.bottom};
    // Moving the edit box only on a real change also tells WM_SIZE whether to go on to the base
    // class.
    if (SameRect(placed, edit))
        return false;
    ::MoveWindow(m_editWnd, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, FALSE);
    return true;
}

void CSkinCombobox::DrawArrow(Gdiplus::Graphics& graphics, const RECT& button, COLORREF color) const
{
    const Gdiplus::REAL cx = (button.left + button.right) / 2.0f;
    // The arrow is 2 pixels high, so starting 1 above the middle centres it: around 10 it runs
    // from 9 to 11.
    const Gdiplus::REAL cy = (button.top + button.bottom) / 2.0f - 1;
    const Gdiplus::PointF points[] = {{cx - 2, cy}, {cx, cy + 2}, {cx + 2, cy}};
    Gdiplus::Pen pen(ToGdiplusColor(color), 2.5f);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.DrawLines(&pen, points, 3);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeDefault);
}

// Returns 1 when the message is dealt with, even if nothing could be drawn, and 0 to leave
// painting to the system.
int CSkinCombobox::OnPaint()
{
    const DWORD type = ComboType();
    if (type != CBS_DROPDOWN && type != CBS_DROPDOWNLIST)
        return 0;
    // Created before the client rectangle is tested, so the update region is validated on the
    // early return as well; otherwise WM_PAINT would keep coming.
    Win32xx::CPaintDC paintDc(m_wnd);
    RECT client = {};
    if (!GetClientRectNormalized(&client))
        return 1;
    Utils::MemDC memory(client, &paintDc, FALSE);
    DrawParentBackground(&memory);
    const TextFrameStyle& style = *m_frameStyle;
    const bool enabled = ::IsWindowEnabled(m_wnd) != FALSE;
    // Starts from the disabled colours; an enabled box replaces them below.
    COLORREF back = style.m_disabledBackColor, frame = style.m_disabledFrameColor;
    bool active = false;
    if (enabled) {
        back = style.m_backColor;
        frame = style.m_frameColor;
        // Hover wins over focus for the frame colour. Both set active, which also picks the icon's
        // frame and the nine-grid image. In an editable box the focus usually sits in the edit
        // window, so that is asked for too.
        if (m_hover) {
            frame = style.m_hoverFrameColor;
            active = true;
        } else if (m_focused || (m_editWnd != nullptr && ::GetFocus() == m_editWnd)) {
            frame = style.m_focusFrameColor;
            active = true;
        }
    }
    Gdiplus::Graphics graphics(memory.GetHDC());

    if (type == CBS_DROPDOWN) {
        const COLORREF arrow =
            enabled && (m_buttonPressed || m_buttonHot) ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT);
        RECT inner = client;
        if (UsesFrameImage()) {
            // The nine-grid frame is drawn only in the active state; at other times the margins
            // show the parent's background.
            if (active)
                Utils::DrawNineGridFrame(memory.GetHDC(), client, style.m_frameImage.get());
            inner.left += style.m_frameMargins.left;
            inner.top += style.m_frameMargins.top;
            inner.right -= style.m_frameMargins.right;
            inner.bottom -= style.m_frameMargins.bottom;
        }
        RECT fill = inner;
        fill.top -= 1;
        memory.FillSolidRect(fill, back);
        if (m_iconImage && m_iconStateCount > 0) {
            const int frameWidth = static_cast<int>(m_iconImage->GetWidth()) / m_iconStateCount;
            // The active state uses the strip's last frame: 40 pixels with two states start at 20.
            // A single frame gives 0 and serves both.
            const int sourceX = active ? static_cast<int>(m_iconImage->GetWidth()) - frameWidth : 0;
            graphics.DrawImage(m_iconImage.get(),
                               Gdiplus::Rect(m_iconRect.left, m_iconRect.top, m_iconRect.right - m_iconRect.left,
                                             m_iconRect.bottom - m_iconRect.top),
                               sourceX, 0, frameWidth, static_cast<int>(m_iconImage->GetHeight()), Gdiplus::UnitPixel);
        }
        RECT button = m_buttonRect;
        button.bottom -= 1;
        memory.FillSolidRect(button, style.m_backColor);
        DrawArrow(graphics, m_buttonRect, arrow);
        // Drawn after the fills, which would otherwise cover the frame line.
        DrawInnerFrame(memory.GetHDC(), UsesFrameImage() ? inner : client, 1, frame);
    } else {
        // The current selection, read at each paint so that keyboard changes show as well.
        m_text = GetWindowText();
        LOGFONTW logFont = style.m_font;
        Gdiplus::Font font(memory.GetHDC(), &logFont);
        Gdiplus::SolidBrush brush(ToGdiplusColor(style.m_textColor));
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        // The text keeps 2 pixels away from both the client's left edge and the drop button.
        const Gdiplus::RectF textRect(static_cast<Gdiplus::REAL>(client.left + 2), 0,
                                      static_cast<Gdiplus::REAL>(m_buttonRect.left - 2 - (client.left + 2)),
                                      static_cast<Gdiplus::REAL>(client.bottom));
        graphics.DrawString(m_text.c_str(), -1, &font, textRect, GetDefaultStringFormat(), &brush);
        DrawArrow(graphics, m_buttonRect, m_hover ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT));
        if (style.m_frameWidth != 0)
            DrawInnerFrame(memory.GetHDC(), client, 1, frame);
    }
    return 1;
}

int CSkinCombobox::OnMouseMove(UINT, POINT* point)
{
    const int hot = ::PtInRect(&m_buttonRect, *point) ? 1 : 0;
    // Repaints the button only when the mouse crosses its edge, not at each move.
    if (hot != m_buttonHot) {
        m_buttonHot = hot;
        ::InvalidateRect(m_wnd, &m_buttonRect, TRUE);
    }
    if (!m_tracking) {
        // The hover time of 1 millisecond brings the hover message almost at once. Tracking ends
        // once it has reported the leave, so the flag avoids repeated requests; if the call fails
        // it stays 0 and the next move tries again.
        TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, m_wnd, 1};
        m_tracking = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    return 0;
}

int CSkinCombobox::OnMouseHover(UINT, POINT*)
{
    // The first hover starts a check every 100 milliseconds; later ones change nothing while it
    // runs.
    if (!m_hover) {
        m_hover = 1;
        ::InvalidateRect(m_wnd, nullptr, FALSE);
        ::SetTimer(m_wnd, kHoverTimer, 100, nullptr);
    }
    return 0;
}

int CSkinCombobox::OnMouseLeave()
{
    // The cursor may only have moved onto the edit box; the hover timer decides.
    m_tracking = 0;
    return 0;
}

BOOL CSkinCombobox::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer)
        return FALSE;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    // Compared in screen coordinates with the whole window, so the edit box inside counts as part
    // of the combo box and keeps the hover state on.
    if (!::PtInRect(&window, cursor)) {
        // Clearing both flags lets the next mouse move start tracking, and with it a new timer.
        // The repaint then shows the normal colours.
        m_hover = m_tracking = 0;
        ::InvalidateRect(m_wnd, nullptr, TRUE);
        ::KillTimer(m_wnd, kHoverTimer);
    }
    return TRUE;
}

} // namespace SkinLib
