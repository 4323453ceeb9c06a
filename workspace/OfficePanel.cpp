/*
 * Fills a small panel with one push button dressed as a link, and runs a command-line switch when
 * it is clicked. OnInitDialog makes the button without a size, and Layout then stretches it over
 * the panel.
 */
#include "workspace/OfficePanel.h"

#include "shell/CommandLineSwitches.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"

namespace {

constexpr UINT kEmptyPanelTemplate = 136;

} // namespace

COfficePanel::COfficePanel() : SkinLib::CPanel(kEmptyPanelTemplate)
{
}

COfficePanel::~COfficePanel() = default;

BOOL COfficePanel::OnInitDialog()
{
    SkinLib::CPanel::OnInitDialog();
    m_button = std::make_shared<Win32xx::CButton>();
    m_button->CreateEx(0, L"Button", L"无法打开文档?", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, GetHwnd(),
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOfficeHelpButtonId)));
    // The style and the skin object can be had only once the button has a window, so this follows
    // CreateEx. Either may be missing, and the button then keeps its usual look.
    SkinLib::CButtonStyleSetting setting(m_button->GetHwnd());
    if (auto* link = dynamic_cast<SkinLib::CSkinButton*>(setting.GetSkinObject()))
        link->m_link = 1;
    if (SkinLib::ButtonStyle* style = setting.GetButtonStyle()) {
        style->m_textColor = 0xFF0000;
        style->m_hoverTextColor = 0x0000FF;
        style->m_pressedTextColor = 0x9650C8;
    }
    return TRUE;
}

BOOL COfficePanel::Layout(UINT /*type*/, int cx, int cy)
{
    if (!m_button)
        return FALSE;
    m_button->MoveWindow(0, 0, cx, cy);
    return TRUE;
}

BOOL COfficePanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kOfficeHelpButtonId)
        RunCommandLineSwitch(L"-office");
    // The base class gets the command too, and its result is dropped.
    SkinLib::CPanel::OnCommand(wParam, lParam);
    return FALSE;
}
