#include "interaction/LayeredWidget.h"

#include "foundation/MemDC.h"
#include "foundation/WidgetIdCounter.h"
#include "framework/DC.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractWnd.h"

#include <algorithm>

Utils::CriticalSection& WidgetTreeLock()
{
    // Made during static initialisation, before any window or server thread exists.
    static Utils::CriticalSection lock;
    return lock;
}

namespace {

// Forces the lock into existence before main, so that its first use never races.
struct WidgetTreeLockInit {
    WidgetTreeLockInit() { WidgetTreeLock(); }
} g_widgetTreeLockInit;

bool Intersect(const RECT& a, const RECT& b, RECT& out)
{
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    return out.right > out.left && out.bottom > out.top;
}

} // namespace

CLayeredWidget::CLayeredWidget(CLWidgetContainer* parent) : m_id(Utils::WidgetIdCounter::Next())
{
    AddChild(parent, this);
}

CLayeredWidget::~CLayeredWidget()
{
    // Children that someone else still holds (a lesson's popup in its store) outlive this widget:
    // they must not keep a pointer to it. One that another container has adopted since keeps that one.
    ChildList released;
    {
        Utils::ScopedLock lock(WidgetTreeLock());
        for (const auto& child : m_children) {
            if (child->m_parent == this)
                child->m_parent = nullptr;
        }
        released.swap(m_children);
    }
}

void CLayeredWidget::Draw(HDC)
{
}

void CLayeredWidget::SetRect(int x, int y, int w, int h)
{
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    OnSize(x, y, w, h);
}

void CLayeredWidget::OnSize(int, int, int, int)
{
}

void CLayeredWidget::OnHostHidden()
{
    if (!m_visible)
        return;
    for (const auto& child : GetChildren())
        child->OnHostHidden();
}

void CLayeredWidget::OnHostRestored()
{
    for (const auto& child : GetChildren())
        child->OnHostRestored();
}

void CLayeredWidget::Invalidate()
{
    InvalidateArea(GetRect());
}

void CLayeredWidget::InvalidateArea(const RECT& changed)
{
    InvalidateAreas(std::vector<RECT>{changed});
}

void CLayeredWidget::InvalidateAreas(const std::vector<RECT>& changed)
{
    CLayeredWidget* root = GetRoot();
    if (!root)
        return;
    CInteractWnd* host = root->GetHost();
    std::vector<RECT> areas;
    RECT around = {0, 0, 0, 0};
    for (const RECT& rect : changed) {
        RECT area;
        if (!Intersect(rect, root->GetRect(), area))
            continue;
        areas.push_back(area);
        ::UnionRect(&around, &around, &area);
    }
    if (areas.empty())
        return;
    // Only the areas reach the window, so the buffer covers only the rectangle around them (its window
    // origin is that rectangle's corner: the tree draws in client coordinates all the same), and the tree
    // draws only within each area.
    Win32xx::CClientDC screen(nullptr);
    Utils::MemDC buffer;
    buffer.Attach(around, &screen, FALSE);
    for (const RECT& area : areas)
        root->Render(buffer.GetHDC(), area);
    host->RedrawRects(areas, buffer.GetHDC());
}

template<typename Offer> bool CLayeredWidget::OfferUntilTaken(Offer offer) const
{
    for (const auto& child : GetChildren()) {
        if (offer(*child))
            return true;
    }
    return false;
}

bool CLayeredWidget::OnLButtonDown(UINT flags, int x, int y)
{
    return m_visible && OfferUntilTaken([&](CLayeredWidget& c) { return c.OnLButtonDown(flags, x, y); });
}

bool CLayeredWidget::OnLButtonUp(UINT flags, int x, int y)
{
    return m_visible && OfferUntilTaken([&](CLayeredWidget& c) { return c.OnLButtonUp(flags, x, y); });
}

bool CLayeredWidget::OnLButtonDblClk(UINT flags, int x, int y)
{
    return m_visible && OfferUntilTaken([&](CLayeredWidget& c) { return c.OnLButtonDblClk(flags, x, y); });
}

bool CLayeredWidget::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_visible)
        return false;
    for (const auto& child : GetChildren())
        child->OnMouseMove(flags, x, y);
    return false;
}

bool CLayeredWidget::OnMouseHover(UINT flags, int x, int y)
{
    if (!m_visible)
        return false;
    for (const auto& child : GetChildren())
        child->OnMouseHover(flags, x, y);
    return false;
}

bool CLayeredWidget::OnRButtonUp(UINT flags, int x, int y)
{
    return m_visible && OfferUntilTaken([&](CLayeredWidget& c) { return c.OnRButtonUp(flags, x, y); });
}

bool CLayeredWidget::OnSetCursor(int x, int y)
{
    return OfferUntilTaken([&](CLayeredWidget& c) { return c.m_visible && c.OnSetCursor(x, y); });
}

void CLayeredWidget::OnMouseLeave()
{
    if (!m_visible)
        return;
    for (const auto& child : GetChildren())
        child->OnMouseLeave();
}

bool CLayeredWidget::OnMouseWheel(int delta, int x, int y)
{
    return m_visible && OfferUntilTaken([&](CLayeredWidget& c) { return c.OnMouseWheel(delta, x, y); });
}

bool CLayeredWidget::OnTimer(UINT_PTR id)
{
    return OfferUntilTaken([&](CLayeredWidget& c) { return c.OnTimer(id); });
}

bool CLayeredWidget::OnCommand(int id, LPARAM param)
{
    return OfferUntilTaken([&](CLayeredWidget& c) { return c.OnCommand(id, param); });
}

bool CLayeredWidget::HitTest(int x, int y) const
{
    return x >= m_x && x < m_x + m_w && y >= m_y && y < m_y + m_h;
}

void CLayeredWidget::OnShow(bool shown)
{
    for (const auto& child : GetChildren()) {
        if (child->m_visible)
            child->OnShow(shown);
    }
}

void CLayeredWidget::SaveChildRects(std::map<int, RECT>& rects) const
{
    rects.clear();
    for (const auto& child : GetChildren()) {
        if (!child->IsPopup())
            rects[child->m_id] = child->GetRect();
    }
}

void CLayeredWidget::RestoreChildRects(const std::map<int, RECT>& rects)
{
    for (const auto& entry : rects) {
        CLayeredWidget* child = FindChild(entry.first);
        if (!child)
            continue;
        const RECT& r = entry.second;
        child->SetRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

void CLayeredWidget::AddChild(CLWidgetContainer* parent, CLayeredWidget* child)
{
    if (!parent)
        return;
    AdoptChild(parent, std::shared_ptr<CLayeredWidget>(child));
}

void CLayeredWidget::AdoptChild(CLWidgetContainer* parent, const std::shared_ptr<CLayeredWidget>& child)
{
    Utils::ScopedLock lock(WidgetTreeLock());
    child->m_parent = parent;
    parent->m_children.push_back(child);
}

CLayeredWidget* CLayeredWidget::FindChild(int id) const
{
    if (id <= 0)
        return nullptr;
    Utils::ScopedLock lock(WidgetTreeLock());
    for (const auto& child : m_children) {
        if (child->m_id == id)
            return child.get();
    }
    return nullptr;
}

bool CLayeredWidget::HasChild(const CLayeredWidget* container, const CLayeredWidget* widget)
{
    return GetChildPtr(container, widget) != nullptr;
}

std::shared_ptr<CLayeredWidget> CLayeredWidget::GetChildPtr(const CLayeredWidget* container,
                                                            const CLayeredWidget* widget)
{
    if (!container || !widget)
        return nullptr;
    Utils::ScopedLock lock(WidgetTreeLock());
    for (const auto& child : container->m_children) {
        if (child.get() == widget)
            return child;
    }
    return nullptr;
}

void CLayeredWidget::RemoveChild(CLayeredWidget* container, CLayeredWidget* widget)
{
    if (!container || !widget)
        return;
    // Released outside the lock: the widget's destructor may take it again for its own children.
    std::shared_ptr<CLayeredWidget> released;
    {
        Utils::ScopedLock lock(WidgetTreeLock());
        auto& list = container->m_children;
        const auto found =
            std::find_if(list.begin(), list.end(), [widget](const auto& child) { return child.get() == widget; });
        if (found == list.end())
            return;
        released = *found;
        if (widget->m_parent == container)
            widget->m_parent = nullptr;
        list.erase(found);
    }
}

CLayeredWidget::ChildList CLayeredWidget::GetChildren() const
{
    Utils::ScopedLock lock(WidgetTreeLock());
    return m_children;
}

CLayeredWidget* CLayeredWidget::GetRoot() const
{
    const CLayeredWidget* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top->GetHost() ? const_cast<CLayeredWidget*>(top) : nullptr;
}

CInteractWnd* CLayeredWidget::GetInteractWnd() const
{
    CLayeredWidget* root = GetRoot();
    return root ? root->GetHost() : nullptr;
}

void CLayeredWidget::Render(HDC target, const RECT& clip)
{
    RECT own = GetRect();
    RECT unused;
    if (!m_visible || !Intersect(own, clip, unused))
        return;
    RECT region = own;
    if (m_parent && !Intersect(own, m_parent->GetRect(), region))
        return;
    // Pixels outside `clip` never reach the window (the host takes only that rectangle), so they are
    // not drawn either.
    RECT drawn;
    if (Intersect(region, clip, drawn)) {
        // Clip regions are in device units; the buffer's window origin is its area's top-left corner.
        POINT origin = {0, 0};
        ::GetWindowOrgEx(target, &origin);
        HRGN clipRegion = ::CreateRectRgn(drawn.left - origin.x, drawn.top - origin.y, drawn.right - origin.x,
                                          drawn.bottom - origin.y);
        ::SelectClipRgn(target, clipRegion);
        ::DeleteObject(clipRegion);
        Draw(target);
        ::SelectClipRgn(target, nullptr);
    }
    if (!m_drawChildren)
        return;
    for (const auto& child : GetChildren())
        child->Render(target, clip);
}

void CLayeredWidget::SaveChildEnabled(std::map<int, int>& enabled) const
{
    enabled.clear();
    for (const auto& child : GetChildren())
        enabled[child->m_id] = child->m_enabled;
}

void CLayeredWidget::RestoreChildEnabled(const std::map<int, int>& enabled)
{
    for (const auto& child : GetChildren()) {
        const auto found = enabled.find(child->m_id);
        if (found != enabled.end())
            child->m_enabled = found->second;
    }
}

void CLayeredWidget::CollectVisibleChildIds(std::vector<int>& ids) const
{
    ids.clear();
    for (const auto& child : GetChildren()) {
        if (child->m_visible)
            ids.push_back(child->m_id);
    }
}

void CLayeredWidget::Show(bool shown)
{
    m_visible = shown ? 1 : 0;
    OnShow(shown);
}

CLWidgetContainer::CLWidgetContainer(CLWidgetContainer* parent)
    : CLayeredWidget(parent), m_radioGroup(std::make_shared<CRadioGroup>())
{
}

CLWidgetContainer::~CLWidgetContainer() = default;
