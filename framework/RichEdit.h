#pragma once

// A rich-edit control ("RichEdit20W"). The object keeps the control's library ("riched20.dll") loaded
// from construction until its window is gone.

#include "framework/Wnd.h"

#include <richedit.h>

namespace Win32xx {

class CRichEdit : public CWnd {
public:
    CRichEdit();
    ~CRichEdit() override;

    void PreRegisterClass(WNDCLASS& wc) override;

    // EM_STREAMIN with SF_TEXT, SF_RTF, optionally SF_UNICODE; returns the number of characters read.
    LONG StreamIn(int format, EDITSTREAM& stream) const;
    void LimitText(LONG maxChars) const;
    BOOL SetReadOnly(BOOL readOnly = TRUE) const;
    DWORD SetEventMask(DWORD mask) const;
    COLORREF SetBackgroundColor(BOOL useSystemColor, COLORREF color) const;

private:
    HMODULE m_library;
};

} // namespace Win32xx
