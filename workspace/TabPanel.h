#pragma once

// CTabPanel: the strip of course tabs along the bottom of the lesson window, one COpenCourseTab per
// lesson opened since the window was shown (and one for the exercise group). The strip owns its tabs.
// A click on a tab reopens its current resource, a click on its red cross closes it; both go to the
// controller, which the strip tells with UWM_COURSE_TAB_ADDED / UWM_COURSE_TAB_REMOVED (lParam the
// tab as a CourseTab*).
//
// Everything runs on the UI thread except the reads marked "any", which the classroom server's thread
// makes; the tab list is changed and read under the strip's lock. A tab removed while one of its own
// handlers runs (the click on its cross) is hidden at once and destroyed after that handler.

#include "datastore/CourseResInfo.h"
#include "shell/ControllerNeighbours.h"
#include "foundation/CriticalSection.h"
#include "foundation/MemDC.h"
#include "skin/Panel.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class COpenCourseTab;
class CTabShadow;
struct CourseInfo;

// Whether a WM_WINDOWPOSCHANGED moved or resized its window (a change of order or visibility alone does
// not): what the strip and its tabs drew is then out of date.
bool WasMovedOrSized(const WINDOWPOS& change);

class CTabPanel : public SkinLib::CPanel {
public:
    // The empty child-panel template the strip and its tabs are made from.
    static constexpr UINT kTemplate = 136;
    static constexpr int kTabHeight = 38;
    static constexpr int kTopGap = 3;
    static constexpr int kAbsoluteTabLimit = 20;
    static constexpr int kMinTabDivisor = 4;

    CTabPanel();
    ~CTabPanel() override;

    // Where the clicks and closes go (the controller), and what a closing tab tells: the lesson window,
    // which refreshes its exercise check boxes while `groupMode` holds. Either may be null.
    void SetController(HWND controller) { m_controller = controller; }
    void SetLessonWindow(HWND lessonWindow, std::function<bool()> groupMode);
    HWND GetLessonWindow() const { return m_lessonWindow; }
    bool IsGroupMode() const { return m_groupMode && m_groupMode(); }
    // Called after a tab left the strip, before it is freed.
    void SetRemovedCallback(std::function<void(COpenCourseTab*)> removed) { m_removed = std::move(removed); }

    // A new tab at the end of the strip, created and shown; null when it cannot be made.
    COpenCourseTab* AddTab();
    // False when the tab is not in the strip (a second remove of the same tab).
    bool RemoveTab(COpenCourseTab* tab);
    // any
    bool HasTab(const std::string& courseId);
    COpenCourseTab* FindTab(const std::string& courseId);
    // The strip's tab behind a controller's tab pointer, compared by address only (the pointer may
    // name a tab that is gone); null when none.
    COpenCourseTab* FindTab(const CourseTab* tab);
    // any: the course of the first tab of the resource's lesson (`kcid`); empty when none.
    std::shared_ptr<CourseInfo> FindTabCourse(const CourseResInfo& res);
    std::vector<COpenCourseTab*> GetTabs();
    int GetTabCount();

    // min(width-based limit, 20); the width-based limit is 4 until the first layout.
    virtual int GetMaxTabCount();
    virtual void OnTabClosed(COpenCourseTab* tab);
    virtual void OnTabClicked(COpenCourseTab* tab);

    // Width of one tab unit: the skin's right shadow margin + 7.
    static int GetTabUnitWidth();
    std::wstring GetSiteCaption() const { return m_siteCaption; }
    // The text drawn right-aligned where no tab covers the strip.
    std::wstring GetCaptionText() const;
    // Places the tabs over `area`: each as wide as area / max(tabs, 4), as high as the strip.
    void LayoutTabs(const RECT& area);

    // Copies the strip's picture to `dc`, drawn again first when the strip's size or its place in the
    // lesson window changed since it was drawn (the window's pixels under it are part of it).
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    int GetHeight() override { return kTopGap + kTabHeight; }
    // Copies the strip's picture under `tab` (one of its children) into `dc` at (0, 0), so that the tab
    // looks transparent. The picture is drawn again only as DrawBackground's is: drawing it prints the
    // whole lesson window, too dear for every paint.
    void CopyBackgroundUnder(HWND tab, HDC dc);
    // The strip's picture, drawn again first when out of date as DrawBackground's: a number that changes
    // whenever the picture is drawn again, so that a tab knows what it was drawn over. Cheap: the strip
    // knows it moved or was resized from its WM_WINDOWPOSCHANGED, not by asking at every paint.
    int GetBackgroundVersion();
    // The skin's shadow laid out for the tabs (`width` the tab's, `height` the strip's), shared by them and
    // laid out again when the skin's picture changed or a tab wider than any before asks; null when the
    // skin has none.
    const CTabShadow* GetTabShadow(int width, int height);

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Layout(UINT type, int cx, int cy) override;
    void OnDraw(Win32xx::CDC* dc) override;

private:
    void FreeRetiredTabs();
    // Draws the lesson window's pixels under the strip, the fill, the line and the caption into a new
    // picture of the strip's client size.
    void RenderBackground();
    bool IsBackgroundCurrent() const;

    Utils::CriticalSection m_lock;
    std::vector<std::shared_ptr<COpenCourseTab>> m_tabs;
    // Removed from the strip during their own handler; destroyed by a posted message.
    std::vector<std::shared_ptr<COpenCourseTab>> m_retired;
    int m_widthTabLimit = 4;
    std::wstring m_siteCaption;
    LOGFONTW m_captionFont;
    std::unique_ptr<Utils::MemDC> m_background;
    // The strip was moved or resized since m_background was drawn.
    bool m_backgroundMoved = false;
    int m_backgroundVersion = 0;
    std::unique_ptr<CTabShadow> m_tabShadow;
    HWND m_controller = nullptr;
    HWND m_lessonWindow = nullptr;
    std::function<bool()> m_groupMode;
    std::function<void(COpenCourseTab*)> m_removed;
};
