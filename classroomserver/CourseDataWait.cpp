// Bringing the lesson window to a day and a lesson for a remote request, and waiting until the UI thread
// has loaded them. The server thread only posts the choice and reads the controller's state on the UI
// thread: a state seen there is whole, never half-way through a reload. Every wait shares one deadline,
// which a stop of the server brings forward: the controller's exit waits for the server's thread.

#include "classroomserver/RequestRouter.h"
#include "foundation/DateUtils.h"
#include "foundation/WindowThreadCall.h"
#include "shell/MainWnd.h"

#include <algorithm>
#include <functional>

namespace {

const DWORD kStatePollMs = 20;
// One look at the UI thread's state. A UI thread busy for longer is asked again; a short look lets a stop
// of the server be seen while the UI thread is the one stopping it.
const DWORD kUiLookMs = 200;

class Deadline {
public:
    Deadline(const RequestRouter& router, DWORD ms) : m_router(router), m_end(GetTickCount64() + ms) { }
    // Nothing is left once the server is stopping.
    DWORD Remaining() const
    {
        const ULONGLONG now = GetTickCount64();
        return m_router.IsStopping() || now >= m_end ? DWORD(0) : static_cast<DWORD>(m_end - now);
    }
    // A wait's next step: short, so that a stop is seen soon.
    DWORD Step() const { return std::min(kStatePollMs, Remaining()); }

private:
    const RequestRouter& m_router;
    ULONGLONG m_end;
};

// Waits in steps until the UI thread has stored the data; false when the deadline passed first.
bool WaitForData(UpdWaitObj& data, const Deadline& deadline)
{
    while (!data.Wait(deadline.Step())) {
        if (deadline.Remaining() == 0)
            return false;
    }
    return true;
}

// Polls `reached` on the controller's thread until it holds; false when the deadline passed first.
bool WaitOnUiThread(CMainWnd& owner, const std::function<bool()>& reached, const Deadline& deadline)
{
    for (;;) {
        bool done = false;
        Utils::CallOnWindowThread(
            owner.GetHwnd(), [&] { done = reached(); }, std::min(kUiLookMs, deadline.Remaining()));
        if (done)
            return true;
        if (deadline.Remaining() == 0)
            return false;
        Sleep(deadline.Step());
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
    return WaitForData(owner.m_courseListCache, deadline) && WaitForData(owner.m_classResCache, deadline);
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
    return WaitForData(owner.m_classResCache, deadline);
}

bool ShowCourseData(CMainWnd& owner, const std::string& courseId, const std::string& day, const Deadline& deadline)
{
    return ShowDay(owner, day, deadline) && (courseId.empty() || ShowCourse(owner, courseId, deadline));
}

} // namespace

bool RequestRouter::EnsureCourseData(RequestRouter& router, const std::string& courseId, const std::string& day)
{
    return ShowCourseData(router.Owner(), courseId, day, Deadline(router, kCourseDataWaitMs));
}

bool RequestRouter::ReadLessonRows(RequestRouter& router, const std::string& courseId, const std::string& day,
                                   std::vector<CourseResInfo>& rows)
{
    const Deadline deadline(router, kCourseDataWaitMs);
    CMainWnd& owner = router.Owner();
    // The lesson window builds the rows in the UI step that stores the lesson's resources, which on a slow
    // machine outlasts a UI call's usual limit: the rows are read within what is left of the same wait.
    return ShowCourseData(owner, courseId, day, deadline) &&
        owner.GetShownResources(rows, std::max(deadline.Remaining(), CMainWnd::kServerUiCallMs));
}
