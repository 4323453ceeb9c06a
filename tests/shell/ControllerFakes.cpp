#include "tests/shell/ControllerFakes.h"

#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"

#include <algorithm>

namespace ShellTest {

LPCDLGTEMPLATEW EmptyDialogTemplate()
{
    // No menu, class, title or controls follow the header.
    struct alignas(4) Template {
        // Three zero words must follow the header: they say no menu, the default dialog class and
        // an empty title. Dialog templates have to start on a four-byte boundary, and the static
        // lifetime keeps the returned pointer valid.
        DLGTEMPLATE header;
        WORD menu;
        WORD windowClass;
        WORD title;
    };
    static const Template empty = {{WS_POPUP, 0, 0, 0, 0, 120, 60}, 0, 0, 0};
    return reinterpret_cast<LPCDLGTEMPLATEW>(&empty);
}

bool NeighbourLog::Saw(const std::string& event) const
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

void AddNavigationFakes(ControllerNeighbours& neighbours, NeighbourLog& log)
{
    // The lambdas hold `log` by reference, and the server and card fakes write to it even from
    // their destructors, so it must outlive them all.
    neighbours.classroomServer = [&log](CMainWnd&) { return std::unique_ptr<ClassroomServer>(new FakeServer(log)); };
    neighbours.cardService = [&log]() { return std::unique_ptr<CardService>(new FakeCardService(log)); };
    neighbours.clientDialog = [&log](UserInfo& teacher) {
        log.events.push_back("client");
        return std::unique_ptr<CChildDlg>(new FakeClientDlg(teacher));
    };
    neighbours.lessonWindow = [&log]() {
        log.events.push_back("lesson");
        return std::unique_ptr<LessonWindow>(new FakeLessonWindow());
    };
}

CourseResPtr FakeTab::Step(const CourseResPtr& res, int by)
{
    const auto found = std::find(resources.begin(), resources.end(), res);
    if (found == resources.end())
        return nullptr;
    // Signed arithmetic lets a step back from the first entry give -1 and fail the range check.
    // With three resources, index 2 plus 1 gives 3, which also yields null.
    const long index = static_cast<long>(found - resources.begin()) + by;
    return index >= 0 && index < static_cast<long>(resources.size()) ? resources[index] : nullptr;
}

std::shared_ptr<FakeResourceWindow> FakeOpenResources::FindListed(const CourseResPtr& res)
{
    // GetResource takes the window's resLock while listLock is held; OpenListed nests the two in
    // the same order, which keeps them from deadlocking.
    std::lock_guard<std::mutex> guard(m_record.listLock);
    for (const auto& window : m_record.listed) {
        if (CourseResInfo::IsSameResource(window->GetResource(), res))
            return window;
    }
    return nullptr;
}

bool FakeOpenResources::OpenListed(const CourseResPtr& res)
{
    if (FindListed(res))
        return true;
    // Runs with no lock held, so the callback may look windows up itself. It may also set
    // `failOpens`, which is read afterwards.
    if (m_record.duringOpen)
        m_record.duringOpen();
    if (m_record.failOpens)
        return false;
    std::lock_guard<std::mutex> guard(m_record.listLock);
    const auto window = m_record.listed.empty() ? m_record.window : std::make_shared<FakeResourceWindow>();
    {
        std::lock_guard<std::mutex> resGuard(window->resLock);
        window->res = res;
    }
    window->exercise = res->zyqf == CourseResInfo::kExerciseKind;
    m_record.listed.push_back(window);
    return true;
}

void FakeLessonWindow::ShowCourse(const ClassResInfo& resources, const std::shared_ptr<CourseInfo>& course)
{
    calls.push_back("course shown " + resources.id + " " + (course ? course->id : std::string()));
}

void FakeLessonWindow::SetCourseList(const CourseList& courses)
{
    std::string text = "list";
    for (const auto& course : courses)
        text += " " + course->id;
    calls.push_back(text);
    listed = courses;
    if (followsDays && courses.empty() && GetOwner())
        ::PostMessageW(GetOwner()->GetHwnd(), UWM_COURSE_SELECTED, 0, 0);
}

void FakeLessonWindow::SelectDate(const std::string& day)
{
    calls.push_back("date " + day);
    if (!followsDays || !GetOwner())
        return;
    date = day;
    ::PostMessageW(GetOwner()->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
}

void FakeLessonWindow::SelectCourseById(const std::string& id)
{
    calls.push_back("course " + id);
    if (!followsDays || !GetOwner())
        return;
    // Each match posts its own heap copy of the shared pointer, which travels with the message.
    for (const auto& course : listed) {
        if (course && course->id == id)
            Utils::PostOwned(GetOwner()->GetHwnd(), UWM_COURSE_SELECTED, 0,
                             std::make_unique<std::shared_ptr<CourseInfo>>(course));
    }
}

void FakeLessonWindow::SetFinishCounts(const std::map<std::string, std::string>& counts)
{
    std::string text = "counts";
    for (const auto& entry : counts)
        text += " " + entry.first + "=" + entry.second;
    calls.push_back(text);
}

CourseTab* FakeLessonWindow::OpenCourseTab(const std::shared_ptr<CourseInfo>& course)
{
    // Indexing creates an empty slot for a new id, filled just below; a second open returns the
    // same tab. The map keeps ownership.
    std::unique_ptr<FakeTab>& tab = tabs[course->id];
    if (!tab) {
        // As the real strip's new tab, given the lesson.
        tab = std::make_unique<FakeTab>();
        tab->course = course;
    }
    return tab.get();
}

CourseTab* FakeLessonWindow::FindCourseTab(const std::string& courseId)
{
    const auto found = tabs.find(courseId);
    return found != tabs.end() ? found->second.get() : nullptr;
}

bool FakeLessonWindow::RemoveTab(CourseTab* tab)
{
    for (auto it = tabs.begin(); it != tabs.end(); ++it) {
        if (it->second.get() == tab) {
            // Erasing destroys the tab and invalidates the iterator, hence the immediate return.
            tabs.erase(it);
            return true;
        }
    }
    return false;
}

void FakeOverlay::OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& letters)
{
    std::string text = uid + " answered";
    for (const auto& letter : letters)
        text += " " + letter;
    keys.push_back(text);
}

} // namespace ShellTest
