// Bringing the lesson window to a day and a lesson for a remote request, and waiting until the UI thread
// has loaded them. The server thread only posts the choice and reads the controller's state on the UI
// thread: a state seen there is whole, never half-way through a reload. Every wait shares one deadline.

#include "classroomserver/RequestRouter.h"
#include "foundation/DateUtils.h"
#include "foundation/WindowThreadCall.h"
#include "shell/MainWnd.h"

#include <algorithm>
#include <functional>

namespace {

const DWORD kStatePollMs = 20;

class Deadline {
public:
    explicit Deadline(DWORD ms) : m_end(GetTickCount64() + ms) { }
    DWORD Remaining() const
    {
        const ULONGLONG now = GetTickCount64();
        return now >= m_end ? DWORD(0) : static_cast<DWORD>(m_end - now);
    }

private:
    ULONGLONG m_end;
};

// Polls `reached` on the controller's thread until it holds; false when the deadline passed first.
bool WaitOnUiThread(CMainWnd& owner, const std::function<bool()>& reached, const Deadline& deadline)
{
    for (;;) {
        bool done = false;
        Utils::CallOnWindowThread(
            owner.GetHwnd(), [&] { done = reached(); }, deadline.Remaining());
        if (done)
            return true;
        if (deadline.Remaining() == 0)
            return false;
        Sleep(std::min(kStatePollMs, deadline.Remaining()));
    }
}

// The controller empties the lesson cache in the same UI step that takes the new day, and the resource
// cache in the step that takes the new lesson: once the step is seen, a set cache holds the new data.
bool ShowDay(CMainWnd& owner, const std::string& day, const Deadline& deadline)
{
    const auto dayShown = [&] { return Utils::FormatDate(owner.GetCurDate()) == day; };
    if (!dayShown()) {
        owner.PostSelectDate(day);
        if (!WaitOnUiThread(owner, dayShown, deadline))
            return false;
    }
    return owner.m_courseListCache.Wait(deadline.Remaining()) && owner.m_classResCache.Wait(deadline.Remaining());
}

bool ShowCourse(CMainWnd& owner, const std::string& courseId, const Deadline& deadline)
{
    const CourseList courses = owner.m_courseListCache.Get();
    const bool ofTheDay = std::any_of(courses.begin(), courses.end(),
                                      [&](const std::shared_ptr<CourseInfo>& c) { return c && c->id == courseId; });
    if (!ofTheDay)
        return false;
    const auto courseShown = [&] { return owner.GetCurCourseId() == courseId; };
    if (!courseShown()) {
        owner.PostSelectCourse(courseId);
        if (!WaitOnUiThread(owner, courseShown, deadline))
            return false;
    }
    return owner.m_classResCache.Wait(deadline.Remaining());
}

bool ShowCourseData(CMainWnd& owner, const std::string& courseId, const std::string& day, const Deadline& deadline)
{
    return ShowDay(owner, day, deadline) && (courseId.empty() || ShowCourse(owner, courseId, deadline));
}

} // namespace

bool RequestRouter::EnsureCourseData(RequestRouter& router, const std::string& courseId, const std::string& day)
{
    return ShowCourseData(router.Owner(), courseId, day, Deadline(kCourseDataWaitMs));
}

bool RequestRouter::ReadLessonRows(RequestRouter& router, const std::string& courseId, const std::string& day,
                                   std::vector<CourseResInfo>& rows)
{
    const Deadline deadline(kCourseDataWaitMs);
    CMainWnd& owner = router.Owner();
    // The lesson window builds the rows in the UI step that stores the lesson's resources, which on a slow
    // machine outlasts a UI call's usual limit: the rows are read within what is left of the same wait.
    return ShowCourseData(owner, courseId, day, deadline) &&
        owner.GetShownResources(rows, std::max(deadline.Remaining(), CMainWnd::kServerUiCallMs));
}
