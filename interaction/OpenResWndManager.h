#pragma once

// OpenResWndManager: the one list of open resource windows (materials, exercises, homework
// requirements, the exercise group). It decides whether a resource may open, reuses a window that is
// open, chooses the window class, closes material windows when too many are open, keeps exactly one
// window in front (the current resource), walks the course tab's list for previous and next, and
// closes a course tab's windows. It is the controller's OpenResources and the windows' ResWndOwner.
//
// Threads: windows are made, shown, hidden, restored and destroyed on the UI thread (the thread that
// made the manager). The lookups run on any thread and hand out shared references, which keep a window
// object alive while its holder uses it. A remote tab control from another thread runs on the UI thread
// (waiting at most kRemoteCallMs). One lock covers the list and the current resource; it is never held
// while a window is called, because a window's close comes back into the list.

#include "interaction/ResWndOwner.h"
#include "shell/ControllerNeighbours.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OverlayHost;
class COPenResWnd;
class COpenXtGrpWnd;

class OpenResWndManager : public OpenResources, public ResWndOwner {
public:
    // The lesson window's tab strip takes no more course tabs than this.
    static constexpr int kTabPanelLimit = 20;
    static constexpr DWORD kRemoteCallMs = 10000;

    explicit OpenResWndManager(OverlayHost& owner);
    ~OpenResWndManager() override;
    OpenResWndManager(const OpenResWndManager&) = delete;
    OpenResWndManager& operator=(const OpenResWndManager&) = delete;

    // OpenResources.
    std::shared_ptr<ResourceWindow> FindByResource(const CourseResPtr& res) override;
    std::shared_ptr<ResourceWindow> FindByKcid(const std::string& kcid) override;
    // Opens the resource's window, or brings it to the front; true when its window is (or a browser
    // material was handed to the browser). Nothing happens for the current resource.
    bool Open(const CourseResPtr& res) override;
    bool OpenXtGroup(const std::shared_ptr<XtGroupData>& group) override;
    bool OpenAt(int order, bool inGroup) override;
    bool OpenPrevious() override;
    void CloseCourseTab(CourseTab* tab) override;
    void CloseAll() override;
    void OnTabCtrl(const QueryMap& query) override;
    void FanOutProgress(const ResProgressInfo& progress) override;
    std::shared_ptr<ResourceWindow> FindXtGroupWindow() override;

    // ResWndOwner.
    void SetCurrentWindow(COPenResWnd* wnd) override;
    void OnWindowHidden(COPenResWnd* wnd) override;
    void OnWindowClosed(COPenResWnd* wnd) override;
    Utils::CProgressCallback* GetDownloadProgress() override;
    void ActivateXtGroupWnd() override;
    std::shared_ptr<CInteractWnd> GetCurrentOverlay() override;
    OverlayHost* GetOverlayHost() override { return &m_owner; }
    void CloseTabOfResource(const CourseResPtr& res) override;
    bool OpenNext() override;
    bool HasNext(const CourseResPtr& res) override;
    bool HasPrevious(const CourseResPtr& res) override;
    int GetResIndex(const CourseResPtr& res) override;
    int GetResCount(const CourseResPtr& res) override;

    // Any thread: the window of the resource, of the first resource of the course, of the group. Another
    // thread than the UI thread compares `res` with the resources as the windows were opened.
    std::shared_ptr<COPenResWnd> FindWindow(const CourseResPtr& res);
    std::shared_ptr<COPenResWnd> FindWindowByKcid(const std::string& kcid);
    std::shared_ptr<COpenXtGrpWnd> GetXtGroupWnd();
    // "close" or "restore" of the tab whose course id is "kcid"; false for anything else. From another
    // thread it runs on the UI thread, and is false when that does not take it in time.
    bool TabControl(const QueryMap& query);
    // Closes the tab's windows, then has the controller drop the tab; false for no tab. `posted` closes
    // the windows once the message being handled is done (a handler of one of them asked).
    bool CloseCourseTab(CourseTab* tab, bool posted);
    // Any thread.
    CourseResPtr GetCurrentRes();
    size_t GetWindowCount();
    std::vector<CourseResPtr> SnapshotResources();

protected:
    // The limit of open windows; GetMaxOpenResWndCount unless a test says otherwise.
    virtual int MaxOpenWindows() const;
    // The boxes of a refused open, owned by the lesson window.
    virtual void ShowMessage(const std::wstring& text, const wchar_t* caption, UINT type);

private:
    using WindowPtr = std::shared_ptr<COPenResWnd>;

    bool ActivateExisting(const CourseResPtr& res);
    bool IsCurrent(const CourseResPtr& res);
    bool IsTabLimitReached(const CourseResPtr& res);
    void ShowTabLimitMessage();
    void ShowOpenFailure(const CourseResPtr& res);
    bool OpenInBrowser(const CourseResPtr& res);
    // The window that shows the resource, or null (having told why, or handed it to the browser).
    WindowPtr MakeWindow(const CourseResPtr& res, bool& handled);
    bool ShowNewWindow(const WindowPtr& wnd);
    void EnforceWindowLimit(const CourseResPtr& res);
    int CountNonMaterialWindows();
    // The window found under the lock, closed outside it; false when there is none.
    bool CloseWindowOf(const CourseResPtr& res, bool posted);
    void AddWindow(const WindowPtr& wnd);
    void RemoveWindow(COPenResWnd* wnd);
    LessonWindow* Lesson() const;
    CourseTab* TabOfCourse(const std::string& kcid) const;
    // A window of the UI thread to hand remote work to; null when there is none.
    HWND UiWindow();
    void RefreshFrameOf(const WindowPtr& wnd);

    OverlayHost& m_owner;
    std::mutex m_lock;
    std::vector<WindowPtr> m_windows;
    CourseResPtr m_current;
    DWORD m_uiThread;
};
