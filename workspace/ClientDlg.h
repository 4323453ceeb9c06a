#pragma once

// CClientDlg: the window after sign-in and before the lesson window. It shows the signed-in teacher
// (picture, name, online state, reminder count), the school selector and the views panel with the
// launcher or the class list. It ends with 1 (a class was chosen and the controller took it), 2 (back
// to sign-in from the launcher) or 3 (closed).

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "framework/ComboBox.h"
#include "shell/ChildDlg.h"
#include "skin/SharedIcon.h"
#include "skin/ToolTips.h"

#include <memory>
#include <string>

class CDbManager;
class CSbViewsPanel;
struct UserFaceResult;

// Template and control ids of the client dialog.
constexpr UINT kClientDlgTemplate = 130;
// The empty child panel the views are made from.
constexpr UINT kViewPanelTemplate = 136;
constexpr int kClientBackButtonId = 1025;
constexpr int kClientSettingsButtonId = 1034;
constexpr int kClientQuestionsButtonId = 1035;
constexpr int kClientUnusedComboId = 1039;
constexpr int kClientRecordButtonId = 1040;
constexpr int kClientSchoolComboId = 1041;

class CClientDlg : public CChildDlg {
public:
    // `user` is the controller's signed-in user and outlives the dialog; `store` is the process's store
    // unless one is given. The owner must be set before the window is created.
    explicit CClientDlg(UserInfo& user, CDbManager* store = nullptr);
    ~CClientDlg() override;

    const UserInfo& GetUser() const { return m_user; }
    const std::wstring& GetAvatarPath() const { return m_avatarPath; }
    CSbViewsPanel* GetViewsPanel() const { return m_panel.get(); }
    HWND GetToolTipWnd() const { return m_toolTips.GetHwnd(); }
    bool IsOnline() const;
    // The teacher's tile: the class list.
    void ShowClassView();
    // A web page of the service's site, entered with the redirect token, in the program's browser.
    void OpenWebPage(const std::string& page);
    // The settings of the current school's classes (their card base stations), modal over this dialog.
    void OpenSettings();
    virtual void CenterOnWorkArea();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override { Close(3); }
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnCancel() override { Close(3); }
    void OnOK() override { }

private:
    CDbManager& Store() const;
    void InitAvatarPath();
    void OnUserFaceReady();
    void SkinFrame();
    void SetButtonImages();
    void FillSchoolCombo();
    void StoreUserType();
    void CreateToolTips();
    void Layout();
    int CaptionHeight() const;
    void UpdateBackTooltip(bool launcher);
    void OnBack();
    void OnSchoolChanged();
    void OnClassSelected(WPARAM wParam, LPARAM lParam);

    SkinLib::CToolTips m_toolTips;
    std::shared_ptr<CSbViewsPanel> m_panel;
    UserInfo& m_user;
    CDbManager* m_store;
    std::wstring m_avatarPath;
    // Shared with the worker that fetches the teacher's picture; null when none was started.
    std::shared_ptr<UserFaceResult> m_faceResult;
    bool m_firstShow = false;
    Win32xx::CButton m_backButton;
    Win32xx::CButton m_questionsButton;
    Win32xx::CButton m_settingsButton;
    Win32xx::CButton m_recordButton;
    Win32xx::CComboBox m_unusedCombo;
    Win32xx::CComboBox m_schoolCombo;
    SkinLib::SharedIcon m_icon;
    int m_versionX = 0;
};
