#pragma once

// COpenCourseTab: one tab of the lesson window's strip (CTabPanel). It remembers a lesson, that lesson's
// resources in navigation order and the resource last shown from it; the overlay's previous / next
// buttons, its page counter and the phone remote walk that list. Made by the strip, which owns it;
// its course and list are set once, right after it is made.
//
// The course, the list and the current resource are written on the UI thread and read by the
// classroom server's thread, all under the tab's lock.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include "foundation/CriticalSection.h"
#include "foundation/MemDC.h"
#include "shell/ControllerNeighbours.h"
#include "skin/Panel.h"
#include "skin/ToolTips.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

class CTabPanel;

class COpenCourseTab : public SkinLib::CPanel, public CourseTab {
public:
    static constexpr UINT_PTR kHoldTimerId = 100;
    static constexpr UINT kHoldMs = 800;

    explicit COpenCourseTab(CTabPanel& strip);
    ~COpenCourseTab() override;

    // The lesson and its list. A lesson takes its rows in order, leaving out those the exercise group
    // holds (SetResList); the exercise group takes its rows as they are: its pseudo-resource, then its
    // exercises in group order (XtGroupRows).
    void SetCourse(const std::shared_ptr<CourseInfo>& course, const std::vector<CourseResPtr>& rows);
    void SetResList(const std::vector<CourseResPtr>& rows);
    // Puts the resource before the first entry of a greater `order` (after those of an equal one).
    void InsertRes(const CourseResPtr& res);

    std::shared_ptr<CourseInfo> GetCourse() const override;
    std::string GetCourseId() override;
    std::vector<CourseResPtr> GetResList() override;
    std::shared_ptr<Gdiplus::Bitmap> GetIcon() const { return m_icon; }
    const std::wstring& GetTitle() const { return m_title; }
    const std::wstring& GetPeriodName() const { return m_periodName; }
    std::wstring GetTooltipText() const;
    HWND GetToolTipWnd() const { return m_toolTip.GetHwnd(); }
    // The close mark of the last paint, in client coordinates; the click target is 3 pixels larger.
    RECT GetCloseMark() const { return m_closeMark; }
    RECT GetCloseHitRect() const;
    bool IsHeld() const { return m_held; }
    // True while one of the tab's own message handlers runs.
    bool IsInHandler() const { return m_handlerDepth > 0; }

    // CourseTab (any thread)
    CourseResPtr GetCurrentRes() override;
    void SetCurrentRes(const CourseResPtr& res) override;
    CourseResPtr GetNextRes(const CourseResPtr& res) override;
    CourseResPtr GetPrevRes(const CourseResPtr& res) override;
    // 1-based; list length + 1 when the resource is not in the list.
    int GetResIndex(const CourseResInfo& res);
    // The same for the open-resource windows, which take 0 for a resource not in the list.
    int GetResIndex(const CourseResPtr& res) override;
    // The exercise group's pseudo-resource is not counted.
    int GetResCount() override;

    // Swallows Escape; lets everything else through without dialog keys.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Paints the tab into `dc` over its client rectangle (the parent's background, the shadow frame,
    // the close mark, the icon, the period and the title), copied from the tab's finished look, which is
    // drawn again only when the tab was moved or resized, or the strip's picture or the skin's shadow changed.
    void Paint(Win32xx::CDC* dc);

protected:
    void OnDestroy() override;
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL DrawBackground(Win32xx::CDC*, const RECT*) override { return FALSE; }
    BOOL Layout(UINT, int, int) override { return FALSE; }
    virtual void OnLButtonUp(UINT flags, int x, int y);
    virtual void OnLButtonDown(UINT flags, int x, int y);

private:
    CourseResPtr Step(const CourseResPtr& res, bool forwards);
    void DrawLook(Utils::MemDC& buffer, const RECT& client);
    // The white face in its grey frame, and the close mark's red cross.
    void DrawFrameAndCross(Utils::MemDC& buffer, int width, int top, int height);
    // The lesson's picture (its layer made once per picture) left of the texts; answers its width.
    int DrawIcon(HDC dc, int top, int height);
    // The period in brackets at the right end of the texts' span and the title before it, with an
    // ellipsis when it is cut.
    void DrawTexts(HDC dc, const RECT& client, int top, int height, int textX, int textWidth);
    void CreateToolTip();

    CTabPanel& m_strip;
    std::shared_ptr<CourseInfo> m_course;
    mutable Utils::CriticalSection m_lock;
    std::vector<CourseResPtr> m_resList;
    CourseResPtr m_current;
    std::shared_ptr<Gdiplus::Bitmap> m_icon;
    // The skin's shadow picture the look was drawn with.
    std::shared_ptr<Gdiplus::Bitmap> m_shadowSource;
    // The lesson's picture premultiplied for GDI to blend, and the picture it came from.
    std::unique_ptr<Utils::MemDC> m_iconLayer;
    std::shared_ptr<Gdiplus::Bitmap> m_iconLayerSource;
    // The period's width as drawn, once measured; -1 until then.
    int m_periodWidth = -1;
    // The tab as last drawn: its texts cost a few GDI+ calls each, the same on every paint; with the
    // strip picture's version it was drawn over, and whether the tab was moved or resized since (told by
    // its WM_WINDOWPOSCHANGED: a paint that asked for its place every time cost more than the copy).
    std::unique_ptr<Utils::MemDC> m_look;
    // The client size the look was drawn for: its buffer may be larger, left from a wider tab.
    SIZE m_lookSize = {};
    bool m_lookMoved = false;
    int m_lookBackground = 0;
    RECT m_closeMark = {};
    bool m_held = false;
    int m_handlerDepth = 0;
    std::wstring m_title;
    std::wstring m_periodName;
    SkinLib::CToolTips m_toolTip;
};

// An exercise handed to the exercise group gets its own lesson key back.
void RestoreResCourseId(CourseResInfo& res);
// The rows of the exercise group's tab.
std::vector<CourseResPtr> XtGroupRows(const XtGroupData& group);
