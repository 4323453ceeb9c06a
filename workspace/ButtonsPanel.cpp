/*
 * Builds a child panel with two push buttons and their tooltips, and turns clicks into actions.
 * OnInitDialog creates the buttons first, since the pictures and tooltips need their window
 * handles; Layout does nothing until then. OnCommand tells the buttons apart by control id: one
 * opens a modal dialog that is made once and kept, the other posts a toggle message to the lesson
 * window or the parent. A connection state comes in as a message, is stored in the panel and is
 * passed on to the dialog if that exists.
 */
#include "workspace/ButtonsPanel.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/NetworkInfo.h"
#include "foundation/WidgetIdCounter.h"
#include "shell/AppMessages.h"
#include "shell/ManualDlg.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"

#include <gdiplus.h>

namespace {

constexpr UINT kEmptyPanelTemplate = 136;
constexpr SIZE kSizeWithoutPicture = {151, 40};
const wchar_t kConnectPicture[] = L"Skins\\Client\\连接.png";
const wchar_t kGroupPicture[] = L"Skins\\Client\\组题.png";
const wchar_t kConnectText[] = L"点击连接";
constexpr Gdiplus::ARGB kBackground = 0xFEEDEDED;

std::shared_ptr<Gdiplus::Bitmap> LoadPicture(const wchar_t* relativePath)
{
    return std::shared_ptr<Gdiplus::Bitmap>(Utils::LoadBitmapFile((Utils::GetAppFolder() + relativePath).c_str()));
}

std::shared_ptr<Win32xx::CButton> CreateButton(HWND parent, int id, const wchar_t* text)
{
    auto button = std::make_shared<Win32xx::CButton>();
    button->CreateEx(0, L"Button", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, parent,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    return button;
}

void GivePicture(HWND button, const std::shared_ptr<Gdiplus::Bitmap>& picture)
{
    if (!picture)
        return;
    SkinLib::CButtonStyleSetting setting(button);
    // The picture is a strip of 4 frames side by side, so Layout and GetPreferredSize take a
    // quarter of its width as the button's width.
    setting.SetImage(4, SkinLib::kDrawImageStrip, picture);
}

} // namespace

// The ids are drawn here, not in OnInitDialog, so GetConnectId and GetGroupId are valid before the
// window exists.
CButtonsPanel::CButtonsPanel()
    : SkinLib::CPanel(kEmptyPanelTemplate), m_connectId(Utils::WidgetIdCounter::Next()),
      m_groupId(Utils::WidgetIdCounter::Next())
{
}

CButtonsPanel::~CButtonsPanel() = default;

HWND CButtonsPanel::GetConnectButton() const
{
    return m_connectButton ? m_connectButton->GetHwnd() : nullptr;
}

HWND CButtonsPanel::GetGroupButton() const
{
    return m_groupButton ? m_groupButton->GetHwnd() : nullptr;
}

SIZE CButtonsPanel::GetPreferredSize() const
{
    if (!m_connectImage)
        return kSizeWithoutPicture;
    // A strip of 440 x 33 gives 440 / 4 + 16 = 126 wide and 33 + 7 = 40 high. The 16 covers the 8
    // pixels left on each side of the button.
    return {static_cast<LONG>(m_connectImage->GetWidth() / 4 + 16), static_cast<LONG>(m_connectImage->GetHeight() + 7)};
}

BOOL CButtonsPanel::OnInitDialog()
{
    SkinLib::CPanel::OnInitDialog();
    m_connectButton = CreateButton(GetHwnd(), m_connectId, L"");
    m_groupButton = CreateButton(GetHwnd(), m_groupId, L"习题组");
    m_connectImage = LoadPicture(kConnectPicture);
    m_groupImage = LoadPicture(kGroupPicture);
    GivePicture(m_connectButton->GetHwnd(), m_connectImage);
    GivePicture(m_groupButton->GetHwnd(), m_groupImage);
    CreateToolTips();
    return TRUE;
}

void CButtonsPanel::CreateToolTips()
{
    if (m_toolTips.IsWindow())
        m_toolTips.Destroy();
    m_toolTips.Create(GetHwnd());
    m_toolTips.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_toolTips.AddTool(m_connectButton->GetHwnd(), L"手动连接到Olvix客户端");
    m_toolTips.AddTool(m_groupButton->GetHwnd(), L"进入组题模式,按组进行答题");
}

BOOL CButtonsPanel::Layout(UINT /*type*/, int cx, int cy)
{
    if (!m_connectButton)
        return FALSE;
    m_groupButton->MoveWindow(0, 0, 0, 0);
    // Without its picture the button keeps the width the preferred size leaves it, so it can be pressed.
    const int width = m_connectImage ? static_cast<int>(m_connectImage->GetWidth() / 4) : kSizeWithoutPicture.cx - 16;
    // The button keeps 8 pixels from the right edge. At 151 x 40 without a picture the width is
    // 135, so x is 151 - 8 - 135 = 8 and the height is 32.
    m_connectButton->MoveWindow(cx - 8 - width, 6, width, cy - 8);
    return TRUE;
}

BOOL CButtonsPanel::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    Gdiplus::SolidBrush background{Gdiplus::Color(kBackground)};
    graphics.FillRectangle(&background, static_cast<INT>(client->left), static_cast<INT>(client->top),
                           static_cast<INT>(client->right - client->left),
                           static_cast<INT>(client->bottom - client->top));
    return TRUE;
}

void CButtonsPanel::SetConnectState(int state)
{
    m_connectState = state;
    if (m_connectButton) {
        // The label does not depend on the state.
        m_connectButton->SetWindowText(kConnectText);
        ::RedrawWindow(m_connectButton->GetHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    if (m_manualDlg)
        m_manualDlg->SetState(state);
}

void CButtonsPanel::OpenManualDlg()
{
    // The adapter's address is looked up once, when the dialog is made; later openings reuse the
    // dialog with the text it has.
    if (!m_manualDlg) {
        m_manualDlg = std::make_unique<CManualDlg>();
        Utils::LocalAdapterInfo adapter;
        Utils::GetLocalAdapterInfo(adapter);
        m_manualDlg->SetConnectText(adapter.address);
    }
    m_manualDlg->DoModal(GetParent());
}

BOOL CButtonsPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == m_connectId) {
        OpenManualDlg();
        return TRUE;
    }
    // The toggle is posted, not sent, so this handler returns before the receiver acts on it.
    if (id == m_groupId) {
        ::PostMessageW(m_lessonWindow != nullptr ? m_lessonWindow : GetParent(), UWM_XTGROUP_PANEL_TOGGLE, 0, 0);
        return TRUE;
    }
    return SkinLib::CPanel::OnCommand(wParam, lParam);
}

INT_PTR CButtonsPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UWM_SET_CONNECT_STATE) {
        SetConnectState(static_cast<int>(wParam));
        return TRUE;
    }
    return SkinLib::CPanel::DialogProc(message, wParam, lParam);
}
