/*
 * Builds, lays out, paints and routes input for a scrolled tree of groups, categories and resource
 * rows. AddResource and SortCategory change the tree and then call Relayout, which goes through
 * OnSize to give each pane its content position. DrawContent subtracts the scroll position when
 * painting, and Route adds it to the pointer's y, so the two must stay in step. Groups and
 * categories are shared objects held in vectors, while headers and rows are plain pointers to
 * widgets created with the view as parent.
 */
#include "interaction/LayeredResView.h"

#include "foundation/MemDC.h"
#include "framework/DC.h"
#include "interaction/LayeredResRow.h"
#include "interaction/OverlayHost.h"
#include "interaction/WidgetResources.h"
#include "shell/ControllerNeighbours.h"
#include "shell/ResPaneStyle.h"

#include <algorithm>

namespace {

// The right and bottom edges lie outside: with m_x 10 and m_w 100, x may run from 10 to 109.
bool Inside(const CLayeredWidget& widget, int x, int y)
{
    return x >= widget.m_x && x < widget.m_x + widget.m_w && y >= widget.m_y && y < widget.m_y + widget.m_h;
}

RECT RectOf(const CLayeredWidget& widget)
{
    return widget.GetRect();
}

} // namespace

CLayeredResHeaderPane::CLayeredResHeaderPane(CLayeredResView* view, std::wstring title)
    : CLayeredWidget(view), m_title(std::move(title))
{
}

int CLayeredResHeaderPane::GetHeight() const
{
    return ResPaneStyle::Get().rowHeight;
}

// Wraps the device context in a temporary GDI+ surface and passes on to the virtual overload, so
// the derived class decides how the header looks.
void CLayeredResHeaderPane::DrawHeader(HDC target, const RECT& rect) const
{
    Gdiplus::Graphics graphics(target);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    DrawHeader(graphics, rect);
}

void CLayeredResGroupPane::DrawHeader(Gdiplus::Graphics& graphics, const RECT& rect) const
{
    DrawResGroupHeader(graphics, rect, m_title, rect.right);
}

void CLayeredResCatPane::DrawHeader(Gdiplus::Graphics& graphics, const RECT& rect) const
{
    DrawResCatHeader(graphics, rect, m_title);
}

// Counted from the number of rows, without asking each pane: a shown header and three rows at a
// row height of 24 give 96.
int CLayeredResInfoCat::GetHeight(int rowHeight) const
{
    return rowHeight * ((m_headerShown ? 1 : 0) + static_cast<int>(m_items.size()));
}

// A hidden header gets a height of 0, so the first row moves up to the top. The sum returned tells
// the group where its next category starts.
int CLayeredResInfoCat::Layout(int x, int top, int w)
{
    int y = top;
    const int headerHeight = m_header->m_visible ? m_header->GetHeight() : 0;
    m_header->SetRect(x, y, w, headerHeight);
    y += headerHeight;
    for (CLayeredResInfoPane* item : m_items) {
        const int height = item->GetHeight();
        item->SetRect(x, y, w, height);
        y += height;
    }
    return y - top;
}

void CLayeredResInfoCat::Draw(Gdiplus::Graphics& graphics) const
{
    if (m_header->m_visible)
        m_header->DrawHeader(graphics, RectOf(*m_header));
    for (const CLayeredResInfoPane* item : m_items)
        item->DrawRow(graphics);
}

// Null is refused here, so each row in m_items has a resource; SortItems relies on that when it
// dereferences them unchecked.
void CLayeredResInfoCat::AddItem(const CourseResPtr& res)
{
    if (!res)
        return;
    for (const CLayeredResInfoPane* item : m_items) {
        if (item->GetResource() && CourseResInfo::IsSameResource(*item->GetResource(), *res))
            return;
    }
    m_items.push_back(new CLayeredResInfoPane(m_view, res));
}

// The state is kept twice: GetHeight reads m_headerShown, while Layout and Draw read the header's
// own visibility. Both must change together, or the content height would no longer match the rows
// as placed.
void CLayeredResInfoCat::SetHeaderShown(bool shown)
{
    m_headerShown = shown ? 1 : 0;
    m_header->Show(shown);
}

// Stable, so rows with equal order numbers keep the order in which they were added. Only the
// vector changes; the rows keep their old rectangles until the caller lays them out again, as
// SortCategory does.
void CLayeredResInfoCat::SortItems()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const CLayeredResInfoPane* a, const CLayeredResInfoPane* b) {
        return a->GetResource()->order < b->GetResource()->order;
    });
}

// The group header always counts as one row. At a row height of 24, with one category that shows
// its header and three rows, the result is 24 + 96 = 120.
int CLayeredResInfoGroup::GetHeight() const
{
    const int rowHeight = m_header->GetHeight();
    int height = rowHeight;
    for (const auto& category : m_categories)
        height += category->GetHeight(rowHeight);
    return height;
}

void CLayeredResInfoGroup::Layout(int x, int top, int w)
{
    const int headerHeight = m_header->GetHeight();
    m_header->SetRect(x, top, w, headerHeight);
    int y = top + headerHeight;
    for (const auto& category : m_categories)
        y += category->Layout(x, y, w);
}

void CLayeredResInfoGroup::Draw(Gdiplus::Graphics& graphics) const
{
    m_header->DrawHeader(graphics, RectOf(*m_header));
    for (const auto& category : m_categories)
        category->Draw(graphics);
}

CLayeredResInfoCat* CLayeredResInfoGroup::FindCategory(const std::wstring& name) const
{
    for (const auto& category : m_categories) {
        if (category->GetHeader()->GetTitle() == name)
            return category.get();
    }
    return nullptr;
}

// Does not look for an existing category of that name, so call FindCategory first. The returned
// reference outlasts growth of the vector, since the vector holds shared pointers and the category
// itself does not move.
CLayeredResInfoCat& CLayeredResInfoGroup::AddCategory(const std::wstring& name)
{
    m_categories.push_back(std::make_shared<CLayeredResInfoCat>(m_view, new CLayeredResCatPane(m_view, name)));
    return *m_categories.back();
}

CLayeredResView::CLayeredResView(CLWidgetContainer* parent, bool group) : CLayeredScrlWidget(parent)
{
    // The panes are drawn by the view into its scrolled area, not by the widget tree.
    m_drawChildren = 0;
    OverlayHost* controller = GetOverlayHost();
    if (LessonWindow* lesson = controller ? controller->GetLessonWindow() : nullptr)
        lesson->FillLayeredResView(*this, group);
    m_vertBar->m_visible = 1;
}

CLayeredResView::~CLayeredResView() = default;

CLayeredResInfoGroup* CLayeredResView::FindGroup(const std::wstring& title) const
{
    for (const auto& group : m_groups) {
        if (group->GetHeader()->GetTitle() == title)
            return group.get();
    }
    return nullptr;
}

void CLayeredResView::AddResource(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName,
                                  const CourseResPtr& res, bool showHeader)
{
    const std::wstring groupText = groupTitle.c_str();
    const std::wstring categoryText = categoryName.c_str();
    // A null resource still creates a missing group and category; only the row is left out.
    CLayeredResInfoGroup* group = FindGroup(groupText);
    if (!group) {
        m_groups.push_back(std::make_shared<CLayeredResInfoGroup>(this, new CLayeredResGroupPane(this, groupText)));
        group = m_groups.back().get();
    }
    if (CLayeredResInfoCat* category = group->FindCategory(categoryText)) {
        category->AddItem(res);
        category->SetHeaderShown(showHeader);
    } else {
        group->AddCategory(categoryText).AddItem(res);
    }
    Relayout();
}

void CLayeredResView::SortCategory(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName)
{
    CLayeredResInfoGroup* group = FindGroup(groupTitle.c_str());
    CLayeredResInfoCat* category = group ? group->FindCategory(categoryName.c_str()) : nullptr;
    if (!category)
        return;
    category->SortItems();
    Relayout();
}

// Walks the same vectors in the same order as the layout does, which is what makes this the
// display order. The pointers remain the view's panes, not copies.
std::vector<CLayeredResInfoPane*> CLayeredResView::GetRows() const
{
    std::vector<CLayeredResInfoPane*> rows;
    for (const auto& group : m_groups) {
        for (const auto& category : group->GetCategories())
            rows.insert(rows.end(), category->GetItems().begin(), category->GetItems().end());
    }
    return rows;
}

void CLayeredResView::Relayout()
{
    // Rows added while the view has no size yet are placed by its first sizing.
    if (m_w <= 0 || m_h <= 0)
        return;
    OnSize(m_x, m_y, m_w, m_h);
    Invalidate();
}

int CLayeredResView::GetRowHeight() const
{
    return ResPaneStyle::Get().rowHeight;
}

int CLayeredResView::GetContentHeight() const
{
    int height = 0;
    for (const auto& group : m_groups)
        height += group->GetHeight();
    return height;
}

// Keeps the step between 1 and the largest scroll position. With a row height of 24, a largest
// position of 500 gives 24, one of 10 gives 10, and one of 0 gives 1.
void CLayeredResView::UpdateScrollStep()
{
    const int largest = std::max(1, m_vertBar->MaxPosition());
    m_vertBar->m_lineStep = std::max(1, std::min(GetRowHeight(), largest));
}

RECT CLayeredResView::GetScrollArea() const
{
    return GetRect();
}

// The height is ignored, because the panes depend on the width and their own heights alone. Groups
// are stacked from the view's top without the scroll position: in a view at y 50, a first group
// 120 high puts the second at 170.
void CLayeredResView::OnSize(int x, int y, int w, int)
{
    SetContentSize(GetContentHeight(), -1);
    UpdateScrollStep();
    int top = y;
    for (const auto& group : m_groups) {
        group->Layout(x, top, w);
        top += group->GetHeight();
    }
}

void CLayeredResView::DrawContent(HDC target)
{
    const RECT view = GetRect();
    if (view.right <= view.left || view.bottom <= view.top)
        return;
    // Only the part on show is drawn: the buffer covers the view, the content shifted by the scroll
    // position.
    Win32xx::CClientDC screen(nullptr);
    Utils::MemDC buffer;
    buffer.Attach(view, &screen, FALSE);
    if (!buffer.GetBitmap())
        return;
    {
        // The inner block ends the Graphics object before the copy below, so that all GDI+ output
        // has reached the buffer by then.
        Gdiplus::Graphics graphics(buffer.GetHDC());
        Gdiplus::SolidBrush background{Gdiplus::Color(kBackground)};
        // Filled before the shift is set; afterwards the background would move with the content
        // and leave part of the view unpainted.
        graphics.FillRectangle(&background, static_cast<INT>(view.left), static_cast<INT>(view.top), m_w, m_h);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // At scroll position 40, a row with content position 100 is painted at 60.
        graphics.TranslateTransform(0.0f, static_cast<Gdiplus::REAL>(-m_vertBar->m_position));
        for (const auto& group : m_groups)
            group->Draw(graphics);
    }
    ::BitBlt(target, view.left, view.top, m_w, m_h, buffer.GetHDC(), view.left, view.top, SRCCOPY);
}

void CLayeredResView::DrawOverlay(HDC target)
{
    auto graphics = WidgetGraphics(target);
    Gdiplus::Pen border{Gdiplus::Color(kBorder), 1.0f};
    // GDI+ draws the right and bottom lines at x plus width and y plus height, so 1 is taken off
    // to keep them inside the view.
    graphics->DrawRectangle(&border, m_x, m_y, m_w - 1, m_h - 1);
}

template<typename Offer> bool CLayeredResView::Route(int y, bool untilTaken, Offer offer)
{
    // The bars do not scroll, so they get the pointer's y unchanged. Both pointers are
    // dereferenced and must be set.
    for (CLayeredScrlbar* bar : {m_vertBar, m_horzBar}) {
        if (offer(*bar, y) && untilTaken)
            return true;
    }
    // The reverse of the shift in DrawContent: at scroll position 40, a pointer at y 60 is over
    // content position 100.
    const int contentY = y + m_vertBar->m_position;
    for (const auto& child : GetChildren()) {
        // The bars had the event in the loop above; a second offer would also carry the wrong y.
        if (child->IsScrollbar())
            continue;
        // The offer stands first in the condition so that it is made even when untilTaken is
        // false.
        if (offer(*child, contentY) && untilTaken)
            return true;
    }
    return false;
}

bool CLayeredResView::OnLButtonDown(UINT flags, int x, int y)
{
    // The bounds test matters for scrolled content: in a view from 0 to 200 at scroll position 40,
    // a pointer at 210 would become 250 and could press a row that is not on show.
    if (!m_visible || !Inside(*this, x, y))
        return false;
    return Route(y, true, [&](CLayeredWidget& w, int at) { return w.OnLButtonDown(flags, x, at); });
}

bool CLayeredResView::OnLButtonUp(UINT flags, int x, int y)
{
    // A press that started here ends here wherever the pointer is now.
    if (!m_visible)
        return false;
    return Route(y, true, [&](CLayeredWidget& w, int at) { return w.OnLButtonUp(flags, x, at); });
}

bool CLayeredResView::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (!m_visible || !Inside(*this, x, y))
        return false;
    return Route(y, true, [&](CLayeredWidget& w, int at) { return w.OnLButtonDblClk(flags, x, at); });
}

// Each pane must see the move, even after one has taken it. When the pointer goes from the third
// row to the first, the first takes it, but the third still has to drop its hover. For the same
// reason there is no bounds test: a row must learn that the pointer has left the view.
bool CLayeredResView::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_visible || !m_enabled)
        return false;
    return Route(y, false, [&](CLayeredWidget& w, int at) { return w.OnMouseMove(flags, x, at); });
}

bool CLayeredResView::OnMouseHover(UINT flags, int x, int y)
{
    if (!m_visible || !Inside(*this, x, y))
        return false;
    return Route(y, false, [&](CLayeredWidget& w, int at) { return w.OnMouseHover(flags, x, at); });
}

bool CLayeredResView::OnSetCursor(int x, int y)
{
    if (!m_visible || !Inside(*this, x, y))
        return false;
    // Invisible widgets are skipped because a row sets the arrow cursor even when the pointer
    // misses it.
    return Route(y, true, [&](CLayeredWidget& w, int at) { return w.m_visible && w.OnSetCursor(x, at); });
}

bool CLayeredResView::OnMouseWheel(int delta, int x, int y)
{
    if (!m_visible || !Inside(*this, x, y))
        return false;
    // The bars come first in the walk, so a bar that takes the wheel keeps it from the panes.
    return Route(y, true, [&](CLayeredWidget& w, int at) { return w.OnMouseWheel(delta, x, at); });
}
