#include "interaction/OpenImgWnd.h"

#include "datastore/CachedFiles.h"
#include "foundation/DrawingHelpers.h"
#include "framework/ScrollRequest.h"
#include "interaction/InteractWnd.h"

#include <windowsx.h>

#include <algorithm>

#include <gdiplus.h>

namespace {

const int kWheelNotch = WHEEL_DELTA;

int ScrollPosition(HWND wnd)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    GetScrollInfo(wnd, SB_VERT, &info);
    return info.nPos;
}

} // namespace

COpenImgWnd::COpenImgWnd(CourseResPtr resource, ResWndOwner* owner)
    : COPenResWnd(std::move(resource), owner, CInteractWnd::kDocument)
{
}

COpenImgWnd::~COpenImgWnd() = default;

void COpenImgWnd::PreCreate(CREATESTRUCT& cs)
{
    COPenResWnd::PreCreate(cs);
    cs.style |= WS_VSCROLL;
}

void COpenImgWnd::OnInitialUpdate()
{
    if (!m_resource || !EnsureMaterialCached(m_resource->zyid, m_path, false, DownloadProgress())) {
        ShowUnavailable();
        Destroy();
        return;
    }
    // The material is whatever the service's file holds: the loader checks its header and segments before
    // a decoder takes their claims as the memory to use, shows the rows of a JPEG cut short, and holds
    // the picture in a copy of its own, not the cache's file.
    std::shared_ptr<Gdiplus::Image> image(Utils::LoadBitmapFromMemory(m_path.c_str()));
    if (!image || image->GetWidth() == 0 || image->GetHeight() == 0) {
        Destroy();
        return;
    }
    m_image = std::move(image);
}

void COpenImgWnd::Layout()
{
    const RECT client = GetClientRect();
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (!m_image || cw <= 0 || ch <= 0)
        return;
    m_backBuffer.reset();
    const double iw = m_image->GetWidth();
    const double ih = m_image->GetHeight();
    if (m_fillWidth) {
        m_ratio = ih / iw;
        m_displayWidth = cw;
        m_displayHeight = static_cast<int>(cw * m_ratio);
    } else {
        m_ratio = std::min(cw / iw, ch / ih);
        m_displayWidth = static_cast<int>(iw * m_ratio);
        m_displayHeight = static_cast<int>(ih * m_ratio);
    }
    // A picture displayed less than 50 pixels high still scrolls by whole pixels.
    m_lineUnit = std::max(1, m_displayHeight / kLinesPerPicture);

    ScrollWindow(GetHwnd(), 0, m_offset, nullptr, nullptr);
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = std::max(0, m_displayHeight / m_lineUnit - 1);
    info.nPage = static_cast<UINT>(ch / m_lineUnit);
    info.nPos = m_offset / m_lineUnit;
    SetScrollInfo(GetHwnd(), SB_VERT, &info, TRUE);
    m_offset = m_lineUnit * ScrollPosition(GetHwnd());
    ScrollWindow(GetHwnd(), 0, -m_offset, nullptr, nullptr);
    Invalidate(TRUE);
}

BOOL COpenImgWnd::OnEraseBkgnd(Win32xx::CDC*)
{
    // Every paint covers the client area.
    return m_displayHeight > 0;
}

void COpenImgWnd::OnDraw(Win32xx::CDC* dc)
{
    if (m_displayWidth <= 0 || m_displayHeight <= 0)
        return;
    const RECT client = GetClientRect();
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (m_fillWidth) {
        m_offset = m_lineUnit * ScrollPosition(GetHwnd());
        if (!m_backBuffer) {
            m_backBuffer = std::make_unique<Utils::MemDC>();
            m_backBuffer->Attach({0, 0, cw, m_displayHeight}, dc, FALSE);
            m_backBuffer->Create();
            Gdiplus::Graphics graphics(m_backBuffer->GetHDC());
            graphics.DrawImage(m_image.get(), client.left, client.top, cw, m_displayHeight);
        }
        // Only what the client shows of the buffer. The scroll bar's last position is whole lines: at the
        // end the rows below the picture's end are painted white, as the fitted picture's background.
        const int visible = std::min(ch, m_displayHeight - m_offset);
        BitBlt(dc->GetHDC(), 0, 0, cw, visible, m_backBuffer->GetHDC(), 0, m_offset, SRCCOPY);
        if (visible < ch)
            dc->FillSolidRect(RECT{0, visible, cw, ch}, RGB(255, 255, 255));
        return;
    }
    if (!m_backBuffer) {
        m_backBuffer = std::make_unique<Utils::MemDC>();
        m_backBuffer->Attach(client, dc, FALSE);
        m_backBuffer->Create();
        Gdiplus::Graphics graphics(m_backBuffer->GetHDC());
        Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
        graphics.FillRectangle(&white, client.left, client.top, cw, ch);
        graphics.DrawImage(m_image.get(), (cw - m_displayWidth) / 2, client.top, m_displayWidth, m_displayHeight);
    }
    BitBlt(dc->GetHDC(), 0, 0, cw, ch, m_backBuffer->GetHDC(), 0, 0, SRCCOPY);
}

void COpenImgWnd::OnVScroll(int request)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(GetHwnd(), SB_VERT, &info);
    const int old = info.nPos;
    ShowScrollPosition(Win32xx::ScrollRequestPosition(info, request));
    const int now = ScrollPosition(GetHwnd());
    if (now != old) {
        m_offset = m_lineUnit * now;
        // The rest of the client shows the picture already: it moves, and only the strip it uncovers is
        // painted, without an erase (every paint covers what it is asked for).
        ScrollWindowEx(GetHwnd(), 0, (old - now) * m_lineUnit, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    }
}

void COpenImgWnd::ShowScrollPosition(int position)
{
    const bool due = !m_scrollBarBehind && FrameClockMs() - m_scrollBarDrawnAt >= kScrollBarFrameMs;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = position;
    // The bar is drawn after the move, from its copy or by the system: the bar is looked at once a step
    // (where the mouse is, which under Wine asks the X server, costs as much as the copy's drawing).
    SetScrollInfo(GetHwnd(), SB_VERT, &info, FALSE);
    if (due) {
        DrawScrollBarCopy();
        // The frame counts from the redraw's end: a redraw slower than a frame would otherwise be
        // repeated for every step.
        m_scrollBarDrawnAt = FrameClockMs();
    } else if (!m_scrollBarBehind) {
        m_scrollBarBehind = true;
        ::SetTimer(GetHwnd(), kScrollBarTimerId, kScrollBarFrameMs, nullptr);
    }
}

void COpenImgWnd::DrawScrollBarCopy()
{
    if (m_scrollBarCopy.Draw(GetHwnd()))
        return;
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    if (GetScrollBarInfo(GetHwnd(), OBJID_VSCROLL, &bar)) {
        // The bar's rectangle in client coordinates lies right of the client area: only the frame repaints.
        MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&bar.rcScrollBar), 2);
        ::RedrawWindow(GetHwnd(), &bar.rcScrollBar, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    }
    m_scrollBarCopy.Take(GetHwnd());
}

void COpenImgWnd::RedrawScrollBar()
{
    ::KillTimer(GetHwnd(), kScrollBarTimerId);
    m_scrollBarBehind = false;
    DrawScrollBarCopy();
    m_scrollBarDrawnAt = FrameClockMs();
}

void COpenImgWnd::OnKeyDown(WPARAM key)
{
    int request = -1;
    switch (key) {
    case VK_PRIOR:
    case VK_LEFT:
        request = SB_PAGEUP;
        break;
    case VK_NEXT:
    case VK_RIGHT:
        request = SB_PAGEDOWN;
        break;
    case VK_END:
        request = SB_BOTTOM;
        break;
    case VK_HOME:
        request = SB_TOP;
        break;
    case VK_UP:
        request = SB_LINEUP;
        break;
    case VK_DOWN:
        request = SB_LINEDOWN;
        break;
    default:
        break;
    }
    if (request >= 0)
        SendMessage(WM_VSCROLL, MAKEWPARAM(request, 0), 0);
}

void COpenImgWnd::OnMouseWheel(int delta)
{
    // One line per message, however far the wheel turned.
    const int notches = delta / kWheelNotch;
    if (notches >= 1)
        SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    else if (notches <= -1)
        SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
}

void COpenImgWnd::ShowMenu(UINT, int x, int y)
{
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMenuId));
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    if (popup) {
        CheckMenuItem(popup, m_fillWidth ? kCmdFillWidth : kCmdFitPage, MF_BYCOMMAND | MF_CHECKED);
        POINT point = {x, y};
        ClientToScreen(point);
        TrackPopupMenu(popup, TPM_LEFTBUTTON, point.x, point.y, 0, GetHwnd(), nullptr);
    }
    DestroyMenu(menu);
}

void COpenImgWnd::SetMode(int fillWidth)
{
    m_fillWidth = fillWidth;
    Layout();
}

LRESULT COpenImgWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        break;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kScrollBarTimerId) {
            RedrawScrollBar();
            return 0;
        }
        break;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        break;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_RBUTTONUP:
        ShowMenu(message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCmdFillWidth || LOWORD(wParam) == kCmdFitPage) {
            SetMode(LOWORD(wParam) == kCmdFillWidth ? 1 : 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return COPenResWnd::WndProc(message, wParam, lParam);
}
