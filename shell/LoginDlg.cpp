/*
 * Runs the login dialog: it offers the stored accounts, logs in online or offline, and closes with
 * 1 for online, 2 for offline or 3 when the window is closed. The caller's list of login logs is
 * the shared state: loaded when the dialog opens, marked with the current account and its options
 * by the handlers, and saved after a successful login and on closing. An online login disables the
 * controls and starts a request; its result arrives as a message, whose handler either closes the
 * dialog or enables the controls again.
 */
#include "shell/LoginDlg.h"

#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "shell/MainWnd.h"
#include "shell/ProgramIcon.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinEdit.h"
#include "skin/SkinWnd.h"
#include "webclient/RequestBlocks.h"
#include "webclient/RunModeConfig.h"
#include "webclient/Starters.h"

#include <gdiplus.h>

#include <algorithm>
#include <cwctype>
#include <memory>

namespace {

const wchar_t kFramePicture[] = L"Skins\\Client\\客户端登录页.jpg";
const wchar_t kAccountIcon[] = L"Skins\\Client\\user.png";
const wchar_t kPasswordIcon[] = L"Skins\\Client\\lock.png";
const wchar_t kDefaultAvatar[] = L"Skins\\Client\\头像男.jpg";
const wchar_t kRegisterPage[] = L"/index.php?s=/home/public/register.shtml";

// The avatar circle, in client pixels.
const Gdiplus::Rect kAvatarRect(99, 6, 100, 100);

// EnableControls goes through this list, so a new control has to be added here to be locked while
// a login runs.
const int kControlIds[] = {kLoginButtonId,  kOfflineButtonId, kRegisterButtonId, kAccountBoxId,
                           kPasswordEditId, kAutoLoginBoxId,  kRememberBoxId};

// GDI+ runs from the program's load to its exit, so the avatar draws whatever else started it.
class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};
const GdiplusSession g_gdiplus;

std::wstring TextOf(const Win32xx::CWnd& wnd)
{
    return std::wstring(wnd.GetWindowText().c_str());
}

void WhiteBackground(SkinLib::TextFrameStyle& style)
{
    style.m_backColor = RGB(255, 255, 255);
    style.m_disabledBackColor = RGB(255, 255, 255);
}

struct ButtonLook {
    COLORREF text;
    COLORREF faceStart, faceEnd, disabledFace, hoverStart, hoverEnd, pressedStart, pressedEnd;
};

void StyleButton(HWND button, const ButtonLook& look)
{
    SkinLib::CButtonStyleSetting setting(button);
    SkinLib::ButtonStyle* style = setting.GetButtonStyle();
    if (style == nullptr)
        return;
    style->m_textColor = style->m_hoverTextColor = style->m_pressedTextColor = style->m_disabledTextColor = look.text;
    // Without a colour set of its own, the button gets only the text colour.
    if (!style->m_colors)
        return;
    SkinLib::DefButtonSyle& colors = *style->m_colors;
    colors.m_faceStart = look.faceStart;
    colors.m_faceEnd = look.faceEnd;
    colors.m_disabledFace = look.disabledFace;
    colors.m_hoverStart = look.hoverStart;
    colors.m_hoverEnd = look.hoverEnd;
    colors.m_pressedStart = look.pressedStart;
    colors.m_pressedEnd = look.pressedEnd;
    colors.m_cornerRadius = 3;
}

} // namespace

void TrimLeftW(std::wstring& text)
{
    const auto first = std::find_if(text.begin(), text.end(), [](wchar_t c) { return !std::iswspace(c); });
    text.erase(text.begin(), first);
}

void TrimRightW(std::wstring& text)
{
    // base() of the reverse iterator points just behind the last character that is not a space:
    // for "ab" and two spaces it is position 2, and 2 to 4 is erased. In a blank text it is the
    // beginning, so everything goes.
    const auto last = std::find_if(text.rbegin(), text.rend(), [](wchar_t c) { return !std::iswspace(c); });
    text.erase(last.base(), text.end());
}

bool IsNotEmptyW(const wchar_t* text)
{
    return text != nullptr && text[0] != L'\0';
}

// `logs` must not be null and has to outlive the dialog, which reads and writes it up to Close.
// `store` may be null; Store() then takes the process-wide one.
CLoginDlg::CLoginDlg(LoginLogList* logs, CDbManager* store) : CChildDlg(kLoginDlgTemplate), m_logs(logs), m_store(store)
{
}

CDbManager* CLoginDlg::Store() const
{
    return m_store != nullptr ? m_store : CDbManager::GetInstance();
}

void CLoginDlg::Close(int code)
{
    // Saving here covers each way of closing through this method, so marks and options changed
    // without a login are kept as well.
    Store()->SaveLoginLogs(*m_logs);
    CChildDlg::Close(code);
}

BOOL CLoginDlg::OnInitDialog()
{
    SkinLib::CWndStyleSetting frameSetting(GetHwnd());
    SkinLib::CStyleSetting::AttachSkinObject(GetHwnd(), &frameSetting);
    if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(frameSetting.GetSkinObject())) {
        frame->SetBackImage((Utils::GetAppFolder() + kFramePicture).c_str());
        frame->m_pictureBack = 1;
        frame->m_borderWidth = 0;
        // The border is 1 pixel, or 0 when the caption is less than 2 pixels high.
        frame->m_captionBorderWidth = std::min(1, frame->m_captionHeight / 2);
        frame->m_drawCaptionBorder = 0;
    }
    // The controls are attached before they are styled and filled, because both steps work through
    // these members.
    m_loginButton.AttachDlgItem(kLoginButtonId, GetHwnd());
    m_offlineButton.AttachDlgItem(kOfflineButtonId, GetHwnd());
    m_registerButton.AttachDlgItem(kRegisterButtonId, GetHwnd());
    m_accountBox.AttachDlgItem(kAccountBoxId, GetHwnd());
    m_passwordEdit.AttachDlgItem(kPasswordEditId, GetHwnd());
    m_autoLoginBox.AttachDlgItem(kAutoLoginBoxId, GetHwnd());
    m_rememberBox.AttachDlgItem(kRememberBoxId, GetHwnd());
    StyleControls();

    // The list has to be loaded before FillAccounts, which fills the box from it and may start a
    // login straight away.
    Store()->LoadLoginLogs(*m_logs);
    FillAccounts();

    m_accountBox.SetFocus();
    const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // FALSE tells the system that the focus has been set here; with TRUE it would move it to its
    // own default control.
    return FALSE;
}

void CLoginDlg::StyleControls()
{
    const std::wstring folder = Utils::GetAppFolder();
    SkinLib::CEditStyleSetting editSetting(m_passwordEdit.GetHwnd());
    // When the skin object is missing or of another class, the cast gives null and the control
    // keeps its look.
    if (auto* edit = dynamic_cast<SkinLib::CSkinEdit*>(editSetting.GetSkinObject())) {
        editSetting.EnableSkin(TRUE);
        edit->m_useFrameMargins = 1;
        edit->SetIconImage((folder + kPasswordIcon).c_str());
        if (edit->m_frameStyle) {
            SkinLib::TextFrameStyle style = *edit->m_frameStyle;
            WhiteBackground(style);
            *edit->m_frameStyle = style;
        }
    }
    SkinLib::CComboStyleSetting comboSetting(m_accountBox.GetHwnd());
    if (auto* combo = dynamic_cast<SkinLib::CSkinCombobox*>(comboSetting.GetSkinObject())) {
        comboSetting.EnableSkin(TRUE);
        combo->m_useFrameMargins = 1;
        combo->SetIconImage((folder + kAccountIcon).c_str());
        SkinLib::TextFrameStyle style;
        // The style read here is written back as a whole, so both the read and the target have to
        // be there.
        if (combo->GetTextFrameStyle(style) && combo->m_frameStyle) {
            WhiteBackground(style);
            *combo->m_frameStyle = style;
        }
    }
    // The values follow the order of ButtonLook: text, face, disabled face, hover and pressed.
    // Start and end are equal in each pair, which gives a flat colour.
    StyleButton(m_loginButton.GetHwnd(),
                {RGB(255, 255, 255), RGB(8, 173, 218), RGB(8, 173, 218), RGB(126, 126, 126), RGB(10, 180, 227),
                 RGB(10, 180, 227), RGB(8, 167, 210), RGB(8, 167, 210)});
    StyleButton(m_offlineButton.GetHwnd(),
                {RGB(120, 120, 120), RGB(242, 241, 241), RGB(242, 241, 241), RGB(126, 126, 126), RGB(249, 249, 249),
                 RGB(249, 249, 249), RGB(225, 225, 225), RGB(225, 225, 225)});
    m_registerButton.SetWindowText(L"没有帐号?");
    SkinLib::CButtonStyleSetting linkSetting(m_registerButton.GetHwnd());
    // This button is shown as an underlined link, so it gets text colours only and no face.
    if (auto* link = dynamic_cast<SkinLib::CSkinButton*>(linkSetting.GetSkinObject())) {
        link->m_link = 1;
        link->m_underline = 1;
        if (SkinLib::ButtonStyle* style = linkSetting.GetButtonStyle()) {
            style->m_textColor = RGB(0, 100, 200);
            style->m_hoverTextColor = style->m_pressedTextColor = RGB(0, 0, 255);
        }
    }
}

void CLoginDlg::FillAccounts()
{
    m_accountBox.ResetContent();
    // If several entries are marked as current, the last one wins; with none, the fields are left
    // as they are.
    std::shared_ptr<Login_Log> current;
    for (const auto& log : *m_logs) {
        m_accountBox.AddString(Utils::Utf8ToWide(log->username).c_str());
        if (log->is_curuser)
            current = log;
    }
    if (!current)
        return;
    const std::wstring name = Utils::Utf8ToWide(current->username);
    // The entry is found by its text, not by its place in the list, so the box is free to order
    // its items differently.
    for (int i = 0; i < m_accountBox.GetCount(); ++i) {
        if (name != m_accountBox.GetLBText(i).c_str())
            continue;
        m_accountBox.SetCurSel(i);
        m_autoLoginBox.SetCheck(current->is_autologin ? BST_CHECKED : BST_UNCHECKED);
        m_rememberBox.SetCheck(current->is_record ? BST_CHECKED : BST_UNCHECKED);
        m_passwordEdit.SetWindowText(Utils::Utf8ToWide(current->password).c_str());
        break;
    }
    // The message is sent, not posted, so `current` keeps the entry behind the raw pointer alive
    // until the handler has returned.
    if (current->is_autologin && current->is_record)
        SendMessage(UWM_AUTO_LOGIN, 0, reinterpret_cast<LPARAM>(current.get()));
}

INT_PTR CLoginDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        Close(3);
        return TRUE;
    case WM_SIZE:
        LayoutControls();
        break;
    case UWM_LOGIN_RESULT:
        OnLoginResult(wParam, lParam);
        return TRUE;
    case UWM_AUTO_LOGIN:
        if (const auto* log = reinterpret_cast<const Login_Log*>(lParam))
            StartLogin(log->username, log->password);
        return TRUE;
    default:
        break;
    }
    return DialogProcDefault(message, wParam, lParam);
}

BOOL CLoginDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A button click has the code 0 and CBN_SELCHANGE is 1, so clicks go on to the switch below.
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        OnComboCommand(id, lParam);
        return TRUE;
    }
    switch (id) {
    case kLoginButtonId:
        OnLoginClicked();
        return TRUE;
    case kOfflineButtonId:
        OnOfflineLogin();
        return TRUE;
    case kRegisterButtonId:
        OnRegister();
        return TRUE;
    case kRememberBoxId:
    case kAutoLoginBoxId:
        OnOptionClicked(id);
        return TRUE;
    default:
        return FALSE;
    }
}

void CLoginDlg::OnComboCommand(UINT id, LPARAM)
{
    if (id != kAccountBoxId)
        return;
    const int selected = m_accountBox.GetCurSel();
    // With no item selected the index is -1, and the marks stay as they were.
    if (selected < 0)
        return;
    const std::string name = Utils::WideToUtf8(m_accountBox.GetLBText(selected).c_str());
    for (const auto& log : *m_logs) {
        // The mark is rewritten in each entry, so the account chosen before loses it in the same
        // pass.
        log->is_curuser = log->username == name;
        if (!log->is_curuser)
            continue;
        m_autoLoginBox.SetCheck(log->is_autologin ? BST_CHECKED : BST_UNCHECKED);
        m_rememberBox.SetCheck(log->is_record ? BST_CHECKED : BST_UNCHECKED);
        m_passwordEdit.SetWindowText(Utils::Utf8ToWide(log->password).c_str());
    }
    // The avatar depends on the chosen account, and OnDraw looks it up again.
    Invalidate();
}

void CLoginDlg::OnOptionClicked(UINT)
{
    const std::string name = Utils::WideToUtf8(TextOf(m_accountBox));
    const bool autoLogin = m_autoLoginBox.GetCheck() == BST_CHECKED;
    for (const auto& log : *m_logs) {
        if (log->username != name)
            continue;
        log->is_autologin = autoLogin;
        log->is_record = m_rememberBox.GetCheck() == BST_CHECKED;
        log->password = Utils::WideToUtf8(TextOf(m_passwordEdit));
        break;
    }
    // Ticking automatic login ticks the remember box too, because FillAccounts starts a login by
    // itself only with both flags set. MarkLoginAccount reads both boxes again at the next login.
    if (autoLogin)
        m_rememberBox.SetCheck(BST_CHECKED);
}

bool CLoginDlg::ReadCredentials(std::wstring& account, std::wstring& password)
{
    // Spaces around the account name are dropped, while the password is taken exactly as typed.
    account = TextOf(m_accountBox);
    TrimLeftW(account);
    TrimRightW(account);
    password = TextOf(m_passwordEdit);
    if (!account.empty() && !password.empty())
        return true;
    ::MessageBoxW(GetHwnd(), L"用户名或密码不能为空！", L"错误！", MB_ICONWARNING);
    return false;
}

void CLoginDlg::OnOK()
{
    // The dialog's OK command counts as a click on the login button, so it closes nothing until a
    // login succeeds.
    OnLoginClicked();
}

void CLoginDlg::OnLoginClicked()
{
    std::wstring account, password;
    if (!ReadCredentials(account, password))
        return;
    const std::string account8 = Utils::WideToUtf8(account);
    const std::string password8 = Utils::WideToUtf8(password);
    // The account counts as new until MarkLoginAccount finds it in the list, so the flag has to be
    // set before that call. OnLoginResult adds an entry when it is still set.
    m_newAccount = true;
    MarkLoginAccount(account8, password8);
    StartLogin(account8, password8);
}

void CLoginDlg::MarkLoginAccount(const std::string& account, const std::string& password)
{
    for (const auto& log : *m_logs) {
        // The other entries lose their mark even when the account is not in the list; the entry
        // added after the login is then the only current one.
        log->is_curuser = log->username == account;
        if (!log->is_curuser)
            continue;
        m_newAccount = false;
        log->is_autologin = m_autoLoginBox.GetCheck() == BST_CHECKED;
        log->is_record = m_rememberBox.GetCheck() == BST_CHECKED;
        log->password = password;
    }
}

void CLoginDlg::StartLogin(const std::string& account, const std::string& password)
{
    CMainWnd* owner = GetOwner();
    // Leaving before the controls are disabled keeps the dialog usable, as no result would come to
    // enable them again.
    if (owner == nullptr)
        return;
    // Locked controls prevent a second request while one runs. They also keep the typed values
    // unchanged, which OnLoginResult reads again for a new account.
    EnableControls(FALSE);
    // The box is painted at once in its disabled state, before the request is started.
    m_accountBox.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    LoginAsync(owner->GetWebClient(), account, password);
}

void CLoginDlg::EnableControls(BOOL enable)
{
    for (int id : kControlIds)
        ::EnableWindow(GetDlgItem(id), enable);
}

void CLoginDlg::OnLoginResult(WPARAM ok, LPARAM lParam)
{
    // The message hands over ownership of the block. Taking it first frees it on each way out, and
    // the same message must not be handled twice.
    const std::unique_ptr<LoginThreadParam> block = Utils::TakeOwned<LoginThreadParam>(lParam);
    if (ok != 1) {
        EnableControls(TRUE);
        // Both a missing block and an empty error text lead to the general message below.
        std::wstring text = block ? Utils::AnsiToWide(block->error) : std::wstring();
        if (text.empty())
            text = L"登录失败，请检查用户名、密码及网络连接！";
        ::MessageBoxW(GetHwnd(), text.c_str(), L"错误！", MB_ICONERROR);
        return;
    }
    if (m_newAccount) {
        auto log = std::make_shared<Login_Log>();
        std::wstring account = TextOf(m_accountBox);
        // The name is trimmed as in ReadCredentials, so that the stored name equals the one sent
        // and is found at the next login.
        TrimLeftW(account);
        TrimRightW(account);
        log->username = Utils::WideToUtf8(account);
        log->password = Utils::WideToUtf8(TextOf(m_passwordEdit));
        log->is_autologin = m_autoLoginBox.GetCheck() == BST_CHECKED;
        log->is_record = m_rememberBox.GetCheck() == BST_CHECKED;
        log->is_curuser = true;
        m_logs->push_back(log);
    }
    Store()->SaveLoginLogs(*m_logs);
    CMainWnd* owner = GetOwner();
    // A user of type "4" is told to log in with the phone app. The dialog stays open with its
    // controls enabled, and the list has already been saved.
    if (owner != nullptr && owner->m_teacher.identitytype == "4") {
        ::MessageBoxW(GetHwnd(), L"家长用户请使用手机 App 登录 Olvix!", L"Olvix 客户端提示", MB_OK);
        EnableControls(TRUE);
        return;
    }
    Close(1);
}

bool CLoginDlg::MarkOfflineAccount(const std::string& account)
{
    bool found = false;
    // The loop does not stop at a match, because the entries after it have to lose their mark too.
    for (const auto& log : *m_logs) {
        log->is_curuser = log->username == account;
        found = found || log->is_curuser;
    }
    return found;
}

void CLoginDlg::OnOfflineLogin()
{
    std::wstring account, password;
    if (!ReadCredentials(account, password))
        return;
    const std::string account8 = Utils::WideToUtf8(account);
    // An account has to be in the login log first; its type is then read from the local store, and
    // a type other than "2" is turned away.
    if (!MarkOfflineAccount(account8)) {
        ::MessageBoxW(GetHwnd(), L"未登录过的用户不能离线登录！", L"温馨提示！", MB_ICONWARNING);
        return;
    }
    UserInfo user;
    Store()->FindUser(user, account8);
    if (user.identitytype != "2") {
        ::MessageBoxW(GetHwnd(), L"非教师用户不能离线登录！", L"温馨提示！", MB_ICONWARNING);
        return;
    }
    Close(2);
}

void CLoginDlg::OnRegister()
{
    RunModeConfig config;
    // The configuration is loaded at each click, so the link follows its present contents.
    config.Load();
    Utils::OpenUrlInBundledBrowser(Utils::AnsiToWide(config.GetLinkBase()) + kRegisterPage);
}

void CLoginDlg::LayoutControls()
{
    SkinLib::CWndStyleSetting frameSetting(GetHwnd());
    const auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(frameSetting.GetSkinObject());
    // The y values below count from the top of the caption, so its height is taken off to get
    // client coordinates: with a caption of 30, the account box lies at 235 - 30 = 205.
    const int t = frame != nullptr ? frame->m_captionHeight : 0;
    const RECT client = GetClientRect();
    const int width = client.right - client.left;
    struct Place {
        int id, x, y, cx, cy;
    };
    // This value stands for the size the control has now. In a client area 320 wide, the account
    // box becomes 280 wide and keeps its height.
    const int keep = -1;
    const Place places[] = {
        {kAccountBoxId, 20, 235 - t, width - 40, keep},
        {kPasswordEditId, 20, 283 - t, width - 40, keep},
        {kAutoLoginBoxId, 38, 330 - t, keep, keep},
        {kRememberBoxId, 182, 330 - t, keep, keep},
        {kLoginButtonId, 28, 380 - t, 140, 36},
        {kOfflineButtonId, 180, 380 - t, 92, 36},
        {kRegisterButtonId, 212, client.bottom - 30, 100, 20},
    };
    for (const Place& place : places) {
        // A size message can arrive while a control does not exist; it is then passed over.
        HWND control = GetDlgItem(place.id);
        if (control == nullptr)
            continue;
        RECT now = {};
        ::GetWindowRect(control, &now);
        // Only differences of the window rectangle are used, so its being in screen coordinates
        // does not matter.
        const int cx = place.cx == keep ? now.right - now.left : place.cx;
        const int cy = place.cy == keep ? now.bottom - now.top : place.cy;
        ::SetWindowPos(control, nullptr, place.x, place.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CLoginDlg::OnDraw(Win32xx::CDC* dc)
{
    // The default picture stays in place unless the account in the box is known to the store and
    // its face file exists.
    std::wstring picture = Utils::GetAppFolder() + kDefaultAvatar;
    const std::wstring account = TextOf(m_accountBox);
    UserInfo user;
    if (!account.empty() && Store()->FindUser(user, Utils::WideToUtf8(account))) {
        CCacheUtil cache(user.uid);
        cache.Init();
        const std::wstring face = cache.GetUserFacePath();
        if (!face.empty() && ::GetFileAttributesW(face.c_str()) != INVALID_FILE_ATTRIBUTES)
            picture = face;
    }
    // The user's picture is the service's file: checked before a decoder takes its claims.
    if (!Utils::IsDecodablePictureFile(picture.c_str()))
        return;
    Gdiplus::Image image(picture.c_str());
    // When the picture cannot be loaded, nothing is drawn, not even the ring.
    if (image.GetLastStatus() != Gdiplus::Ok)
        return;
    Gdiplus::Graphics graphics(dc->GetHDC());
    Gdiplus::GraphicsPath circle;
    circle.AddEllipse(kAvatarRect);
    // The clip makes the square picture round. The picture is stretched to 100 by 100, whatever
    // its proportions.
    graphics.SetClip(&circle);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.DrawImage(&image, kAvatarRect);
    // The clip has to go before the ring is drawn: the pen is 2 wide and centred on the circle, so
    // its outer half would be cut off.
    graphics.ResetClip();
    Gdiplus::Pen pen(Gdiplus::Color(254, 83, 198, 229), 2.0f);
    graphics.DrawEllipse(&pen, kAvatarRect);
}
