/*
 * Runs the dialog in which a signed-in user picks a school, opens an app or chooses a class. The
 * host returned by GetHost holds the shared state: current school key, online flag, web links and
 * access token. OnInitDialog settles the school before anything that reads its classes, then
 * builds the skin, the views panel, the tooltips and the layout in that order. Later events reach
 * DialogProc as messages, such as a chosen class, a launcher switch or a finished picture
 * download. Most positions are measured in the frame picture, so Layout and OnDraw subtract the
 * caption height to get client coordinates.
 */
#include "workspace/ClientDlg.h"

#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "shell/ConfigDlg.h"
#include "shell/ProgramIcon.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinMessages.h"
#include "skin/SkinWnd.h"
#include "webclient/WebApiClient.h"
#include "webclient/WebAppLinks.h"
#include "workspace/ClientDlgRules.h"
#include "workspace/LessonHost.h"
#include "workspace/SbViewsPanel.h"
#include "workspace/UserFaceDownload.h"
#include "workspace/WorkspaceMessages.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const wchar_t kFramePicture[] = L"Skins\\Client\\客户端主界面bg.png";
const wchar_t kMaleAvatar[] = L"Skins\\Client\\头像男.jpg";
const wchar_t kFemaleAvatar[] = L"Skins\\Client\\头像女.jpg";
const int kCaptionHeight = 41;
const COLORREF kSchoolTextColor = 0xDAAD08;
const wchar_t kBackToSignIn[] = L"返回登录";
const wchar_t kBackToApps[] = L"返回应用";
const char kQuestionsPage[] = "askList";

const Gdiplus::Color kNameColor(0xFE, 0x08, 0xAD, 0xDA);
const Gdiplus::Color kReminderColor(0xFE, 0xFF, 0x00, 0x00);
const Gdiplus::Color kVersionColor(0xFE, 0x96, 0x96, 0x96);
const int kAvatarSize = 58;
// Panel and bottom-row positions, in the picture's coordinates.
const int kPanelTop = 158;
const int kPanelBottom = 364;
const int kBottomRowBase = 522;
const int kVersionHeight = 38;

struct ImageButton {
    int id;
    const wchar_t* picture;
};
// The order matters: SetButtonImages pairs entry i with button i of its own array, so both lists
// must change together.
const ImageButton kImageButtons[] = {
    {kClientBackButtonId, L"Skins\\Client\\返回.png"},
    {kClientSettingsButtonId, L"Skins\\Client\\设置.png"},
    {kClientQuestionsButtonId, L"Skins\\Client\\问答.png"},
    {kClientRecordButtonId, L"Skins\\Client\\录屏按钮.png"},
};

void DrawLine(Gdiplus::Graphics& graphics, HDC dc, const std::wstring& text, const LOGFONTW& font,
              const Gdiplus::Color& color, const Gdiplus::RectF& box, Gdiplus::StringAlignment align,
              Gdiplus::StringAlignment lineAlign)
{
    Gdiplus::Font gdiFont(dc, &font);
    Gdiplus::StringFormat format;
    format.SetAlignment(align);
    format.SetLineAlignment(lineAlign);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    // Together with the no-wrap flag this keeps the text on one line and ends it with an ellipsis
    // when the box is too narrow.
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush brush(color);
    graphics.DrawString(text.c_str(), -1, &gdiFont, box, &format, &brush);
}

SIZE WindowSize(const Win32xx::CWnd& wnd)
{
    const RECT rect = wnd.GetWindowRect();
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

CClientDlg::CClientDlg(UserInfo& user, CDbManager* store) : CChildDlg(kClientDlgTemplate), m_user(user), m_store(store)
{
}

CClientDlg::~CClientDlg()
{
    m_icon.Release();
}

// A store given to the constructor wins over the process-wide one, so code in this class should go
// through here instead of calling GetInstance.
CDbManager& CClientDlg::Store() const
{
    return m_store != nullptr ? *m_store : *CDbManager::GetInstance();
}

// Without a host the dialog counts as offline, so a true result also tells the caller that GetHost
// is not null.
bool CClientDlg::IsOnline() const
{
    return GetHost() != nullptr && GetHost()->IsOnline();
}

// Sex "0" selects the male picture and any other value, an empty one included, the female. That
// path stays in use when the dialog is offline, no download starts or the download brings no file.
void CClientDlg::InitAvatarPath()
{
    // The default picture first: the teacher's own comes from the service on a worker, which a slow
    // service must not turn into a window that does not answer.
    m_avatarPath = Utils::GetAppFolder() + (m_user.sex == "0" ? kMaleAvatar : kFemaleAvatar);
    LessonHost* owner = GetHost();
    if (!IsOnline() || !owner->GetUserCache())
        return;
    // The result is made before the worker starts and is owned by both sides, so it stays valid
    // for the worker even if the dialog goes away first.
    m_faceResult = std::make_shared<UserFaceResult>();
    if (!CUserFaceDownload::Start(owner->GetUserCache(), m_user.uid, m_user.face_md5, m_user.face, m_faceResult,
                                  GetHwnd(), UWM_USER_FACE_READY))
        m_faceResult.reset();
}

void CClientDlg::OnUserFaceReady()
{
    if (!m_faceResult)
        return;
    std::wstring path;
    {
        // The path is copied under the lock because the worker shares this object. The uid check
        // drops a picture that was fetched for a different user than the one now in m_user.
        std::lock_guard<std::mutex> guard(m_faceResult->lock);
        if (m_faceResult->uid == m_user.uid)
            path = m_faceResult->path;
    }
    // An empty path means there is no usable picture, and the default one stays.
    if (path.empty())
        return;
    m_avatarPath = path;
    Invalidate();
}

BOOL CClientDlg::OnInitDialog()
{
    LessonHost* owner = GetHost();
    // Offline, the signed-in user comes from the store without a chosen school: take the first one.
    if (owner != nullptr && !IsOnline() && owner->GetCurSchoolKey().empty()) {
        // The store is read only when the user has no schools yet. If that load fails, the list
        // stays empty and no school is set.
        if (m_user.schools.empty()) {
            UserInfo stored;
            if (Store().LoadCurrentUser(stored))
                m_user.schools = stored.schools;
        }
        if (!m_user.schools.empty())
            owner->SetCurSchoolKey(m_user.schools.front()->xxmc);
    }
    InitAvatarPath();

    SkinFrame();
    SetButtonImages();
    m_unusedCombo.AttachDlgItem(kClientUnusedComboId, GetHwnd());
    m_schoolCombo.AttachDlgItem(kClientSchoolComboId, GetHwnd());
    SkinLib::CComboStyleSetting comboSetting(m_schoolCombo.GetHwnd());
    if (auto* combo = dynamic_cast<SkinLib::CSkinCombobox*>(comboSetting.GetSkinObject())) {
        SkinLib::TextFrameStyle style;
        // The style is changed in a copy and written back whole, so the fields not set here keep
        // their values.
        if (combo->GetTextFrameStyle(style) && combo->m_frameStyle) {
            style.m_textColor = kSchoolTextColor;
            style.m_frameWidth = 0;
            *combo->m_frameStyle = style;
        }
    }
    // FillSchoolCombo indexes the school list without a check, so it must not run on an empty one.
    if (!m_user.schools.empty())
        FillSchoolCombo();
    // Comes after the combo is filled, since that can replace the current school key and with it
    // the class list used here.
    if (owner != nullptr)
        EnsureClassSettings(Store(), GetSchoolClassList(m_user, owner->GetCurSchoolKey()));
    // Has to follow SetButtonImages, because it may hide the settings button, and precede
    // CreateToolTips, which reads the user type from the links built here.
    StoreUserType();

    m_panel = std::make_shared<CSbViewsPanel>(*this);
    m_panel->Create(GetHwnd());
    m_panel->ShowWindow(SW_SHOWNORMAL);
    m_panel->ShowLauncher(true);
    // Posted, so it is handled after this method has returned and the tooltips it updates exist.
    PostMessage(UWM_APPS_PANEL_TOGGLED, 1, 0);

    m_icon = SkinLib::SharedIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId)));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon.Get()));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon.Get()));
    m_firstShow = true;
    // The panel must exist by now, since its tiles get tooltips too.
    CreateToolTips();
    Layout();
    // FALSE tells the dialog manager not to set the focus to the default control.
    return FALSE;
}

void CClientDlg::SkinFrame()
{
    SkinLib::CWndStyleSetting frameSetting(GetHwnd());
    SkinLib::CStyleSetting::AttachSkinObject(GetHwnd(), &frameSetting);
    if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(frameSetting.GetSkinObject())) {
        frame->SetBackImage((Utils::GetAppFolder() + kFramePicture).c_str());
        frame->m_pictureBack = 1;
        frame->m_drawCaptionBorder = 1;
        frame->m_captionBorderWidth = 1;
        frame->m_captionHeight = kCaptionHeight;
    }
}

// Gives 0 when the frame has no skin; positions taken from the picture are then used without a
// shift.
int CClientDlg::CaptionHeight() const
{
    SkinLib::CStyleSetting setting(GetHwnd());
    const auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(setting.GetSkinObject());
    return frame != nullptr ? frame->m_captionHeight : 0;
}

void CClientDlg::SetButtonImages()
{
    Win32xx::CButton* buttons[] = {&m_backButton, &m_settingsButton, &m_questionsButton, &m_recordButton};
    const std::wstring folder = Utils::GetAppFolder();
    for (size_t i = 0; i < std::size(kImageButtons); ++i) {
        Win32xx::CButton& button = *buttons[i];
        button.AttachDlgItem(kImageButtons[i].id, GetHwnd());
        SkinLib::CButtonStyleSetting setting(button.GetHwnd());
        auto* skin = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject());
        // Only a button whose picture loaded is resized to it. The message is sent, not posted, so
        // the new size is in place when Layout measures the button.
        if (skin != nullptr && skin->m_style->SetImageFile((folder + kImageButtons[i].picture).c_str()) != 0) {
            skin->m_textOverImage = 0;
            button.SendMessage(UWM_SKINBUTTON_AUTOSIZE, 0, 0);
        }
    }
}

void CClientDlg::FillSchoolCombo()
{
    LessonHost* owner = GetHost();
    const std::string current = owner ? owner->GetCurSchoolKey() : std::string();
    m_schoolCombo.ResetContent();
    // Row 0 stays selected when no school matches the current key.
    int selected = 0;
    for (size_t i = 0; i < m_user.schools.size(); ++i) {
        m_schoolCombo.AddString(Utils::Utf8ToWide(m_user.schools[i]->xxmc).c_str());
        if (m_user.schools[i]->xxmc == current && selected == 0)
            selected = static_cast<int>(i);
    }
    m_schoolCombo.SetCurSel(selected);
    // The selected row is written back to the host, so a key that names none of the user's schools
    // is replaced by the one shown.
    if (owner != nullptr)
        owner->SetCurSchoolKey(m_user.schools[selected]->xxmc);
}

void CClientDlg::StoreUserType()
{
    LessonHost* owner = GetHost();
    // An empty or non-numeric type becomes 0.
    const int userType = std::atoi(m_user.identitytype.c_str());
    int duty = 1;
    // Only a teacher with a host gets a duty mark worked out from the classes. Everyone else keeps
    // 1 and loses the settings button.
    if (userType == WebAppLinks::kTeacher && owner != nullptr)
        duty = ClassDutyMark(GetSchoolClassList(m_user, owner->GetCurSchoolKey()));
    else
        m_settingsButton.ShowWindow(SW_HIDE);
    if (owner == nullptr)
        return;
    owner->BuildWebAppLinks(userType, duty);
}

void CClientDlg::CreateToolTips()
{
    if (m_toolTips.IsWindow())
        m_toolTips.Destroy();
    m_toolTips.Create(GetHwnd());
    m_toolTips.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_toolTips.AddTool(m_backButton.GetHwnd(), kBackToSignIn);
    m_toolTips.AddTool(m_settingsButton.GetHwnd(), L"设置");
    if (!m_panel)
        return;
    // Tile i takes name i of the teacher or student table, so the tables must follow the order of
    // the tiles.
    const auto& tiles = m_panel->GetAppView().GetTiles();
    const bool teacher = GetHost() != nullptr && GetHost()->GetWebAppLinks().userType == WebAppLinks::kTeacher;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i]->IsWindow())
            m_toolTips.AddTool(tiles[i]->GetHwnd(), teacher ? kTeacherTileNames[i] : kStudentTileNames[i]);
    }
}

void CClientDlg::UpdateBackTooltip(bool launcher)
{
    // The text follows what OnBack will do: leave for sign-in from the launcher, or return to the
    // launcher from the class list.
    if (m_toolTips.IsWindow())
        m_toolTips.UpdateTipText(m_backButton.GetHwnd(), launcher ? kBackToSignIn : kBackToApps);
    if (m_panel && m_panel->IsWindow())
        m_panel->Invalidate();
}

void CClientDlg::Layout()
{
    // WM_SIZE can arrive before OnInitDialog has attached the controls; there is nothing to
    // measure or move then.
    if (!m_backButton.IsWindow())
        return;
    const int a = CaptionHeight();
    const RECT client = GetClientRect();
    // With a caption of 41 the panel starts at 158 - 41 = 117. The client's top is 0, so its
    // height is 364.
    if (m_panel && m_panel->IsWindow())
        m_panel->MoveWindow(client.left, client.top - a + kPanelTop, client.right - client.left,
                            kPanelBottom - client.top, TRUE);
    const SIZE questions = WindowSize(m_questionsButton);
    m_questionsButton.MoveWindow(75, 56, questions.cx, questions.cy, TRUE);
    // Moving a control to zero size takes it out of sight while its window stays attached.
    m_recordButton.MoveWindow(0, 0, 0, 0, TRUE);
    m_unusedCombo.MoveWindow(0, 0, 0, 0, TRUE);
    const SIZE back = WindowSize(m_backButton);
    // With a caption of 41 and a button 30 high this gives 522 - 30 - 15 / 2 = 485, the halving
    // being integer division.
    const int bottomY = kBottomRowBase - back.cy - (a - 26) / 2;
    m_backButton.MoveWindow(8, bottomY, back.cx, back.cy, TRUE);
    m_settingsButton.MoveWindow(38, bottomY, back.cx, back.cy, TRUE);
    // The settings button ends at 38 + back.cx, so the version text starts 30 pixels to its right.
    // OnDraw uses this value, so Layout must run before painting.
    m_versionX = back.cx + 68;
    const SIZE combo = WindowSize(m_schoolCombo);
    m_schoolCombo.MoveWindow(75, 72 - a, client.right - 105, combo.cy, TRUE);
    // Offline, this overrides the placement above and leaves the questions button without a size.
    if (!IsOnline())
        m_questionsButton.MoveWindow(75, 56, 0, 0, TRUE);
}

void CClientDlg::OnDraw(Win32xx::CDC* dc)
{
    const int a = CaptionHeight();
    const RECT client = GetClientRect();
    Gdiplus::Graphics graphics(dc->GetHDC());
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    const HDC hdc = dc->GetHDC();
    const float width = static_cast<float>(client.right);

    LOGFONTW nameFont = Utils::SystemFonts::Instance()->Status();
    nameFont.lfWeight = FW_BOLD;
    DrawLine(graphics, hdc, ClientDisplayName(m_user, IsOnline()), nameFont, kNameColor,
             Gdiplus::RectF(75.0f, static_cast<float>(50 - a), width - 75.0f, 24.0f), Gdiplus::StringAlignmentNear,
             Gdiplus::StringAlignmentNear);

    LOGFONTW titleFont = Utils::SystemFonts::Instance()->Status();
    titleFont.lfHeight -= 2;
    titleFont.lfWeight = FW_NORMAL;
    DrawLine(graphics, hdc, L"我的应用", titleFont, Gdiplus::Color(0xFE, 0, 0, 0),
             Gdiplus::RectF(33.0f, static_cast<float>(130 - a), width - 33.0f, 24.0f), Gdiplus::StringAlignmentNear,
             Gdiplus::StringAlignmentNear);
    if (IsOnline())
        DrawLine(graphics, hdc, Utils::Utf8ToWide(m_user.num), titleFont, kReminderColor,
                 Gdiplus::RectF(100.0f, 58.0f, width - 100.0f, 24.0f), Gdiplus::StringAlignmentNear,
                 Gdiplus::StringAlignmentNear);

    // The user's picture is the service's file: checked before a decoder takes its claims.
    if (Utils::IsDecodablePictureFile(m_avatarPath.c_str())) {
        // The file is opened again at each paint, so a new m_avatarPath needs only an Invalidate
        // to show up.
        Gdiplus::Image avatar(m_avatarPath.c_str());
        if (avatar.GetLastStatus() == Gdiplus::Ok)
            graphics.DrawImage(&avatar, 10, 52 - a, kAvatarSize, kAvatarSize);
    }

    LOGFONTW versionFont = Utils::SystemFonts::Instance()->Caption();
    // Moves the height one step towards zero whichever sign it has: -12 becomes -11 and 12 becomes
    // 11, a slightly smaller font.
    versionFont.lfHeight += versionFont.lfHeight < 0 ? 1 : -1;
    const std::wstring version = L"版本：" + Utils::Utf8ToWide(Utils::GetAppVersion());
    // The box ends 10 pixels before the right edge and the text is aligned to that end.
    DrawLine(graphics, hdc, version, versionFont, kVersionColor,
             Gdiplus::RectF(static_cast<float>(m_versionX), static_cast<float>(client.bottom - kVersionHeight),
                            static_cast<float>(client.right - m_versionX - 10), static_cast<float>(kVersionHeight)),
             Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentCenter);
}

INT_PTR CClientDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The break lets the default handling see the size change as well.
        Layout();
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kClientSchoolComboId && HIWORD(wParam) == CBN_SELCHANGE) {
            OnSchoolChanged();
            return TRUE;
        }
        break;
    case WM_SHOWWINDOW:
        // Default handling runs first and the window is centred after it. Clearing the flag keeps
        // later shows from moving a window the user has placed.
        if (wParam != 0 && m_firstShow) {
            const INT_PTR result = DialogProcDefault(message, wParam, lParam);
            CenterOnWorkArea();
            m_firstShow = false;
            return result;
        }
        break;
    case UWM_CLASS_SELECTED:
        OnClassSelected(wParam, lParam);
        return TRUE;
    case UWM_APPS_PANEL_TOGGLED:
        UpdateBackTooltip(wParam == 1);
        return TRUE;
    case UWM_USER_FACE_READY:
        OnUserFaceReady();
        return TRUE;
    default:
        break;
    }
    return DialogProcDefault(message, wParam, lParam);
}

BOOL CClientDlg::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case kClientBackButtonId:
        OnBack();
        return TRUE;
    case kClientQuestionsButtonId:
        OpenWebPage(kQuestionsPage);
        return TRUE;
    case kClientSettingsButtonId:
        OpenSettings();
        return TRUE;
    default:
        return FALSE;
    }
}

void CClientDlg::OnBack()
{
    // With no panel there is no level to go back to, so it is treated like the launcher and the
    // dialog ends with 2.
    if (!m_panel || m_panel->IsLauncherShown()) {
        Close(2);
        return;
    }
    m_panel->ShowLauncher(true);
    PostMessage(UWM_APPS_PANEL_TOGGLED, 1, 0);
}

void CClientDlg::ShowClassView()
{
    if (!m_panel)
        return;
    m_panel->ShowLauncher(false);
    PostMessage(UWM_APPS_PANEL_TOGGLED, 0, 0);
}

void CClientDlg::OnSchoolChanged()
{
    LessonHost* owner = GetHost();
    // The combo reports -1 when nothing is selected.
    const int selected = m_schoolCombo.GetCurSel();
    if (owner == nullptr || selected < 0 || !m_panel)
        return;
    const std::string school = Utils::WideToUtf8(m_schoolCombo.GetLBText(selected).c_str());
    // Choosing the current school again changes nothing and saves rebuilding the buttons.
    if (school == owner->GetCurSchoolKey())
        return;
    owner->SetCurSchoolKey(school);
    // The key is set before this message goes out, because the rebuild reads the class list of the
    // host's current school.
    m_panel->PostMessage(UWM_REBUILD_CLASS_LIST, 0, 0);
}

void CClientDlg::OnClassSelected(WPARAM wParam, LPARAM lParam)
{
    LessonHost* owner = GetHost();
    // If the host refuses the class, the dialog stays open and the user can choose another.
    if (owner == nullptr || !owner->SelectClass(static_cast<int>(wParam)))
        return;
    // The handle is fetched before Close, so the message can still be posted to the host once this
    // dialog is ending.
    const HWND target = owner->GetHwnd();
    Close(1);
    ::PostMessageW(target, UWM_CLASS_SELECTED, wParam, lParam);
}

void CClientDlg::OpenWebPage(const std::string& page)
{
    LessonHost* owner = GetHost();
    if (owner == nullptr)
        return;
    // For "askList" the address is the link base followed by /Client/User/askList and the access
    // token as its query.
    const std::string url =
        owner->GetWebClient().GetLinkBase() + "/Client/User/" + page + "?token=" + owner->GetAccessToken();
    Utils::OpenUrlInBundledBrowser(Utils::AnsiToWide(url));
}

void CClientDlg::OpenSettings()
{
    // The rows are saved to the store this dialog uses, where the card service reads its class's row.
    ClassConfigContext context;
    context.store = &Store();
    context.programFolder = Utils::GetAppFolder();
    // Without a host the settings open with no classes.
    if (LessonHost* owner = GetHost())
        context.classes = GetSchoolClassList(m_user, owner->GetCurSchoolKey());
    CConfigDlg settings(std::move(context));
    settings.DoModal(GetHwnd());
}

void CClientDlg::CenterOnWorkArea()
{
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const SIZE size = WindowSize(*this);
    // The zero width and height are ignored because of SWP_NOSIZE; only the position changes.
    SetWindowPos(nullptr, (work.right - work.left - size.cx) / 2, (work.bottom - work.top - size.cy) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
