/*
 * Gives an edit control a drawn frame in its non-client area. WM_NCCALCSIZE reserves the room, the
 * first WM_NCPAINT fits the window to the frame, and changes of focus, hover or enabled state set
 * flags and call PaintFrame, which picks the look from them. Colours are supplied through
 * OnReflectedMessage. An edit inside a combo box draws no frame: it passes focus and mouse events
 * to the combo and takes over its style.
 */
#include "skin/SkinEdit.h"

#include "skin/SkinAccessors.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinConfig.h"
#include "skin/TextFrame.h"
#include "skin/ThemeManager.h"

#include <cmath>
#include <cwchar>

namespace SkinLib {

namespace {

// Each edit gets its own copy, so a change to its frame style, such as the one in OnCtlColorEdit,
// does not reach the shared default.
std::shared_ptr<TextFrameStyle> CopyOfDefaultStyle()
{
    std::shared_ptr<TextFrameStyle> defaults = CThemeManager::GetInstance()->GetDefaultTextFrameStyle();
    return defaults ? std::make_shared<TextFrameStyle>(*defaults) : std::make_shared<TextFrameStyle>();
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b)
{
    return a.lfHeight == b.lfHeight && _wcsicmp(a.lfFaceName, b.lfFaceName) == 0;
}

} // namespace

CSkinEdit::CSkinEdit()
    : m_frameStyle(CopyOfDefaultStyle()), m_inCombo(0), m_hover(0), m_tracking(0), m_useFrameMargins(0),
      m_fitPending(1), m_focused(0), m_drawFrameRect(1), m_multiLine(0), m_hasVScroll(0), m_hasHScroll(0),
      m_lineHeight(0), m_backBrushColor(CLR_INVALID)
{
}

void CSkinEdit::OnSubclassed(HWND wnd)
{
    m_wnd = wnd;
    m_inCombo = IsParentComboBox(wnd) ? 1 : 0;
    if (!m_inCombo)
        AttachScrollBars();
    m_dialogObject = GetDialogSkinObject();
}

LRESULT CSkinEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsParentComboBox(m_wnd)) {
        HWND combo = ::GetParent(m_wnd);
        // Gaining the focus sets the combo's flag at once; losing it is posted, so the combo deals
        // with it after the current message.
        if (message == WM_SETFOCUS) {
            if (auto* object = dynamic_cast<CSkinCombobox*>(SubClassMap::Find(combo)))
                object->m_focused = 1;
        } else if (message == WM_KILLFOCUS) {
            ::PostMessageW(combo, WM_KILLFOCUS, wParam, lParam);
        }
        return CSkinCtrl::WndProc(message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE: {
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
        m_hasHScroll = (style & WS_HSCROLL) ? 1 : 0;
        m_multiLine = (style & ES_MULTILINE) ? 1 : 0;
        m_hasVScroll = (style & WS_VSCROLL) ? 1 : 0;
        RECT client = {};
        ::GetClientRect(m_wnd, &client);
        m_lineHeight = client.bottom - client.top;
        break;
    }
    case WM_SETFOCUS:
        m_focused = 1;
        PaintFrame();
        break;
    case WM_KILLFOCUS:
        m_hover = 0;
        m_focused = 0;
        PaintFrame();
        break;
    case WM_NCCALCSIZE: {
        // With a nonzero wParam, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it is a plain RECT, which OnNcCalcSize declines.
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (OnNcCalcSize(static_cast<BOOL>(wParam), rect))
            return 0;
        break;
    }
    case WM_NCHITTEST:
        // The frame counts as client area, so the mouse over it also produces the client messages
        // that drive the hover state.
        return HTCLIENT;
    case WM_NCPAINT:
        if (m_fitPending) {
            // Cleared before the call, because FitToFrame changes the frame and so can bring
            // another WM_NCPAINT, which must not start a second fit.
            m_fitPending = 0;
            FitToFrame();
        }
        PaintFrame();
        return 0;
    case WM_ENABLE: {
        // The edit still records its state (it picks its colour message by it), then the frame follows.
        const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
        PaintFrame();
        return result;
    }
    default:
        break;
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

BOOL CSkinEdit::PaintFrame()
{
    if (m_inCombo)
        return FALSE;
    // Disabled wins over focus and focus over hover, so a focused edit looks the same with the
    // mouse over it.
    int state = kFrameNormal;
    if (!::IsWindowEnabled(m_wnd))
        state = kFrameDisabled;
    else if (m_focused)
        state = kFrameFocus;
    else if (m_hover)
        state = kFrameHover;
    DrawTextFrame(m_iconImage.get(), this, *m_frameStyle, m_useFrameMargins, state, m_drawFrameRect, m_iconStateCount);
    return TRUE;
}

BOOL CSkinEdit::OnNcCalcSize(BOOL calcValid, RECT* rect)
{
    if (!calcValid)
        return FALSE;
    RECT margins = {};
    if (m_useFrameMargins)
        margins = m_frameStyle->m_frameMargins;
    const bool lineIcon = m_iconImage && !m_multiLine;
    const int a = lineIcon ? 1 : m_frameStyle->m_frameWidth;
    rect->left += margins.left + a;
    rect->top += margins.top + a;
    rect->right -= margins.right + a;
    rect->bottom -= margins.bottom + a;
    if (lineIcon && m_iconImage->GetHeight() > 0 && m_iconStateCount > 0) {
        // The strip holds its states side by side, and one state is scaled to the remaining
        // height. In a window 22 high without margins, a 120 x 24 strip with 4 states gives 30 *
        // 20 / 24 = 25, so the left edge moves by 1 + 25 more.
        const double frameWidth = static_cast<double>(m_iconImage->GetWidth() / m_iconStateCount);
        const double height = rect->bottom - rect->top;
        rect->left += a + static_cast<int>(std::ceil(frameWidth * height / m_iconImage->GetHeight()));
    }
    if (m_multiLine) {
        const SIZE cell = CSkinConfig::GetInstance()->GetScrollBarCellSize();
        if (m_hasVScroll)
            rect->right -= cell.cx;
        if (m_hasHScroll)
            rect->bottom -= cell.cy;
    } else if (m_lineHeight > 0) {
        // Centres the line by moving only the top: with 20 pixels of height and a line of 14 it
        // goes down by 3.
        rect->top += (rect->bottom - rect->top - m_lineHeight) / 2;
    }
    return TRUE;
}

void CSkinEdit::FitToFrame()
{
    if (m_multiLine)
        return;
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    ::MapWindowPoints(nullptr, ::GetParent(m_wnd), reinterpret_cast<POINT*>(&window), 2);
    if (m_iconImage)
        window.bottom = window.top + static_cast<int>(m_iconImage->GetHeight());
    // Margins grow the window only up and down; without them it grows on all sides by the frame
    // width less one, so a width of 1 changes nothing.
    if (m_useFrameMargins) {
        window.top -= m_frameStyle->m_frameMargins.top;
        window.bottom += m_frameStyle->m_frameMargins.bottom;
    } else {
        ::InflateRect(&window, m_frameStyle->m_frameWidth - 1, m_frameStyle->m_frameWidth - 1);
    }
    ::MoveWindow(m_wnd, window.left, window.top, window.right - window.left, window.bottom - window.top, TRUE);
    // The frame replaces the system's border even when the window keeps its size.
    ::SetWindowPos(m_wnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT CSkinEdit::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<LRESULT>(OnCtlColorEdit(reinterpret_cast<HDC>(wParam)));
    case WM_DRAWITEM:
        return OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    // Windows sends this message for edits that are disabled or read-only.
    case WM_CTLCOLORSTATIC:
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(CSkinConfig::GetInstance()->m_clientBrush);
    default:
        return 0;
    }
}

HBRUSH CSkinEdit::OnCtlColorEdit(HDC dc)
{
    if (!IsSkinEnabled())
        return nullptr;
    if (m_inCombo) {
        // Copies the values and not the pointer, on each request, so the edit picks up the combo's
        // current colours and font.
        if (auto* combo = dynamic_cast<CSkinCombobox*>(SubClassMap::Find(::GetParent(m_wnd))))
            *m_frameStyle = *combo->m_frameStyle;
    }
    const TextFrameStyle& style = *m_frameStyle;
    const bool enabled = ::IsWindowEnabled(m_wnd) != FALSE;
    const COLORREF back = enabled ? style.m_backColor : style.m_disabledBackColor;
    ::SetTextColor(dc, enabled ? style.m_textColor : style.m_disabledTextColor);
    ::SetBkColor(dc, back);
    // The brush is a member because the system paints with it after this function has returned; it
    // is made anew only when the colour changes.
    if (m_backBrush.GetHandle() == nullptr || m_backBrushColor != back) {
        m_backBrush.CreateSolidBrush(back);
        m_backBrushColor = back;
    }
    std::shared_ptr<TextFrameStyle> defaults = CThemeManager::GetInstance()->GetDefaultTextFrameStyle();
    if (defaults && !SameFont(style.m_font, defaults->m_font)) {
        LOGFONTW current = {};
        if (m_font.GetHandle() == nullptr || m_font.GetObject(sizeof(current), &current) == 0 ||
            !SameFont(current, style.m_font)) {
            m_font.CreateFontIndirect(style.m_font);
        }
        ::SelectObject(dc, m_font.GetHandle());
    }
    return static_cast<HBRUSH>(m_backBrush.GetHandle());
}

int CSkinEdit::OnMouseMove(UINT flags, POINT* point)
{
    if (m_inCombo) {
        ForwardToCombo(WM_MOUSEMOVE, flags, point);
        return 0;
    }
    // One request serves until the mouse leaves. The hover time of 1 millisecond makes
    // WM_MOUSEHOVER follow almost at once, and a failed request is repeated on the next move.
    if (!m_tracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, m_wnd, 1};
        m_tracking = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    return 0;
}

int CSkinEdit::OnMouseHover(UINT flags, POINT* point)
{
    if (m_inCombo) {
        ForwardToCombo(WM_MOUSEHOVER, flags, point);
        return 0;
    }
    if (!m_hover) {
        m_hover = 1;
        PaintFrame();
    }
    return 0;
}

int CSkinEdit::OnMouseLeave()
{
    if (m_inCombo) {
        ForwardToCombo(WM_MOUSELEAVE, 0, nullptr);
        return 0;
    }
    // WM_MOUSELEAVE ends the tracking, so the next move has to ask for it again.
    m_tracking = 0;
    m_hover = 0;
    PaintFrame();
    return 0;
}

void CSkinEdit::ForwardToCombo(UINT message, WPARAM wParam, const POINT* point)
{
    HWND combo = ::GetParent(m_wnd);
    // Mouse positions are relative to the receiving window: with the edit at (3, 3) in the combo,
    // (10, 5) becomes (13, 8).
    POINT moved = point != nullptr ? *point : POINT{0, 0};
    ::MapWindowPoints(m_wnd, combo, &moved, 1);
    ::SendMessageW(combo, message, wParam, point != nullptr ? MAKELPARAM(moved.x, moved.y) : 0);
}

} // namespace SkinLib
