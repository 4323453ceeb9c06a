#pragma once

// CLoginDlg: the sign-in dialog, the first window the teacher sees. It signs in online through the
// controller's web client or offline from an account saved on this machine, keeps the saved accounts
// (remember password, auto sign-in) in the local store, and ends with 1 (online), 2 (offline) or 3
// (closed); the controller turns the code into the next step.

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "framework/ComboBox.h"
#include "framework/Edit.h"
#include "shell/ChildDlg.h"

#include <string>

class CDbManager;

// Template and control ids of the sign-in dialog.
constexpr UINT kLoginDlgTemplate = 129;
constexpr int kLoginButtonId = 150;
constexpr int kRegisterButtonId = 151;
constexpr int kAccountBoxId = 152;
constexpr int kPasswordEditId = 153;
constexpr int kRememberBoxId = 154;
constexpr int kAutoLoginBoxId = 155;
constexpr int kOfflineButtonId = 1040;

// Leading and trailing white space (as iswspace decides) removed in place.
void TrimLeftW(std::wstring& text);
void TrimRightW(std::wstring& text);
bool IsNotEmptyW(const wchar_t* text);

class CLoginDlg : public CChildDlg {
public:
    // `logs` is the owner's saved-account list; it must outlive the dialog. `store` is the process's
    // store unless one is given.
    explicit CLoginDlg(LoginLogList* logs, CDbManager* store = nullptr);

    void Close(int code) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override { Close(3); }
    BOOL OnInitDialog() override;
    void OnOK() override;

    virtual void OnComboCommand(UINT id, LPARAM lParam);
    virtual void OnOptionClicked(UINT id);
    virtual void LayoutControls();

private:
    CDbManager* Store() const;
    void StyleControls();
    void FillAccounts();
    // Reads and trims the account box and reads the password; a message box and false when either is empty.
    bool ReadCredentials(std::wstring& account, std::wstring& password);
    void OnLoginClicked();
    void OnOfflineLogin();
    void OnRegister();
    void MarkLoginAccount(const std::string& account, const std::string& password);
    bool MarkOfflineAccount(const std::string& account);
    void StartLogin(const std::string& account, const std::string& password);
    void OnLoginResult(WPARAM ok, LPARAM block);
    void EnableControls(BOOL enable);

    Win32xx::CButton m_loginButton;
    Win32xx::CButton m_offlineButton;
    Win32xx::CButton m_registerButton;
    Win32xx::CComboBox m_accountBox;
    Win32xx::CEdit m_passwordEdit;
    Win32xx::CButton m_autoLoginBox;
    Win32xx::CButton m_rememberBox;
    LoginLogList* m_logs;
    CDbManager* m_store;
    bool m_newAccount = false;
};
