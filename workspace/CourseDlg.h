#pragma once

// CCourseDlg: the lesson window the controller shows once a class is chosen. Along the top the week bar
// and the buttons panel, on the left the day's course list, the resources of the chosen lesson filling
// the rest (or the blank page on a day without lessons), the course tabs and the office panel along the
// bottom; a loading overlay over everything while a lesson loads, and an icon in the notification area.
// It relays the teacher's choices to its owner, the controller.
//
// Made and deleted by the controller. It ends with Close: the controller is told first
// (UWM_COURSEDLG_CLOSING, so that every resource window goes before), then ends the window and posts
// UWM_CHILDDLG_CLOSED. When the close starts inside one of the window's own handlers (the teacher
// closing it) and an owner exists, the window is hidden instead and the owner, deleting the object,
// destroys it after that handler.
//
// `IsOpen`, the load event and the reads of the shown lesson's rows (`GetResList`, `FindCourseRes`,
// `GetCourseResAt`) serve other threads too: the lists are copied under their locks, which the rebuilds
// hold. The classroom server reads the copies the window makes for the controller's view
// (`CopyShownState`). Everything else runs on the UI thread.

#include "datastore/CacheQueue.h"
#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include "foundation/CriticalSection.h"
#include "foundation/DateTime.h"
#include "foundation/HttpProgress.h"
#include "shell/ControllerNeighbours.h"
#include "skin/SharedIcon.h"
#include "workspace/LessonLayout.h"
#include "workspace/ProgressReports.h"
#include "workspace/ResInfoPane.h"
#include "workspace/XtGroupPanel.h"
#include "workspace/TrayIcon.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CBlankDlg;
class CButtonsPanel;
class COpenDownload;
class CScCacheThread;
class CSplitResView;
class CXtCacheThread;
class CCourseResView;
class CLoadingDlg;
class CNoticeBar;
class COfficePanel;
class CTabPanel;
class COpenCourseTab;
class CourseNavPanel;
class CWeekPanel;

constexpr UINT kCourseDlgTemplate = 144;

class CCourseDlg : public LessonWindow, public Utils::CProgressCallback, public ResRowHost, public XtGroupHost {
public:
    static constexpr UINT_PTR kUnsentCheckTimerId = 1;
    static constexpr UINT kUnsentCheckMs = 2000;
    static constexpr UINT kTrayIconId = 100;
    // The smallest window the layout keeps whole: the week bar's seven days, the card column and the
    // resource rows side by side, a card with its arrows above the course tabs.
    static constexpr int kMinTrackWidth = 640;
    static constexpr int kMinTrackHeight = 400;
    // Commands of the week bar's day buttons and of the refresh.
    static constexpr int kFirstDayCommand = 300;
    static constexpr int kLastDayCommand = 308;
    static constexpr int kRefreshCommand = 32782;
    // The button that leaves for the sign-in when the service no longer takes the token (the blank page's,
    // the notice band's).
    static constexpr int kSignInAgainCommand = 32783;
    // The notice band's button that asks the service again for the shown lesson's resources.
    static constexpr int kRetryResourcesCommand = 32784;
    // The tray menu's commands: entry i of the controller's application links is kFirstAppLinkCommand + i.
    static constexpr int kFirstAppLinkCommand = 1000;

    CCourseDlg();
    ~CCourseDlg() override;

    // LessonWindow
    void ShowCourse(const ClassResInfo& resources, const std::shared_ptr<CourseInfo>& course) override;
    void ShowBlankPage(bool blank) override;
    void SetDayNotice(RequestFailure failure, const std::wstring& serviceText) override;
    void SetResourcesNotice(RequestFailure failure, const std::wstring& serviceText) override;
    void HideCourseViews() override { }
    void ShowLoading() override;
    void HideLoading() override;
    void SetLessonStarting(bool starting) override;
    void SetCourseList(const CourseList& courses) override;
    void SetFinishCounts(const std::map<std::string, std::string>& counts) override;
    std::string GetCurDate() override;
    void SelectDate(const std::string& date) override;
    void SelectCourseById(const std::string& courseId) override;
    void MarkCourseShown() override;
    CourseTab* OpenCourseTab(const std::shared_ptr<CourseInfo>& course) override;
    CourseTab* FindCourseTab(const std::string& courseId) override;
    std::shared_ptr<CourseInfo> FindTabCourse(const CourseResPtr& res) override;
    bool RemoveTab(CourseTab* tab) override;
    std::vector<XtGroupInfoPtr> GetXtGroupInfos() override;
    void SetXtGroupOpened(bool opened) override;
    void UpdateXtCheckboxes() override;
    void SetResAnswerStats(const CourseResPtr& res, int value, int total) override;
    int GetCourseTabCount() override;
    int GetMaxTabCount() override;
    CourseResPtr GetCourseResAt(int order, bool inGroup) override;
    void FillLayeredResView(LayeredResList& list, bool group) override;
    // Made again only after something in it changed; the window's handlers publish a change when done.
    std::shared_ptr<const LessonWindowState> CopyShownState() override;

    // The shown lesson's resource of that lesson and id; empty when there is none.
    CourseResPtr FindCourseRes(const std::string& kcid, const std::string& zyid) const override;
    // The exercise group's records, in group order.
    std::vector<CourseResPtr> GetXtGroupResList() override;
    // Whether the shown lesson's exercise of that lesson and id may join the exercise group now.
    bool CanAddToXtGroup(const std::string& kcid, const std::string& zyid) override;
    std::shared_ptr<CourseInfo> GetCurCourse() const override { return m_shownCourse; }
    // Counts the stored answers of each exercise shown, when the lesson is still the controller's.
    void RefreshAnswerStats(const std::string& lessonId);
    bool IsAnswersLoaded() const override { return m_answersLoaded != 0; }
    bool IsWaitingOpen() const { return m_waitingOpen != 0; }
    CourseResPtr GetPendingRes() const { return m_pendingRes; }
    CScCacheThread* GetMaterialCache() override { return m_materialThread; }
    CacheQueuePtr GetMaterialQueue() override { return m_materialQueue; }
    bool ControlDownload(const std::string& id, int control) override;
    bool IsDownloadPaused(const std::string& id) override;
    CacheQueuePtr GetExerciseQueue() const { return m_exerciseQueue; }

    // Any thread: a download report, handed to the UI thread merged with the material's reports that
    // have not reached it yet.
    void OnProgress(const std::string& name, int percent, double total) override;

    // ResRowHost
    HWND GetLessonHwnd() override { return IsWindow() ? GetHwnd() : nullptr; }
    bool IsOnline() override { return IsControllerOnline(); }
    bool IsXtGroupMode() override { return m_xtGroupMode != 0; }
    bool IsXtGroupOpened() override { return m_xtGroupOpened != 0; }
    bool HasCourseTab(const std::string& courseId) override;
    bool IsInXtGroup(const Win32xx::CString& courseTitle, const Win32xx::CString& categoryName,
                     const CourseResInfo& res) override;
    bool IsAnyGroupExerciseAnswered() override;
    // XtGroupHost
    void RestoreGroupExercise(const CourseResPtr& res, const Win32xx::CString& courseTitle,
                              const Win32xx::CString& categoryName) override;

    void Close(int code) override;
    virtual void SetMinTrackSize(SIZE size) { m_minTrackSize = size; }
    void UpdateDateCaption();
    void ClearResources();

    // any
    bool IsOpen() const { return m_isOpen.load() != 0; }
    HANDLE GetLoadEvent() const { return m_loadEvent; }

    const Utils::DateTime& GetToday() const { return m_today; }
    bool IsResourcesShown() const { return m_resourcesShown != 0; }
    bool IsLoadingShown() const { return m_loadingShown != 0; }
    bool IsStudentsLoaded() const { return m_studentsLoaded; }
    bool IsXtGroupMode() const { return m_xtGroupMode != 0; }
    bool IsXtGroupOpened() const { return m_xtGroupOpened != 0; }
    std::shared_ptr<CourseInfo> GetShownCourse() const { return m_shownCourse; }
    ResInfoCatList GetResList() const;
    const CTrayIcon& GetTrayIcon() const { return m_trayIcon; }
    CTabPanel* GetTabPanel() const { return m_tabs.get(); }
    CBlankDlg* GetBlankPage() const { return m_blankPage.get(); }
    CNoticeBar* GetNoticeBar() const { return m_noticeBar.get(); }
    CLoadingDlg* GetLoadingOverlay() const { return m_loading.get(); }
    // The panels' places, in the order the window makes them.
    CButtonsPanel* GetButtonsPanel() const { return m_buttonsPanel.get(); }
    CourseNavPanel* GetCourseList() const { return m_courseList.get(); }
    COfficePanel* GetOfficePanel() const { return m_officePanel.get(); }
    CSplitResView* GetResourceSplitter() const { return m_splitter.get(); }
    CCourseResView* GetResourceView() const;
    CWeekPanel* GetWeekBar() const { return m_weekBar.get(); }
    // Where the panels go in a client area of cx by cy, with the panels' sizes as they are now.
    LessonLayout GetLayout(int cx, int cy) const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override { Close(1); }
    void OnDestroy() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // OK has no meaning here; Escape closes as the close box does.
    void OnOK() override { }
    void OnCancel() override { Close(1); }
    virtual BOOL OnSize(UINT type, int cx, int cy);
    // Runs the tray menu at a screen point until it is dismissed.
    virtual void TrackTrayMenu(HMENU menu, POINT screen);
    // The overlay that covers the window while a lesson loads or a resource downloads, not yet made.
    virtual std::unique_ptr<CLoadingDlg> MakeLoadingOverlay();

    // The shown lesson's rows, in list order; a lesson's new course tab takes its list from them. The UI
    // thread reads it as it is and replaces it whole by SetResList.
    ResInfoCatList m_resList;
    mutable Utils::CriticalSection m_resListLock;

private:
    void SkinFrame();
    void CreatePanels();
    void AddTrayIcon();
    // The frame and every panel drawn in one pass as the window is shown, before its loop takes a message:
    // left to the loop, the first paint waited behind the lesson's start, the day's lessons and the rows
    // (a paint comes only once no other message waits), and the teacher saw no window for seconds after
    // choosing a class.
    void DrawWhole();
    void PlaceLoadingOverlay();
    // Shows the overlay with the text, made when missing, drawn once.
    void ShowLoadingOverlay(const wchar_t* text);
    void HideLoadingOverlay();
    void OnActivate(WPARAM wParam);
    bool OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnTrayNotify(LPARAM mouseMessage);
    void ShowTrayMenu();
    void OpenAppLink(size_t index);
    void OnStudentsLoaded(bool loaded);
    void OnDayCommand(int id, HWND control);
    // Shows the notice band with what there is to say of the shown day and lesson, or hides it, and lays
    // the window out again when that changed.
    void UpdateNoticeBar();
    void RetryResources();
    void RelayCourseSelected(WPARAM wParam, LPARAM lParam);
    LRESULT RelayResInfoClick(WPARAM wParam, LPARAM lParam);
    void OnTabRemoved(COpenCourseTab* tab);
    HWND ControllerHwnd() const;
    // A handled message's result as the sender sees it.
    INT_PTR MessageResult(LRESULT result);
    bool IsControllerOnline() const;
    bool IsPreviewOnly() const;
    // The resource area.
    void AddResourceRows(const Win32xx::CString& courseTitle, const ResInfoCatList& list, bool numbered);
    // The rows `list` the service lists now take the tab's records of the same resources.
    void ReuseTabResources(CourseTab& tab, ResInfoCatList& list);
    // The rows of lesson `lessonId` (empty while none is shown or the rows are rebuilt).
    void SetResList(ResInfoCatList list, const std::string& lessonId = std::string());
    // Something the classroom server's copy holds (CopyShownState) changed: it is made again, and
    // published once the handler that changed it is done.
    void MarkShownChanged() { m_shownChanged = true; }
    // A group change of the classroom server's is taken: the server learns it with the next publish.
    void TakeRemoteGroupChange()
    {
        CountRemoteGroupChange();
        MarkShownChanged();
    }
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own messages (placement, size, activation, the unsent-lessons timer, the wheel): true
    // with the dialog procedure's `result` when handled, false for the default handling.
    bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    // What the panels, the tray icon, the controller and the classroom server post to the lesson window:
    // true with the `answer` the sender gets.
    bool HandleLessonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
    void StartAnswersQuery(const ClassResInfo& lecture);
    static void OnAnswersQueryDone(struct XtAnswersQueryParam* block, void* owner);
    void StartCacheThreads();
    void StopCacheThreads();
    void QueueCourseResources();
    void OnProgressReports();
    void OnProgressReport(const ResProgressInfo& report);
    void OnOpenResource(const CourseResPtr& res);
    void ShowDownloadLoading();
    void OnDownloadFinished(const std::string& id);
    void OpenPendingResource();
    // The exercise group.
    CXtGroupPanel* GroupPanel() const;
    void OnXtGroupAdd(std::unique_ptr<XtGroupInfo> info);
    void OnXtGroupRemove(WPARAM wParam, LPARAM lParam);
    void OnXtGroupReset();
    void OnToggleXtGroupMode();

    std::unique_ptr<CButtonsPanel> m_buttonsPanel;
    std::unique_ptr<CWeekPanel> m_weekBar;
    std::unique_ptr<CourseNavPanel> m_courseList;
    std::unique_ptr<CTabPanel> m_tabs;
    std::unique_ptr<COfficePanel> m_officePanel;
    std::unique_ptr<CSplitResView> m_splitter;
    // The cache threads belong to the thread registry; the window only stops them.
    CScCacheThread* m_materialThread = nullptr;
    CXtCacheThread* m_exerciseThread = nullptr;
    CacheQueuePtr m_materialQueue;
    CacheQueuePtr m_exerciseQueue;
    // The download of a resource to open now; registered like the cache threads.
    COpenDownload* m_openDownload = nullptr;
    CourseResPtr m_pendingRes;
    ProgressReportQueue m_progressReports;
    int m_waitingOpen = 0;
    int m_downloadMode = 0;
    int m_answersLoaded = 0;
    const Utils::DateTime m_today;
    // The week bar's day while there is no week bar to hold it.
    Utils::DateTime m_shownDate;
    SIZE m_minTrackSize = {kMinTrackWidth, kMinTrackHeight};
    // Why the shown day's list is not the service's, and whether stored cards show after that.
    RequestFailure m_dayFailure = RequestFailure::kNone;
    bool m_storedDayShown = false;
    // Why the shown lesson's resources are not the service's, and the service's words.
    RequestFailure m_resourcesFailure = RequestFailure::kNone;
    std::wstring m_resourcesServiceText;
    std::atomic<int> m_isOpen{0};
    std::shared_ptr<CourseInfo> m_shownCourse;
    std::unique_ptr<CBlankDlg> m_blankPage;
    std::unique_ptr<CNoticeBar> m_noticeBar;
    std::unique_ptr<CLoadingDlg> m_loading;
    int m_resourcesShown = 1;
    int m_loadingShown = 0;
    // The controller's start of the lesson is still under way: the loading mark stays over the window.
    int m_lessonStarting = 0;
    HANDLE m_loadEvent;
    bool m_studentsLoaded = false;
    CTrayIcon m_trayIcon;
    SkinLib::SharedIcon m_icon;
    int m_xtGroupMode = 0;
    int m_xtGroupOpened = 0;
    // Depth of the window's own message handling; a close inside it is finished by the owner.
    int m_handlerDepth = 0;
    // The lesson m_resList's rows are of, under the list's lock.
    std::string m_resListLessonId;
    // The classroom server's copy of what the window shows, and whether it is to be made again.
    std::shared_ptr<const LessonWindowState> m_shownState;
    bool m_shownChanged = true;
};
