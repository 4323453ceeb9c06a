#pragma once

// CPushOptionDlg: the modal send dialog of the unsent-lesson reminder. It lists the class's lessons not
// yet sent as check boxes with a "全选" box; its send button marks the chosen lessons and hands them to
// the controller, then ends with 1. Nothing chosen warns and keeps the dialog; cancel ends with 2.

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "framework/Dialog.h"
#include "workspace/PushOptionView.h"

#include <string>

class LessonHost;

constexpr UINT kPushOptionDlgTemplate = 183;
constexpr int kPushTitleStaticId = 1049;
constexpr int kPushNoteStaticId = 1050;
constexpr int kPushSelectAllId = 1051;
constexpr int kPushListFrameId = 1054;

class CPushOptionDlg : public Win32xx::CDialog {
public:
    CPushOptionDlg() : CDialog(kPushOptionDlgTemplate) { }

    // Set before each run: the class's display name, the controller's unsent-lesson list (it outlives
    // the dialog) and the controller that sends the chosen lessons (may be null: nothing is sent).
    void SetClassName(const std::wstring& name) { m_className = name; }
    void SetLessons(LessonList* lessons) { m_lessons = lessons; }
    void SetController(LessonHost* controller) { m_controller = controller; }

    CPushOptionPanel& GetPanel() { return m_panel; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    virtual void OnSize(UINT type, int cx, int cy);

private:
    void SetButtonImage(Win32xx::CButton& button, int id, const wchar_t* picture);
    void StyleStatic(Win32xx::CWnd& text, int fontGrowth, const COLORREF* color);
    void OnSelectAll();
    void OnRowChecked(bool checked);

    std::wstring m_className;
    LessonList* m_lessons = nullptr;
    LessonHost* m_controller = nullptr;
    CPushOptionPanel m_panel;
    Win32xx::CButton m_sendButton;
    Win32xx::CButton m_cancelButton;
    Win32xx::CButton m_selectAll;
    Win32xx::CWnd m_title;
    Win32xx::CWnd m_note;
    Win32xx::CWnd m_frame;
};
