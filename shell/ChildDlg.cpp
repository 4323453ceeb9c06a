#include "shell/ChildDlg.h"

#include "shell/AppMessages.h"
#include "shell/MainWnd.h"

void CChildDlg::Close(int code)
{
    EndDialog(code);
    if (m_owner != nullptr)
        ::PostMessageW(m_owner->GetHwnd(), UWM_CHILDDLG_CLOSED, static_cast<WPARAM>(code),
                       reinterpret_cast<LPARAM>(this));
}
