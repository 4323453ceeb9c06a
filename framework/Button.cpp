/*
 * Wraps the system button control: the class name makes window creation use the built-in "Button"
 * class, and the other methods mostly turn into one BM_ message each, so the state lives in the
 * control.
 */
#include "framework/Button.h"

namespace Win32xx {

void CButton::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"Button";
}

int CButton::GetCheck() const
{
    return static_cast<int>(SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int state) const
{
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(state));
}

UINT CButton::GetState() const
{
    return static_cast<UINT>(SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL highlight) const
{
    SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight));
}

UINT CButton::GetButtonStyle() const
{
    // The low 16 bits hold the button's own styles; the high ones are general window styles such
    // as WS_CHILD.
    return static_cast<UINT>(GetStyle() & 0xFFFF);
}

void CButton::SetButtonStyle(UINT style, BOOL redraw) const
{
    SendMessage(BM_SETSTYLE, style, MAKELPARAM(redraw, 0));
}

HBITMAP CButton::SetBitmap(HBITMAP bitmap) const
{
    // Returns the bitmap set before, or null if there was none.
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HICON CButton::SetIcon(HICON icon) const
{
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

} // namespace Win32xx
