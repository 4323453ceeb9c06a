/*
 * Creates the panel's window first, since placing needs its handle; a failed creation answers null
 * with nothing moved.
 */
#include "workspace/PanelPlacement.h"

HWND CreateChildPanel(Win32xx::CDialog& panel, HWND parent, const RECT& slot)
{
    const HWND wnd = panel.DoModeless(parent);
    if (wnd == nullptr)
        return nullptr;
    ::SetWindowPos(wnd, nullptr, slot.left, slot.top, slot.right - slot.left, slot.bottom - slot.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return wnd;
}
