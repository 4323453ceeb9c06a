#include "workspace/XtGroupPanel.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "shell/AppMessages.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/ToolTips.h"
#include "shell/GdiplusHold.h"
#include "workspace/PanelPlacement.h"
#include "shell/ResPaneStyle.h"

#include <algorithm>

namespace {

constexpr UINT kEmptyTemplate = 136;
constexpr Gdiplus::ARGB kTitleColor = 0xFF000000;
// The delete button and the header buttons keep this far from the right edge and from each other.
constexpr int kButtonGap = 15;
const wchar_t kGroupCaption[] = L"习题组";
const wchar_t kDeleteTip[] = L"从习题组中移除";
const RECT kFirstSlot = {0, 0, 10, 10};

// A picture of "Skins\Client\"; it keeps GDI+ up for as long as it lives, which for the shared ones is
// until the process ends.
std::shared_ptr<Gdiplus::Bitmap> LoadClientPicture(const wchar_t* name)
{
    auto gdiplus = std::make_shared<GdiplusHold>();
    return GdiplusHold::Share(Utils::LoadBitmapFile((Utils::GetAppFolder() + L"Skins\\Client\\" + name).c_str()),
                              gdiplus);
}

// The rows' delete picture, read once.
const std::shared_ptr<Gdiplus::Bitmap>& DeletePicture()
{
    static const std::shared_ptr<Gdiplus::Bitmap> picture = LoadClientPicture(L"删除习题.png");
    return picture;
}

// The tooltip window of every row, made with the first row and kept until the process ends.
SkinLib::CToolTips& RowTips()
{
    static SkinLib::CToolTips tips;
    if (!tips.IsWindow()) {
        tips.Create(nullptr);
        tips.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return tips;
}

// Gives the button its four-state picture; its size is one state of it, {0, 0} without a picture.
SIZE SkinFourStateButton(Win32xx::CButton& button, const std::shared_ptr<Gdiplus::Bitmap>& picture)
{
    if (!picture || !button.IsWindow())
        return {0, 0};
    SkinLib::CButtonStyleSetting setting(button.GetHwnd());
    setting.SetImage(4, SkinLib::kDrawImageStrip, picture);
    return {static_cast<LONG>(picture->GetWidth() / 4), static_cast<LONG>(picture->GetHeight())};
}

SIZE ButtonSize(const Win32xx::CButton& button, const std::shared_ptr<Gdiplus::Bitmap>& picture)
{
    if (picture)
        return {static_cast<LONG>(picture->GetWidth() / 4), static_cast<LONG>(picture->GetHeight())};
    const RECT rect = button.GetWindowRect();
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void PostToLessonWindow(HWND from, UINT message, WPARAM wParam, LPARAM lParam)
{
    ::PostMessageW(::GetAncestor(from, GA_ROOT), message, wParam, lParam);
}

} // namespace

CGrpXtInfoPane::CGrpXtInfoPane(XtGroupHost& host) : SkinLib::CPanel(kXtGroupRowTemplate), m_host(host)
{
}

CGrpXtInfoPane::~CGrpXtInfoPane()
{
    if (IsWindow())
        Destroy();
}

void CGrpXtInfoPane::SetResource(const CourseResPtr& res)
{
    m_res = res;
    if (res) {
        res->inGroup = true;
        m_title = FormatResTitle(*res).c_str();
        m_titleWidth = MeasurePaneText(m_title, ResPaneStyle::Get().rowFont);
    }
}

void CGrpXtInfoPane::SetNames(const Win32xx::CString& categoryName, const Win32xx::CString& courseTitle)
{
    m_categoryName = categoryName;
    m_courseTitle = courseTitle;
}

BOOL CGrpXtInfoPane::OnInitDialog()
{
    SkinLib::CPanel::OnInitDialog();
    m_delete.AttachDlgItem(kXtRowDeleteId, GetHwnd());
    SkinFourStateButton(m_delete, DeletePicture());
    SkinLib::CToolTips& tips = RowTips();
    if (tips.IsWindow()) {
        tips.AddTool(GetHwnd(), m_title.c_str());
        tips.AddTool(m_delete.GetHwnd(), kDeleteTip);
    }
    return TRUE;
}

void CGrpXtInfoPane::OnDestroy()
{
    SkinLib::CToolTips& tips = RowTips();
    if (tips.IsWindow()) {
        tips.DelTool(GetHwnd());
        tips.DelTool(m_delete.GetHwnd());
    }
    if (m_res)
        m_res->inGroup = false;
    SkinLib::CPanel::OnDestroy();
}

int CGrpXtInfoPane::GetHeight()
{
    return IsWindow() && IsWindowVisible() ? ResPaneStyle::Get().rowHeight : 0;
}

BOOL CGrpXtInfoPane::Layout(UINT, int cx, int cy)
{
    if (cx == 0 || cy == 0)
        return FALSE;
    const int h = ResPaneStyle::Get().rowHeight;
    const SIZE button = ButtonSize(m_delete, DeletePicture());
    if (m_delete.IsWindow()) {
        m_delete.MoveWindow(cx - button.cx - kButtonGap, (cy - button.cy) / 2, button.cx, button.cy, TRUE);
        m_delete.EnableWindow(!m_host.IsXtGroupOpened());
    }
    const int width = std::max(0, std::min(cx - 2 * h - kButtonGap, m_titleWidth));
    m_textBox = {h, 0, h + width, cy};
    Invalidate(FALSE);
    return TRUE;
}

void CGrpXtInfoPane::Relayout()
{
    if (!IsWindow())
        return;
    const RECT client = GetClientRect();
    Layout(SIZE_RESTORED, client.right, client.bottom);
}

BOOL CGrpXtInfoPane::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    DrawResRowBackground(graphics, *client);
    return TRUE;
}

void CGrpXtInfoPane::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(*this, dc, [&](Gdiplus::Graphics& graphics, const RECT& client) {
        DrawResRowBackground(graphics, client);
        DrawPaneText(graphics, m_title, *ResPaneStyle::Get().rowGdiFont, kTitleColor, m_textBox);
    });
}

BOOL CGrpXtInfoPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kXtRowDeleteId)
        return SkinLib::CPanel::OnCommand(wParam, lParam);
    PostToLessonWindow(GetHwnd(), UWM_XTGROUP_REMOVE, 0, reinterpret_cast<LPARAM>(this));
    return TRUE;
}

CXtGrpViewPanel::CXtGrpViewPanel(XtGroupHost& host) : SkinLib::CViewPanel(kEmptyTemplate), m_host(host)
{
}

CXtGrpViewPanel::~CXtGrpViewPanel()
{
    m_rows.clear();
    if (IsWindow())
        Destroy();
}

CGrpXtInfoPane* CXtGrpViewPanel::AddRow(const Win32xx::CString& categoryName, const Win32xx::CString& courseTitle,
                                        const CourseResPtr& res)
{
    auto row = std::make_shared<CGrpXtInfoPane>(m_host);
    row->SetResource(res);
    row->SetNames(categoryName, courseTitle);
    CreateChildPanel(*row, GetHwnd(), kFirstSlot);
    Utils::ScopedLock lock(m_rowsLock);
    m_rows.push_back(row);
    return row.get();
}

CGrpXtInfoPane* CXtGrpViewPanel::FindRowByAddress(LPARAM row) const
{
    for (const std::shared_ptr<CGrpXtInfoPane>& each : m_rows) {
        if (reinterpret_cast<LPARAM>(each.get()) == row)
            return each.get();
    }
    return nullptr;
}

void CXtGrpViewPanel::RemoveRow(CGrpXtInfoPane* row)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [row](const std::shared_ptr<CGrpXtInfoPane>& each) { return each.get() == row; });
    if (found == m_rows.end())
        return;
    // Held until the end: the row's names are read after its window is gone.
    const std::shared_ptr<CGrpXtInfoPane> kept = *found;
    const CourseResPtr res = kept->GetResource();
    if (res)
        res->inGroup = false;
    if (kept->IsWindow())
        kept->Destroy();
    if (res)
        m_host.RestoreGroupExercise(res, kept->GetCourseTitle(), kept->GetCategoryName());
    Utils::ScopedLock lock(m_rowsLock);
    m_rows.erase(std::find(m_rows.begin(), m_rows.end(), kept));
}

void CXtGrpViewPanel::ClearRows()
{
    const std::vector<std::shared_ptr<CGrpXtInfoPane>> rows = m_rows;
    for (const std::shared_ptr<CGrpXtInfoPane>& row : rows) {
        if (row->IsWindow())
            row->Destroy();
        if (const CourseResPtr& res = row->GetResource())
            m_host.RestoreGroupExercise(res, row->GetCourseTitle(), row->GetCategoryName());
    }
    Utils::ScopedLock lock(m_rowsLock);
    m_rows.clear();
    m_yOffset = 0;
}

CGrpXtInfoPane* CXtGrpViewPanel::FindRow(const std::string& kcid, const std::string& zyid) const
{
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows) {
        const CourseResPtr& res = row->GetResource();
        if (res && res->zyid == zyid && (res->kcid == kcid || res->savedKcid == kcid))
            return row.get();
    }
    return nullptr;
}

bool CXtGrpViewPanel::IsInGroup(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                                const CourseResInfo& res) const
{
    Utils::ScopedLock lock(m_rowsLock);
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const std::shared_ptr<CGrpXtInfoPane>& row) {
        return row->GetCategoryName() == categoryName && row->GetCourseTitle() == courseTitle && row->GetResource() &&
            CourseResInfo::IsSameResource(*row->GetResource(), res);
    });
}

std::vector<CourseResPtr> CXtGrpViewPanel::GetResources() const
{
    std::vector<CourseResPtr> resources;
    Utils::ScopedLock lock(m_rowsLock);
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows)
        resources.push_back(row->GetResource());
    return resources;
}

std::vector<XtGroupInfoPtr> CXtGrpViewPanel::GetGroupInfos() const
{
    std::vector<XtGroupInfoPtr> infos;
    Utils::ScopedLock lock(m_rowsLock);
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows) {
        auto info = std::make_shared<XtGroupInfo>();
        info->courseTitle = row->GetCourseTitle();
        info->categoryName = row->GetCategoryName();
        info->res = row->GetResource();
        infos.push_back(info);
    }
    return infos;
}

void CXtGrpViewPanel::FillLayeredResView(LayeredResList& list) const
{
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows) {
        if (row->GetResource())
            list.AddResource(kGroupCaption, Win32xx::CString(), row->GetResource(), false);
    }
}

void CXtGrpViewPanel::RelayoutRows()
{
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows)
        row->Relayout();
}

int CXtGrpViewPanel::GetHeight()
{
    int height = 0;
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows)
        height += row->GetHeight();
    return height;
}

int CXtGrpViewPanel::GetScrollUnit()
{
    return ResPaneStyle::Get().rowHeight;
}

BOOL CXtGrpViewPanel::Layout(UINT, int cx, int)
{
    int y = 0;
    for (const std::shared_ptr<CGrpXtInfoPane>& row : m_rows) {
        const int height = row->GetHeight();
        row->MoveWindow(0, y, cx, height, TRUE);
        y += height;
    }
    return TRUE;
}

BOOL CXtGrpViewPanel::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    DrawWorkspaceBackground(graphics, *client);
    return TRUE;
}

void CXtGrpViewPanel::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(
        *this, dc, [](Gdiplus::Graphics& graphics, const RECT& client) { DrawWorkspaceBackground(graphics, client); });
}

CXtGrpPane::CXtGrpPane(XtGroupHost& host) : SkinLib::CPanel(kXtGroupHeaderTemplate), m_host(host)
{
}

CXtGrpPane::~CXtGrpPane()
{
    if (IsWindow())
        Destroy();
}

BOOL CXtGrpPane::OnInitDialog()
{
    m_clear.AttachDlgItem(kXtGroupClearId, GetHwnd());
    m_open.AttachDlgItem(kXtGroupOpenId, GetHwnd());
    m_close.AttachDlgItem(kXtGroupCloseId, GetHwnd());
    m_images[0] = LoadClientPicture(L"重新组题.png");
    m_images[1] = LoadClientPicture(L"打开习题组.png");
    m_images[2] = LoadClientPicture(L"关闭习题组.png");
    SkinFourStateButton(m_clear, m_images[0]);
    SkinFourStateButton(m_open, m_images[1]);
    SkinFourStateButton(m_close, m_images[2]);
    SkinLib::CToolTips& tips = RowTips();
    if (tips.IsWindow()) {
        tips.AddTool(m_clear.GetHwnd(), L"清空习题组");
        tips.AddTool(m_close.GetHwnd(), L"关闭习题组窗口");
        tips.AddTool(m_open.GetHwnd(), L"打开习题组");
    }
    return SkinLib::CPanel::OnInitDialog();
}

void CXtGrpPane::UpdateButtons(size_t rows)
{
    if (!IsWindow())
        return;
    m_open.EnableWindow(rows >= 2);
    m_clear.EnableWindow(rows >= 1 && !m_host.IsXtGroupOpened());
    m_close.EnableWindow(TRUE);
}

int CXtGrpPane::GetHeight()
{
    return IsWindow() && IsWindowVisible() ? ResPaneStyle::Get().rowHeight : 0;
}

BOOL CXtGrpPane::Layout(UINT, int cx, int cy)
{
    int right = cx;
    Win32xx::CButton* buttons[] = {&m_close, &m_open, &m_clear};
    const std::shared_ptr<Gdiplus::Bitmap> pictures[] = {m_images[2], m_images[1], m_images[0]};
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]->IsWindow())
            continue;
        const SIZE size = ButtonSize(*buttons[i], pictures[i]);
        right -= kButtonGap + size.cx;
        buttons[i]->MoveWindow(right, (cy - size.cy) / 2, size.cx, size.cy, TRUE);
    }
    Invalidate(FALSE);
    return TRUE;
}

BOOL CXtGrpPane::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    DrawResGroupHeader(graphics, *client, kGroupCaption, client->right);
    return TRUE;
}

void CXtGrpPane::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(*this, dc, [&](Gdiplus::Graphics& graphics, const RECT& client) {
        // The caption stops short of the leftmost button.
        const RECT clear = m_clear.IsWindow() ? m_clear.GetWindowRect() : RECT{};
        POINT left = {clear.left, clear.top};
        ::ScreenToClient(GetHwnd(), &left);
        DrawResGroupHeader(graphics, client, kGroupCaption, m_clear.IsWindow() ? left.x - 5 : client.right);
    });
}

BOOL CXtGrpPane::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case kXtGroupClearId:
        PostToLessonWindow(GetHwnd(), UWM_XTGROUP_RESET, 0, 0);
        break;
    case kXtGroupCloseId:
        PostToLessonWindow(GetHwnd(), UWM_XTGROUP_PANEL_TOGGLE, 0, 0);
        break;
    case kXtGroupOpenId:
        PostToLessonWindow(GetHwnd(), UWM_XTGROUP_OPEN, 0, 0);
        break;
    default:
        break;
    }
    return TRUE;
}

CXtGroupInfoPanel::CXtGroupInfoPanel(XtGroupHost& host) : SkinLib::CScrollPanel(kEmptyTemplate), m_view(host)
{
}

CXtGroupInfoPanel::~CXtGroupInfoPanel()
{
    if (IsWindow())
        Destroy();
}

BOOL CXtGroupInfoPanel::OnInitDialog()
{
    SkinLib::CScrollPanel::OnInitDialog();
    CreateChildPanel(m_view, GetHwnd(), kFirstSlot);
    m_view.ShowWindow(SW_SHOW);
    ::SetWindowLongW(GetHwnd(), GWL_STYLE, ::GetWindowLongW(GetHwnd(), GWL_STYLE) | WS_VSCROLL);
    SetActiveView(&m_view);
    return TRUE;
}

void CXtGroupInfoPanel::Relayout()
{
    RelayoutScrollPanel(*this, m_view);
}

void CXtGroupInfoPanel::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(
        *this, dc, [](Gdiplus::Graphics& graphics, const RECT& client) { DrawWorkspaceBackground(graphics, client); });
}

CXtGroupPanel::CXtGroupPanel(XtGroupHost& host)
    : SkinLib::CPanel(kEmptyTemplate), m_header(std::make_shared<CXtGrpPane>(host)), m_infoPanel(host)
{
}

CXtGroupPanel::~CXtGroupPanel()
{
    if (IsWindow())
        Destroy();
}

BOOL CXtGroupPanel::OnInitDialog()
{
    CreateChildPanel(*m_header, GetHwnd(), kFirstSlot);
    CreateChildPanel(m_infoPanel, GetHwnd(), kFirstSlot);
    m_header->UpdateButtons(GetView().GetRows().size());
    return SkinLib::CPanel::OnInitDialog();
}

void CXtGroupPanel::Refresh()
{
    m_infoPanel.Relayout();
    m_header->UpdateButtons(GetView().GetRows().size());
}

BOOL CXtGroupPanel::Layout(UINT, int cx, int cy)
{
    if (!m_header->IsWindow())
        return FALSE;
    const int h = m_header->GetHeight();
    m_header->MoveWindow(0, 0, cx, h, TRUE);
    m_infoPanel.MoveWindow(0, h, cx, cy - h, TRUE);
    return TRUE;
}

BOOL CXtGroupPanel::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    DrawWorkspaceBackground(graphics, *client);
    return TRUE;
}

void CXtGroupPanel::OnDraw(Win32xx::CDC* dc)
{
    PaintPaneBuffered(
        *this, dc, [](Gdiplus::Graphics& graphics, const RECT& client) { DrawWorkspaceBackground(graphics, client); });
}
