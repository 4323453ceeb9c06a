/*
 * Shows the launcher tiles over a repeated background and turns clicks into the class list or a
 * web page. The constructor fixes the number of tiles from the user type, OnInitDialog creates
 * their windows, and Layout places them in rows of three. OnCommand reads the user type again on
 * each click and passes the tile's index on to find its page in the host's link list.
 */
#include "workspace/AppView.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "webclient/WebAppLinks.h"
#include "workspace/ClientDlg.h"
#include "workspace/ClientDlgRules.h"
#include "workspace/LessonHost.h"

namespace {

const wchar_t kBackgroundPicture[] = L"Skins\\Client\\我的应用背景.png";
const COLORREF kAppsBackColor = RGB(0xF3, 0xF3, 0xF3);
const int kTilesPerRow = 3;

} // namespace

CAppView::CAppView(CClientDlg& dialog) : CViewPanel(kViewPanelTemplate), m_dialog(dialog)
{
    const int count = LauncherTileCount(m_dialog.GetHost() ? m_dialog.GetHost()->GetWebAppLinks().userType : 0);
    for (int i = 0; i < count; ++i)
        m_tiles.push_back(std::make_shared<Win32xx::CButton>());
}

BOOL CAppView::OnInitDialog()
{
    CPanel::OnInitDialog();
    m_background.reset(Utils::LoadBitmapFile((Utils::GetAppFolder() + kBackgroundPicture).c_str()));
    const LessonHost* owner = m_dialog.GetHost();
    const int userType = owner ? owner->GetWebAppLinks().userType : 0;
    const int dutyMark = owner ? owner->GetWebAppLinks().dutyMark : 1;
    // Every type but the teacher's uses the three student pictures. The loop below indexes the
    // table unchecked, so the tile count must not exceed the table chosen here.
    const wchar_t* const* pictures = userType == WebAppLinks::kTeacher ? kTeacherTileImages : kStudentTileImages;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        Win32xx::CButton& tile = *m_tiles[i];
        tile.CreateEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, GetHwnd(),
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstTileId + i)));
        SkinLib::CButtonStyleSetting setting(tile.GetHwnd());
        const std::shared_ptr<Gdiplus::Bitmap> picture(
            Utils::LoadBitmapFile((Utils::GetAppFolder() + pictures[i]).c_str()));
        if (picture)
            setting.SetImage(4, SkinLib::kDrawImageStrip, picture);
        // Decided once, at creation: neither Layout nor OnCommand looks at the online state again.
        tile.EnableWindow(IsLauncherTileEnabled(userType, static_cast<int>(i), m_dialog.IsOnline(), dutyMark));
    }
    return TRUE;
}

int CAppView::GetRowHeight()
{
    return m_background ? static_cast<int>(m_background->GetHeight()) : 0;
}

int CAppView::RowCount() const
{
    // Rounds up, so a part-filled row counts: five tiles give (5 + 2) / 3 = 2 rows, three give 1.
    return static_cast<int>((m_tiles.size() + kTilesPerRow - 1) / kTilesPerRow);
}

int CAppView::GetHeight()
{
    if (m_tiles.empty())
        return GetClientRect().bottom;
    return GetRowHeight() * RowCount();
}

BOOL CAppView::Layout(UINT, int cx, int)
{
    if (m_tiles.empty() || !m_tiles[0]->IsWindow())
        return FALSE;
    // The first tile's current size serves for all. It is never among the hidden ones, so its size
    // survives for the next call.
    const RECT first = m_tiles[0]->GetWindowRect();
    const int w = first.right - first.left;
    const int h = first.bottom - first.top;
    // Three tiles leave four equal gaps: cx 1000 and w 280 give 40, so the columns start at 40,
    // 360 and 680.
    const int gap = (cx - kTilesPerRow * w) / 4;
    const int row = GetRowHeight();
    const bool student = m_dialog.GetHost() && m_dialog.GetHost()->GetWebAppLinks().userType == WebAppLinks::kStudent;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const int x = gap + static_cast<int>(i % kTilesPerRow) * (w + gap);
        const int y = (row - h + 1) / 2 + static_cast<int>(i / kTilesPerRow) * row;
        const bool hidden = student && i >= kTilesPerRow;
        m_tiles[i]->MoveWindow(x, y, hidden ? 0 : w, hidden ? 0 : h, TRUE);
    }
    return TRUE;
}

BOOL CAppView::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    const HBRUSH brush = ::CreateSolidBrush(kAppsBackColor);
    ::FillRect(dc->GetHDC(), client, brush);
    ::DeleteObject(brush);
    if (!m_background)
        return TRUE;
    const int width = client->right - client->left;
    const int pictureHeight = static_cast<int>(m_background->GetHeight());
    // A height of 0 would keep the loop below from ever advancing.
    if (pictureHeight <= 0)
        return TRUE;
    Gdiplus::Graphics graphics(dc->GetHDC());
    int y = client->top + m_yOffset;
    for (; y + pictureHeight <= client->bottom; y += pictureHeight)
        graphics.DrawImage(m_background.get(), client->left, y, width, pictureHeight);
    // The strip left at the bottom shows the picture's top rows, cropped rather than squeezed.
    // With a client height of 700, a picture height of 300 and an offset of -250, copies go to
    // -250, 50 and 350, and the last 50 pixels are filled here.
    const int rest = client->bottom - y;
    if (rest > 0) {
        const Gdiplus::Rect target(client->left, y, width, rest);
        graphics.DrawImage(m_background.get(), target, 0, 0, static_cast<int>(m_background->GetWidth()), rest,
                           Gdiplus::UnitPixel);
    }
    return TRUE;
}

// A teacher's click counts as handled only when it opens the class list, a student's in every
// case.
BOOL CAppView::OnCommand(WPARAM wParam, LPARAM)
{
    const int id = LOWORD(wParam);
    const LessonHost* owner = m_dialog.GetHost();
    const int userType = owner ? owner->GetWebAppLinks().userType : 0;
    if (userType == WebAppLinks::kTeacher)
        return OnTeacherTile(id) ? TRUE : FALSE;
    if (userType == WebAppLinks::kStudent) {
        OnStudentTile(id);
        return TRUE;
    }
    return FALSE;
}

bool CAppView::OnTeacherTile(int id)
{
    if (id <= kFirstTileId) {
        m_dialog.ShowClassView();
        return true;
    }
    OpenLauncherPage(LauncherPageOfTile(WebAppLinks::kTeacher, id - kFirstTileId));
    return false;
}

void CAppView::OnStudentTile(int id)
{
    OpenLauncherPage(LauncherPageOfTile(WebAppLinks::kStudent, id - kFirstTileId));
}

void CAppView::OpenLauncherPage(int page)
{
    const LessonHost* owner = m_dialog.GetHost();
    // A tile without its page in the link list (not built, or built for another user type) does nothing.
    if (owner == nullptr || page < 0 || page >= static_cast<int>(owner->GetWebAppLinks().urls.size()))
        return;
    Utils::OpenUrlInBundledBrowser(Utils::AnsiToWide(owner->GetWebAppLinks().urls[page]));
}
