#pragma once

// The request router over a real controller window on a store of the test's own: a teacher signed in,
// class 7001 with 60 students, a lesson window whose dialog is up, the open-window manager's recording
// stand-ins and a clock the test sets. Requests run on a thread of their own, as on the server's, while
// the test's thread serves the controller's window.

#include "classroomserver/RequestRouter.h"
#include "datastore/DbManager.h"
#include "shell/MainWnd.h"
#include "tests/classroomserver/ServerTestSupport.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace RouterTest {

extern const char kTeacher[];
extern const char kClass[];
extern const int kStudentCount;
// The router's reply to a request it carried out, and to one it did not: failed, refused, and refused as
// too frequent.
constexpr char kTaken[] = "{\"status\":\"1\"}";
constexpr char kFailed[] = "{\"status\":\"-1\"}";
constexpr char kRefused[] = "{\"status\":\"0\"}";
constexpr char kTooFrequent[] = "{\"status\":\"-1\",\"msg\":\"click over kill!\"}";
// "s1" ... "s60".
std::string StudentUid(int number);

// A lesson window with a real (hidden) dialog. A chosen day is shown as the real one does: the day
// changes and the controller is told, unless the test makes it ignore the choice.
class ShownLessonWindow : public LessonWindow {
public:
    ShownLessonWindow();

    void SelectDate(const std::string& day) override;
    std::string GetCurDate() override { return date; }
    // With `buildMs`, the lesson's rows are built a little later in a step of their own, which takes
    // `buildMs` as a long lesson's rows do on a slow machine; none are shown meanwhile, and they are
    // published once that step is done.
    void ShowCourse(const ClassResInfo& resources, const std::shared_ptr<CourseInfo>&) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowBlankPage(bool) override { }
    void HideCourseViews() override { }
    void ShowLoading() override { }
    void HideLoading() override { }
    void SetCourseList(const CourseList&) override { }
    void SetFinishCounts(const std::map<std::string, std::string>&) override { }
    void SelectCourseById(const std::string& id) override;
    void MarkCourseShown() override { }
    CourseTab* OpenCourseTab(const std::shared_ptr<CourseInfo>&) override { return nullptr; }
    CourseTab* FindCourseTab(const std::string& id) override
    {
        const auto found = tabs.find(id);
        return found != tabs.end() ? found->second.get() : nullptr;
    }
    std::shared_ptr<CourseInfo> FindTabCourse(const CourseResPtr&) override { return nullptr; }
    bool RemoveTab(CourseTab*) override { return false; }
    std::vector<XtGroupInfoPtr> GetXtGroupInfos() override { return {}; }
    void SetXtGroupOpened(bool) override { }
    void UpdateXtCheckboxes() override { }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    bool GetShownResources(std::vector<CourseResInfo>& shown) override
    {
        shown = rowsBuilding ? std::vector<CourseResInfo>() : rows;
        return !rowsBuilding;
    }
    bool IsAnswersLoaded() const override { return answersLoaded; }
    CourseResPtr FindCourseRes(const std::string& kcid, const std::string& zyid) const override
    {
        for (const CourseResInfo& row : rowsBuilding ? std::vector<CourseResInfo>() : rows) {
            if (row.kcid == kcid && row.zyid == zyid)
                return std::make_shared<CourseResInfo>(row);
        }
        return nullptr;
    }
    // The rows are of the controller's lesson, as the real window's are once it has shown them.
    std::shared_ptr<CourseInfo> GetCurCourse() const override
    {
        return GetOwner() ? GetOwner()->GetCurCourse() : nullptr;
    }
    bool CanAddToXtGroup(const std::string& kcid, const std::string& zyid) override
    {
        return groupable.count(kcid + "/" + zyid) != 0;
    }

    std::string date = "2024-03-15";
    std::vector<std::string> calls;
    bool ignoreDates = false;
    // A chosen lesson of the controller's shown day is shown as the real window does: the controller
    // is told, unless the test makes the window ignore the choice.
    bool ignoreCourses = false;
    std::vector<CourseResInfo> rows;
    DWORD buildMs = 0;
    bool rowsBuilding = false;
    // The course tabs by lesson id.
    std::map<std::string, std::unique_ptr<ShellTest::FakeTab>> tabs;
    bool answersLoaded = false;
    // "kcid/zyid" of the exercises that may join the exercise group.
    std::set<std::string> groupable;
};

// A top-level window of the test's thread that notes the messages posted to it, for the overlay's.
class MessageNote {
public:
    MessageNote();
    ~MessageNote();
    HWND Hwnd() const { return m_hwnd; }
    // The messages it received, oldest first, and their wParams as signed numbers.
    std::vector<UINT> messages;
    std::vector<INT_PTR> wParams;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
};

// A post part whose bytes the test keeps alive.
using TestPart = ServerTest::SeenPart;
PostPartList MakeParts(const std::vector<TestPart>& parts);

class RouterFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `fn` on a thread of its own while this thread serves the controller; false when it did not
    // end within `timeoutMs` (it is still waited for, so that nothing outlives the test). By default ten
    // times the longest route a case runs, a lesson's detail that gives up after ten seconds.
    bool RunOffUiThread(const std::function<void()>& fn, DWORD timeoutMs = 120000);
    // Runs `step` on this thread `ms` from now, once it serves its messages (one step at a time).
    void RunOnUiThreadAfter(DWORD ms, std::function<void()> step);
    // Runs `fn` as RunOffUiThread does, from the moment this thread (the UI thread) is busy, as with a long
    // lesson's rows built or a slow viewer opened, until `fn` has ended or `busyMs` passed. Whether it
    // ended before the UI thread was free again.
    struct BusyRun {
        bool endedWhileBusy = false;
    };
    BusyRun RunWhileUiBusy(const std::function<void()>& fn, DWORD busyMs);
    // A GET or POST through the router on another thread: the reply, or "<refused>" when dispatch refused.
    std::string Get(const std::string& path, QueryMap query);
    std::string Post(const std::string& key, const std::vector<TestPart>& parts);

    // Lessons of `day` ("year-month-day") in the store, and the store's lessons of that day shown.
    void StoreLessons(const std::string& day, const CourseList& lessons);
    // The current resource: exercise "x1" of lesson "k1".
    void ShowResource();
    // An exercise of `type` in the store with one option per letter of `letters`.
    void StoreExercise(const char* id, const char* type, const std::string& letters);

    TestSupport::TempFolder m_folder;
    std::unique_ptr<ShellTest::CacheRootScope> m_root;
    std::unique_ptr<CDbManager> m_store;
    ShellTest::OpenRecord m_open;
    std::unique_ptr<ShellTest::FakedController> m_controller;
    ShownLessonWindow* m_lesson = nullptr;
    uint32_t m_now = 100000;
    std::unique_ptr<RequestRouter> m_router;
    // The threads on which the open-window manager was asked for a window, in order.
    std::vector<DWORD> m_findThreads;
    // The controller's classroom server, set before SetUp by the cases that run one; none otherwise.
    std::function<std::unique_ptr<ClassroomServer>(CMainWnd&)> m_classroomServer;
};

} // namespace RouterTest
