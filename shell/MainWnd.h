#pragma once

// CMainWnd: the controller. A hidden pop-up window of class "OlvixContrlCenter", never shown, that owns
// the teacher's dialogs and long-lived services and routes the program's custom messages through a
// table of (message, handler) pairs sorted by message number. Other processes find it by its class.
// The workspace, the interaction windows and the classroom server are reached only through the
// neighbours of shell/ControllerNeighbours.h.
//
// The object lives from the application's start-up until the application object is destroyed; its
// window may be gone before that (after which posted messages are lost).

#include "datastore/CacheFolders.h"
#include "datastore/DbRecords.h"
#include "foundation/DateTime.h"
#include "foundation/CriticalSection.h"
#include "framework/Wnd.h"
#include "shell/ControllerNeighbours.h"
#include "shell/UpdWaitObj.h"
#include "webclient/WebApiClient.h"
#include "webclient/RequestBlocks.h"
#include "webclient/WebAppLinks.h"

#include <atomic>
#include <map>
#include <mutex>
#include <memory>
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

class CMainWnd : public Win32xx::CWnd {
public:
    // Calls the neighbours' constructor factories; a factory that throws lets the exception out, with
    // what was built before it destroyed.
    explicit CMainWnd(ControllerNeighbours neighbours);
    // Works on `store` instead of the process's store (the web client too); null is the process's.
    CMainWnd(ControllerNeighbours neighbours, CDbManager* store);
    ~CMainWnd() override;

    // Dispatch through the table: false when the message is not in it.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    const std::vector<MsgHandlerEntry>& GetMessageTable() const { return m_messages; }

    // The selection: class, school, lesson and day. Set on the UI thread, read from any thread (the
    // classroom server's among them) as copies taken under the students lock.
    void SetCurClassId(const std::string& classId);
    std::string GetCurClassId() const;
    void SetCurSchoolKey(const std::string& schoolKey);
    std::string GetCurSchoolKey() const;
    // The id of the teacher's school whose name is the current school key; empty when none is.
    std::string GetCurSchoolId() const;
    void SetCurCourse(const std::shared_ptr<CourseInfo>& course);
    std::shared_ptr<CourseInfo> GetCurCourse() const;
    void SetCurDate(const Utils::DateTime& date);
    Utils::DateTime GetCurDate() const;

    // Read from any thread.
    std::string GetCourseJieid() const;
    std::string GetCurCourseId() const;
    std::string GetAccessToken() const;
    WebApiClient& GetWebClient() { return m_webClient; }
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) const;
    // The class's students, after stopping the background student query for good (waiting up to
    // `milliseconds` for it). Not on the UI thread while a class is being loaded.
    StudentList GetStudents(DWORD milliseconds);
    // A copy of the uid -> student map, once the students are loaded or loading has ended unsuccessfully,
    // waiting up to `milliseconds` in all; true when the students were loaded.
    bool GetStudentMap(std::map<std::string, std::shared_ptr<StudentInfo>>& map, DWORD milliseconds);

    // Coordination of days, lessons, resources and tabs (the classroom server's thread calls the ones
    // marked "any").
    // any: the current date as the day-start epoch text that keys the synchronisation states.
    std::string GetDateKey() const;
    // server: hand a remote choice of day ("year-month-day") or lesson to the UI thread.
    void PostSelectDate(const std::string& date);
    void PostSelectCourse(const std::string& courseId);
    // any: the lesson a resource belongs to (the exercise-group pseudo lesson for the group); empty when none.
    std::shared_ptr<CourseInfo> FindCourseEntry(const CourseResPtr& res);
    std::shared_ptr<CourseInfo> GetXtGroupCourse();
    // any: the neighbour of `res` in its lesson's course tab; empty without a lesson window or tab.
    CourseResPtr GetPrevResource(const CourseResPtr& res);
    CourseResPtr GetNextResource(const CourseResPtr& res);
    // UI: a resource window became current; a tab closed by the open-window manager.
    void ActivateResourceTab(ResourceWindow& window);
    int OnCourseTabClosed(CourseTab* tab);
    // any
    void RemoveOpenedTab(CourseTab* tab);
    std::vector<CourseTab*> GetOpenedTabs();
    std::shared_ptr<XtGroupData> BuildXtGroupData();
    // UI: the lesson window, null while there is none.
    LessonWindow* GetLessonWindow() const { return m_courseDlg.get(); }
    // The store the controller was given (the process's when none).
    CDbManager& Store() const;
    // UI: the open resource windows, null without them.
    OpenResources* GetOpenResources() const { return m_openResources.get(); }
    // UI: lessons not yet sent to the class, asked of the service; the reminder's send action.
    void CheckUnsentLessons();
    void SendLessons(const LessonList& chosen);
    // UI: sends the stored race and random-pick results; false when none was started (nothing stored,
    // or one upload runs: that one sends again what was stored meanwhile).
    bool UploadPendingRaceRandom();
    void StartPendingImageUploads();
    // any: records the projected photos and queues them.
    void QueueProjectedImages(const std::vector<std::wstring>& paths);
    // any: one entry per student of the class (their answer, or an empty one), then answers of former
    // students; false when the exercise is unknown or the list stays empty.
    bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                int& answered);
    // UI: a finished answering run's counts shown on the resource's row of the lesson window, when there is one.
    void SetResAnswerStats(const CourseResPtr& res, int correct, int total);

    // Classroom services. The guards, the post bodies, paging and tab control run on the server's thread.
    void StartHttpServer();
    void StopHttpServer();
    bool IsGetForCurrentClass(const QueryMap& query);
    bool IsPostForCurrentClass(const PostedParts& parts);
    bool OnWrittenAnswerPost(const PostedParts& parts, AnswerInfo& answer);
    bool OnProjectImagesPost(const PostedParts& parts);
    // The projected photos of the last "project" post and whether they are new since the last call.
    std::vector<std::wstring> TakeProjectionList(bool& newPictures);
    bool PageCurrentWindow(bool backwards);
    // What the classroom server's handlers read of the UI thread's windows, taken on that thread within
    // kServerUiCallMs (a UI thread that does not take the call counts as "no"). Ready: a lesson window
    // whose dialog is up, and the server enabled.
    static constexpr DWORD kServerUiCallMs = 2000;
    // A student's answer waits longer for a busy UI thread: refused, it is lost, while a late reply only
    // keeps the phone waiting. The server's one thread is held at most this long.
    static constexpr DWORD kAnswerUiCallMs = 10000;
    bool IsLessonWindowReady(DWORD waitMs = kServerUiCallMs);
    // The current resource's window; the shared reference keeps it for as long as the caller holds it.
    std::shared_ptr<ResourceWindow> FindCurrentWindow(DWORD waitMs = kServerUiCallMs);
    // The current window's key command `code` when there is a lesson window; false otherwise.
    bool KeyCurrentWindow(int code);
    // The lesson window's rows, copied on its thread once it is free, waiting at most `waitMs`; false
    // without a lesson window or its list, or when the thread stayed busy.
    bool GetShownResources(std::vector<CourseResInfo>& rows, DWORD waitMs);
    // What the remote's exercise-group actions read of the lesson window, taken on the UI thread.
    struct XtGroupView {
        // Null without a lesson window, or when the UI thread did not take the call.
        HWND lessonWindow = nullptr;
        bool lessonOnline = false;
        bool groupMode = false;
        // A copy of the group's records, in group order.
        std::vector<CourseResPtr> group;
        // The shown lesson's resource that was asked for (empty when none or not asked), whether it may
        // join the group now, and the shown lesson's title (UTF-8).
        CourseResPtr res;
        bool canAdd = false;
        std::string lessonTitle;
    };
    XtGroupView ReadXtGroup(const std::string& kcid = std::string(), const std::string& zyid = std::string());
    // The stored exercise with its options; false when it is not stored.
    bool LoadExercise(const std::string& exerciseId, XTInfo& exercise);
    // The stored submission counts of the signed-in teacher's lessons, by lesson id.
    void LoadSubmitCounts(const std::vector<std::string>& lessonIds, std::map<std::string, std::string>& counts);
    // The remote's tab control, taken on the UI thread: "close" drops the tab of "kcid" from the opened
    // tabs; "restore" of an existing tab is true with a copy of its current resource in `info` (none
    // when it has none). The tab itself is changed by the posted message.
    bool OnTabControlRequest(const QueryMap& query, std::vector<CourseResInfo>& info);
    // The remote's window and tab actions, taken on the UI thread within kServerUiCallMs like the reads
    // above. The lesson tab of `courseId` closed with its windows; false without that tab.
    bool CloseCourseTabOf(const std::string& courseId);
    // The day the lesson window shows; false without a lesson window.
    bool GetLessonWindowDate(std::string& date);
    // Copies of the opened tabs' lesson records, in the order the tabs were first made current; null for
    // a tab without one.
    std::vector<std::shared_ptr<CourseInfo>> GetOpenedTabCourses();
    // A copy of the current resource's neighbour in its course tab; false at that end of the tab, or
    // without a current resource or its tab.
    bool GetCurrentNeighbour(bool previous, CourseResInfo& neighbour);
    void EnableCardService(bool on);
    void EnableUsbCardReceiver(bool on);
    void EnableQxReceiver(bool on);
    // "A" ... "PAUSE" for the base station's key values 0 to 14, "" for any other.
    static std::string CardKeyNames(int key);

    // Navigation.
    // Makes the class at `classIndex` of the current school's list the current class, then, online, asks
    // the service who holds it; false for an index outside the list or when the teacher cancels the
    // question about another holder (the client dialog stays open).
    virtual bool SelectClass(int classIndex);
    bool LoadClassStudents();
    void ClearClassStudents();
    static std::string GetLocalIPv4();

    // Piece-wide state read by the workspace, the interaction windows and the server.
    int m_online = 0;
    unsigned char m_lessonOnline = 0;
    int m_previewOnly = 0;
    unsigned char m_serverRunning = 0;
    unsigned char m_studentsLoaded = 0;
    // Set when loading the class's students has ended, whatever its outcome; cleared when a class is chosen.
    std::atomic<bool> m_studentsLoadEnded{false};
    CourseResPtr m_curRes;
    // The pseudo lesson of the exercise group, made on first use.
    std::shared_ptr<CourseInfo> m_xtGroupCourse;
    UserInfo m_teacher;
    std::map<std::string, std::shared_ptr<StudentInfo>> m_studentMap;
    StudentList m_students;
    std::vector<std::wstring> m_projectionImages;
    int m_newProjection = 0;
    // The workspace's layout choice; fixed.
    const int m_layoutSettings[2] = {2, 1};
    LoginLogList m_savedAccounts;
    std::shared_ptr<CCacheUtil> m_userCache;
    UpdateInfo m_update;
    WebAppLinks m_webAppLinks;
    // Addresses (ANSI code page) that the lesson window's tray menu opens, by position; this program
    // fills none, so that menu stays empty.
    std::vector<std::string> m_appLinks;
    // The lessons of the shown day and the resources of the shown lesson, which the server waits for.
    CourseListCache m_courseListCache;
    ClassResInfoCache m_classResCache;

protected:
    void PreRegisterClass(WNDCLASS& wc) override;
    void PreCreate(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDestroy() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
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
    void OnStartLessonResult(WPARAM wParam, LPARAM lParam);
    void OnCourseDlgClosing(WPARAM wParam, LPARAM lParam);
    void OnCourseDlgDestroyed(WPARAM wParam, LPARAM lParam);
    void OnClassStudentsUpdated(WPARAM wParam, LPARAM lParam);
    void RegisterNavigationMessages();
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
    void OnRemoteTabCtrl(WPARAM wParam, LPARAM lParam);
    void OnOpenResource(WPARAM wParam, LPARAM lParam);
    void OnCloseCurrentWindow(WPARAM wParam, LPARAM lParam);

    // Coordination handlers.
    void OnDateChanged(WPARAM wParam, LPARAM lParam);
    void ReloadCourseList();
    void StartCourseListQuery(const std::string& start, const std::string& end);
    void OnCourseListResult(WPARAM wParam, LPARAM lParam);
    void LoadCourseListFromDb(const std::string& dateKey);
    void SetCourseListInDlg(const CourseList& courses);
    void QueryHomeworkCounts();
    void OnHomeworkCountsReady(WPARAM wParam, LPARAM lParam);
    void OnCourseChosen(WPARAM wParam, LPARAM lParam);
    void LoadCourseRes(const std::string& lessonId, const std::shared_ptr<CourseInfo>& lesson);
    void StartClassResQuery(const std::string& lessonId, const std::string& kind);
    void OnClassResResult(WPARAM wParam, LPARAM lParam);
    void ApplyClassRes(const std::string& lessonId, bool fromService, bool synchronised);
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
    // Message boxes of the controller; tests answer them.
    virtual int ShowMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type);
    std::shared_ptr<CImgUploadThread> ImgUploadQueue();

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
    // Course tabs that had a resource activated, each once; under the tab lock.
    std::vector<CourseTab*> m_openedTabs;
    // The current class's card base station; under the card lock.
    ClassSettings m_cardSettings;
    LessonList m_unsentLessons;
    std::unique_ptr<OpenResources> m_openResources;
    std::unique_ptr<ClassroomServer> m_server;
    std::unique_ptr<ReminderPopup> m_reminder;
    std::vector<MsgHandlerEntry> m_messages;
    bool m_winsockStarted = false;
    CDbManager* m_store = nullptr;
    std::unique_ptr<CardService> m_cardService;
    std::unique_ptr<Utils::CThreadBase> m_usbReceiver;
    std::unique_ptr<DeviceReceiver> m_qxReceiver;
    // Made on first use, by the UI thread or the server's.
    std::mutex m_imgUploadsLock;
    std::shared_ptr<CImgUploadThread> m_imgUploads;
    // The projection list of the last "project" post; written on the server's thread.
    std::mutex m_projectionLock;
    // One race-result upload at a time; a request meanwhile makes it go round once more.
    std::mutex m_raceUploadLock;
    bool m_raceUploadRunning = false;
    bool m_raceUploadAgain = false;

private:
    // Under the students lock.
    std::string m_curClassId;
    std::string m_curSchoolKey;
    std::shared_ptr<CourseInfo> m_curCourse;
    Utils::DateTime m_curDate;
};
