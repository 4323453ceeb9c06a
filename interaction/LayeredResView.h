#pragma once

// The lesson's resource list inside the overlay: course groups, their categories and one row per
// resource, copied from the lesson window's resource tree and drawn by the view itself into its scrolled
// area (the widget tree does not draw the panes). The tree only grows: rows are added, never removed.
//
// Coordinates: the panes keep content positions, which start at the view's top and are not moved by
// scrolling; the view adds the scroll position to the pointer before it hands an event to a pane.
// UI thread only.

#include "interaction/LayeredScrl.h"
#include "shell/ControllerNeighbours.h"

#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

class CLayeredResInfoPane;
class CLayeredResView;

// A group or category header: a title that the view draws with the lesson window's header painting.
class CLayeredResHeaderPane : public CLayeredWidget {
public:
    CLayeredResHeaderPane(CLayeredResView* view, std::wstring title);

    // The resource row height.
    virtual int GetHeight() const;
    virtual void DrawHeader(Gdiplus::Graphics& graphics, const RECT& rect) const = 0;
    void DrawHeader(HDC target, const RECT& rect) const;

    const std::wstring& GetTitle() const { return m_title; }

protected:
    std::wstring m_title;
};

class CLayeredResGroupPane : public CLayeredResHeaderPane {
public:
    using CLayeredResHeaderPane::CLayeredResHeaderPane;
    using CLayeredResHeaderPane::DrawHeader;
    void DrawHeader(Gdiplus::Graphics& graphics, const RECT& rect) const override;
};

class CLayeredResCatPane : public CLayeredResHeaderPane {
public:
    using CLayeredResHeaderPane::CLayeredResHeaderPane;
    using CLayeredResHeaderPane::DrawHeader;
    void DrawHeader(Gdiplus::Graphics& graphics, const RECT& rect) const override;
};

class CLayeredResInfoCat {
public:
    CLayeredResInfoCat(CLayeredResView* view, CLayeredResCatPane* header) : m_view(view), m_header(header) { }
    virtual ~CLayeredResInfoCat() = default;

    // Places the header (when shown) and the rows from `top`; returns the height taken.
    virtual int Layout(int x, int top, int w);
    virtual void Draw(Gdiplus::Graphics& graphics) const;

    // A row for the resource unless one of the same resource is here already.
    void AddItem(const CourseResPtr& res);
    void SetHeaderShown(bool shown);
    // Rows by their resources' order numbers, ascending.
    void SortItems();
    int GetHeight(int rowHeight) const;

    CLayeredResCatPane* GetHeader() const { return m_header; }
    const std::vector<CLayeredResInfoPane*>& GetItems() const { return m_items; }
    bool IsHeaderShown() const { return m_headerShown != 0; }

private:
    CLayeredResView* m_view;
    int m_headerShown = 1;
    CLayeredResCatPane* m_header;
    std::vector<CLayeredResInfoPane*> m_items;
};

class CLayeredResInfoGroup {
public:
    CLayeredResInfoGroup(CLayeredResView* view, CLayeredResGroupPane* header) : m_view(view), m_header(header) { }
    virtual ~CLayeredResInfoGroup() = default;

    // Its header row and, per category, the shown header and the rows.
    virtual int GetHeight() const;
    virtual void Layout(int x, int top, int w);
    virtual void Draw(Gdiplus::Graphics& graphics) const;

    // The first category of that name, or null.
    CLayeredResInfoCat* FindCategory(const std::wstring& name) const;
    CLayeredResInfoCat& AddCategory(const std::wstring& name);

    CLayeredResGroupPane* GetHeader() const { return m_header; }
    const std::vector<std::shared_ptr<CLayeredResInfoCat>>& GetCategories() const { return m_categories; }

private:
    CLayeredResView* m_view;
    CLayeredResGroupPane* m_header;
    std::vector<std::shared_ptr<CLayeredResInfoCat>> m_categories;
};

class CLayeredResView : public CLayeredScrlWidget, public LayeredResList {
public:
    static constexpr Gdiplus::ARGB kBackground = 0xFEFCFCFC;
    static constexpr Gdiplus::ARGB kBorder = 0xFEF4F4F4;

    // Fills itself from the lesson window: the exercise group's exercises with `group`, else the shown
    // lesson's resources outside the group. Without a lesson window it starts empty.
    CLayeredResView(CLWidgetContainer* parent, bool group);
    ~CLayeredResView() override;

    // Titles are compared exactly. A row that is there already is not added twice; the header flag only
    // changes a category that existed before (a new one starts with its header shown).
    void AddResource(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName, const CourseResPtr& res,
                     bool showHeader) override;
    void SortCategory(const Win32xx::CString& groupTitle, const Win32xx::CString& categoryName) override;

    void OnSize(int x, int y, int w, int h) override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnMouseHover(UINT flags, int x, int y) override;
    bool OnSetCursor(int x, int y) override;
    bool OnMouseWheel(int delta, int x, int y) override;
    RECT GetScrollArea() const override;
    void DrawContent(HDC target) override;
    void DrawOverlay(HDC target) override;

    int GetContentHeight() const;
    int GetRowHeight() const;
    void UpdateScrollStep();
    // Lays the tree out again in the current rectangle and repaints: after rows were added or sorted.
    void Relayout();

    // The first group of that title, or null.
    CLayeredResInfoGroup* FindGroup(const std::wstring& title) const;
    const std::vector<std::shared_ptr<CLayeredResInfoGroup>>& GetGroups() const { return m_groups; }
    // Every row in display order.
    std::vector<CLayeredResInfoPane*> GetRows() const;

private:
    // Offers an event to the scroll bars, then to the panes with y in content coordinates. With
    // `untilTaken` the first taker ends the walk and the answer is whether one took it; otherwise every
    // widget gets it and the answer is false.
    template<typename Offer> bool Route(int y, bool untilTaken, Offer offer);

    std::vector<std::shared_ptr<CLayeredResInfoGroup>> m_groups;
};
