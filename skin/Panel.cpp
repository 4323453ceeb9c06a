/*
 * Hosts dialog panels whose background the skin draws through a callback, and scrolls one tall
 * view inside a panel. WM_SIZE leads to the virtual Layout, which in the scroll panel places the
 * active view and sets up the scroll bar; wheel turns become WM_VSCROLL messages, so both take the
 * same path. The view's m_yOffset is zero or negative, and the bar's position is the same distance
 * counted in scroll units. Layout and OnVScroll both write it and must agree on that.
 */
#include "skin/Panel.h"

#include "framework/ScrollRequest.h"
#include "skin/SkinWnd.h"
#include "skin/StyleSetting.h"

#include <algorithm>

namespace SkinLib {

BOOL CPanel::PreTranslateMessage(MSG* msg)
{
    if (msg->wParam == VK_ESCAPE)
        return TRUE;
    return Win32xx::CDialog::PreTranslateMessage(msg);
}

INT_PTR CPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Minimising is left out, since there is no useful client area to lay out then.
    if (message == WM_SIZE && (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW)) {
        if (Layout(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
            return TRUE;
    }
    return DialogProcDefault(message, wParam, lParam);
}

BOOL CPanel::OnInitDialog()
{
    CStyleSetting setting(GetHwnd());
    if (auto* frame = dynamic_cast<CSkinWnd*>(setting.GetSkinObject()))
        frame->m_backgroundCallback = SkinBackgroundProc;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPanel::DrawBackground(Win32xx::CDC*, const RECT*)
{
    return FALSE;
}

int CPanel::GetHeight()
{
    const RECT window = GetWindowRect();
    return window.bottom - window.top;
}

int CPanel::GetWidth()
{
    const RECT window = GetWindowRect();
    return window.right - window.left;
}

SIZE* CPanel::GetSize(SIZE* out)
{
    out->cx = GetWidth();
    out->cy = GetHeight();
    return out;
}

BOOL CPanel::Layout(UINT, int, int)
{
    return FALSE;
}

// The callback is static and gets only a window handle, so the panel is looked up from it; the
// virtual DrawBackground then lets a derived panel paint.
BOOL CPanel::SkinBackgroundProc(HWND wnd, Win32xx::CDC* dc, RECT* client)
{
    auto* panel = dynamic_cast<CPanel*>(Win32xx::CWnd::GetCWndPtr(wnd));
    return panel != nullptr ? panel->DrawBackground(dc, client) : FALSE;
}

SIZE* CViewPanel::GetSize(SIZE* out)
{
    // The width stays 0 because the scroll panel uses only the height and stretches the view to
    // its own width.
    out->cx = 0;
    out->cy = GetHeight();
    return out;
}

void CViewPanel::SetViewportSize(int cx, int cy)
{
    m_viewWidth = cx;
    m_viewHeight = cy;
}

INT_PTR CScrollPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HSCROLL:
        OnHScroll(wParam, lParam);
        return TRUE;
    case WM_VSCROLL:
        OnVScroll(wParam, lParam);
        return TRUE;
    case WM_MOUSEWHEEL:
        if (OnMouseWheel(wParam, lParam))
            return TRUE;
        break;
    default:
        break;
    }
    return CPanel::DialogProc(message, wParam, lParam);
}

BOOL CScrollPanel::Layout(UINT, int cx, int cy)
{
    if (cx == 0 || cy == 0 || m_activeView == nullptr)
        return FALSE;
    CViewPanel* view = m_activeView;
    SIZE content = {};
    view->GetSize(&content);
    const int H = content.cy;
    int y = view->m_yOffset;
    int unit = view->GetScrollUnit();
    // The unit is a divisor below, so it must not be 0.
    if (unit <= 2)
        unit = 2;
    // Near the end, the content's end lines up with the last whole unit.
    if (y < 0 && y + H - cy <= unit)
        y = unit * (cy / unit) - H;
    y = std::min(y, 0);
    // A scrolled view is made just tall enough to reach the client's bottom: from -700 with height
    // 1010 it ends at 310.
    const int h = y < 0 ? cy - y : H;
    view->SetViewportSize(cx, cy);
    const int vh = view->m_viewHeight;
    int top = y;
    // A viewport lower than the panel sits at its bottom, unscrolled: cy 310 and vh 250 give top
    // 60.
    if (vh < cy) {
        top = cy - vh;
        y = 0;
    }
    view->MoveWindow(0, top, cx, h, TRUE);
    Invalidate();

    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range counts units from 0: H 1000 and unit 20 give 49. With a page of 15 the last
    // position is 49 - 15 + 1 = 35, which matches y -700.
    info.nMax = H / unit - 1;
    info.nPage = static_cast<UINT>(std::min(vh, H) / unit);
    info.nPos = -y / unit;
    ::SetScrollInfo(GetHwnd(), SB_VERT, &info, TRUE);
    // The system clamps the position, so the offset is taken from what the bar accepted.
    const int position = ::GetScrollPos(GetHwnd(), SB_VERT);
    view->m_yOffset = -(position * unit);
    return TRUE;
}

BOOL CScrollPanel::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // Wheel messages carry screen coordinates, which are negative on a monitor left of or above
    // the primary one; hence the signed casts.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT client = GetClientRect();
    ::MapWindowPoints(GetHwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!::PtInRect(&client, point))
        return FALSE;
    // A delta of 60 gives no step but still counts as handled; 240 gives two, yet scrolls one
    // line.
    const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    if (steps >= 1)
        SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    else if (steps <= -1)
        SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    return TRUE;
}

void CScrollPanel::OnVScroll(WPARAM wParam, LPARAM)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(GetHwnd(), SB_VERT, &info);
    const int old = info.nPos;
    int position = Win32xx::ScrollRequestPosition(info, LOWORD(wParam));
    info.fMask = SIF_POS;
    info.nPos = position;
    ::SetScrollInfo(GetHwnd(), SB_VERT, &info, TRUE);
    position = ::GetScrollPos(GetHwnd(), SB_VERT);
    // At either end the clamped position equals the old one, and nothing moves. Otherwise,
    // position 3 with unit 20 gives offset -60, and coming from -40 the content shifts by -20.
    if (m_activeView != nullptr && position != old) {
        const int oldY = m_activeView->m_yOffset;
        const int newY = -(position * m_activeView->GetScrollUnit());
        ::ScrollWindow(m_activeView->GetHwnd(), m_activeView->m_xOffset, newY - oldY, nullptr, nullptr);
        m_activeView->m_yOffset = newY;
    }
}

void CScrollPanel::OnHScroll(WPARAM, LPARAM)
{
}

void CScrollPanel::SetActiveView(CViewPanel* view)
{
    // A view shown before is already listed; adding it once keeps the loop below from handling it
    // twice.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
    m_activeView = view;
    for (CViewPanel* each : m_views) {
        if (each == m_activeView) {
            each->ShowWindow(SW_SHOW);
            const RECT client = GetClientRect();
            // Layout works on m_activeView, which is why that is set before the loop.
            Layout(0, client.right, client.bottom);
        } else {
            each->ShowWindow(SW_HIDE);
        }
    }
}

} // namespace SkinLib
