/*
 * Wraps the static control's class name and its image message.
 */
#include "framework/Static.h"

namespace Win32xx {

void CStatic::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"Static";
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) const
{
    // The previous image's handle comes back; the caller must see to its deletion where it owns
    // it.
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HICON CStatic::SetIcon(HICON icon) const
{
    return reinterpret_cast<HICON>(SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

} // namespace Win32xx
