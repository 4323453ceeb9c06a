/*
 * Ends a child dialog and posts its end code to the owner's window, marked with a process-wide tag
 * counted up from 1.
 */
#include "shell/ChildDlg.h"

#include "shell/AppMessages.h"
#include "shell/MainWnd.h"

#include <atomic>

void CChildDlg::Close(int code)
{
    EndDialog(code);
    if (m_owner != nullptr)
        ::PostMessageW(m_owner->GetHwnd(), UWM_CHILDDLG_CLOSED, static_cast<WPARAM>(code), m_closeTag);
}

LessonHost* CChildDlg::GetHost() const
{
    return m_owner;
}

LPARAM CChildDlg::NextCloseTag()
{
    static std::atomic<LPARAM> last{0};
    return ++last;
}
