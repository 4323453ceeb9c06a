/*
 * Each method turns its call into edit-control messages for the object's window. The control
 * itself holds the text, selection, limit and modified flag, so nothing is cached here and the
 * window must exist before a call has an effect.
 */
#include "framework/Edit.h"

namespace Win32xx {

void CEdit::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = L"Edit";
}

void CEdit::LimitText(int maxChars) const
{
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD first = 0;
    DWORD last = 0;
    // The control writes both ends through DWORD pointers. The end is the position after the last
    // selected character: 2 and 5 mean three characters.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

void CEdit::SetSel(int start, int end, BOOL noScroll) const
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    // EM_SETSEL alone does not scroll, so a second message brings the caret into view.
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) const
{
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

void CEdit::SetPasswordChar(wchar_t ch) const
{
    SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) const
{
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
}

int CEdit::GetLineCount() const
{
    return static_cast<int>(SendMessage(EM_GETLINECOUNT));
}

BOOL CEdit::GetModify() const
{
    return static_cast<BOOL>(SendMessage(EM_GETMODIFY));
}

void CEdit::SetModify(BOOL modified) const
{
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified));
}

} // namespace Win32xx
