#pragma once

// A "Button" control: push button, check box, radio button or group box, by its style.

#include "framework/Wnd.h"

namespace Win32xx {

class CButton : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override;

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int state) const;
    UINT GetState() const;
    void SetState(BOOL highlight) const;
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) const;
    HBITMAP SetBitmap(HBITMAP bitmap) const;
    HICON SetIcon(HICON icon) const;
};

} // namespace Win32xx
