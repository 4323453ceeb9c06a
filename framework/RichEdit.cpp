/*
 * Loads the rich-edit library for the life of the object and wraps the control's messages. Loading
 * it registers the window class, so the constructor does this before a window can be created.
 */
#include "framework/RichEdit.h"

namespace Win32xx {

CRichEdit::CRichEdit() : m_library(::LoadLibraryW(L"riched20.dll"))
{
}

CRichEdit::~CRichEdit()
{
    // The window's procedure lives in the library: the window goes first.
    Destroy();
    if (m_library != nullptr)
        ::FreeLibrary(m_library);
}

void CRichEdit::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = RICHEDIT_CLASSW;
}

LONG CRichEdit::StreamIn(int format, EDITSTREAM& stream) const
{
    // The control calls the stream's callback for the data while this call runs, so the structure
    // need only last until it returns.
    return static_cast<LONG>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
}

void CRichEdit::LimitText(LONG maxChars) const
{
    SendMessage(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(maxChars));
}

BOOL CRichEdit::SetReadOnly(BOOL readOnly) const
{
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
}

DWORD CRichEdit::SetEventMask(DWORD mask) const
{
    // Notifications such as EN_CHANGE are sent only when their mask bit is set; the previous mask
    // comes back.
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}

COLORREF CRichEdit::SetBackgroundColor(BOOL useSystemColor, COLORREF color) const
{
    // The colour is ignored when useSystemColor is nonzero.
    return static_cast<COLORREF>(
        SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(useSystemColor), static_cast<LPARAM>(color)));
}

} // namespace Win32xx
