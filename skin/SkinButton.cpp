/*
 * Lets the standard button procedure keep its behaviour while the skin replaces what appears on
 * screen. WndProc sees each message first, updates the hover and pressed flags or suppresses the
 * system's drawing, and passes most messages on to CSkinCtrl. The flags change before DrawButton
 * or an invalidation, so the next drawing shows the new state. Without a style, painting and
 * printing are declined and left to the base handling.
 */
#include "skin/SkinButton.h"

#include "skin/SkinMessages.h"

#include <commctrl.h>

namespace SkinLib {

CSkinButton::CSkinButton(int kind) : CSkinButton(kind, true)
{
}

// With `withStyle` false, m_style stays null for the object's whole construction, so code using it
// must test it first.
CSkinButton::CSkinButton(int kind, bool withStyle)
    : m_style(withStyle ? new ButtonStyle(kind) : nullptr), m_tracking(0), m_hover(0), m_pressed(0), m_pushLike(0),
      m_link(0), m_visited(0), m_underline(1), m_inset(2), m_textOverImage(1), m_pressOffset(1)
{
}

CSkinButton::~CSkinButton()
{
    delete m_style;
}

LRESULT CSkinButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTEXT:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_UPDATEUISTATE: {
        // The standard button updates its state without drawing; the skin draws the result once.
        ::SendMessageW(m_wnd, WM_SETREDRAW, FALSE, 0);
        // The result is kept because the redraw messages that follow must not replace what the
        // sender gets back.
        const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
        ::SendMessageW(m_wnd, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_wnd, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE: {
        // The base runs first so that the direct drawing below follows the button's own handling
        // of the change.
        const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
        Win32xx::CClientDC dc(m_wnd);
        DrawButton(&dc);
        return result;
    }
    case WM_SETCURSOR:
        if (m_link) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            // Returning TRUE stops further processing, which would otherwise set the cursor again.
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // The casts to short keep the sign: with the mouse captured, a point left of or above the
        // button has negative coordinates.
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (message == WM_LBUTTONDOWN)
            OnLButtonDown(point);
        else
            OnLButtonUp(point);
        break;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        CSubClassWnd* parent = GetParentSkinObject();
        if (parent != nullptr) {
            // The parent's skin object receives screen coordinates, unlike the client coordinates
            // these messages normally carry. The button still handles the message itself
            // afterwards.
            POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ClientToScreen(m_wnd, &point);
            ::PostMessageW(parent->GetHwnd(), message, wParam, MAKELPARAM(point.x, point.y));
        }
        break;
    }
    case WM_PRINT: {
        Win32xx::CDC dc(reinterpret_cast<HDC>(wParam));
        const BOOL printed = PrintButton(&dc);
        // The DC belongs to the sender of WM_PRINT, so the wrapper must let go of it before its
        // destructor runs.
        dc.Detach();
        if (printed)
            return 0;
        break;
    }
    default:
        if (message == UWM_SKINBUTTON_AUTOSIZE) {
            AutoSize();
            return 0;
        }
        break;
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

int CSkinButton::OnMouseMove(UINT, POINT*)
{
    if (!m_tracking) {
        // One request covers both notifications, with a hover time of 1 ms so the highlight
        // appears almost at once. If the call fails, m_tracking stays 0 and the next mouse move
        // tries again.
        TRACKMOUSEEVENT track = {sizeof(track), TME_HOVER | TME_LEAVE, m_wnd, 1};
        m_tracking = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    return 0;
}

int CSkinButton::OnMouseHover(UINT, POINT*)
{
    if (!m_hover) {
        m_hover = 1;
        ::InvalidateRect(m_wnd, nullptr, FALSE);
    }
    return 0;
}

int CSkinButton::OnMouseLeave()
{
    m_hover = 0;
    // Windows cancels tracking once it reports the leave, so clearing this lets the next mouse
    // move ask for it again.
    m_tracking = 0;
    ::InvalidateRect(m_wnd, nullptr, FALSE);
    return 0;
}

void CSkinButton::OnLButtonDown(POINT)
{
    // A repeated press without a release draws nothing new.
    if (m_pressed)
        return;
    if (m_link)
        m_visited = 1;
    m_pressed = 1;
    Win32xx::CClientDC dc(m_wnd);
    DrawButton(&dc);
}

void CSkinButton::OnLButtonUp(POINT)
{
    if (!m_pressed)
        return;
    m_pressed = 0;
    // Check boxes and radio buttons repaint through their check-state change.
    if (m_style != nullptr && m_style->m_kind == kPushButton) {
        Win32xx::CClientDC dc(m_wnd);
        DrawButton(&dc);
    }
}

int CSkinButton::OnPaint()
{
    // Returning 0 before a CPaintDC exists leaves the update region intact for whoever paints
    // instead.
    if (m_style == nullptr)
        return 0;
    Win32xx::CPaintDC dc(m_wnd);
    DrawButton(&dc);
    return 1;
}

BOOL CSkinButton::PrintButton(Win32xx::CDC* dc)
{
    if (m_style == nullptr)
        return FALSE;
    return DrawButton(dc);
}

void CSkinButton::AutoSize()
{
    if (m_style == nullptr || m_style->m_drawMode != kDrawImageStrip || !m_style->m_image || m_style->m_stateCount <= 0)
        return;
    // A strip 400 pixels wide with 4 states gives a button 100 pixels wide; the early return above
    // rules out division by zero.
    const int width = static_cast<int>(m_style->m_image->GetWidth()) / m_style->m_stateCount;
    const int height = static_cast<int>(m_style->m_image->GetHeight());
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    if (window.right - window.left == width && window.bottom - window.top == height)
        return;
    POINT topLeft = {window.left, window.top};
    HWND parent = ::GetParent(m_wnd);
    // MoveWindow expects a child's position in its parent's client coordinates, while
    // GetWindowRect gives screen coordinates.
    if (parent != nullptr)
        ::ScreenToClient(parent, &topLeft);
    ::MoveWindow(m_wnd, topLeft.x, topLeft.y, width, height, FALSE);
}

bool CSkinButton::IsChecked() const
{
    // The indeterminate state of a three-state check box counts as not checked.
    return ::SendMessageW(m_wnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool CSkinButton::IsDisabled() const
{
    return !::IsWindowEnabled(m_wnd);
}

} // namespace SkinLib
