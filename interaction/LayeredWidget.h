#pragma once

// The windowless widget tree of the classroom overlay. Every widget is owned by its parent's child list
// (a shared_ptr made when it is constructed with that parent); rectangles are absolute client
// coordinates of the host window. The host (the overlay window) forwards input to the root and draws the
// root into its back buffer; a widget that changed repaints itself with Invalidate, which renders the
// whole tree under its rectangle into a buffer and hands only that rectangle to the host.
//
// Threads: the tree is built, changed, drawn and given input on the UI thread. Other threads only look
// children up (FindChild, HasChild, GetChildPtr) under WidgetTreeLock and post their work to the host.
// Every walk over a child list walks a copy taken at its start, so a handler may add or remove children
// (a popup that removes itself when it hides) without breaking the walk.

#include "foundation/CriticalSection.h"

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

namespace Utils {
class MemDC;
}

class CLWidgetContainer;
class OverlayHost;
class CRadioGroup;
class WidgetHost;

// The one lock over every child list of the process: add, find, remove, adopt.
Utils::CriticalSection& WidgetTreeLock();

class CLayeredWidget {
public:
    using ChildList = std::vector<std::shared_ptr<CLayeredWidget>>;

    // Takes the next automatic id and, with a parent, becomes owned by the parent's child list.
    // Construct widgets with new: the list (or, without a parent, the creator) owns them.
    explicit CLayeredWidget(CLWidgetContainer* parent);
    virtual ~CLayeredWidget();

    CLayeredWidget(const CLayeredWidget&) = delete;
    CLayeredWidget& operator=(const CLayeredWidget&) = delete;

    virtual void Draw(HDC target);
    virtual void SetRect(int x, int y, int w, int h);
    virtual void OnSize(int x, int y, int w, int h);
    virtual void OnHostHidden();
    virtual void OnHostRestored();
    virtual void Invalidate();
    virtual bool OnLButtonDown(UINT flags, int x, int y);
    virtual bool OnLButtonUp(UINT flags, int x, int y);
    virtual bool OnLButtonDblClk(UINT flags, int x, int y);
    virtual bool OnMouseMove(UINT flags, int x, int y);
    virtual bool OnMouseHover(UINT flags, int x, int y);
    virtual bool OnRButtonUp(UINT flags, int x, int y);
    virtual bool OnSetCursor(int x, int y);
    virtual void OnMouseLeave();
    virtual bool OnMouseWheel(int delta, int x, int y);
    virtual bool OnTimer(UINT_PTR id);
    virtual bool OnCommand(int id, LPARAM param);
    virtual bool IsPopup() const { return false; }
    virtual bool IsButton() const { return false; }
    virtual bool HitTest(int x, int y) const;
    virtual void OnShow(bool shown);
    virtual void SaveChildRects(std::map<int, RECT>& rects) const;
    virtual void RestoreChildRects(const std::map<int, RECT>& rects);
    virtual bool IsScrollbar() const { return false; }
    // The window the tree is drawn in: the root's answer, null for every other widget.
    virtual WidgetHost* GetHost() const { return nullptr; }

    // Does nothing without a parent. Wraps `child` in a new owning shared_ptr in the parent's list.
    static void AddChild(CLWidgetContainer* parent, CLayeredWidget* child);
    // The first direct child with that id; null for ids <= 0. Valid while the child stays in the list.
    CLayeredWidget* FindChild(int id) const;
    static bool HasChild(const CLayeredWidget* container, const CLayeredWidget* widget);
    // A second owning reference to a child (empty when it is not one).
    static std::shared_ptr<CLayeredWidget> GetChildPtr(const CLayeredWidget* container, const CLayeredWidget* widget);
    // Detaches the widget; it is destroyed unless someone else holds it.
    static void RemoveChild(CLayeredWidget* container, CLayeredWidget* widget);
    // Appends an existing shared_ptr (adopting a widget another container held before).
    static void AdoptChild(CLWidgetContainer* parent, const std::shared_ptr<CLayeredWidget>& child);

    // The topmost ancestor when it has a host window, else null.
    CLayeredWidget* GetRoot() const;
    // The window of the tree the widget is in; null outside one.
    WidgetHost* GetWidgetHost() const;
    // The controller of the overlay the widget is in (WidgetHost::GetOverlayHost); null outside one.
    OverlayHost* GetOverlayHost() const;
    // Draws this widget and its subtree; `clip` decides which widgets draw.
    void Render(HDC target, const RECT& clip);
    // Renders the whole tree under `area` (client coordinates) and hands only that rectangle to the
    // host: whatever changed within it shows, drawn under and over by the widgets that cover it.
    void InvalidateArea(const RECT& area);
    // The same for several areas at once, with one update of the host window: each area is drawn alone,
    // not the rectangle around them (the tiles that came within a frame, and the count beside them).
    void InvalidateAreas(const std::vector<RECT>& areas);
    void SaveChildEnabled(std::map<int, int>& enabled) const;
    // Repaints the shown children whose flag it changes.
    void RestoreChildEnabled(const std::map<int, int>& enabled);
    void CollectVisibleChildIds(std::vector<int>& ids) const;
    // A copy of the child list, taken under the lock.
    ChildList GetChildren() const;

    // Visible with OnShow(shown) right after, as every owner does.
    void Show(bool shown);
    RECT GetRect() const { return RECT{m_x, m_y, m_x + m_w, m_y + m_h}; }
    CLWidgetContainer* GetParent() const { return m_parent; }

    int m_visible = 1;
    int m_enabled = 1;
    int m_x = 0;
    int m_y = 0;
    int m_w = 0;
    int m_h = 0;
    int m_id;
    int m_drawChildren = 1;

protected:
    ChildList m_children;
    CLWidgetContainer* m_parent = nullptr;

private:
    // The walks of the routing rules: the first taker ends the walk.
    template<typename Offer> bool OfferUntilTaken(Offer offer) const;
    friend class CRedrawHold;

    // The root's buffer for InvalidateAreas, covering at least `around`.
    Utils::MemDC& FrameBuffer(const RECT& around);

    std::unique_ptr<Utils::MemDC> m_frameBuffer;
    // The root's: the holds that are on, and what was invalidated under them.
    int m_redrawHolds = 0;
    std::vector<RECT> m_heldAreas;
};

// Holds the redraws of a widget's tree for its scope: what the tree's widgets invalidate meanwhile reaches
// the window once, as the outermost hold ends, drawn as it is then. Under Wine each update of the
// screen-sized overlay costs about the same whatever its area, and a run's start or stop changes a
// popup, the bars and the frame one after another. Make it on the window thread, around changes that pump
// no messages, for a tree whose root outlives it.
class CRedrawHold {
public:
    explicit CRedrawHold(const CLayeredWidget& widget);
    ~CRedrawHold();

    CRedrawHold(const CRedrawHold&) = delete;
    CRedrawHold& operator=(const CRedrawHold&) = delete;

private:
    CLayeredWidget* m_root;
};

// A widget whose image buttons form radio groups of their own.
class CLWidgetContainer : public CLayeredWidget {
public:
    explicit CLWidgetContainer(CLWidgetContainer* parent);
    ~CLWidgetContainer() override;

    // Made by the first of its buttons that joins or selects in a group (CImgButton), empty before.
    std::shared_ptr<CRadioGroup> m_radioGroup;
};
