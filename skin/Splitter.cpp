/*
 * Splits a window's client area between two child panes and lets the mouse move the bar between
 * them. Size messages, drags and pane switches all end in RecalcLayout, which clamps the split
 * position and moves the panes. The bar has no stored rectangle: it is derived from the size of
 * pane 1, so painting, cursor and hit tests are right only after a layout. A drag runs from button
 * down through captured moves to button up, sharing the last mouse position.
 */
#include "skin/Splitter.h"

#include "foundation/MemDC.h"

#include <algorithm>

namespace SkinLib {

void CSplitter::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"SplitterWindow";
}

void CSplitter::OnDraw(Win32xx::CDC* dc)
{
    const RECT bar = GetBarRect();
    if (bar.right <= bar.left || bar.bottom <= bar.top)
        return;
    Utils::MemDC memory(bar, dc, FALSE);
    memory.FillSolidRect(bar, RGB(233, 237, 242));
}

LRESULT CSplitter::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (RecalcLayout(wParam, lParam))
            return 0;
        break;
    // Erasing is skipped to avoid flicker; OnDraw paints the bar.
    case WM_ERASEBKGND:
        return 0;
    case WM_SETCURSOR:
        // The result is returned as it is: for a cursor message passed up by a pane, FALSE lets
        // the pane set its own cursor.
        return OnSetCursor(wParam, lParam);
    case WM_MOUSEMOVE:
        if (OnMouseMove(wParam, lParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        if (OnLButtonDown(wParam, lParam))
            return 0;
        break;
    case WM_LBUTTONUP:
        if (OnLButtonUp(wParam, lParam))
            return 0;
        break;
    default:
        break;
    }
    return WndProcDefault(message, wParam, lParam);
}

RECT CSplitter::GetBarRect() const
{
    if (m_pane1 == nullptr || m_pane2 == nullptr)
        return RECT{};
    const RECT pane = m_pane1->GetClientRect();
    const RECT client = GetClientRect();
    if (m_vertical)
        return RECT{pane.right, 0, pane.right + m_barWidth, client.bottom};
    return RECT{0, pane.bottom, client.right, pane.bottom + m_barWidth};
}

void CSplitter::ClampSplitPos()
{
    const RECT client = GetClientRect();
    // With a length of 300 and a bar of 3, 297 is available: a position of 400 becomes 296 and 1
    // becomes 4. In a tiny window the lower limit wins, as it is tested last.
    const int available = (m_vertical ? client.right : client.bottom) - m_barWidth;
    if (m_splitPos > available)
        m_splitPos = available - 1;
    if (m_splitPos < m_barWidth)
        m_splitPos = m_barWidth + 1;
}

BOOL CSplitter::RecalcLayout(WPARAM, LPARAM)
{
    const RECT client = GetClientRect();
    if (client.right <= client.left || client.bottom <= client.top)
        return FALSE;
    if (m_pane2 == nullptr || !m_pane2Visible) {
        if (m_pane1 != nullptr)
            m_pane1->MoveWindow(client, TRUE);
    } else if (m_pane1 != nullptr && m_pane1Visible) {
        ClampSplitPos();
        if (m_vertical) {
            // With a width of 300, position 100 and bar 3, pane 2 starts at 200 and pane 1 ends at
            // 197, leaving 197 to 200 for the bar.
            m_pane2->MoveWindow(client.right - m_splitPos, 0, m_splitPos, client.bottom, TRUE);
            m_pane1->MoveWindow(0, 0, client.right - m_splitPos - m_barWidth, client.bottom, TRUE);
        } else {
            m_pane2->MoveWindow(0, client.bottom - m_splitPos, client.right, m_splitPos, TRUE);
            m_pane1->MoveWindow(0, 0, client.right, client.bottom - m_splitPos - m_barWidth, TRUE);
        }
    } else {
        m_pane2->MoveWindow(client, TRUE);
    }
    return TRUE;
}

void CSplitter::Relayout()
{
    const RECT client = GetClientRect();
    // Passes the size packed as WM_SIZE does, so an override sees the same arguments either way.
    RecalcLayout(0, MAKELPARAM(client.right, client.bottom));
}

void CSplitter::ShowPane(int pane, BOOL show)
{
    Win32xx::CWnd* wnd = nullptr;
    // The flags are compared by value, so callers should pass exactly TRUE or FALSE.
    if (pane == 1 && m_pane1Visible != show) {
        m_pane1Visible = show;
        wnd = m_pane1;
    } else if (pane == 2 && m_pane2Visible != show) {
        m_pane2Visible = show;
        wnd = m_pane2;
    }
    if (wnd != nullptr) {
        wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
        // The hook runs before the new layout, while the other pane still has its old size.
        OnPaneShown(pane, show);
        if (!show)
            wnd->MoveWindow(0, 0, 0, 0, TRUE);
    }
    Relayout();
}

void CSplitter::OnPaneShown(int, BOOL)
{
}

BOOL CSplitter::OnSetCursor(WPARAM, LPARAM)
{
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    ScreenToClient(cursor);
    const RECT bar = GetBarRect();
    if (!::PtInRect(&bar, cursor))
        return FALSE;
    ::SetCursor(::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_vertical ? 82 : 83)));
    return TRUE;
}

BOOL CSplitter::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const RECT bar = GetBarRect();
    if (!::PtInRect(&bar, point))
        return FALSE;
    m_dragging = 1;
    m_lastX = point.x;
    m_lastY = point.y;
    ::SetCapture(GetHwnd());
    return TRUE;
}

BOOL CSplitter::OnLButtonUp(WPARAM, LPARAM)
{
    ::ReleaseCapture();
    m_dragging = 0;
    return TRUE;
}

BOOL CSplitter::OnMouseMove(WPARAM, LPARAM lParam)
{
    // If another window has taken the capture, the drag stops having effect even though the flag
    // is still set.
    if (!m_dragging || ::GetCapture() != GetHwnd())
        return FALSE;
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const RECT client = GetClientRect();
    int delta = 0;
    if (m_vertical) {
        point.x = std::max(1L, std::min(point.x, static_cast<LONG>(client.right - m_barWidth - 1)));
        // Moving from 198 to 188 gives -10, so a split position of 100 grows to 110.
        delta = point.x - m_lastX;
    } else {
        point.y = std::max(1L, std::min(point.y, static_cast<LONG>(client.bottom - m_barWidth - 1)));
        delta = point.y - m_lastY;
    }
    // Moving towards pane 2 makes it smaller.
    m_splitPos -= delta;
    m_lastX = point.x;
    m_lastY = point.y;
    ClampSplitPos();
    Relayout();
    return TRUE;
}

} // namespace SkinLib
