#include "foundation/LayeredWnd.h"

#include "foundation/SystemFonts.h"

#include <windowsx.h>

#include <cstdlib>
#include <cstring>

namespace Utils {

CLayeredWnd::CLayeredWnd()
    : m_wndRect{0, 0, 500, 400}, m_alpha(255), m_captionFont(SystemFonts::Instance()->Caption()), m_wholeWindow(0),
      m_className(L"QmLayeredWnd"), m_colorKey(0), m_mode(0), m_useColorKey(0),
      m_tracking(0), m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}
{
}

CLayeredWnd::~CLayeredWnd()
{
    // The buffer goes with the window.
    Destroy();
    m_backBuffer.reset();
}

HWND CLayeredWnd::Create(HWND parent)
{
    return CWnd::Create(parent);
}

void CLayeredWnd::OnInitialUpdate()
{
    const DWORD style = GetStyle();
    if (style & (WS_CAPTION | WS_THICKFRAME)) {
        SetStyle(style & ~(WS_CAPTION | WS_THICKFRAME));
        // Without this the old frame stays in the window's metrics and the client area would be smaller
        // than the window that UpdateLayeredWindow sizes.
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CLayeredWnd::PreCreate(CREATESTRUCT& cs)
{
    cs.dwExStyle |= WS_EX_LAYERED;
    cs.x = m_wndRect.left;
    cs.y = m_wndRect.top;
    cs.cx = m_wndRect.right - m_wndRect.left;
    cs.cy = m_wndRect.bottom - m_wndRect.top;
}

void CLayeredWnd::PreRegisterClass(WNDCLASS& wc)
{
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpszClassName = m_className.c_str();
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
}

LRESULT CLayeredWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const UINT flags = static_cast<UINT>(wParam);
    switch (message) {
    case WM_TIMER:
        if (OnTimer(static_cast<UINT_PTR>(wParam)))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        if (OnLButtonDown(flags, x, y))
            return 0;
        break;
    case WM_LBUTTONUP:
        if (OnLButtonUp(flags, POINT{x, y}))
            return 0;
        break;
    case WM_LBUTTONDBLCLK:
        if (OnLButtonDblClk(flags, x, y))
            return 0;
        break;
    case WM_RBUTTONUP:
        if (OnRButtonUp(flags, POINT{x, y}))
            return 0;
        break;
    case WM_MOUSEWHEEL:
        if (OnMouseWheel(flags, x, y))
            return 0;
        break;
    // Moves, hovers and leaves always go on to the default processing as well.
    case WM_MOUSEMOVE:
        OnMouseMove(flags, x, y);
        break;
    case WM_MOUSEHOVER:
        OnMouseHover(flags, x, y);
        break;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        break;
    // Sent before the window shows.
    case WM_SHOWWINDOW:
        if (wParam) {
            RemakeReleasedBuffer();
            if (m_screenBehind && m_backBuffer)
                ShowBackBuffer(nullptr);
        }
        break;
    // Hidden or shown by SetWindowPos as well as by ShowWindow.
    case WM_WINDOWPOSCHANGED: {
        const UINT changed = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
        if (changed & SWP_HIDEWINDOW)
            ReleaseBackBuffer();
        else if (changed & SWP_SHOWWINDOW) {
            RemakeReleasedBuffer();
            if (m_screenBehind && m_backBuffer)
                ShowBackBuffer(nullptr);
        }
        break;
    }
    default:
        break;
    }
    return WndProcDefault(message, wParam, lParam);
}

void CLayeredWnd::SetAlpha(BYTE alpha)
{
    m_alpha = alpha;
}

void CLayeredWnd::SetColorKey(COLORREF colorKey, int useColorKey)
{
    m_colorKey = colorKey;
    m_useColorKey = useColorKey;
}

namespace {

// Every pixel ARGB 0, as a new buffer starts: the drawing may leave parts of it untouched.
bool ClearToTransparent(MemDC& buffer)
{
    DIBSECTION section = {};
    if (::GetObjectW(buffer.GetBitmap(), sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return false;
    ::GdiFlush();
    memset(section.dsBm.bmBits, 0, static_cast<size_t>(section.dsBm.bmWidthBytes) * std::abs(section.dsBm.bmHeight));
    return true;
}

} // namespace

BOOL CLayeredWnd::Redraw()
{
    // A hidden window is drawn all the same: what changes while it is hidden must be there when it shows.
    if (!IsWindow())
        return 0;
    if (m_mode == 1) {
        if (m_useColorKey)
            return ::SetLayeredWindowAttributes(m_wnd, m_colorKey, 255, LWA_COLORKEY);
        return ::SetLayeredWindowAttributes(m_wnd, 0, m_alpha, LWA_ALPHA);
    }

    // A window that gave its buffer back, or has not shown yet, is drawn as it shows, not while hidden.
    if (WaitsForShow())
        return TRUE;

    RECT area;
    std::unique_ptr<Win32xx::CDC> windowDc;
    if (m_wholeWindow) {
        area = GetWindowRect();
        ::OffsetRect(&area, -area.left, -area.top);
        windowDc.reset(new Win32xx::CWindowDC(m_wnd));
    } else {
        area = GetClientRect();
        windowDc.reset(new Win32xx::CClientDC(m_wnd));
    }
    // The last redraw's buffer is drawn again when it still fits and nobody else holds it: a new
    // window-sized buffer has all its pages met anew, which under Wine costs several times the drawing
    // itself. A buffer someone holds keeps its pixels, and the redraw draws into a new one.
    if (!m_backBuffer || m_backBuffer.use_count() > 1 || !::EqualRect(&m_backBuffer->GetArea(), &area)) {
        m_backBuffer = std::make_shared<MemDC>();
        m_backBuffer->Attach(area, windowDc.get(), FALSE);
    } else if (!ClearToTransparent(*m_backBuffer)) {
        return 0;
    }
    // Whatever the drawing leaves selected or set in the DC goes with this redraw, as with a new buffer.
    const int saved = ::SaveDC(m_backBuffer->GetHDC());
    Draw(m_backBuffer.get());
    m_backBuffer->RestoreObjects();
    ::RestoreDC(m_backBuffer->GetHDC(), saved);
    return UpdateFromBackBuffer();
}

void CLayeredWnd::ReleaseBackBuffer()
{
    if (!m_backBuffer)
        return;
    // A kept buffer goes to the screen whole as the window shows again.
    if (m_keepBufferWhileHidden) {
        m_screenBehind = true;
        return;
    }
    m_backBuffer.reset();
    m_bufferReleased = true;
}

bool CLayeredWnd::WaitsForShow() const
{
    return m_bufferReleased && !::IsWindowVisible(m_wnd);
}

void CLayeredWnd::DrawFirstWhenShown()
{
    if (!IsWindow() || ::IsWindowVisible(m_wnd))
        return;
    m_backBuffer.reset();
    m_screenBehind = false;
    m_bufferReleased = true;
}

void CLayeredWnd::RemakeReleasedBuffer()
{
    if (!m_bufferReleased)
        return;
    m_bufferReleased = false;
    if (!m_backBuffer)
        Redraw();
}

BOOL CLayeredWnd::RedrawRect(const RECT& area, HDC source)
{
    return RedrawRects(std::vector<RECT>{area}, source);
}

BOOL CLayeredWnd::RedrawRects(const std::vector<RECT>& areas, HDC source)
{
    if (!IsWindow() || m_mode != 0 || areas.empty())
        return 0;
    if (WaitsForShow())
        return TRUE;
    if (!m_backBuffer)
        Redraw();
    if (!m_backBuffer)
        return 0;
    RECT dirty = {0, 0, 0, 0};
    for (const RECT& area : areas) {
        ::BitBlt(m_backBuffer->GetHDC(), area.left, area.top, area.right - area.left, area.bottom - area.top, source,
                 area.left, area.top, SRCCOPY);
        ::UnionRect(&dirty, &dirty, &area);
    }
    return UpdateFromBackBuffer(&dirty);
}

BOOL CLayeredWnd::UpdateFromBackBuffer(const RECT* dirty)
{
    // Under Wine an update costs about as much as the drawing, and a window is often drawn several times
    // before it first shows: a hidden window's buffer reaches the screen once, as it is shown.
    if (!::IsWindowVisible(m_wnd)) {
        m_screenBehind = true;
        return TRUE;
    }
    return ShowBackBuffer(dirty);
}

BOOL CLayeredWnd::ShowBackBuffer(const RECT* dirty)
{
    // A screen behind the buffer (shown without WM_SHOWWINDOW) takes all of it.
    if (m_screenBehind)
        dirty = nullptr;
    m_screenBehind = false;
    Win32xx::CClientDC screen(nullptr);
    const RECT wndRect = GetWindowRect();
    POINT position = {wndRect.left, wndRect.top};
    SIZE size = {wndRect.right - wndRect.left, wndRect.bottom - wndRect.top};
    POINT source = m_backBuffer->GetWindowOrgEx();
    m_blend.SourceConstantAlpha = m_alpha;
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof(info);
    info.hdcDst = screen;
    info.pptDst = &position;
    info.psize = &size;
    info.hdcSrc = m_backBuffer->GetHDC();
    info.pptSrc = &source;
    info.crKey = m_useColorKey ? m_colorKey : 0;
    info.pblend = &m_blend;
    info.dwFlags = m_useColorKey ? ULW_COLORKEY : ULW_ALPHA;
    // The dirty rectangle is in window coordinates, whose origin is the buffer's at `source`: only that
    // rectangle is blended anew and sent to the display. A window whose size is not the buffer's takes the
    // whole buffer: a surface of a new size keeps nothing of the old one.
    const RECT& buffered = m_backBuffer->GetArea();
    const bool bufferSized = buffered.right - buffered.left == size.cx && buffered.bottom - buffered.top == size.cy;
    RECT changed;
    if (dirty && bufferSized) {
        changed = *dirty;
        ::OffsetRect(&changed, -source.x, -source.y);
        info.prcDirty = &changed;
    }
    return ::UpdateLayeredWindowIndirect(m_wnd, &info);
}

BOOL CLayeredWnd::MoveTo(const RECT& rect, BOOL redraw)
{
    m_wndRect = rect;
    const BOOL moved = MoveWindow(rect, TRUE);
    if (redraw)
        return Redraw();
    return moved;
}

void CLayeredWnd::Draw(Win32xx::CDC* dc)
{
    Win32xx::CBrush white(RGB(255, 255, 255));
    dc->FillRect(m_wndRect, white);
}

BOOL CLayeredWnd::OnLButtonDown(UINT flags, int x, int y)
{
    return 0;
}

BOOL CLayeredWnd::OnLButtonUp(UINT flags, POINT point)
{
    return 0;
}

BOOL CLayeredWnd::OnRButtonUp(UINT flags, POINT point)
{
    return 0;
}

BOOL CLayeredWnd::OnLButtonDblClk(UINT flags, int x, int y)
{
    return 0;
}

BOOL CLayeredWnd::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_tracking) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_wnd;
        track.dwHoverTime = 50;
        m_tracking = ::TrackMouseEvent(&track);
    }
    return 0;
}

BOOL CLayeredWnd::OnMouseHover(UINT flags, int x, int y)
{
    return 0;
}

BOOL CLayeredWnd::OnMouseLeave()
{
    m_tracking = 0;
    return 0;
}

BOOL CLayeredWnd::OnMouseWheel(UINT flags, int x, int y)
{
    return 0;
}

BOOL CLayeredWnd::OnTimer(UINT_PTR id)
{
    return 0;
}

} // namespace Utils
