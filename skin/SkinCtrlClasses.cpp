/*
 * Attaches skinned scroll bars to list-type controls when they are subclassed, and keeps a spin
 * button inside a tab control hidden.
 */
#include "skin/SkinCtrlClasses.h"

#include "skin/SkinAccessors.h"

namespace SkinLib {

void CSkinScrollingCtrl::OnSubclassed(HWND wnd)
{
    m_wnd = wnd;
    AttachScrollBars();
}

LRESULT CSkinSpinButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED && IsWindowClass(::GetParent(m_wnd), L"SysTabControl32")) {
        ::ShowWindow(m_wnd, SW_HIDE);
        ::EnableWindow(m_wnd, FALSE);
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

} // namespace SkinLib
