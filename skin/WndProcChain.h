#pragma once

// Putting a window procedure on top of a window's chain and taking it off again without cutting out a
// subclasser that came later. The previous procedure is also kept as a window property: when the
// procedure cannot leave the chain (another one sits above it), it keeps forwarding through the
// property until the window's WM_NCDESTROY.

#include <windows.h>

namespace SkinLib {
namespace WndProcChain {

// Installs `proc`; returns the procedure it replaced.
WNDPROC Install(HWND wnd, WNDPROC proc, const wchar_t* property);
// Puts `previous` back when `proc` is still the window's procedure; otherwise `proc` stays in the chain
// and forwards through the property.
void Remove(HWND wnd, WNDPROC proc, WNDPROC previous, const wchar_t* property);
// Calls the procedure kept in the property (DefWindowProc without one); at WM_NCDESTROY the property
// goes.
LRESULT Forward(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, const wchar_t* property);

} // namespace WndProcChain
} // namespace SkinLib
