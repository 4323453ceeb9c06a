#pragma once

// A "ComboBox" control. Item indexes are zero-based; CB_ERR (-1) reports a failure or no selection.

#include "framework/CString.h"
#include "framework/Wnd.h"

namespace Win32xx {

class CComboBox : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override;

    int AddString(LPCWSTR text) const;
    int InsertString(int index, LPCWSTR text) const;
    int DeleteString(int index) const;
    void ResetContent() const;
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index) const;
    // The item's text, empty for an index out of range.
    CString GetLBText(int index) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data) const;
    void ShowDropDown(BOOL show = TRUE) const;
    BOOL GetDroppedState() const;
    BOOL LimitText(int maxChars) const;
    BOOL SetEditSel(int start, int end) const;
};

} // namespace Win32xx
