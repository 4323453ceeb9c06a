#pragma once

// The resource area's tree: CCourseResView holds one group per lesson title (CResInfoGroup), a group one
// category per category name (CResInfoCat), a category one row per resource (CResInfoPane). Groups are
// stacked from the top with a pixel between them; with more than one group each can be collapsed.
// CCourseResPanel scrolls the view and paints the empty lesson ("暂无内容") behind it.
//
// Everything here lives on the UI thread. The view owns its groups, a group its categories, a category
// its rows; ClearGroups destroys them all when another lesson is shown. The walks visit groups, then
// their categories, then their rows, in order.

#include "datastore/CourseResInfo.h"
#include "shell/ControllerNeighbours.h"
#include "skin/Panel.h"
#include "workspace/ResInfoPane.h"
#include "workspace/ResTreeHeaders.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CResInfoCat {
public:
    CResInfoCat(const Win32xx::CString& name, const Win32xx::CString& courseTitle, bool showHeader);
    virtual ~CResInfoCat();

    // A new row for the resource, made as a child of `parent` and shown.
    CResInfoPane* AddRow(ResRowHost& host, HWND parent, const CourseResPtr& res);
    virtual void Layout(int x, int& y, int width, int rowHeight);
    int GetHeight(int rowHeight) const;
    void SetVisible(bool visible);

    const Win32xx::CString& GetName() const { return m_name; }
    bool ShowsHeader() const { return m_showHeader; }
    CResCatPane& GetHeader() { return m_header; }
    const std::vector<std::shared_ptr<CResInfoPane>>& GetRows() const { return m_rows; }

private:
    Win32xx::CString m_name;
    Win32xx::CString m_courseTitle;
    bool m_showHeader;
    bool m_headerShown;
    CResCatPane m_header;
    std::vector<std::shared_ptr<CResInfoPane>> m_rows;
};

class CResInfoGroup {
public:
    CResInfoGroup(const Win32xx::CString& courseTitle, HWND parent);
    virtual ~CResInfoGroup();

    CResInfoPane* AddResource(ResRowHost& host, HWND parent, const Win32xx::CString& categoryName,
                              const CourseResPtr& res, bool showHeader);
    virtual int GetHeight(int rowHeight) const;
    virtual void Layout(int x, int y, int width, int rowHeight);
    // Hides every category header and row, or shows them again.
    void SetCollapsed(bool collapsed);
    void UpdateXtCheckboxes();

    const Win32xx::CString& GetTitle() const { return m_title; }
    CResGroupPane& GetHeader() { return m_header; }
    const std::vector<std::shared_ptr<CResInfoCat>>& GetCategories() const { return m_categories; }

private:
    Win32xx::CString m_title;
    CResGroupPane m_header;
    std::vector<std::shared_ptr<CResInfoCat>> m_categories;
};

class CCourseResView : public SkinLib::CViewPanel {
public:
    explicit CCourseResView(ResRowHost& host);
    ~CCourseResView() override;

    // The row of the resource, in the group of that title and the category of that name, each made when
    // missing.
    CResInfoPane* AddResource(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                              const CourseResPtr& res, bool showHeader);
    // A group without rows (a lesson without resources), unless one of that title exists.
    void AddEmptyGroup(const Win32xx::CString& courseTitle);
    void ClearGroups();

    // Every row of the material: its download report. Returns how many rows repainted.
    int SetResProgress(const std::string& zyid, int percent, bool last);
    // The first row of that resource gets the counts; false when there is none.
    bool SetResAnswerStats(const CourseResInfo& res, int value, int count);
    // The exercise's row in that group and category, whose check box was disabled, takes it again.
    void RestoreXtRow(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                      const CourseResInfo& res);
    void UpdateXtCheckboxes();
    // Every row, in order.
    void ForEachRow(const std::function<void(CResInfoPane&)>& visit) const;
    // Every resource not in the exercise group, under its lesson's title and its category.
    void FillLayeredResView(LayeredResList& list) const;

    const std::vector<std::shared_ptr<CResInfoGroup>>& GetGroups() const { return m_groups; }
    // The view shows one group without categories: the lesson has no resources.
    bool IsEmptyLesson() const;

    int GetHeight() override;
    int GetScrollUnit() override;
    BOOL Layout(UINT type, int cx, int cy) override;

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // OnDraw paints the whole view; an erase before it would fill the lesson's full height for nothing,
    // and hiding, moving or destroying each row erases the view under it.
    BOOL DrawBackground(Win32xx::CDC*, const RECT*) override { return TRUE; }
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }
    void OnDraw(Win32xx::CDC* dc) override;

private:
    CResInfoGroup* FindGroup(const Win32xx::CString& courseTitle) const;
    void OnGroupToggled(WPARAM collapsed, LPARAM header);

    ResRowHost& m_host;
    std::vector<std::shared_ptr<CResInfoGroup>> m_groups;
    // Every row by its resource's id, for the download reports: a lesson of many materials would
    // otherwise be walked whole for each report. The rows live as long as m_groups.
    std::unordered_multimap<std::string, CResInfoPane*> m_rowsById;
};

namespace Utils {
class MemDC;
}

class CCourseResPanel : public SkinLib::CScrollPanel {
public:
    explicit CCourseResPanel(ResRowHost& host);
    ~CCourseResPanel() override;

    CCourseResView& GetView() { return m_view; }
    void ClearGroups();
    // Lays the view out again for the panel's client size and repaints it; waits for the end of a pause.
    void Relayout();
    // While a lesson's rows are destroyed or made, the view is neither redrawn nor laid out for each row;
    // the last pause to end lays it out and repaints it once. Use ResRedrawPause.
    void PauseRedraw();
    void ResumeRedraw();

    // OnDraw paints the whole area: an erase before it would draw it twice.
    BOOL DrawBackground(Win32xx::CDC*, const RECT*) override { return TRUE; }

protected:
    // The area's background, with the empty lesson's picture and words when the lesson has no resources.
    virtual void DrawArea(Win32xx::CDC* dc, const RECT& client);
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(Win32xx::CDC* dc) override;

private:
    CCourseResView m_view;
    // The area as the last paint drew it, for a lesson with rows or for an empty one.
    std::unique_ptr<Utils::MemDC> m_background;
    bool m_backgroundEmpty = false;
    int m_redrawPauses = 0;
    // The view was shown when the pause began: only then is its drawing turned off and on again.
    bool m_viewFrozen = false;
};

class ResRedrawPause {
public:
    explicit ResRedrawPause(CCourseResPanel& panel) : m_panel(panel) { m_panel.PauseRedraw(); }
    ~ResRedrawPause() { m_panel.ResumeRedraw(); }
    ResRedrawPause(const ResRedrawPause&) = delete;
    ResRedrawPause& operator=(const ResRedrawPause&) = delete;

private:
    CCourseResPanel& m_panel;
};
