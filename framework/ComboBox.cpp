/*
 * Drives the system combo box by sending it CB_ messages and casting the replies. Items, selection
 * and item data live in the control, so nothing is cached here and the methods can be const.
 */
#include "framework/ComboBox.h"

#include <vector>

namespace Win32xx {

void CComboBox::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"ComboBox";
}

int CComboBox::AddString(LPCWSTR text) const
{
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

// Index -1 appends. Unlike AddString, this does not sort the list, even with CBS_SORT.
int CComboBox::InsertString(int index, LPCWSTR text) const
{
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(int index) const
{
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

void CComboBox::ResetContent() const
{
    SendMessage(CB_RESETCONTENT);
}

int CComboBox::GetCount() const
{
    return static_cast<int>(SendMessage(CB_GETCOUNT));
}

int CComboBox::GetCurSel() const
{
    return static_cast<int>(SendMessage(CB_GETCURSEL));
}

// Index -1 clears the selection, and the control then returns CB_ERR although nothing failed.
int CComboBox::SetCurSel(int index) const
{
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
}

CString CComboBox::GetLBText(int index) const
{
    const int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    // Covers both CB_ERR for a bad index and an item with empty text; the caller gets "" for
    // either.
    if (length <= 0)
        return CString();
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = static_cast<int>(
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())));
    return copied > 0 ? CString(buffer.data(), copied) : CString();
}

// The search begins after `startAfter`, wraps round to the top and ignores case; -1 searches from
// the first item.
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const
{
    return static_cast<int>(
        SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

// A stored value of -1 looks the same as CB_ERR.
DWORD_PTR CComboBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) const
{
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

void CComboBox::ShowDropDown(BOOL show) const
{
    SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show));
}

BOOL CComboBox::GetDroppedState() const
{
    return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE));
}

BOOL CComboBox::LimitText(int maxChars) const
{
    return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(maxChars)));
}

// Both ends are packed into 16 bits each. An `end` of -1 selects to the end of the text; a `start`
// of -1 removes the selection.
BOOL CComboBox::SetEditSel(int start, int end) const
{
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
}

} // namespace Win32xx
