#pragma once

// CMainWnd: the controller. A hidden pop-up window of class "OlvixContrlCenter", never shown, that owns
// the teacher's dialogs and long-lived services and routes the program's custom messages through a
// table of (message, handler) pairs sorted by message number. Other processes find it by its class.
// The workspace, the interaction windows and the classroom server are reached only through the
// neighbours of shell/ControllerNeighbours.h; the classroom server, the lesson workspace and the
// interaction windows see the controller only as their hosts (classroomserver/ServerHost.h,
// workspace/LessonHost.h, interaction/OverlayHost.h).
//
// The object lives from the application's start-up until the application object is destroyed; its
// window may be gone before that (after which posted messages are lost).

#include "datastore/CacheFolders.h"
#include "datastore/DbRecords.h"
#include "foundation/DateTime.h"
#include "foundation/CriticalSection.h"
#include "framework/Wnd.h"
#include "interaction/OverlayHost.h"
#include "classroomserver/ClassroomView.h"
#include "classroomserver/ServerHost.h"
#include "shell/ControllerNeighbours.h"
#include "shell/UpdWaitObj.h"
#include "webclient/WebApiClient.h"
#include "webclient/RequestBlocks.h"
#include "webclient/WebAppLinks.h"
#include "workspace/LessonHost.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CMainWnd;
class CDbManager;
class CImgUploadThread;

// One entry of the controller's message table; the handler's result is ignored.
struct MsgHandlerEntry {
    UINT message;
    void (CMainWnd::*handler)(WPARAM wParam, LPARAM lParam);
};

class CMainWnd : public Win32xx::CWnd, public ServerHost, public LessonHost, public OverlayHost {
public:
    // Calls the neighbours' constructor factories; a factory that throws lets the exception out, with
    // what was built before it destroyed.
    explicit CMainWnd(ControllerNeighbours neighbours);
    // Works on `store` instead of the process's store (the web client too); null is the process's.
    CMainWnd(ControllerNeighbours neighbours, CDbManager* store);
    ~CMainWnd() override;

    // The controller's window, which the classroom server and the workspace post to.
    HWND GetHwnd() const override { return CWnd::GetHwnd(); }

    // Dispatch through the table: false when the message is not in it.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    const std::vector<MsgHandlerEntry>& GetMessageTable() const { return m_messages; }

    // The selection: class, school, lesson and day. Set on the UI thread, read from any thread as copies
    // taken under the students lock; the classroom server reads them from the published view instead.
    void SetCurClassId(const std::string& classId);
    std::string GetCurClassId() const override;
    void SetCurSchoolKey(const std::string& schoolKey) override;
    std::string GetCurSchoolKey() const override;
    // The id of the teacher's school whose name is the current school key; empty when none is.
    std::string GetCurSchoolId() const override;
    void SetCurCourse(const std::shared_ptr<CourseInfo>& course);
    std::shared_ptr<CourseInfo> GetCurCourse() const;
    void SetCurDate(const Utils::DateTime& date);
    Utils::DateTime GetCurDate() const;

    // Read from any thread.
    std::string GetCourseJieid() const;
    std::string GetCurCourseId() const override;
    std::string GetAccessToken() const override;
    WebApiClient& GetWebClient() override { return m_webClient; }
    // The class's students as the published view holds them (ClassroomView::students), and that view.
    // While they are still to be loaded (the background student query of the class runs, and its end has
    // the UI thread load them), another thread waits up to `milliseconds` for a view in which they are.
    // The UI thread never waits for its own work: it takes at once what the store holds for the class,
    // and the query's end still loads them.
    StudentList GetStudents(DWORD milliseconds) override;
    std::shared_ptr<const ClassroomView> AwaitClassStudents(DWORD milliseconds);

    // Coordination of days, lessons, resources and tabs (the classroom server's thread calls the ones
    // marked "any").
    // any: the current date as the day-start epoch text that keys the synchronisation states.
    std::string GetDateKey() const;
    // server: hand a remote choice of day ("year-month-day") or lesson to the UI thread.
    void PostSelectDate(const std::string& date) override;
    void PostSelectCourse(const std::string& courseId) override;
    // any: the lesson a resource belongs to (the exercise-group pseudo lesson for the group); empty when none.
    std::shared_ptr<CourseInfo> FindCourseEntry(const CourseResPtr& res) override;
    std::shared_ptr<CourseInfo> GetXtGroupCourse();
    // any: the neighbour of `res` in its lesson's course tab; empty without a lesson window or tab.
    CourseResPtr GetPrevResource(const CourseResPtr& res) override;
    CourseResPtr GetNextResource(const CourseResPtr& res) override;
    // UI: a resource window became current; a tab closed by the open-window manager.
    void ActivateResourceTab(ResourceWindow& window) override;
    int OnCourseTabClosed(CourseTab* tab) override;
    // UI: a tab gone from the lesson window.
    void RemoveOpenedTab(CourseTab* tab) override;
    std::vector<CourseTab*> GetOpenedTabs();
    std::shared_ptr<XtGroupData> BuildXtGroupData() override;
    // UI: the lesson window, null while there is none.
    LessonWindow* GetLessonWindow() const override { return m_courseDlg.get(); }
    // The store the controller was given (the process's when none).
    CDbManager& Store() const override;
    // UI: the open resource windows, null without them.
    OpenResources* GetOpenResources() const override { return m_openResources.get(); }
    // UI: lessons not yet sent to the class, asked of the service; the reminder's send action.
    void CheckUnsentLessons() override;
    void SendLessons(const LessonList& chosen) override;
    // UI: sends the stored race and random-pick results; false when none was started (nothing stored,
    // or one upload runs: that one sends again what was stored meanwhile).
    bool UploadPendingRaceRandom() override;
    void StartPendingImageUploads();
    // any: records the projected photos and queues them.
    void QueueProjectedImages(const std::vector<std::wstring>& paths);
    // any: one entry per student of the class (their answer, or an empty one), then answers of former
    // students; false when the exercise is unknown or the list stays empty. The first waits for the
    // class's students as GetStudents does; the second takes the class, lesson and students of `view`.
    bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                int& answered) override;
    bool CollectExerciseAnswers(const ClassroomView& view, const std::string& lessonId, const std::string& exerciseId,
                                AnswerList& answers, int& answered) const override;
    // UI: a finished answering run's counts shown on the resource's row of the lesson window, when there is one.
    void SetResAnswerStats(const CourseResPtr& res, int correct, int total) override;

    // Classroom services. The guards, the post bodies, paging and tab control run on the server's thread.
    void StartHttpServer();
    void StopHttpServer();
    bool IsGetForCurrentClass(const QueryMap& query) override;
    bool IsPostForCurrentClass(const PostedParts& parts) override;
    bool OnWrittenAnswerPost(const PostedParts& parts, AnswerInfo& answer) override;
    bool OnProjectImagesPost(const PostedParts& parts) override;
    // The projected photos of the last "project" post and whether they are new since the last call.
    std::vector<std::wstring> TakeProjectionList(bool& newPictures) override;
    // Any thread: whether the last "project" post left photos to project.
    bool HasProjectionImages() override;
    bool PageCurrentWindow(bool backwards) override;
    // What the classroom server's handlers read of the controller: the view the UI thread published last
    // (classroomserver/ClassroomView.h), never the state itself. UI thread: publish after a change of what the view
    // holds; the controller does it after each of its messages and where the state changes.
    void PublishClassroomView() override;
    std::shared_ptr<const ClassroomView> ReadClassroomView() const override { return m_classroomView.Read(); }
    // Any thread: the first published view for which `reached` holds, waiting at most `ms`; after that,
    // the view of that moment.
    std::shared_ptr<const ClassroomView> AwaitClassroomView(const std::function<bool(const ClassroomView&)>& reached,
                                                            DWORD ms) const override
    {
        return m_classroomView.ReadWhen(reached, ms);
    }
    // The current resource, set on the UI thread, which publishes the view.
    void SetCurRes(const CourseResPtr& res) override;
    // UI thread, around the opening of a resource window: the new resource becomes current before its
    // window is listed among the open windows. Meanwhile the view keeps the current resource published
    // before and says that a window is opening; the server's lookups of the window in front find the
    // window before until the opening ends. The opening's start and end publish (a ResourceOpening scope).
    void BeginResourceOpening() override
    {
        ++m_curResHolds;
        PublishClassroomView();
    }
    void EndResourceOpening() override
    {
        --m_curResHolds;
        PublishClassroomView();
    }
    // The server waits at most this long for the UI thread to take a call or an action; a call it does not
    // take in time counts as "no", an action is taken when it gets to it (TakeRemoteAction).
    static constexpr DWORD kServerUiCallMs = 2000;
    // Any thread, from the published view: a lesson window whose dialog is up, and the server enabled.
    bool IsLessonWindowReady() const override;
    // Any thread: the current resource's window, looked up in the open windows by the published current
    // resource (the UI thread: by its own), never waiting for a window being opened; the second, by the
    // current resource of `view`, which names the neighbours of the window found. Whichever thread drops
    // the reference last, the window object is released on the UI thread.
    std::shared_ptr<ResourceWindow> FindCurrentWindow() override;
    std::shared_ptr<ResourceWindow> FindCurrentWindow(const ClassroomView& view) override;
    // As the first, with the current resource it was found by in `current`, null without a window. A
    // request reads the resource from there, never from the window: another thread gets the copy the UI
    // thread published, where the window's own record is one the UI thread rewrites in place.
    std::shared_ptr<ResourceWindow> FindCurrentWindow(CourseResPtr& current) override;
    // Any thread: the exercise group's window, released on the UI thread like the current one.
    std::shared_ptr<ResourceWindow> FindXtGroupWindow() override;
    // The current window's key command `code` when there is a lesson window; false otherwise.
    bool KeyCurrentWindow(int code) override;
    // The stored exercise with its options; false when it is not stored.
    bool LoadExercise(const std::string& exerciseId, XTInfo& exercise) override;
    // The stored submission counts of the signed-in teacher's lessons, by lesson id.
    void LoadSubmitCounts(const std::vector<std::string>& lessonIds,
                          std::map<std::string, std::string>& counts) override;
    // The remote's tab control, taken on the UI thread: "close" drops the tab of "kcid" from the opened
    // tabs; "restore" of an existing tab is true with a copy of its current resource in `info` (none
    // when it has none). The tab itself is changed by the posted message.
    bool OnTabControlRequest(const QueryMap& query, std::vector<CourseResInfo>& info) override;
    // The remote's window and tab actions, taken on the UI thread when it gets to it, however busy it is:
    // true when the action was taken, or when the UI thread had not got to it within kServerUiCallMs and
    // the published view says it will be taken then. Otherwise false, and the action is withdrawn.
    // The remote's "open" (OpenResourceFromQuery); `listed`: the lesson's shown rows list the resource.
    bool OpenRemoteResource(const QueryMap& query, bool inGroup, bool listed) override;
    // The lesson tab of `courseId` closed with its windows; false without that tab.
    bool CloseCourseTabOf(const std::string& courseId) override;
    // UI thread: the resource the remote's "open" names, opened: of the exercise group, the one at
    // position "order" (none: the first); of a lesson, the shown lesson's row of lesson "kcid" and
    // resource "zyid". False when there is no such resource or it did not open.
    bool OpenResourceFromQuery(const QueryMap& query, bool inGroup);
    void EnableCardService(bool on);
    void EnableUsbCardReceiver(bool on);
    void EnableQxReceiver(bool on);
    // UI thread: an answering run or a race (`holder`) needs the USB card receiver and the answer-device
    // middleware, or no longer does. Both are on while any holder needs them: a run that ends leaves
    // them to another window's run that is still on.
    void HoldReceivers(const void* holder, bool on) override;
    // "A" ... "PAUSE" for the base station's key values 0 to 14, "" for any other.
    static std::string CardKeyNames(int key);

    // Navigation.
    // Makes the class at `classIndex` of the current school's list the current class, then, online, asks
    // the service who holds it; false for an index outside the list or when the teacher cancels the
    // question about another holder (the client dialog stays open).
    bool SelectClass(int classIndex) override;
    bool LoadClassStudents();
    void ClearClassStudents();
    static std::string GetLocalIPv4();

    // What the workspace reads of the state below (workspace/LessonHost.h).
    bool IsOnline() const override { return m_online != 0; }
    bool IsPreviewOnly() const override { return m_previewOnly != 0; }
    bool AreStudentsLoaded() const override { return m_studentsLoaded != 0; }
    std::shared_ptr<CCacheUtil> GetUserCache() const override { return m_userCache; }
    const WebAppLinks& GetWebAppLinks() const override { return m_webAppLinks; }
    void BuildWebAppLinks(int userType, int dutyMark) override;
    const std::vector<std::string>& GetAppLinks() const override { return m_appLinks; }
    // What the interaction reads of it (interaction/OverlayHost.h).
    bool IsLessonOnline() const override { return m_lessonOnline != 0; }
    std::shared_ptr<StudentInfo> FindPublishedStudent(const std::string& uid) const override
    {
        return ReadClassroomView()->FindStudent(uid);
    }
    std::shared_ptr<const CourseInfo> FindPublishedLesson(const std::string& lessonId) const override
    {
        return ReadClassroomView()->FindLesson(lessonId);
    }
    CourseResPtr GetPublishedCurRes() const override { return ReadClassroomView()->curRes; }

    // The online state and the signed-in user's links and folder cache, which the workspace and the
    // interaction read through their hosts; set by the controller's navigation (tests set them here).
    void SetOnline(bool online) { m_online = online ? 1 : 0; }
    void SetLessonOnline(bool online) { m_lessonOnline = online ? 1 : 0; }
    void SetPreviewOnly(bool previewOnly) { m_previewOnly = previewOnly ? 1 : 0; }
    void SetUserCache(std::shared_ptr<CCacheUtil> cache) { m_userCache = std::move(cache); }
    void SetAppLinks(std::vector<std::string> links) { m_appLinks = std::move(links); }

    // State read by the classroom server's view and the controller's tests.
    unsigned char m_serverRunning = 0;
    // The UI thread has the class's students, maybe only as the store held them before their query's end.
    unsigned char m_studentsLoaded = 0;
    // Set while no load of the class's students is to come: before a class is chosen, once loading has
    // ended whatever its outcome, and once the class's students are cleared; cleared when a class is chosen.
    std::atomic<bool> m_studentsLoadEnded{true};
    CourseResPtr m_curRes;
    // The pseudo lesson of the exercise group, made on first use.
    std::shared_ptr<CourseInfo> m_xtGroupCourse;
    UserInfo m_teacher;
    // The workspace's layout choice; fixed.
    const int m_layoutSettings[2] = {2, 1};
    LoginLogList m_savedAccounts;
    UpdateInfo m_update;
    // The lessons of the shown day and the resources of the shown lesson, which the server waits for.
    CourseListCache m_courseListCache;
    ClassResInfoCache m_classResCache;

protected:
    // How long the classroom server may take to stop when the teacher leaves.
    static constexpr DWORD kServerStopMs = 2000;
    // Workers check their run state between steps and a transfer ends within its own time limits; one
    // that has not ended by then is left to the process's end rather than holding the teacher's exit up.
    static constexpr DWORD kWorkerStopMs = 5000;

    void PreRegisterClass(WNDCLASS& wc) override;
    void PreCreate(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDestroy() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnEndSession(UINT message, WPARAM ending);
    virtual void RegisterMessages();

    void OnActivateInstance(WPARAM wParam, LPARAM lParam);
    void OnExitRequest(WPARAM wParam, LPARAM lParam);
    void ForwardLoginResult(WPARAM wParam, LPARAM lParam);
    void OnChildDlgClosed(WPARAM wParam, LPARAM lParam);
    // Creates the sign-in dialog over the saved accounts when there is none; false without its window.
    bool ShowLoginDlg();
    void OnLoginResult(int code);
    bool ShowClientDlg();
    bool ShowCourseDlg();
    void ShowDownloadDlg();
    void BackToLogin();
    void OnClassChosen(WPARAM wParam, LPARAM lParam);
    // The lesson window of a class just chosen online, shown while the service starts its lesson.
    void ShowLessonWhileStarting();
    void OnStartLessonResult(WPARAM wParam, LPARAM lParam);
    void OnCourseDlgClosing(WPARAM wParam, LPARAM lParam);
    // The lesson window deleted, after everything that points into it (its course tabs among the opened
    // ones) has let go.
    void ReleaseLessonWindow();
    void OnCourseDlgDestroyed(WPARAM wParam, LPARAM lParam);
    void OnClassStudentsUpdated(WPARAM wParam, LPARAM lParam);
    // The published students' faces, decoded on a worker: decoding a class's pictures takes about a
    // second and a half, which the lesson window's start must not wait for. They are taken only while
    // the students they were decoded for are still the published ones.
    void StartFaceDecoding();
    void OnClassFacesDecoded(WPARAM wParam, LPARAM lParam);
    void RegisterNavigationMessages();
    // The store's notices are posted to this window and shown from its queue, so that a save that
    // fails inside a step the classroom server waits for (a run's stop) never holds the step up with a
    // message box; one whose failure is mended by then is not shown. The handler before goes back when
    // the window goes.
    void RouteStoreNotices();
    void OnStoreNotice(WPARAM wParam, LPARAM lParam);
    // Leaves from the client dialog: the recorder warning, the server stopped, the window destroyed, quit 0.
    void LeaveFromClientDlg();
    // The web client's and the registered workers, stopped and waited for (bounded).
    void StopWorkers();
    void ShowRecorderWarning();
    // The modal questions and dialogs of navigation; tests answer them.
    virtual INT_PTR AskPreviewChoice(const StartLessonParam& holder);
    virtual void RunDownloadDlg(CChildDlg& dialog, HWND parent);
    // The sign-in dialog over the saved accounts, before its owner is set.
    virtual std::unique_ptr<CChildDlg> MakeLoginDlg();
    void OnRemoteOpen(WPARAM wParam, LPARAM lParam);
    void OnRemoteAction(WPARAM wParam, LPARAM lParam);
    // Any thread: `fn` taken on the UI thread, as the remote's actions are; `promised` is what the reply
    // says when the UI thread has not got to it in time.
    bool TakeRemoteAction(std::function<bool()> fn, bool promised);
    void OnRemoteTabCtrl(WPARAM wParam, LPARAM lParam);
    void OnOpenResource(WPARAM wParam, LPARAM lParam);
    void OnCloseCurrentWindow(WPARAM wParam, LPARAM lParam);
    void OnReleaseLentWindow(WPARAM wParam, LPARAM lParam);
    std::shared_ptr<ResourceWindow> FindWindowOf(const CourseResPtr& current);
    // `res` is current while `open` opens its window; an open that fails (a box told the teacher why)
    // leaves the resource before current, whose window the teacher still sees.
    bool OpenAsCurrent(const CourseResPtr& res, const std::function<bool()>& open);

    // Coordination handlers.
    void OnDateChanged(WPARAM wParam, LPARAM lParam);
    void ReloadCourseList();
    // The caches and the copies the view publishes of them change together.
    void ResetCourseList();
    void StoreCourseList(const CourseList& courses);
    void ResetClassRes();
    void StoreClassRes(const std::string& lessonId, const ClassResInfo& resources);
    void StartCourseListQuery(const std::string& start, const std::string& end);
    void OnCourseListResult(WPARAM wParam, LPARAM lParam);
    // The stored day into the caches and the lesson window; `failure` (with the service's text) says why
    // the service's list is missing when it was asked for.
    void LoadCourseListFromDb(const std::string& dateKey, RequestFailure failure = RequestFailure::kNone,
                              const std::wstring& serviceText = std::wstring());
    void SetCourseListInDlg(const CourseList& courses);
    void QueryHomeworkCounts();
    void OnHomeworkCountsReady(WPARAM wParam, LPARAM lParam);
    void OnCourseChosen(WPARAM wParam, LPARAM lParam);
    // No current lesson, and no resources for the classroom server to wait for.
    void ChooseNoLesson();
    void LoadCourseRes(const std::string& lessonId, const std::shared_ptr<CourseInfo>& lesson);
    void StartClassResQuery(const std::string& lessonId, const std::string& kind);
    void OnClassResResult(WPARAM wParam, LPARAM lParam);
    // The stored resources of the lesson into the caches and the lesson window; `failure` (with the
    // service's text) says why the service's are missing when they were asked for.
    void ApplyClassRes(const std::string& lessonId, bool fromService, bool synchronised,
                       RequestFailure failure = RequestFailure::kNone,
                       const std::wstring& serviceText = std::wstring());
    void OnSelectDate(WPARAM wParam, LPARAM lParam);
    void OnSelectCourse(WPARAM wParam, LPARAM lParam);
    void OnToggleResource(WPARAM wParam, LPARAM lParam);
    void OnRemoteNavigate(WPARAM wParam, LPARAM lParam);
    void OnNeedAdminRights(WPARAM wParam, LPARAM lParam);
    void OnTabAdded(WPARAM wParam, LPARAM lParam);
    void OnTabRemoved(WPARAM wParam, LPARAM lParam);
    void OnOpenXtGroup(WPARAM wParam, LPARAM lParam);
    void OnUnsentLessonsReady(WPARAM wParam, LPARAM lParam);
    void RegisterCoordinationMessages();
    // Services handlers.
    void OnTcpCardEvent(WPARAM wParam, LPARAM lParam);
    void OnHttpPortBusy(WPARAM wParam, LPARAM lParam);
    void OnUsbCardEvent(WPARAM wParam, LPARAM lParam);
    void OnQxCardEvent(WPARAM wParam, LPARAM lParam);
    void HandCardKey(const std::string& uid, const std::string& key);
    void RegisterServicesMessages();
    // Stops what runs on other threads before the objects they use go (bounded).
    void StopServices();
    // The controller's message boxes, one on screen at a time: a box is shown from a handler, whose
    // modal loop goes on dispatching, so a notice that comes while one is up (ShowNoticeBox) waits for it
    // to close and then follows it.
    int ShowMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type);
    void ShowNoticeBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type);
    // The system's box; tests answer it.
    virtual int RunMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type);
    std::shared_ptr<CImgUploadThread> ImgUploadQueue();
    // The published students replaced by the current class's stored ones; false when the store failed.
    bool ReadClassStudents();

    Utils::CriticalSection m_tabLock;
    mutable Utils::CriticalSection m_studentsLock;
    Utils::CriticalSection m_cardLock;
    ControllerNeighbours m_neighbours;
    WebApiClient m_webClient;
    // The saved accounts; the sign-in dialog loads and saves them.
    LoginLogList m_loginLogs;
    std::unique_ptr<CChildDlg> m_loginDlg;
    std::unique_ptr<CChildDlg> m_clientDlg;
    std::unique_ptr<LessonWindow> m_courseDlg;
    std::unique_ptr<CChildDlg> m_downloadDlg;
    // Course tabs that had a resource activated, each once; under the tab lock. They are the lesson
    // window's: the list is emptied before that window goes.
    std::vector<CourseTab*> m_openedTabs;
    // The lesson each opened tab holds in the store (from its opening to its closing), by tab. UI thread.
    std::map<CourseTab*, std::string> m_tabLessons;
    // The current class's card base station; under the card lock.
    ClassSettings m_cardSettings;
    // The lessons not yet sent to the class m_unsentClassId, as its last check listed them; the reminder
    // shows them.
    LessonList m_unsentLessons;
    std::string m_unsentClassId;
    std::unique_ptr<OpenResources> m_openResources;
    std::unique_ptr<ClassroomServer> m_server;
    std::unique_ptr<ReminderPopup> m_reminder;
    std::vector<MsgHandlerEntry> m_messages;
    // Set by an exit request from another process: whichever dialog's close comes next leaves.
    bool m_exitRequested = false;
    // Boxes on screen (nested in each other's loops), and the notices waiting for them to close.
    struct WaitingNotice {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
    };
    int m_boxesUp = 0;
    std::deque<WaitingNotice> m_waitingNotices;
    bool m_winsockStarted = false;
    CDbManager* m_store = nullptr;
    std::function<void(const std::wstring&)> m_otherNoticeHandler;
    std::unique_ptr<CardService> m_cardService;
    std::unique_ptr<Utils::CThreadBase> m_usbReceiver;
    std::unique_ptr<DeviceReceiver> m_qxReceiver;
    // The runs and races the receivers are on for; UI thread.
    std::set<const void*> m_receiverHolders;
    // Made on first use, by the UI thread or the server's.
    std::mutex m_imgUploadsLock;
    std::shared_ptr<CImgUploadThread> m_imgUploads;
    ClassroomViewBoard m_classroomView;
    // While the lesson window's dialog initialises; the classroom server's view does not count it up yet.
    bool m_lessonWindowStarting = false;
    // Open ResourceOpening scopes.
    int m_curResHolds = 0;
    // Copies of what the two caches hold, for the view; made when a cache is stored, null while reset.
    // Before any lesson is chosen there are no resources to wait for.
    std::shared_ptr<const LessonsOfDay> m_publishedLessons;
    std::shared_ptr<const ResourcesOfLesson> m_publishedResources = std::make_shared<const ResourcesOfLesson>();
    // Copies of the class's students as last loaded, for the view; null before any were.
    std::shared_ptr<const StudentsOfClass> m_publishedStudents;
    // The projection list of the last "project" post; written on the server's thread, read on the UI
    // thread, both under the projection lock.
    std::mutex m_projectionLock;
    std::vector<std::wstring> m_projectionImages;
    int m_newProjection = 0;
    // One race-result upload at a time; a request meanwhile makes it go round once more.
    std::mutex m_raceUploadLock;
    bool m_raceUploadRunning = false;
    bool m_raceUploadAgain = false;

private:
    int m_online = 0;
    unsigned char m_lessonOnline = 0;
    int m_previewOnly = 0;
    std::shared_ptr<CCacheUtil> m_userCache;
    WebAppLinks m_webAppLinks;
    // Addresses (ANSI code page) that the lesson window's tray menu opens, by position; this program
    // fills none, so that menu stays empty.
    std::vector<std::string> m_appLinks;
    // Under the students lock.
    std::string m_curClassId;
    std::string m_curSchoolKey;
    std::shared_ptr<CourseInfo> m_curCourse;
    Utils::DateTime m_curDate;
};
