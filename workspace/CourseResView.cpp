/*
 * Keeps a tree of lesson groups, categories and resource rows as child windows of one view, which
 * an outer panel scrolls. Adding a resource finds or makes its group by course title and its
 * category by name, but only creates windows; a later layout places them, with heights counted in
 * rows. Raw row pointers indexed by resource id serve the progress updates and are valid only as
 * long as the groups. When a group is toggled, the view changes the tree first and then tells the
 * panel, which lays everything out again. Several changes can be bracketed by PauseRedraw and
 * ResumeRedraw to get one layout and one paint.
 */
#include "workspace/CourseResView.h"

#include "foundation/MemDC.h"
#include "shell/BlankDlg.h"
#include "workspace/PanelPlacement.h"
#include "shell/ResPaneStyle.h"
#include "workspace/WorkspaceMessages.h"

#include <algorithm>

namespace {

constexpr UINT kEmptyTemplate = 136;
// The top byte is the alpha; without its FF the text would be fully transparent.
constexpr Gdiplus::ARGB kBlack = 0xFF000000;
const wchar_t kNoContent[] = L"暂无内容";
// Panes are made small and placed by the next layout.
const RECT kFirstSlot = {0, 0, 10, 10};
// The gap between two groups.
constexpr int kGroupGap = 1;

// A pane without a window is skipped, so layouts may run before a header or row has been created.
// A hidden pane is still moved.
void MoveOrHide(Win32xx::CWnd& pane, int x, int y, int width, int height, bool visible)
{
    if (!pane.IsWindow())
        return;
    pane.MoveWindow(x, y, width, height, TRUE);
    pane.ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

} // namespace

// m_headerShown starts from the caller's choice and later follows collapsing and expanding; the
// heights are counted from it, not from m_showHeader.
CResInfoCat::CResInfoCat(const Win32xx::CString& name, const Win32xx::CString& courseTitle, bool showHeader)
    : m_name(name), m_courseTitle(courseTitle), m_showHeader(showHeader), m_headerShown(showHeader)
{
    m_header.SetName(name);
}

CResInfoCat::~CResInfoCat()
{
    m_rows.clear();
}

CResInfoPane* CResInfoCat::AddRow(ResRowHost& host, HWND parent, const CourseResPtr& res)
{
    // The header window is made together with the first row, so a category without rows has none.
    if (!m_header.IsWindow())
        CreateChildPanel(m_header, parent, kFirstSlot);
    auto row = std::make_shared<CResInfoPane>(host);
    // The row gets its data before DoModeless, so the data is already there when its window is
    // created.
    row->SetResource(res);
    row->SetCourseTitle(m_courseTitle);
    row->SetCategoryName(m_name);
    // Left at its template's size until the layout that follows places it: a first placement would lay
    // the row out once more for nothing.
    row->DoModeless(parent);
    m_rows.push_back(row);
    // The category keeps ownership; the returned pointer is good only until its rows are cleared.
    return row.get();
}

int CResInfoCat::GetHeight(int rowHeight) const
{
    // This has to agree with how far Layout advances y: a shown header and three rows of height 30
    // give 120, a hidden header 90.
    return rowHeight * ((m_headerShown ? 1 : 0) + static_cast<int>(m_rows.size()));
}

// y is both input and result: it comes back as the bottom of this category, where the next one
// starts.
void CResInfoCat::Layout(int x, int& y, int width, int rowHeight)
{
    const int headerHeight = m_headerShown ? rowHeight : 0;
    MoveOrHide(m_header, x, y, width, headerHeight, m_headerShown);
    y += headerHeight;
    for (const std::shared_ptr<CResInfoPane>& row : m_rows) {
        MoveOrHide(*row, x, y, width, rowHeight, true);
        y += rowHeight;
    }
}

// Nothing is moved here, but the height can change, so a layout has to follow. A category of two
// rows made without a header is two rows high at first and three after its group was collapsed and
// expanded.
void CResInfoCat::SetVisible(bool visible)
{
    // Expanding shows every category header again, the lesson-resources one included.
    m_headerShown = visible;
    if (m_header.IsWindow())
        m_header.ShowWindow(visible ? SW_SHOW : SW_HIDE);
    for (const std::shared_ptr<CResInfoPane>& row : m_rows) {
        if (row->IsWindow())
            row->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
}

CResInfoGroup::CResInfoGroup(const Win32xx::CString& courseTitle, HWND parent) : m_title(courseTitle)
{
    m_header.SetTitle(courseTitle);
    CreateChildPanel(m_header, parent, kFirstSlot);
}

CResInfoGroup::~CResInfoGroup()
{
    m_categories.clear();
}

CResInfoPane* CResInfoGroup::AddResource(ResRowHost& host, HWND parent, const Win32xx::CString& categoryName,
                                         const CourseResPtr& res, bool showHeader)
{
    // Names are unique within a group because a match is reused. showHeader therefore counts only
    // for the call that makes the category; later calls cannot change it.
    auto found = std::find_if(m_categories.begin(), m_categories.end(),
                              [&](const std::shared_ptr<CResInfoCat>& cat) { return cat->GetName() == categoryName; });
    CResInfoCat* category = found != m_categories.end() ? found->get() : nullptr;
    if (category == nullptr) {
        m_categories.push_back(std::make_shared<CResInfoCat>(categoryName, m_title, showHeader));
        category = m_categories.back().get();
        m_header.Invalidate(FALSE);
    }
    return category->AddRow(host, parent, res);
}

int CResInfoGroup::GetHeight(int rowHeight) const
{
    int height = rowHeight;
    // A collapsed group is just its own header, whatever it contains.
    if (m_header.IsCollapsed())
        return height;
    for (const std::shared_ptr<CResInfoCat>& category : m_categories)
        height += category->GetHeight(rowHeight);
    return height;
}

// y is a copy here, so the caller advances its own position with GetHeight; the categories share
// this copy and move it down one after the other.
void CResInfoGroup::Layout(int x, int y, int width, int rowHeight)
{
    MoveOrHide(m_header, x, y, width, rowHeight, true);
    // SetCollapsed has hidden the categories' panes, so they can stay where they were.
    if (m_header.IsCollapsed())
        return;
    y += rowHeight;
    for (const std::shared_ptr<CResInfoCat>& category : m_categories)
        category->Layout(x, y, width, rowHeight);
}

// The header holds the collapsed state that GetHeight and Layout read. This call only shows or
// hides panes; the rows below move at the next layout.
void CResInfoGroup::SetCollapsed(bool collapsed)
{
    m_header.SetCollapsed(collapsed);
    for (const std::shared_ptr<CResInfoCat>& category : m_categories)
        category->SetVisible(!collapsed);
}

void CResInfoGroup::UpdateXtCheckboxes()
{
    for (const std::shared_ptr<CResInfoCat>& category : m_categories) {
        for (const std::shared_ptr<CResInfoPane>& row : category->GetRows()) {
            const CourseResPtr& res = row->GetResource();
            // Rows without a resource, or with another zyqf value, are left alone.
            if (res && res->zyqf == "2")
                row->UpdateXtCheckbox();
        }
    }
}

CCourseResView::CCourseResView(ResRowHost& host) : SkinLib::CViewPanel(kEmptyTemplate), m_host(host)
{
}

CCourseResView::~CCourseResView()
{
    // The groups release their panes while the parent window still exists; destroying it first
    // would take the child windows away under the pane objects.
    m_groups.clear();
    if (IsWindow())
        Destroy();
}

CResInfoGroup* CCourseResView::FindGroup(const Win32xx::CString& courseTitle) const
{
    for (const std::shared_ptr<CResInfoGroup>& group : m_groups) {
        if (group->GetTitle() == courseTitle)
            return group.get();
    }
    return nullptr;
}

CResInfoPane* CCourseResView::AddResource(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                                          const CourseResPtr& res, bool showHeader)
{
    CResInfoGroup* group = FindGroup(courseTitle);
    if (group == nullptr) {
        m_groups.push_back(std::make_shared<CResInfoGroup>(courseTitle, GetHwnd()));
        group = m_groups.back().get();
    }
    CResInfoPane* row = group->AddResource(m_host, GetHwnd(), categoryName, res, showHeader);
    // A row without a resource gets no index entry, so SetResProgress cannot reach it.
    if (row != nullptr && res)
        m_rowsById.emplace(res->zyid, row);
    return row;
}

void CCourseResView::AddEmptyGroup(const Win32xx::CString& courseTitle)
{
    // A title that already has a group changes nothing, so a filled group is never emptied or
    // doubled.
    if (FindGroup(courseTitle) == nullptr)
        m_groups.push_back(std::make_shared<CResInfoGroup>(courseTitle, GetHwnd()));
}

void CCourseResView::ClearGroups()
{
    // The index holds bare pointers into the rows, so it is emptied before the groups that own
    // them.
    m_rowsById.clear();
    m_groups.clear();
    m_yOffset = 0;
}

bool CCourseResView::IsEmptyLesson() const
{
    // True for exactly one group without categories, as AddEmptyGroup leaves it. A view with no
    // groups at all is not an empty lesson, and neither are two empty groups.
    return m_groups.size() == 1 && m_groups.front()->GetCategories().empty();
}

void CCourseResView::ForEachRow(const std::function<void(CResInfoPane&)>& visit) const
{
    // Each element is held while it is visited, so that a visit that changes the tree cannot free it.
    for (std::shared_ptr<CResInfoGroup> group : m_groups) {
        for (std::shared_ptr<CResInfoCat> category : group->GetCategories()) {
            for (std::shared_ptr<CResInfoPane> row : category->GetRows())
                visit(*row);
        }
    }
}

void CCourseResView::FillLayeredResView(LayeredResList& list) const
{
    for (std::shared_ptr<CResInfoGroup> group : m_groups) {
        for (std::shared_ptr<CResInfoCat> category : group->GetCategories()) {
            for (std::shared_ptr<CResInfoPane> row : category->GetRows()) {
                const CourseResPtr& res = row->GetResource();
                // A category whose resources all have inGroup set passes nothing on, so the list
                // is not told of it. The order of the tree is kept.
                if (res && !res->inGroup)
                    list.AddResource(group->GetTitle(), category->GetName(), res, category->ShowsHeader());
            }
        }
    }
}

// Rows are found through the id index instead of a walk over the tree. The result counts those
// whose SetProgress returned true, so it is 0 for an unknown id and also when no row reported a
// change.
int CCourseResView::SetResProgress(const std::string& zyid, int percent, bool last)
{
    int repainted = 0;
    const auto rows = m_rowsById.equal_range(zyid);
    for (auto row = rows.first; row != rows.second; ++row) {
        if (row->second->SetProgress(percent, last))
            ++repainted;
    }
    return repainted;
}

bool CCourseResView::SetResAnswerStats(const CourseResInfo& res, int value, int count)
{
    CResInfoPane* found = nullptr;
    ForEachRow([&](CResInfoPane& row) {
        // The first match in tree order wins. ForEachRow cannot stop early, so the test on found
        // makes the remaining visits do nothing.
        if (found == nullptr && row.GetResource() && CourseResInfo::IsSameResource(*row.GetResource(), res))
            found = &row;
    });
    if (found != nullptr)
        found->SetAnswerStats(value, count);
    return found != nullptr;
}

void CCourseResView::RestoreXtRow(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                                  const CourseResInfo& res)
{
    CResInfoGroup* group = FindGroup(courseTitle);
    if (group == nullptr)
        return;
    for (const std::shared_ptr<CResInfoCat>& category : group->GetCategories()) {
        if (category->GetName() != categoryName)
            continue;
        for (const std::shared_ptr<CResInfoPane>& row : category->GetRows()) {
            // Unlike SetResAnswerStats, this does not stop at the first match: each matching row
            // of the category is restored.
            if (row->GetResource() && CourseResInfo::IsSameResource(*row->GetResource(), res))
                row->RestoreXtRow();
        }
    }
}

void CCourseResView::UpdateXtCheckboxes()
{
    for (const std::shared_ptr<CResInfoGroup>& group : m_groups)
        group->UpdateXtCheckboxes();
}

int CCourseResView::GetHeight()
{
    const int rowHeight = ResPaneStyle::Get().rowHeight;
    int height = 0;
    for (const std::shared_ptr<CResInfoGroup>& group : m_groups)
        height += group->GetHeight(rowHeight);
    return height;
}

int CCourseResView::GetScrollUnit()
{
    return ResPaneStyle::Get().rowHeight;
}

BOOL CCourseResView::Layout(UINT, int cx, int)
{
    const int rowHeight = ResPaneStyle::Get().rowHeight;
    // With a single group there is nothing to fold away in favour of another, so its header takes
    // no clicks.
    const bool clickable = m_groups.size() > 1;
    int y = 0;
    for (const std::shared_ptr<CResInfoGroup>& group : m_groups) {
        if (group->GetHeader().IsClickable() != clickable)
            group->GetHeader().SetClickable(clickable);
        group->Layout(0, y, cx, rowHeight);
        // A group header, a category header and three rows of height 30 take 150 pixels, so the
        // next group starts at 151. A collapsed group takes 30, and the next starts 31 further
        // down.
        y += group->GetHeight(rowHeight) + kGroupGap;
    }
    return TRUE;
}

void CCourseResView::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    Gdiplus::Graphics graphics(dc->GetHDC());
    DrawWorkspaceBackground(graphics, client);
}

void CCourseResView::OnGroupToggled(WPARAM collapsed, LPARAM header)
{
    for (const std::shared_ptr<CResInfoGroup>& group : m_groups) {
        // The header pane's address identifies the group; an address that matches no current group
        // is ignored.
        if (reinterpret_cast<LPARAM>(&group->GetHeader()) == header) {
            // The group changes before the parent hears of it, because the panel measures the new
            // heights while handling the message. The message is sent, not posted, so the layout
            // is done when the call returns.
            group->SetCollapsed(collapsed != 0);
            ::SendMessageW(GetParent(), UWM_RES_GROUP_TOGGLED, collapsed, header);
            return;
        }
    }
}

INT_PTR CCourseResView::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UWM_RES_GROUP_TOGGLED) {
        OnGroupToggled(wParam, lParam);
        return TRUE;
    }
    return SkinLib::CViewPanel::DialogProc(message, wParam, lParam);
}

CCourseResPanel::CCourseResPanel(ResRowHost& host) : SkinLib::CScrollPanel(kEmptyTemplate), m_view(host)
{
}

CCourseResPanel::~CCourseResPanel()
{
    // The window goes while m_view is still a living member, since members are destroyed only
    // after this body; the child view's window is destroyed along with it.
    if (IsWindow())
        Destroy();
}

BOOL CCourseResPanel::OnInitDialog()
{
    CreateChildPanel(m_view, GetHwnd(), kFirstSlot);
    SetActiveView(&m_view);
    return SkinLib::CScrollPanel::OnInitDialog();
}

void CCourseResPanel::ClearGroups()
{
    // Declared first, the pause lasts until after the groups are gone.
    const ResRedrawPause pause(*this);
    m_view.ClearGroups();
}

void CCourseResPanel::Relayout()
{
    // During a pause the request can be dropped, because the last ResumeRedraw lays out anyway.
    if (!IsWindow() || m_redrawPauses > 0)
        return;
    RelayoutScrollPanel(*this, m_view);
    ::RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CCourseResPanel::PauseRedraw()
{
    // Pauses nest, and only the first one turns drawing off. The count rises even when the view
    // has no window yet, so each pause still needs its resume.
    if (m_redrawPauses++ > 0 || !m_view.IsWindow())
        return;
    // Turning drawing on again shows a window: a hidden view stays as it is.
    m_viewFrozen = (m_view.GetStyle() & WS_VISIBLE) != 0;
    if (m_viewFrozen)
        m_view.SendMessage(WM_SETREDRAW, FALSE, 0);
}

void CCourseResPanel::ResumeRedraw()
{
    // An unmatched call is ignored and cannot push the count below zero. After two pauses the
    // first resume only brings the count from 2 to 1; the second reaches 0 and goes on to the
    // layout.
    if (m_redrawPauses == 0 || --m_redrawPauses > 0)
        return;
    // Laid out while the view's drawing is still off: rows moved in a view that draws nothing are not
    // each redrawn and exposed; the redraw below paints them all once.
    RelayoutScrollPanel(*this, m_view);
    if (m_viewFrozen && m_view.IsWindow())
        m_view.SendMessage(WM_SETREDRAW, TRUE, 0);
    m_viewFrozen = false;
    // Turning WM_SETREDRAW on does not paint what changed meanwhile, so the panel and all its
    // children are invalidated here.
    if (IsWindow())
        ::RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CCourseResPanel::DrawArea(Win32xx::CDC* dc, const RECT& client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    DrawWorkspaceBackground(graphics, client);
    if (!m_view.IsEmptyLesson())
        return;
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    LOGFONTW caption = ResPaneStyle::Get().categoryFont;
    // lfHeight is negative for a character height and positive for a cell height, so the step goes
    // away from zero to enlarge the font either way: -16 becomes -20, 16 becomes 20.
    caption.lfHeight += caption.lfHeight < 0 ? -4 : 4;
    const std::unique_ptr<Gdiplus::Font> font = MakePaneFont(caption);
    Gdiplus::Bitmap* const picture = CBlankDlg::GetSharedPicture();
    // Without a picture the text is laid out in the whole client area.
    RECT textBox = client;
    if (picture) {
        const int pictureWidth = static_cast<int>(picture->GetWidth());
        const int pictureHeight = static_cast<int>(picture->GetHeight());
        const int x = client.left + (width - pictureWidth) / 2;
        const int y = client.top + (height - pictureHeight) / 2;
        graphics.DrawImage(picture, x, y, pictureWidth, pictureHeight);
        // The text goes into a strip 25 pixels high, 25 below the centred picture. In a client
        // area of 800 by 600, a picture of 200 by 100 is drawn at 300, 250 and the strip runs from
        // 375 to 400.
        textBox = {client.left, y + pictureHeight + 25, client.right, y + pictureHeight + 50};
    }
    DrawPaneText(graphics, kNoContent, *font, kBlack, textBox, Gdiplus::StringAlignmentCenter);
}

void CCourseResPanel::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    if (client.right <= 0 || client.bottom <= 0)
        return;
    // The area is painted again for every lesson shown and every row made or gone, and its drawing is the
    // same for one size and kind of lesson: it is drawn once and copied.
    const bool emptyLesson = m_view.IsEmptyLesson();
    // The copy is made again when the client size changes or the lesson turns from empty to filled
    // or back; the placeholder is part of the picture, so the size alone is not enough.
    if (!m_background || !::EqualRect(&m_background->GetArea(), &client) || m_backgroundEmpty != emptyLesson) {
        m_background = std::make_unique<Utils::MemDC>();
        m_background->Attach(client, nullptr, FALSE);
        DrawArea(m_background.get(), client);
        m_backgroundEmpty = emptyLesson;
    }
    dc->BitBlt(0, 0, client.right, client.bottom, m_background->GetHDC(), 0, 0, SRCCOPY);
}

INT_PTR CCourseResPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UWM_RES_GROUP_TOGGLED) {
        // The view has already folded or unfolded the group, so only the positions and the scroll
        // range are left to bring up to date.
        Relayout();
        return TRUE;
    }
    // OnDraw covers the whole client area with the finished copy; erasing it first would only
    // flicker.
    if (message == WM_ERASEBKGND)
        return TRUE;
    return SkinLib::CScrollPanel::DialogProc(message, wParam, lParam);
}
