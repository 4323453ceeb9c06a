/*
 * Gives the system's edit control a typed interface over its messages, the class name being
 * supplied before the window is created.
 */
#pragma once

// An "Edit" control.

#include "framework/Wnd.h"

namespace Win32xx {

class CEdit : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override;

    void LimitText(int maxChars) const;
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end, BOOL noScroll = FALSE) const;
    // With nothing selected the text goes in at the caret.
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) const;
    void SetPasswordChar(wchar_t ch) const;
    BOOL SetReadOnly(BOOL readOnly = TRUE) const;
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE) const;
};

} // namespace Win32xx
