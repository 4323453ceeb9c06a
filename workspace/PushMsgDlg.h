#pragma once

// CPushMsgDlg: the reminder of lessons not yet sent to the class, a small layered popup at the bottom
// right of the work area with "忽略" (closes it) and "发送" (runs the send dialog). The controller holds
// it for its whole life and shows it after each check of unsent lessons; its window is made on each
// showing. A send closes the popup once the send dialog has ended; a close asked for while the send
// dialog runs cancels that dialog first, so neither window goes inside its own handler.

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "framework/Dialog.h"
#include "shell/ControllerNeighbours.h"
#include "skin/ToolTips.h"
#include "workspace/PushOptionDlg.h"

#include <string>

class LessonHost;

constexpr UINT kPushMsgDlgTemplate = 182;
constexpr int kPushMessageStaticId = 1048;
constexpr int kPushIgnoreButtonId = 1040;
constexpr int kPushSendButtonId = 1041;
// The popup's size when its picture cannot be loaded.
constexpr int kDefaultPopupWidth = 240;
constexpr int kDefaultPopupHeight = 65;
// Distance of the popup from the work area's right and bottom edges.
constexpr int kPopupRightMargin = 50;
constexpr int kPopupBottomMargin = 10;

class CPushMsgDlg : public Win32xx::CDialog, public ReminderPopup {
public:
    // `lessons` is the controller's unsent-lesson list; both outlive the popup. A null controller sends
    // nothing.
    CPushMsgDlg(LessonHost* controller, LessonList& lessons);

    // The class's display name (UTF-8): the message becomes "还有课程没有发送给：" and the name.
    void SetClassName(const std::string& utf8Name) override;
    // Makes the window when there is none, places it 50 pixels from the work area's right and 10 from
    // its bottom and shows it without taking the focus. False, showing nothing, when no lesson of the
    // list is left to send or the window cannot be made.
    bool Popup() override;
    // Destroys the window now, or, while the send dialog runs, cancels that dialog and closes the popup
    // right after it.
    void Destroy() override;

    const std::wstring& GetMessageText() const { return m_message; }
    SIZE GetPopupSize() const { return {m_width, m_height}; }
    bool IsSending() const { return m_sending; }
    CPushOptionDlg& GetOptionDlg() { return m_optionDlg; }
    HWND GetToolTipWnd() const { return m_toolTips.GetHwnd(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnClose() override { Destroy(); }
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override { PostMessage(WM_CLOSE); }
    void OnCancel() override { }
    virtual void OnSize(UINT type, int cx, int cy);

private:
    void SkinFrame();
    void GiveLinkLook(Win32xx::CButton& button, int id);
    void OnSend();
    bool HasLessonToSend() const;

    LessonHost* m_controller;
    std::wstring m_message;
    std::wstring m_className;
    Win32xx::CWnd m_text;
    Win32xx::CButton m_ignoreButton;
    Win32xx::CButton m_sendButton;
    LessonList& m_lessons;
    CPushOptionDlg m_optionDlg;
    int m_width = kDefaultPopupWidth;
    int m_height = kDefaultPopupHeight;
    SkinLib::CToolTips m_toolTips;
    bool m_sending = false;
    bool m_closeAfterSend = false;
};
