#include "interaction/LayeredWidget.h"

#include "foundation/MemDC.h"
#include "foundation/WidgetIdCounter.h"
#include "framework/DC.h"
#include "interaction/WidgetHost.h"

#include <algorithm>
#include <cstring>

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

bool Contains(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
        outer.bottom >= inner.bottom;
}

// Every pixel of `area` (client coordinates) ARGB 0, as in a new buffer: the tree may leave parts of it
// untouched, and what an earlier frame drew there must not show through.
void ClearAreaToTransparent(Utils::MemDC& buffer, const RECT& area)
{
    DIBSECTION section = {};
    if (::GetObjectW(buffer.GetBitmap(), sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return;
    ::GdiFlush();
    // The buffer is a top-down 32-bit DIB whose first pixel is its area's top-left corner.
    const RECT& origin = buffer.GetArea();
    RECT rows;
    if (!Intersect(area, origin, rows))
        return;
    auto* bits = static_cast<BYTE*>(section.dsBm.bmBits);
    const size_t width = static_cast<size_t>(rows.right - rows.left) * 4;
    for (LONG y = rows.top; y < rows.bottom; ++y) {
        BYTE* row = bits + static_cast<size_t>(y - origin.top) * section.dsBm.bmWidthBytes;
        memset(row + static_cast<size_t>(rows.left - origin.left) * 4, 0, width);
    }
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
    WidgetHost* host = root->GetHost();
    // An overlay that draws itself whole as it shows takes nothing before.
    if (host && host->WaitsForShow())
        return;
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
    if (root->m_redrawHolds > 0) {
        root->m_heldAreas.insert(root->m_heldAreas.end(), areas.begin(), areas.end());
        return;
    }
    // Only the areas reach the window, and the tree draws only within each area, each cleared first as a
    // new buffer would be. The buffer is the root's, kept from frame to frame: a run's tiles change
    // every 16 ms, and a new buffer per frame has its pages mapped, cleared and unmapped each time, which
    // under Wine stalls the process's other threads (its server among them) as well as this one.
    Utils::MemDC& buffer = root->FrameBuffer(around);
    // What the drawing leaves selected or set in the DC goes with this frame, as with a new buffer.
    const int saved = ::SaveDC(buffer.GetHDC());
    for (const RECT& area : areas) {
        ClearAreaToTransparent(buffer, area);
        root->Render(buffer.GetHDC(), area);
    }
    ::RestoreDC(buffer.GetHDC(), saved);
    host->RedrawRects(areas, buffer.GetHDC());
}

CRedrawHold::CRedrawHold(const CLayeredWidget& widget) : m_root(widget.GetRoot())
{
    if (m_root)
        ++m_root->m_redrawHolds;
}

CRedrawHold::~CRedrawHold()
{
    if (!m_root || --m_root->m_redrawHolds > 0)
        return;
    std::vector<RECT> held;
    held.swap(m_root->m_heldAreas);
    // An area within another one is drawn with it: the frame's whole rectangle takes every button's.
    std::vector<RECT> areas;
    for (size_t i = 0; i < held.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < held.size() && !covered; ++j) {
            // Of two equal areas the first one stays.
            const bool same = ::EqualRect(&held[i], &held[j]) != 0;
            covered = j != i && Contains(held[j], held[i]) && (!same || j < i);
        }
        if (!covered)
            areas.push_back(held[i]);
    }
    if (!areas.empty())
        m_root->InvalidateAreas(areas);
}

Utils::MemDC& CLayeredWidget::FrameBuffer(const RECT& around)
{
    // The buffer grows to the rectangle around every frame it has drawn (its window origin is that
    // rectangle's corner: the tree draws in client coordinates all the same), so it stops growing once a
    // popup's changing part has been met and never holds more of the window than frames have used.
    RECT wanted = around;
    if (m_frameBuffer) {
        RECT both;
        ::UnionRect(&both, &m_frameBuffer->GetArea(), &around);
        if (::EqualRect(&both, &m_frameBuffer->GetArea()))
            return *m_frameBuffer;
        wanted = both;
    }
    m_frameBuffer = std::make_unique<Utils::MemDC>();
    m_frameBuffer->Attach(wanted, nullptr, FALSE);
    return *m_frameBuffer;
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

WidgetHost* CLayeredWidget::GetWidgetHost() const
{
    CLayeredWidget* root = GetRoot();
    return root ? root->GetHost() : nullptr;
}

OverlayHost* CLayeredWidget::GetOverlayHost() const
{
    const WidgetHost* host = GetWidgetHost();
    return host ? host->GetOverlayHost() : nullptr;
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
        if (found == enabled.end() || child->m_enabled == found->second)
            continue;
        child->m_enabled = found->second;
        if (child->m_visible)
            child->Invalidate();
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

CLWidgetContainer::CLWidgetContainer(CLWidgetContainer* parent) : CLayeredWidget(parent)
{
}

CLWidgetContainer::~CLWidgetContainer() = default;
