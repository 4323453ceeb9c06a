#pragma once

// CDialog: a dialog from a template resource or an in-memory template, run modally (DoModal) or
// modeless (Create / DoModeless). Its messages reach the virtual DialogProc; DialogProcDefault centres
// a top-level dialog and calls OnInitDialog, sends IDOK and IDCANCEL to OnOK and OnCancel, WM_CLOSE to
// OnClose, other commands to OnCommand, and paints through OnDraw. A modeless dialog gets its dialog
// keys (Tab, Enter, Escape) through PreTranslateMessage; a modal one through the system's modal loop,
// in which the framework still offers keyboard and mouse messages to the nearest dialog object's
// PreTranslateMessage.

#include "framework/Wnd.h"

#include <string>

namespace Win32xx {

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId);
    explicit CDialog(LPCWSTR templateName);
    // The template must outlive the dialog's window.
    explicit CDialog(LPCDLGTEMPLATEW dialogTemplate);
    // A modeless dialog's window is destroyed with the object; a modal one has ended before.
    ~CDialog() override;

    // Runs the dialog until EndDialog and returns the end code, or -1 when it could not be created.
    virtual INT_PTR DoModal(HWND parent = nullptr);
    // Creates the dialog modeless (WS_VISIBLE in the template shows it) and returns its window.
    virtual HWND DoModeless(HWND parent = nullptr);
    HWND Create(HWND parent = nullptr) override;

    // A modal dialog's loop ends with `result`; a modeless dialog is destroyed.
    virtual void EndDialog(INT_PTR result);
    BOOL IsModal() const { return m_modal; }

    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DialogProcDefault(UINT message, WPARAM wParam, LPARAM lParam);

    // WM_INITDIALOG, after the dialog has been centred: TRUE lets the system set the focus.
    virtual BOOL OnInitDialog();
    // IDOK: EndDialog(IDOK).
    virtual void OnOK();
    // IDCANCEL (Escape): EndDialog(IDCANCEL).
    virtual void OnCancel();
    // WM_CLOSE (the caption's close button, Alt+F4): EndDialog(0).
    void OnClose() override;
    // A modeless dialog runs IsDialogMessage, unless a modal loop is running on the thread (that loop
    // does the dialog keys of its own dialog).
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    static INT_PTR CALLBACK StaticDialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // A resource name is copied; an id (MAKEINTRESOURCE) is kept as it is.
    std::wstring m_templateNameText;
    LPCWSTR m_templateName = nullptr;
    LPCDLGTEMPLATEW m_template = nullptr;
    BOOL m_modal = FALSE;
};

} // namespace Win32xx
