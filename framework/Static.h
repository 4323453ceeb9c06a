/*
 * Gives the system's static control typed access to its bitmap or icon.
 */
#pragma once

// A "Static" control.

#include "framework/Wnd.h"

namespace Win32xx {

class CStatic : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override;

    HBITMAP SetBitmap(HBITMAP bitmap) const;
    HICON SetIcon(HICON icon) const;
};

} // namespace Win32xx
