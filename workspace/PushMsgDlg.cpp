/*
 * Shows a topmost notice at the bottom right of the work area while some lesson is not yet sent,
 * with one button to dismiss it and one to open the send dialog. Popup creates the window hidden
 * on first use, then sizes, lays out and shows it. Sending runs a nested modal loop, and a request
 * to destroy the popup meanwhile is put off until that loop has returned.
 */
#include "workspace/PushMsgDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"
#include "skin/SkinWnd.h"

#include <memory>

namespace {

const wchar_t kPopupPicture[] = L"Skins\\Client\\消息提示.png";
const wchar_t kMessageStart[] = L"还有课程没有发送给：";
const COLORREF kMessageColor = RGB(1, 2, 1);
const COLORREF kLinkColor = RGB(0, 100, 200);
const COLORREF kLinkActiveColor = RGB(0, 0, 255);
const BYTE kOpaque = 255;

} // namespace

CPushMsgDlg::CPushMsgDlg(LessonHost* controller, LessonList& lessons)
    : CDialog(kPushMsgDlgTemplate), m_controller(controller), m_lessons(lessons)
{
}

void CPushMsgDlg::SetClassName(const std::string& utf8Name)
{
    m_className = Utils::Utf8ToWide(utf8Name);
    // Kept even without a window, since OnInitDialog fills the label and the tooltip from it.
    m_message = kMessageStart + m_className;
    if (m_text.IsWindow())
        m_text.SetWindowText(m_message.c_str());
    if (m_toolTips.IsWindow())
        m_toolTips.UpdateTipText(GetHwnd(), m_message.c_str());
}

BOOL CPushMsgDlg::OnInitDialog()
{
    if (m_toolTips.IsWindow())
        m_toolTips.Destroy();
    m_toolTips.Create(GetHwnd());
    // The popup is topmost itself, so a tooltip below that level could be hidden behind it.
    m_toolTips.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetExStyle(GetExStyle() | WS_EX_LAYERED);

    m_text.AttachDlgItem(kPushMessageStaticId, GetHwnd());
    m_text.SetWindowText(m_message.c_str());
    SkinLib::CStaticStyleSetting textSetting(m_text.GetHwnd());
    if (auto* skin = dynamic_cast<SkinLib::CSkinStatic*>(textSetting.GetSkinObject()); skin && skin->m_frameStyle)
        skin->m_frameStyle->m_textColor = kMessageColor;
    GiveLinkLook(m_ignoreButton, kPushIgnoreButtonId);
    GiveLinkLook(m_sendButton, kPushSendButtonId);
    SkinFrame();
    ShowWindow(SW_HIDE);
    m_toolTips.AddTool(GetHwnd(), m_message.c_str());
    // FALSE stops the dialog manager from giving a control the focus.
    return FALSE;
}

void CPushMsgDlg::GiveLinkLook(Win32xx::CButton& button, int id)
{
    button.AttachDlgItem(id, GetHwnd());
    SkinLib::CButtonStyleSetting setting(button.GetHwnd());
    if (auto* skin = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject()))
        skin->m_link = 1;
    if (SkinLib::ButtonStyle* style = setting.GetButtonStyle()) {
        style->m_textColor = kLinkColor;
        style->m_hoverTextColor = kLinkActiveColor;
        style->m_pressedTextColor = kLinkActiveColor;
    }
}

void CPushMsgDlg::SkinFrame()
{
    const std::wstring path = Utils::GetAppFolder() + kPopupPicture;
    const std::unique_ptr<Gdiplus::Bitmap> picture(Utils::LoadBitmapFile(path.c_str()));
    // Without the picture, the size members and the frame's look stay as they were.
    if (!picture)
        return;
    m_width = static_cast<int>(picture->GetWidth());
    m_height = static_cast<int>(picture->GetHeight());
    SkinLib::CWndStyleSetting setting(GetHwnd());
    if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(setting.GetSkinObject())) {
        frame->SetClientImage(path.c_str());
        frame->m_clientPicture = 1;
    }
}

bool CPushMsgDlg::HasLessonToSend() const
{
    for (const auto& lesson : m_lessons)
        if (lesson && lesson->is_push == kLessonNotSent)
            return true;
    return false;
}

bool CPushMsgDlg::Popup()
{
    if (!HasLessonToSend())
        return false;
    // Creation runs OnInitDialog, which takes the size from the picture, so it has to precede the
    // placing below.
    if (!IsWindow() && DoModeless(nullptr) == nullptr)
        return false;
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(HWND_TOPMOST, work.right - kPopupRightMargin - m_width, work.bottom - kPopupBottomMargin - m_height,
                 m_width, m_height, SWP_NOACTIVATE);
    const RECT client = GetClientRect();
    // Placing a window at the size it already has sends no WM_SIZE, so the layout is run by hand.
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    ::SetLayeredWindowAttributes(GetHwnd(), 0, kOpaque, LWA_ALPHA);
    ShowWindow(SW_SHOWNOACTIVATE);
    return true;
}

void CPushMsgDlg::OnSize(UINT, int cx, int cy)
{
    if (!m_text.IsWindow())
        return;
    // Screen coordinates serve here because only the height is used. With a client of 300 by 150
    // and a text 20 high, both buttons start at y = 120 and the send button spans x = 250 to 290.
    const RECT text = m_text.GetWindowRect();
    const int h = text.bottom - text.top;
    m_text.MoveWindow(5, 10, cx - 5, h, TRUE);
    m_ignoreButton.MoveWindow(5, cy - h - 10, 40, h, TRUE);
    m_sendButton.MoveWindow(cx - 50, cy - h - 10, 40, h, TRUE);
}

INT_PTR CPushMsgDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return DialogProcDefault(message, wParam, lParam);
}

BOOL CPushMsgDlg::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case kPushIgnoreButtonId:
        PostMessage(WM_CLOSE);
        return TRUE;
    case kPushSendButtonId:
        OnSend();
        return TRUE;
    default:
        return FALSE;
    }
}

void CPushMsgDlg::OnSend()
{
    // The send dialog's loop can still dispatch this popup's messages, so a second click may
    // arrive while the first is inside DoModal.
    if (m_sending)
        return;
    m_optionDlg.SetClassName(m_className);
    m_optionDlg.SetLessons(&m_lessons);
    m_optionDlg.SetController(m_controller);
    m_sending = true;
    m_closeAfterSend = false;
    const INT_PTR result = m_optionDlg.DoModal(nullptr);
    m_sending = false;
    // The popup goes after the send dialog's loop has ended, through its own queue.
    if ((result == 1 || m_closeAfterSend) && IsWindow())
        PostMessage(WM_CLOSE);
}

void CPushMsgDlg::Destroy()
{
    // OnSend is still on the stack here, so the window outlives this call and OnSend posts the
    // close once DoModal returns.
    if (m_sending) {
        m_closeAfterSend = true;
        m_optionDlg.EndDialog(IDCANCEL);
        return;
    }
    CDialog::Destroy();
}

void CPushMsgDlg::OnDestroy()
{
    // Covers a window destroyed without going through Destroy(); OnSend then finds no window and
    // posts nothing.
    if (m_optionDlg.IsWindow())
        m_optionDlg.EndDialog(IDCANCEL);
    if (m_toolTips.IsWindow())
        m_toolTips.Destroy();
    CDialog::OnDestroy();
}
