/*
 * Swaps a window's procedure and keeps the replaced one in a window property, from which later
 * messages are passed on. Install comes first, and Remove and Forward need the same property name.
 */
#include "skin/WndProcChain.h"

namespace SkinLib {
namespace WndProcChain {

WNDPROC Install(HWND wnd, WNDPROC proc, const wchar_t* property)
{
    WNDPROC previous =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    ::SetPropW(wnd, property, reinterpret_cast<HANDLE>(previous));
    return previous;
}

void Remove(HWND wnd, WNDPROC proc, WNDPROC previous, const wchar_t* property)
{
    // Nothing is left to restore once the window is gone.
    if (!::IsWindow(wnd))
        return;
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(wnd, GWLP_WNDPROC)) != proc)
        return;
    ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    ::RemovePropW(wnd, property);
}

LRESULT Forward(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, const wchar_t* property)
{
    WNDPROC previous = reinterpret_cast<WNDPROC>(::GetPropW(wnd, property));
    // The pointer was read above, so this last message still reaches the previous procedure.
    if (message == WM_NCDESTROY)
        ::RemovePropW(wnd, property);
    if (previous == nullptr)
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
}

} // namespace WndProcChain
} // namespace SkinLib
