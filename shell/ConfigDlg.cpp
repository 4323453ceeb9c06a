/*
 * Shows a skinned settings dialog with a page button at the left and a scrollable page host
 * filling the rest. OnInitDialog builds the parts, fits them to the screen and posts a click on
 * the button, so the page first appears through the same OnCommand path as a real click. Later
 * size changes place the host again, and the page's saved message closes the dialog.
 */
#include "shell/ConfigDlg.h"

#include "shell/AppMessages.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinWnd.h"

#include <algorithm>

namespace {

const wchar_t kTitleIcon[] = L"Skins\\Client\\config.png";
const COLORREF kPageButtonFace = RGB(200, 200, 200);
const COLORREF kPageButtonPressed = RGB(237, 237, 237);
const DWORD kClientColour = 0xFFC8C8C8; // opaque RGB(200, 200, 200) as ARGB
const SIZE kPageButtonSize = {100, 25};
// The page host ends a little above the client area's bottom.
const int kHostBottomGap = 5;

} // namespace

// m_programFolder must be declared before m_pageHost: members are initialised in declaration
// order, and the folder has to be copied before the context is moved away.
CConfigDlg::CConfigDlg(ClassConfigContext context)
    : CDialog(kConfigDlgTemplate), m_programFolder(context.programFolder),
      m_pageHost(std::make_shared<CClsConfigSBDlg>(std::move(context)))
{
    m_pageButtons.push_back(std::make_shared<Win32xx::CButton>());
}

BOOL CConfigDlg::OnInitDialog()
{
    StyleFrame();
    CreatePageButton();
    m_pageHost->Create(GetHwnd());
    FitToWorkArea();
    // Needed even after FitToWorkArea, which returns early when the size already fits and then
    // causes no WM_SIZE.
    PlacePageHost();
    AddPageCallbacks();
    // Posted rather than sent, so it is handled after this method returns; OnCommand needs
    // m_pageCallbacks filled by then.
    PostMessage(WM_COMMAND, MAKEWPARAM(kFirstPageButtonId, BN_CLICKED), 0);
    ::CheckDlgButton(GetHwnd(), kFirstPageButtonId, BST_CHECKED);
    return FALSE;
}

void CConfigDlg::FitToWorkArea()
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(GetHwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    RECT window = GetWindowRect();
    // The minimum is applied last and wins over the work area. A 1200 pixel wide dialog on a 1024
    // pixel work area becomes 1024 wide, if the minimum is no larger.
    const int width = std::max<int>(kMinTrackSize.cx, std::min(window.right - window.left, work.right - work.left));
    const int height = std::max<int>(kMinTrackSize.cy, std::min(window.bottom - window.top, work.bottom - work.top));
    if (width == window.right - window.left && height == window.bottom - window.top)
        return;
    // A smaller screen than the dialog's own size gets the dialog whole on it; the page scrolls.
    SetWindowPos(nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CConfigDlg::PlacePageHost()
{
    // WM_SIZE can arrive before OnInitDialog has created the host.
    if (!m_pageHost->IsWindow())
        return;
    const RECT client = GetClientRect();
    // A client area of 800 by 600 gives the host left 100, top 0, right 800, bottom 595. The
    // clamps keep a tiny client area from producing a negative width or height.
    m_pageHost->SetPageRect({kPageButtonSize.cx, 0, std::max<LONG>(kPageButtonSize.cx, client.right),
                             std::max<LONG>(0, client.bottom - kHostBottomGap)});
}

void CConfigDlg::StyleFrame()
{
    SkinLib::CWndStyleSetting setting(GetHwnd());
    SkinLib::CStyleSetting::AttachSkinObject(GetHwnd(), &setting);
    auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(setting.GetSkinObject());
    if (frame == nullptr)
        return;
    frame->SetTitleIcon((m_programFolder + kTitleIcon).c_str());
    frame->m_clientColorStart = frame->m_clientColorEnd = kClientColour;
    frame->m_borderWidth = 0;
    frame->m_captionBorderWidth = std::min(0, frame->m_captionHeight / 2);
}

void CConfigDlg::CreatePageButton()
{
    Win32xx::CButton& button = *m_pageButtons.front();
    button.CreateEx(0, L"Button", L"讲课设置", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, kPageButtonSize.cx,
                    kPageButtonSize.cy, GetHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstPageButtonId)));
    // A control made with CreateEx starts with the system font, so it is given the dialog's own.
    button.SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
    SkinLib::CButtonStyleSetting setting(button.GetHwnd());
    SkinLib::ButtonStyle* style = setting.GetButtonStyle();
    if (style == nullptr)
        return;
    if (style->m_colors) {
        SkinLib::DefButtonSyle& colors = *style->m_colors;
        colors.m_faceStart = colors.m_faceEnd = kPageButtonFace;
        colors.m_pressedStart = colors.m_pressedEnd = kPageButtonPressed;
        colors.m_cornerRadius = 0;
        colors.m_borderWidth = 0;
    }
    style->m_focusRect = 0;
}

void CConfigDlg::AddPageCallbacks()
{
    // The position is the command id less kFirstPageButtonId: 0 shows the host, 1 hides it.
    m_pageCallbacks = {&CConfigDlg::ShowPageHost, &CConfigDlg::HidePageHost};
}

void CConfigDlg::ShowPageHost()
{
    m_pageHost->ShowWindow(SW_SHOWNORMAL);
}

void CConfigDlg::HidePageHost()
{
    m_pageHost->ShowWindow(SW_HIDE);
}

void CConfigDlg::DrawWhole()
{
    ::RedrawWindow(GetHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // A skinned box grows to its frame at its first paint and asks to be painted again at its new size.
    ::RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
}

BOOL CConfigDlg::OnCommand(WPARAM wParam, LPARAM)
{
    const int index = static_cast<int>(LOWORD(wParam)) - kFirstPageButtonId;
    // Ids outside the table, such as kFirstPageButtonId - 1 with index -1, are left unhandled.
    if (index < 0 || index >= static_cast<int>(m_pageCallbacks.size()))
        return FALSE;
    (this->*m_pageCallbacks[static_cast<size_t>(index)])();
    return FALSE;
}

INT_PTR CConfigDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UWM_CLASSCONFIG_SAVED:
        EndDialog(0);
        return 0;
    case WM_SIZE:
        // A minimised window has no client area to lay the page out in.
        if (wParam != SIZE_MINIMIZED)
            PlacePageHost();
        break;
    case WM_WINDOWPOSCHANGED: {
        // Default handling goes first because it sends WM_SIZE, so the host is in place before
        // DrawWhole paints.
        const INT_PTR result = DialogProcDefault(message, wParam, lParam);
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)
            DrawWhole();
        return result;
    }
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinTrackSize.cx, kMinTrackSize.cy};
        break;
    default:
        break;
    }
    return DialogProcDefault(message, wParam, lParam);
}
