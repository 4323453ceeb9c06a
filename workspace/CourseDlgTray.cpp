// The lesson window's icon in the notification area: a click brings the minimised window back, the right
// button opens the menu of the controller's application links.
#include "workspace/CourseDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "webclient/WebAppLinks.h"
#include "workspace/LessonHost.h"

namespace {

// The menu's texts by position; an entry past them shows its address.
const wchar_t* const kAppLinkNames[] = {L"课程", L"素材", L"习题", L"班级管理"};
const size_t kNamedAppLinks = sizeof(kAppLinkNames) / sizeof(kAppLinkNames[0]);
// How many entries are open to a user of type 1 and to anyone else.
const size_t kAppLinksTypeOne = 3;
const size_t kAppLinksOthers = 4;
const int kUserTypeOne = 1;

} // namespace

void CCourseDlg::OnTrayNotify(LPARAM mouseMessage)
{
    if ((mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK) && ::IsIconic(GetHwnd()))
        ShowWindow(SW_RESTORE);
    else if (mouseMessage == WM_RBUTTONUP)
        ShowTrayMenu();
}

void CCourseDlg::ShowTrayMenu()
{
    const LessonHost* owner = GetHost();
    if (owner == nullptr || owner->GetAppLinks().empty())
        return;
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr)
        return;
    const size_t open = owner->GetWebAppLinks().userType == kUserTypeOne ? kAppLinksTypeOne : kAppLinksOthers;
    for (size_t i = 0; i < owner->GetAppLinks().size(); ++i) {
        const std::wstring text = i < kNamedAppLinks ? kAppLinkNames[i] : Utils::AnsiToWide(owner->GetAppLinks()[i]);
        ::AppendMenuW(menu, MF_STRING | (i < open ? MF_ENABLED : MF_GRAYED),
                      static_cast<UINT_PTR>(kFirstAppLinkCommand + i), text.c_str());
    }
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    ::SetForegroundWindow(GetHwnd());
    TrackTrayMenu(menu, cursor);
    ::PostMessageW(GetHwnd(), WM_NULL, 0, 0);
    ::DestroyMenu(menu);
}

void CCourseDlg::TrackTrayMenu(HMENU menu, POINT screen)
{
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetHwnd(), nullptr);
}

void CCourseDlg::OpenAppLink(size_t index)
{
    const LessonHost* owner = GetHost();
    if (owner == nullptr || index >= owner->GetAppLinks().size())
        return;
    Utils::OpenUrlInBundledBrowser(Utils::AnsiToWide(owner->GetAppLinks()[index]));
}
