#pragma once

// The open-resource list's tests: a lesson window and its course tabs as small fakes behind the
// controller's seam, a controller that holds the fake lesson window, and a list whose window limit the
// test chooses and whose boxes it records.

#include "interaction/OpenResWndManager.h"
#include "shell/MainWnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ResWndManagerTest {

class FakeTab : public CourseTab {
public:
    explicit FakeTab(std::string courseId) : m_courseId(std::move(courseId)) { }

    CourseResPtr GetCurrentRes() override { return current; }
    void SetCurrentRes(const CourseResPtr& res) override { current = res; }
    CourseResPtr GetNextRes(const CourseResPtr& res) override { return Step(res, 1); }
    CourseResPtr GetPrevRes(const CourseResPtr& res) override { return Step(res, -1); }
    std::string GetCourseId() override { return m_courseId; }
    std::vector<CourseResPtr> GetResList() override { return resources; }

    CourseResPtr current;
    std::vector<CourseResPtr> resources;

private:
    CourseResPtr Step(const CourseResPtr& res, int by);

    std::string m_courseId;
};

// A lesson window without a window: its tabs by course id, made when a resource of the course becomes
// current, as the real tab strip makes them.
class FakeLesson : public LessonWindow {
public:
    FakeLesson();

    void ShowCourse(const ClassResInfo&, const std::shared_ptr<CourseInfo>&) override { }
    void ShowBlankPage(bool) override { }
    void HideCourseViews() override { }
    void ShowLoading() override { }
    void HideLoading() override { }
    void SetCourseList(const CourseList&) override { }
    void SetFinishCounts(const std::map<std::string, std::string>&) override { }
    std::string GetCurDate() override { return std::string(); }
    void SelectDate(const std::string&) override { }
    void SelectCourseById(const std::string&) override { }
    void MarkCourseShown() override { }
    CourseTab* OpenCourseTab(const std::shared_ptr<CourseInfo>& course) override;
    CourseTab* FindCourseTab(const std::string& courseId) override;
    std::shared_ptr<CourseInfo> FindTabCourse(const CourseResPtr& res) override;
    bool RemoveTab(CourseTab* tab) override;
    std::vector<XtGroupInfoPtr> GetXtGroupInfos() override { return {}; }
    void SetXtGroupOpened(bool) override { }
    void UpdateXtCheckboxes() override { }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    int GetCourseTabCount() override { return static_cast<int>(tabs.size()); }
    int GetMaxTabCount() override { return maxTabs; }
    CourseResPtr GetCourseResAt(int order, bool inGroup) override;

    FakeTab& AddTab(const std::string& courseId, const std::vector<CourseResPtr>& resources);

    std::map<std::string, std::unique_ptr<FakeTab>> tabs;
    std::vector<std::string> removed;
    // The tabs the strip shows at its width; a narrow strip shows fewer than the limit.
    int maxTabs = OpenResWndManager::kTabPanelLimit;
};

class Controller : public CMainWnd {
public:
    explicit Controller(ControllerNeighbours neighbours = ControllerNeighbours()) : CMainWnd(std::move(neighbours)) { }
    FakeLesson& GiveLesson();
    FakeLesson* Lesson() { return static_cast<FakeLesson*>(m_courseDlg.get()); }
};

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT type;
};

class Manager : public OpenResWndManager {
public:
    explicit Manager(CMainWnd& owner) : OpenResWndManager(owner) { }

    int limit = 30;
    std::vector<Box> boxes;

protected:
    int MaxOpenWindows() const override { return limit; }
    void ShowMessage(const std::wstring& text, const wchar_t* caption, UINT type) override
    {
        boxes.push_back({text, caption, type});
    }
};

} // namespace ResWndManagerTest
