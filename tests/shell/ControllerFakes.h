#pragma once

// Recording stand-ins for the controller's neighbours (lesson window, course tabs, resource windows and
// their overlays, the open-window manager), and a controller on a store of the test's own whose
// message boxes are answered and recorded.

#include "datastore/DbManager.h"
#include "shell/DownloadDlg.h"
#include "shell/LoginDlg.h"
#include "shell/MainWnd.h"
#include "tests/support/TimerRounds.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ShellTest {

class FakeTab : public CourseTab {
public:
    CourseResPtr GetCurrentRes() override { return current; }
    void SetCurrentRes(const CourseResPtr& res) override { current = res; }
    CourseResPtr GetNextRes(const CourseResPtr& res) override { return Step(res, 1); }
    CourseResPtr GetPrevRes(const CourseResPtr& res) override { return Step(res, -1); }
    std::shared_ptr<CourseInfo> GetCourse() const override { return course; }

    CourseResPtr current;
    std::vector<CourseResPtr> resources;
    std::shared_ptr<CourseInfo> course;

private:
    CourseResPtr Step(const CourseResPtr& res, int by);
};

// An empty, hidden pop-up dialog made from memory: the fakes' windows exist without resources.
LPCDLGTEMPLATEW EmptyDialogTemplate();

class FakeLessonWindow : public LessonWindow {
public:
    FakeLessonWindow() : LessonWindow(EmptyDialogTemplate()) { }

    void ShowCourse(const ClassResInfo& resources, const std::shared_ptr<CourseInfo>& course) override;
    void ShowBlankPage(bool blank) override { calls.push_back(blank ? "blank" : "unblank"); }
    void SetDayNotice(RequestFailure failure, const std::wstring& serviceText) override
    {
        notices.push_back({failure, serviceText});
    }
    void SetResourcesNotice(RequestFailure failure, const std::wstring& serviceText) override
    {
        resourceNotices.push_back({failure, serviceText});
    }
    void HideCourseViews() override { calls.push_back("hide views"); }
    void ShowLoading() override { calls.push_back("loading"); }
    void HideLoading() override { calls.push_back("loaded"); }
    void SetLessonStarting(bool starting) override { startEnded = !starting; }
    void SetCourseList(const CourseList& courses) override;
    void SetFinishCounts(const std::map<std::string, std::string>& counts) override;
    std::string GetCurDate() override { return date; }
    void SelectDate(const std::string& day) override;
    void SelectCourseById(const std::string& id) override;
    void MarkCourseShown() override { calls.push_back("shown"); }
    CourseTab* OpenCourseTab(const std::shared_ptr<CourseInfo>& course) override;
    CourseTab* FindCourseTab(const std::string& courseId) override;
    std::shared_ptr<CourseInfo> FindTabCourse(const CourseResPtr&) override { return nullptr; }
    bool RemoveTab(CourseTab* tab) override;
    std::vector<XtGroupInfoPtr> GetXtGroupInfos() override { return group; }
    void SetXtGroupOpened(bool opened) override { calls.push_back(opened ? "group on" : "group off"); }
    void UpdateXtCheckboxes() override { }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    // The controller's lesson is shown, with no rows.
    std::shared_ptr<CourseInfo> GetCurCourse() const override
    {
        return GetOwner() ? GetOwner()->GetCurCourse() : nullptr;
    }
    bool GetShownResources(std::vector<CourseResInfo>& rows) override
    {
        rows.clear();
        return true;
    }

    std::string date = "2024-03-15";
    std::vector<std::string> calls;
    // The controller has told the window that the lesson's start is over (its loading mark may go).
    bool startEnded = false;
    // What the controller told of each listed day, in order.
    std::vector<std::pair<RequestFailure, std::wstring>> notices;
    // Likewise of each lesson whose resources were shown.
    std::vector<std::pair<RequestFailure, std::wstring>> resourceNotices;
    std::map<std::string, std::unique_ptr<FakeTab>> tabs;
    std::vector<XtGroupInfoPtr> group;
    // Set: a chosen day or lesson is shown as the real window shows it: the day changes and the owner is
    // told, a day without lessons tells the owner that no lesson is chosen, and a lesson of the listed
    // day chosen by id is sent to the owner as a click on its card sends it.
    bool followsDays = false;
    CourseList listed;
};

class FakeOverlay : public ResourceOverlay {
public:
    bool IsAnswering() override { return answering; }
    void OnCardKey(const std::string& uid, const std::string& key) override { keys.push_back(uid + ":" + key); }
    void OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& letters) override;
    void ShowStudentAnswers(int) override { keys.push_back("answers"); }
    void ToggleAnswerChart() override { keys.push_back("chart"); }
    bool IsRaceRunning() override { return raceRunning; }
    // The first student while the race runs wins it.
    bool SetRaceWinner(const std::shared_ptr<StudentInfo>& student) override
    {
        if (!raceRunning || !student)
            return false;
        raceRunning = false;
        winners.push_back(student->uid);
        return true;
    }
    bool SetAnswerTime(int minutes) override
    {
        answerTimes.push_back(minutes);
        return true;
    }
    bool IsStepEnabled(bool previous) override { return previous ? previousEnabled : nextEnabled; }

    HWND GetOverlayHwnd() override { return hwnd; }
    bool SubmitStudentAnswer(const std::string& uid, const std::string& answer, const std::string& kcid,
                             const std::string& xtid) override
    {
        submitted.push_back(uid + " " + answer + " " + kcid + " " + xtid);
        return takesAnswers;
    }

    bool answering = false;
    std::vector<std::string> keys;
    bool raceRunning = false;
    std::vector<std::string> winners;
    // The window the server posts to; none unless the test gives one.
    HWND hwnd = nullptr;
    bool takesAnswers = true;
    // "uid answer kcid xtid" of each submission.
    std::vector<std::string> submitted;
    std::vector<int> answerTimes;

    // The remote's controls: each one asked is noted ("show <uid>", "flag <uid> <flag>" for the answers,
    // "state <group>" for the answering state), and each answers `controlsTake`.
    bool RunRemoteControl(RemoteControl control) override
    {
        controls.push_back(control);
        return controlsTake;
    }
    bool ShowStudentAnswer(const std::string& uid) override
    {
        asked.push_back("show " + uid);
        return controlsTake;
    }
    bool FlagStudentAnswer(const std::string& uid, const std::string& flag) override
    {
        asked.push_back("flag " + uid + " " + flag);
        return controlsTake;
    }
    int GetAnsweringState(bool group) override
    {
        asked.push_back(group ? "state group" : "state");
        return answeringState;
    }
    std::vector<RemoteControl> controls;
    std::vector<std::string> asked;
    bool controlsTake = true;
    int answeringState = 0;
    bool previousEnabled = true;
    bool nextEnabled = true;
    // The answering clock and the exercise group's answering popup (present with a page model).
    std::string GetAnswerClockText() override { return clock; }
    bool GetGroupAnswerState(std::vector<StudentInfo>& tiles, std::shared_ptr<CXtGrpParser>& group,
                             XTInfoList& exercises) override
    {
        if (!answerGroup)
            return false;
        tiles = tileStudents;
        group = answerGroup;
        exercises = answerExercises;
        return true;
    }
    std::string clock;
    std::shared_ptr<CXtGrpParser> answerGroup;
    std::vector<StudentInfo> tileStudents;
    XTInfoList answerExercises;
    // The photo projection and the resource-list popup: each call noted in `imageCalls` ("image <order>",
    // "op <word>", "close list", "toggle list", "click list") and answered with `projection` or `resList`.
    bool ShowProjectedImage(const std::string& order) override { return NoteImageCall("image " + order, projection); }
    bool ApplyImageOp(const std::string& word) override { return NoteImageCall("op " + word, projection); }
    bool CloseResList() override { return NoteImageCall("close list", resList); }
    bool ToggleResListPopup() override { return NoteImageCall("toggle list", resList); }
    bool ClickResListButton() override { return NoteImageCall("click list", resList); }
    bool NoteImageCall(const std::string& call, bool answer)
    {
        imageCalls.push_back(call);
        return answer;
    }
    bool projection = true;
    bool resList = true;
    std::vector<std::string> imageCalls;
};

class FakeResourceWindow : public ResourceWindow {
public:
    HWND GetHwnd() override { return hwnd; }
    CourseResPtr GetResource() override
    {
        std::lock_guard<std::mutex> guard(resLock);
        return ownRes ? ownRes : res;
    }
    ResourceOverlay* GetOverlay() override { return &overlay; }
    bool IsExerciseWindow() override { return exercise; }
    void Hide() override { ++hidden; }
    bool KeyCommand(int code) override
    {
        codes.push_back(code);
        return true;
    }
    void ActivateCentreWindow() override { }
    std::shared_ptr<CXtParser> GetXtParser() override { return xtParser; }
    std::shared_ptr<CXtGrpParser> GetXtGrpParser() override { return xtGrpParser; }

    // The page models of an exercise or exercise-group window; none unless the test gives one.
    std::shared_ptr<CXtParser> xtParser;
    std::shared_ptr<CXtGrpParser> xtGrpParser;
    CourseResPtr res;
    // The server's thread and the UI thread both look the window up, each lookup naming its resource.
    std::mutex resLock;
    // Set: the record the window keeps whatever it is looked up by, as a real window keeps the lesson's
    // own record (which the UI thread rewrites in place).
    CourseResPtr ownRes;
    bool exercise = false;
    // No window of its own unless a test gives it one.
    HWND hwnd = nullptr;
    FakeOverlay overlay;
    std::vector<int> codes;
    int hidden = 0;
};

// Every resource has one window; what was opened is recorded.
struct OpenRecord {
    std::shared_ptr<FakeResourceWindow> window = std::make_shared<FakeResourceWindow>();
    std::vector<CourseResPtr> opened;
    // Set: as the open-window manager keeps them, a resource has a window only once its open has listed
    // one, each its own (the first opened is `window`); an exercise's window is an exercise window.
    bool windowPerResource = false;
    // With a window per resource: opens fail from now on (the tab limit, an exercise the store lacks),
    // and what runs in an open before its window is listed (a box of the open, which pumps messages).
    bool failOpens = false;
    std::function<void()> duringOpen;
    // The windows listed, under `listLock`: the server's thread looks them up.
    std::mutex listLock;
    std::vector<std::shared_ptr<FakeResourceWindow>> listed;
    std::shared_ptr<XtGroupData> group;
    // No resource has a window (as after they were all closed); the server's thread reads it.
    std::atomic<bool> noWindow{false};
    // "at <order> <group>", "previous", "close tab", "tab <action> <kcid>", each with the thread it came on.
    std::vector<std::string> steps;
    std::vector<DWORD> stepThreads;
    // The exercise group's window while the test has it open.
    std::shared_ptr<FakeResourceWindow> groupWindow;
};

class FakeOpenResources : public OpenResources {
public:
    explicit FakeOpenResources(OpenRecord& record) : m_record(record) { }
    std::shared_ptr<ResourceWindow> FindByResource(const CourseResPtr& res) override
    {
        if (m_record.noWindow || !res)
            return nullptr;
        if (m_record.windowPerResource)
            return FindListed(res);
        std::lock_guard<std::mutex> guard(m_record.window->resLock);
        m_record.window->res = res;
        return m_record.window;
    }
    std::shared_ptr<ResourceWindow> FindByKcid(const std::string&) override { return nullptr; }
    bool Open(const CourseResPtr& res) override
    {
        m_record.opened.push_back(res);
        return !m_record.windowPerResource || OpenListed(res);
    }
    bool OpenXtGroup(const std::shared_ptr<XtGroupData>& group) override
    {
        m_record.group = group;
        return true;
    }
    bool OpenAt(int order, bool inGroup) override
    {
        Step("at " + std::to_string(order) + (inGroup ? " group" : " lesson"));
        return true;
    }
    bool OpenPrevious() override
    {
        Step("previous");
        return false;
    }
    void CloseCourseTab(CourseTab*) override { Step("close tab"); }
    void CloseAll() override { }
    void OnTabCtrl(const QueryMap& query) override
    {
        const auto action = query.find("action");
        const auto kcid = query.find("kcid");
        Step("tab " + (action != query.end() ? action->second : "-") + " " +
             (kcid != query.end() ? kcid->second : "-"));
    }
    void FanOutProgress(const ResProgressInfo&) override { }
    std::shared_ptr<ResourceWindow> FindXtGroupWindow() override { return m_record.groupWindow; }

private:
    void Step(const std::string& step)
    {
        m_record.steps.push_back(step);
        m_record.stepThreads.push_back(GetCurrentThreadId());
    }
    std::shared_ptr<FakeResourceWindow> FindListed(const CourseResPtr& res);
    bool OpenListed(const CourseResPtr& res);

    OpenRecord& m_record;
};

// What the navigation's neighbours saw, in order: "server start", "server stop <ms>", "server gone",
// "card on", "card off <ms>", "card gone", "client", "lesson".
struct NeighbourLog {
    std::vector<std::string> events;
    bool Saw(const std::string& event) const;
    void Clear() { events.clear(); }
    // What the server's stop answers: its thread ended in time.
    bool serverThreadEnds = true;
};

class FakeServer : public ClassroomServer {
public:
    explicit FakeServer(NeighbourLog& log) : m_log(log) { }
    ~FakeServer() override { m_log.events.push_back("server gone"); }
    bool Start() override
    {
        m_log.events.push_back("server start");
        return true;
    }
    bool Stop(DWORD ms) override
    {
        m_log.events.push_back("server stop " + std::to_string(ms));
        return m_log.serverThreadEnds;
    }
    void WriteCourseResInfoJson(Utils::JsonWriter&, const CourseResInfo&) override { }

private:
    NeighbourLog& m_log;
};

class FakeCardService : public CardService {
public:
    explicit FakeCardService(NeighbourLog& log) : m_log(log) { }
    ~FakeCardService() override { m_log.events.push_back("card gone"); }
    bool Start(const std::string&, int, Callback, void*) override
    {
        m_log.events.push_back("card on");
        return true;
    }
    void Stop(DWORD ms) override { m_log.events.push_back("card off " + std::to_string(ms)); }

private:
    NeighbourLog& m_log;
};

class FakeClientDlg : public CChildDlg {
public:
    explicit FakeClientDlg(UserInfo& user) : CChildDlg(EmptyDialogTemplate()), teacher(&user) { }
    UserInfo* teacher;
};

// Fills the factories of the server, the card service, the client dialog and the lesson window with
// fakes that write to `log`.
void AddNavigationFakes(ControllerNeighbours& neighbours, NeighbourLog& log);

// The controller on the test's store, without a sign-in dialog once created.
class FakedController : public CMainWnd {
public:
    FakedController(ControllerNeighbours neighbours, CDbManager* store) : CMainWnd(std::move(neighbours), store) { }

    using CMainWnd::m_cardSettings;
    using CMainWnd::m_clientDlg;
    using CMainWnd::m_courseDlg;
    using CMainWnd::m_downloadDlg;
    using CMainWnd::m_loginDlg;
    using CMainWnd::m_loginLogs;
    using CMainWnd::m_openedTabs;
    using CMainWnd::m_unsentLessons;
    using CMainWnd::OnMessage;
    using CMainWnd::ReleaseLessonWindow;

    FakeLessonWindow* Lesson() { return static_cast<FakeLessonWindow*>(m_courseDlg.get()); }
    FakeLessonWindow* GiveLessonWindow()
    {
        m_courseDlg = std::make_unique<FakeLessonWindow>();
        return Lesson();
    }

    struct Box {
        std::wstring text;
        std::wstring caption;
        UINT type;
    };
    std::vector<Box> boxes;
    int boxAnswer = IDOK;
    // Each box's opening and closing, and whether a box dispatches messages while it is up.
    std::vector<std::wstring> boxEvents;
    bool boxDispatches = false;
    // The preview question: the holders asked about and the answer given.
    std::vector<std::string> previewAsked;
    INT_PTR previewAnswer = 0;
    // The versions the update dialog was run for.
    std::vector<std::string> downloads;

protected:
    std::unique_ptr<CChildDlg> MakeLoginDlg() override { return std::make_unique<CLoginDlg>(&m_loginLogs, &Store()); }
    int RunMessageBox(HWND, const std::wstring& text, const wchar_t* caption, UINT type) override
    {
        boxes.push_back({text, caption, type});
        boxEvents.push_back(L"open " + text);
        // As a real box's modal loop does, what was posted meanwhile is dispatched while it is up.
        if (boxDispatches) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT)
                    DispatchMessageW(&msg);
            }
        }
        boxEvents.push_back(L"close " + text);
        return boxAnswer;
    }
    INT_PTR AskPreviewChoice(const StartLessonParam& holder) override
    {
        previewAsked.push_back(holder.realname + " " + holder.time);
        return previewAnswer;
    }
    void RunDownloadDlg(CChildDlg& dialog, HWND) override
    {
        downloads.push_back(static_cast<CDownloadDlg&>(dialog).GetUpdateInfo().version);
    }
};

// Dispatches this thread's messages until `done` holds or `timeoutMs` passed.
template<typename Done> bool PumpFor(Done done, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        TestSupport::TimerRounds rounds;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
            if (rounds.CameRound(msg))
                break;
        }
        if (done())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(5);
    }
}

} // namespace ShellTest
