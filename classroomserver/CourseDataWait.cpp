// Bringing the lesson window to a day and a lesson for a remote request, and waiting until the UI thread
// has loaded them; waiting for the class's students. The server thread only posts the choice and reads the view the UI thread publishes: a
// view is whole, never half-way through a reload, and the data it holds names the day and lesson it is
// of. Every wait shares one deadline, which a stop of the server brings forward: the controller's exit
// waits for the server's thread.

#include "classroomserver/RequestRouter.h"
#include "classroomserver/ServerHost.h"

#include <algorithm>
#include <functional>

namespace {

// A wait's step: short, so that a stop of the server is seen soon.
const DWORD kStepMs = 20;

class Deadline {
public:
    Deadline(const RequestRouter& router, DWORD ms) : m_router(router), m_end(GetTickCount64() + ms) { }
    // Nothing is left once the server is stopping.
    DWORD Remaining() const
    {
        const ULONGLONG now = GetTickCount64();
        return m_router.IsStopping() || now >= m_end ? DWORD(0) : static_cast<DWORD>(m_end - now);
    }
    DWORD Step() const { return std::min(kStepMs, Remaining()); }

private:
    const RequestRouter& m_router;
    ULONGLONG m_end;
};

using View = std::shared_ptr<const ClassroomView>;
using Reached = std::function<bool(const ClassroomView&)>;

// Waits in steps for a published view in which `reached` holds; null when the deadline passed first.
View WaitForView(const ServerHost& owner, const Reached& reached, const Deadline& deadline)
{
    for (;;) {
        View view = owner.AwaitClassroomView(reached, deadline.Step());
        if (reached(*view))
            return view;
        if (deadline.Remaining() == 0)
            return nullptr;
    }
}

// The view shows `day` with the class's lessons of that day stored, and the resources of the chosen
// lesson (or of none). Each copy names what it is of: a view never pairs a day with another's lessons.
bool HoldsDay(const ClassroomView& view, const std::string& day)
{
    return view.day == day && view.lessons && view.lessons->day == day && view.lessons->classId == view.classId &&
        view.resources && view.resources->lessonId == view.lessonId;
}

View ShowDay(ServerHost& owner, const std::string& day, const Deadline& deadline)
{
    if (owner.ReadClassroomView()->day != day)
        owner.PostSelectDate(day);
    return WaitForView(
        owner, [&](const ClassroomView& view) { return HoldsDay(view, day); }, deadline);
}

View ShowCourse(ServerHost& owner, const View& dayView, const std::string& day, const std::string& courseId,
                const Deadline& deadline)
{
    const CourseList& courses = dayView->lessons->lessons;
    const bool ofTheDay = std::any_of(courses.begin(), courses.end(),
                                      [&](const std::shared_ptr<CourseInfo>& c) { return c && c->id == courseId; });
    if (!ofTheDay)
        return nullptr;
    if (dayView->lessonId != courseId)
        owner.PostSelectCourse(courseId);
    return WaitForView(
        owner, [&](const ClassroomView& view) { return HoldsDay(view, day) && view.lessonId == courseId; }, deadline);
}

View ShowCourseData(ServerHost& owner, const std::string& courseId, const std::string& day, const Deadline& deadline)
{
    const View dayView = ShowDay(owner, day, deadline);
    if (!dayView || courseId.empty())
        return dayView;
    return ShowCourse(owner, dayView, day, courseId, deadline);
}

} // namespace

std::shared_ptr<const ClassroomView> RequestRouter::EnsureCourseData(RequestRouter& router, const std::string& courseId,
                                                                     const std::string& day)
{
    return ShowCourseData(router.Owner(), courseId, day, Deadline(router, kCourseDataWaitMs));
}

std::shared_ptr<const ClassroomView> RequestRouter::ReadLessonRows(RequestRouter& router, const std::string& courseId,
                                                                   const std::string& day)
{
    const Deadline deadline(router, kCourseDataWaitMs);
    ServerHost& owner = router.Owner();
    if (!ShowCourseData(owner, courseId, day, deadline))
        return nullptr;
    // The lesson window builds the rows in the UI step that stores the lesson's resources, which on a slow
    // machine takes a while: they are waited for within what is left of the same wait.
    return WaitForView(
        owner,
        [&](const ClassroomView& view) {
            return HoldsDay(view, day) && view.lessonId == courseId && view.shown && view.shown->lessonId == courseId;
        },
        deadline);
}

std::shared_ptr<const ClassroomView> RequestRouter::AwaitClassStudents(RequestRouter& router, const std::string& uid)
{
    const View view = WaitForView(
        router.Owner(),
        [&](const ClassroomView& view) { return view.studentsSettled || (!uid.empty() && view.FindStudent(uid)); },
        Deadline(router, kStudentsWaitMs));
    // After the wait, the students as they are then.
    return view ? view : router.Owner().ReadClassroomView();
}
