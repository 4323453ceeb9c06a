#pragma once

// The base of the dialogs the controller owns. A child dialog ends with Close, which tells its owner
// with UWM_CHILDDLG_CLOSED (end code, the dialog's close tag); the owner decides what comes next and
// deletes it.

#include "framework/Dialog.h"

class CMainWnd;
class LessonHost;

class CChildDlg : public Win32xx::CDialog {
public:
    explicit CChildDlg(UINT templateId) : CDialog(templateId) { }
    explicit CChildDlg(LPCDLGTEMPLATEW dialogTemplate) : CDialog(dialogTemplate) { }

    virtual void SetOwner(CMainWnd* owner) { m_owner = owner; }
    virtual CMainWnd* GetOwner() const { return m_owner; }
    // The owner as the lesson workspace's dialogs see it (workspace/LessonHost.h); null without one.
    LessonHost* GetHost() const;
    // Ends the dialog with `code`, then posts UWM_CHILDDLG_CLOSED to the owner when there is one.
    virtual void Close(int code);
    // Unique among the dialogs of the process's life. A close message names its dialog by this tag, not
    // by its address: a dialog made after another was deleted may get that one's address while the old
    // close is still queued.
    LPARAM CloseTag() const { return m_closeTag; }

private:
    static LPARAM NextCloseTag();

    CMainWnd* m_owner = nullptr;
    const LPARAM m_closeTag = NextCloseTag();
};
