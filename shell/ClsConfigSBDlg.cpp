#include "shell/ClsConfigSBDlg.h"

#include "framework/ScrollRequest.h"

#include <algorithm>

namespace {

// Room below the last scroll position, so that the save button's margin shows at the bottom.
const int kScrollTail = 50;

} // namespace

CClsConfigSBDlg::CClsConfigSBDlg(ClassConfigContext context)
    : CDialog(kClassConfigTemplate), m_page(std::make_shared<CClassConfig>(std::move(context))), m_scroll()
{
    m_scroll.cbSize = sizeof(m_scroll);
    m_scroll.fMask = SIF_ALL;
}

BOOL CClsConfigSBDlg::OnInitDialog()
{
    m_page->Create(GetHwnd());
    m_page->ShowWindow(SW_SHOW);
    return TRUE;
}

void CClsConfigSBDlg::SetPageRect(const RECT& rect)
{
    MoveWindow(rect, TRUE);
    RECT page = GetClientRect();
    const int height = page.bottom - page.top;
    const int needed = m_page->Layout(page.right - page.left);
    const bool hadBar = (GetStyle() & WS_VSCROLL) != 0;
    m_scroll.fMask = SIF_ALL;
    if (!hadBar || !GetScrollInfo(GetHwnd(), SB_VERT, &m_scroll))
        m_scroll.nPos = 0;
    if (height < needed || hadBar) {
        m_scroll.fMask = SIF_ALL;
        m_scroll.nMin = 0;
        // A host grown to hold the whole page loses its bar and shows the page from its top.
        m_scroll.nPage = height < needed ? kClassConfigScrollStep : 0;
        m_scroll.nMax =
            height < needed ? (needed - height) / kClassConfigScrollStep * kClassConfigScrollStep + kScrollTail : 0;
        if (height >= needed)
            m_scroll.nPos = 0;
        SetScrollInfo(GetHwnd(), SB_VERT, &m_scroll, TRUE);
        m_scroll.fMask = SIF_ALL;
        GetScrollInfo(GetHwnd(), SB_VERT, &m_scroll);
    }
    // The bar takes its width from the client area: the rows are laid out in what is left beside it.
    page = GetClientRect();
    m_page->Layout(page.right - page.left);
    page.top -= m_scroll.nPos;
    page.bottom = page.top + std::max(height, needed);
    m_page->MoveWindow(page, TRUE);
}

INT_PTR CClsConfigSBDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_VSCROLL:
        OnVScroll(wParam);
        return TRUE;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wParam);
        return 0;
    default:
        return DialogProcDefault(message, wParam, lParam);
    }
}

void CClsConfigSBDlg::OnVScroll(WPARAM wParam)
{
    m_scroll.fMask = SIF_ALL;
    GetScrollInfo(GetHwnd(), SB_VERT, &m_scroll);
    const int old = m_scroll.nPos;
    // This dialog's arrows and its wheel move it a page at a time.
    m_scroll.nPos = Win32xx::ScrollRequestPosition(m_scroll, LOWORD(wParam), static_cast<int>(m_scroll.nPage));
    m_scroll.fMask = SIF_POS;
    SetScrollInfo(GetHwnd(), SB_VERT, &m_scroll, TRUE);
    GetScrollInfo(GetHwnd(), SB_VERT, &m_scroll);
    // The page is moved directly: once the skin had been on in the process, ScrollWindow left it in place.
    RECT page = m_page->GetWindowRect();
    ::MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&page), 2);
    m_page->SetWindowPos(nullptr, page.left, page.top + old - m_scroll.nPos, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow();
}

void CClsConfigSBDlg::OnMouseWheel(WPARAM wParam)
{
    UINT lines = 0;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // "A screen per notch" would otherwise post four billion steps.
    if (lines == WHEEL_PAGESCROLL)
        lines = 1;
    const WORD request = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (UINT i = 0; i < lines; ++i)
        PostMessage(WM_VSCROLL, MAKEWPARAM(request, 0), 0);
}
