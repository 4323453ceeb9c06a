#pragma once

// CResInfoPane: one row of the lesson's resources. It shows the file-type icon of a material, the
// display title, a material's download state (a pie while it downloads) and an exercise's answer
// statistics, and the check box that adds an exercise to the exercise group. A click on the title
// asks the lesson window to open the resource; a click on a statistic asks for the answers. Its
// right-button menu downloads, pauses, cancels or shows a material's cache file.
//
// Made, owned and destroyed by its category (CourseResView.h) on the UI thread. Progress reports reach
// it through SetProgress on the UI thread; it repaints only its status mark for them.

#include "datastore/CacheQueue.h"
#include "datastore/CourseResInfo.h"
#include "framework/Button.h"
#include "skin/Panel.h"

#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

class CScCacheThread;
namespace SkinLib {
class CToolTips;
}

// What a row asks of the lesson window whose resources it shows.
class ResRowHost {
public:
    virtual ~ResRowHost() = default;
    // The lesson window, null when it is gone: opening and the group check box reach it by message.
    virtual HWND GetLessonHwnd() = 0;
    virtual bool IsOnline() = 0;
    virtual bool IsXtGroupMode() = 0;
    virtual bool IsXtGroupOpened() = 0;
    virtual bool HasCourseTab(const std::string& courseId) = 0;
    virtual bool IsInXtGroup(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                             const CourseResInfo& res) = 0;
    // One exercise of the group has stored answers in the current class.
    virtual bool IsAnyGroupExerciseAnswered() = 0;
    // The material thread (null when there is none) and its queue.
    virtual CScCacheThread* GetMaterialCache() = 0;
    virtual CacheQueuePtr GetMaterialQueue() = 0;
    // Hands a pause, resume or cancel request (Utils::CProgressCallback::Control) to the running download
    // of the id, the material thread's or one a click started; false, and nothing asked, when none runs.
    virtual bool ControlDownload(const std::string& id, int control) = 0;
    // The running download of the id is paused.
    virtual bool IsDownloadPaused(const std::string& id) = 0;
};

constexpr UINT kResInfoPaneTemplate = 192;
constexpr int kAddToGroupCheckId = 1058;
constexpr UINT kResInfoMenu = 174;

// The row menu's commands.
enum ResRowCommand : int {
    kResCmdRedownload = 32777,
    kResCmdShowCache = 32778,
    kResCmdDownload = 32784,
    kResCmdCancel = 32786,
    kResCmdPause = 32788,
    kResCmdRefresh = 32789,
};

// The row menu's items and whether each is enabled; the pause item's text is "暂停" or "继续".
struct ResRowMenuState {
    bool download = true;
    bool pause = true;
    bool cancel = true;
    bool redownload = true;
    bool showCache = true;
    bool refresh = true;
    bool pauseReadsContinue = false;
};

// The facts the menu's enabling rests on, so that the rule is one function of them.
struct ResRowMenuFacts {
    bool online = false;
    // "1" material, "2" exercise, "4" homework requirement.
    std::string zyqf;
    bool cached = false;
    bool locked = false;
    bool downloading = false;
    bool queued = false;
    bool transferPaused = false;
};
ResRowMenuState GetResRowMenuState(const ResRowMenuFacts& facts);

// " 66.7%" for 2 of 3; empty when nobody submitted.
std::wstring FormatCorrectRate(int correct, int submitted);
// The add rule: a lesson's exercise, no open question, nobody answered, its lesson not in a course tab.
bool CanAddToXtGroup(const CourseResInfo& res, bool lessonHasTab);

class CResInfoPane : public SkinLib::CPanel {
public:
    explicit CResInfoPane(ResRowHost& host);
    ~CResInfoPane() override;

    void SetResource(const CourseResPtr& res);
    const CourseResPtr& GetResource() const { return m_res; }
    void SetCourseTitle(const Win32xx::CString& title) { m_courseTitle = title; }
    void SetCategoryName(const Win32xx::CString& name) { m_categoryName = name; }
    const Win32xx::CString& GetCourseTitle() const { return m_courseTitle; }
    const Win32xx::CString& GetCategoryName() const { return m_categoryName; }

    // The answer counts: `value` is the correct count, or the marked count of an open question.
    virtual void SetAnswerStats(int value, int count);
    // A download report of this row's material; false when nothing changed that needs painting.
    bool SetProgress(int percent, bool last);
    int GetLastPercent() const { return m_lastPercent; }
    void UpdateXtCheckbox();
    bool ShowsAddCheckbox();
    bool CanAddToXtGroup();
    // Re-enables and unticks the check box when it was disabled (the exercise left the group).
    bool RestoreXtRow();
    bool IsCheckboxDisabled() const;
    bool IsClicked() const { return m_clicked; }
    // The tooltip window of every row.
    static SkinLib::CToolTips& RowTips();

    // The boxes as the last layout placed them, in row coordinates.
    const RECT& GetIconBox() const { return m_iconBox; }
    const RECT& GetTitleBox() const { return m_titleBox; }
    const RECT& GetStatusBox() const { return m_statusBox; }
    const RECT& GetRateValueBox() const { return m_rateValueBox; }
    const RECT& GetSecondValueBox() const { return m_secondValueBox; }
    const RECT& GetCheckboxBox() const { return m_checkBox; }
    ResRowMenuState GetMenuState();

    BOOL Layout(UINT type, int cx, int cy) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    virtual void OnContextMenu();
    virtual void OnClick(POINT point);
    virtual void OnMouseMove(POINT point);
    virtual void OnMouseLeave();
    virtual BOOL OnSetCursor();

private:
    bool IsExercise() const;
    bool IsOpenQuestion() const;
    bool CanOpenFromRow();
    bool IsOverOpenable(POINT point) const;
    bool IsOverStatistic(POINT point) const;
    void RedrawStatus(bool erase);
    void Requeue();
    void ShowCacheLocation();
    void CancelDownload();
    void TogglePause();
    void RefreshState();
    void RefreshCacheState();
    // The row's tools in the tooltip window all rows share are added when the cursor first reaches the
    // row, not with each row made: a lesson of many rows would fill the tooltip's list for nothing, and
    // each tool added or removed walks that list.
    void AddTools();
    void RemoveTools();
    // The row's tooltip: its title, and why its last download failed when it did.
    std::wstring TipText() const;

    ResRowHost& m_host;
    CourseResPtr m_res;
    std::shared_ptr<Gdiplus::Bitmap> m_icon;
    std::wstring m_text;
    // The title's width in the row font, measured once.
    int m_textWidth = 0;
    Win32xx::CString m_categoryName;
    Win32xx::CString m_courseTitle;
    int m_lastPercent = -1;
    // The teacher cancelled the running download: its last report, which says it stopped short, is no
    // failure.
    bool m_cancelling = false;
    // Why the last download failed; empty after a download that did not.
    std::wstring m_failure;
    // A status redraw is posted and not yet handled; later reports join it, a last one with erasing.
    bool m_redrawPosted = false;
    bool m_redrawErase = false;
    bool m_tracking = false;
    bool m_hover = false;
    bool m_clicked = false;
    bool m_pressed = false;
    bool m_toolsAdded = false;
    RECT m_iconBox = {};
    RECT m_titleBox = {};
    RECT m_statusBox = {};
    RECT m_rateLabelBox = {};
    RECT m_rateValueBox = {};
    RECT m_secondLabelBox = {};
    RECT m_secondValueBox = {};
    RECT m_checkBox = {};
    Win32xx::CButton m_check;
};
