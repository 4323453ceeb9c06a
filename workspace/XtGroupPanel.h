#pragma once

// The exercise group's side panel, pane 2 of the resource area in group mode: a header (CXtGrpPane) with
// the clear, open and close buttons over a scrolled list (CXtGroupInfoPanel, its view CXtGrpViewPanel)
// of one row (CGrpXtInfoPane) per collected exercise, in the order they were added, which is the
// group's order everywhere. The panel posts the teacher's choices to the lesson window; the lesson
// window adds, removes and clears rows and reads the group through the view.
//
// UI thread only. The panel owns the header and the scroll panel, the scroll panel its view, the view
// its rows.

#include "datastore/CourseResInfo.h"
#include "foundation/CriticalSection.h"
#include "shell/ControllerNeighbours.h"
#include "framework/Button.h"
#include "skin/Panel.h"

#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

// What the group asks of the lesson window that holds it.
class XtGroupHost {
public:
    virtual ~XtGroupHost() = default;
    // The group is open in a course tab: its rows cannot be deleted nor the group cleared.
    virtual bool IsXtGroupOpened() = 0;
    // An exercise left the group: it goes back to its lesson's tab and open resource list.
    virtual void RestoreGroupExercise(const CourseResPtr& res, const Win32xx::CString& courseTitle,
                                      const Win32xx::CString& categoryName) = 0;
};

constexpr UINT kXtGroupRowTemplate = 139;
constexpr UINT kXtGroupHeaderTemplate = 193;
constexpr int kXtRowDeleteId = 1040;
constexpr int kXtGroupClearId = 1040;
constexpr int kXtGroupOpenId = 1026;
constexpr int kXtGroupCloseId = 1059;

class CGrpXtInfoPane : public SkinLib::CPanel {
public:
    explicit CGrpXtInfoPane(XtGroupHost& host);
    ~CGrpXtInfoPane() override;

    // Keeps the exercise and marks it as in the group.
    void SetResource(const CourseResPtr& res);
    const CourseResPtr& GetResource() const { return m_res; }
    void SetNames(const Win32xx::CString& categoryName, const Win32xx::CString& courseTitle);
    const Win32xx::CString& GetCategoryName() const { return m_categoryName; }
    const Win32xx::CString& GetCourseTitle() const { return m_courseTitle; }
    const RECT& GetTextBox() const { return m_textBox; }
    Win32xx::CButton& GetDeleteButton() { return m_delete; }

    BOOL Layout(UINT type, int cx, int cy) override;
    int GetHeight() override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    // Lays the row out again for its client size (the delete button follows the group's opened state).
    virtual void Relayout();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }
    BOOL OnInitDialog() override;

private:
    XtGroupHost& m_host;
    CourseResPtr m_res;
    Win32xx::CString m_categoryName;
    Win32xx::CString m_courseTitle;
    RECT m_textBox = {};
    std::wstring m_title;
    int m_titleWidth = 0;
    Win32xx::CButton m_delete;
};

class CXtGrpViewPanel : public SkinLib::CViewPanel {
public:
    explicit CXtGrpViewPanel(XtGroupHost& host);
    ~CXtGrpViewPanel() override;

    CGrpXtInfoPane* AddRow(const Win32xx::CString& categoryName, const Win32xx::CString& courseTitle,
                           const CourseResPtr& res);
    // The row leaves the group and its exercise goes back to its lesson; an unknown row does nothing.
    void RemoveRow(CGrpXtInfoPane* row);
    void ClearRows();
    // The first row of that exercise whose lesson (or saved lesson) is `kcid`; null when none.
    CGrpXtInfoPane* FindRow(const std::string& kcid, const std::string& zyid) const;
    // These three may be called from any thread.
    bool IsInGroup(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                   const CourseResInfo& res) const;
    std::vector<CourseResPtr> GetResources() const;
    std::vector<XtGroupInfoPtr> GetGroupInfos() const;
    // Every exercise of the group, in order, under the group's title.
    void FillLayeredResView(LayeredResList& list) const;
    void RelayoutRows();
    // The row of that address, when it is one of this view's; null otherwise.
    CGrpXtInfoPane* FindRowByAddress(LPARAM row) const;
    const std::vector<std::shared_ptr<CGrpXtInfoPane>>& GetRows() const { return m_rows; }

    int GetHeight() override;
    int GetScrollUnit() override;
    BOOL Layout(UINT type, int cx, int cy) override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }

private:
    XtGroupHost& m_host;
    // Changed on the UI thread under the lock, which the reads of other threads take too.
    std::vector<std::shared_ptr<CGrpXtInfoPane>> m_rows;
    mutable Utils::CriticalSection m_rowsLock;
};

class CXtGrpPane : public SkinLib::CPanel {
public:
    explicit CXtGrpPane(XtGroupHost& host);
    ~CXtGrpPane() override;

    // Open needs two exercises; clear one, and the group not open in a tab.
    virtual void UpdateButtons(size_t rows);
    int GetHeight() override;
    BOOL Layout(UINT type, int cx, int cy) override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    Win32xx::CButton& GetClearButton() { return m_clear; }
    Win32xx::CButton& GetOpenButton() { return m_open; }
    Win32xx::CButton& GetCloseButton() { return m_close; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }

private:
    XtGroupHost& m_host;
    Win32xx::CButton m_clear;
    Win32xx::CButton m_open;
    Win32xx::CButton m_close;
    std::shared_ptr<Gdiplus::Bitmap> m_images[3];
};

class CXtGroupInfoPanel : public SkinLib::CScrollPanel {
public:
    explicit CXtGroupInfoPanel(XtGroupHost& host);
    ~CXtGroupInfoPanel() override;

    CXtGrpViewPanel& GetView() { return m_view; }
    void Relayout();

protected:
    BOOL OnInitDialog() override;
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }

private:
    CXtGrpViewPanel m_view;
};

class CXtGroupPanel : public SkinLib::CPanel {
public:
    explicit CXtGroupPanel(XtGroupHost& host);
    ~CXtGroupPanel() override;

    CXtGrpPane& GetHeader() { return *m_header; }
    CXtGroupInfoPanel& GetInfoPanel() { return m_infoPanel; }
    CXtGrpViewPanel& GetView() { return m_infoPanel.GetView(); }
    // After a change of rows: the list lays itself out again and the header updates its buttons.
    void Refresh();

    BOOL Layout(UINT type, int cx, int cy) override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;

protected:
    BOOL OnInitDialog() override;
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }

private:
    std::shared_ptr<CXtGrpPane> m_header;
    CXtGroupInfoPanel m_infoPanel;
};
