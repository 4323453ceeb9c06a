// What the classroom server's thread reads of the controller and its windows. The state belongs to the UI
// thread, which may replace or delete it at any moment: the server reads the view the UI thread published
// last, and hands the UI thread the calls that read or change windows, each bounded (a UI thread that
// does not take the call in time counts as "no").

#include "shell/MainWnd.h"

#include "datastore/DbManager.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/ReleaseOnWindowThread.h"
#include "foundation/WindowThreadCall.h"
#include "shell/AppMessages.h"

#include <algorithm>

namespace {

CourseResPtr CopyOf(const CourseResPtr& res)
{
    return res ? std::make_shared<CourseResInfo>(*res) : nullptr;
}

} // namespace

void CMainWnd::PublishClassroomView()
{
    ClassroomView view;
    view.lessonWindowReady = m_serverRunning && m_courseDlg && !m_lessonWindowStarting && m_courseDlg->IsWindow();
    view.classId = GetCurClassId();
    view.teacherUid = m_teacher.uid;
    view.teacherName = m_teacher.realname;
    view.userCache = m_userCache;
    view.resourceWindowOpening = m_curResHolds > 0;
    view.curRes = view.resourceWindowOpening ? m_classroomView.Read()->curRes : CopyOf(m_curRes);
    view.day = Utils::FormatDate(GetCurDate());
    view.lessonId = GetCurCourseId();
    view.lessons = m_publishedLessons;
    view.resources = m_publishedResources;
    m_classroomView.Publish(std::move(view));
}

void CMainWnd::SetCurRes(const CourseResPtr& res)
{
    m_curRes = res;
    PublishClassroomView();
}

bool CMainWnd::IsLessonWindowReady() const
{
    return ReadClassroomView()->lessonWindowReady;
}

std::shared_ptr<ResourceWindow> CMainWnd::FindCurrentWindow()
{
    // The UI thread reads its own state as it stands; only it ends an opening.
    const bool uiThread = GetWindowThreadProcessId(GetHwnd(), nullptr) == GetCurrentThreadId();
    const CourseResPtr current = uiThread ? m_curRes : m_classroomView.ReadSettled(kWindowOpeningWaitMs)->curRes;
    if (!m_openResources || !current)
        return nullptr;
    // The open windows' list has a lock of its own: the lookup needs nothing of the UI thread.
    return Utils::LendFromWindowThread(m_openResources->FindByResource(current), GetHwnd(), UWM_RELEASE_LENT_WINDOW);
}

void CMainWnd::OnReleaseLentWindow(WPARAM, LPARAM lParam)
{
    Utils::TakeOwned<std::shared_ptr<ResourceWindow>>(lParam);
}

bool CMainWnd::KeyCurrentWindow(int code)
{
    bool taken = false;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (!m_courseDlg || !m_openResources || !m_curRes)
                return;
            const std::shared_ptr<ResourceWindow> window = m_openResources->FindByResource(m_curRes);
            taken = window && window->KeyCommand(code);
        },
        kServerUiCallMs);
    return taken;
}

void CMainWnd::LoadSubmitCounts(const std::vector<std::string>& lessonIds, std::map<std::string, std::string>& counts)
{
    Store().LoadSubmitCounts(ReadClassroomView()->teacherUid, lessonIds, counts);
}

bool CMainWnd::GetShownResources(std::vector<CourseResInfo>& rows, DWORD waitMs)
{
    bool listed = false;
    Utils::CallOnWindowThread(
        GetHwnd(), [&] { listed = m_courseDlg && m_courseDlg->GetShownResources(rows); }, waitMs);
    return listed;
}

CMainWnd::XtGroupView CMainWnd::ReadXtGroup(const std::string& kcid, const std::string& zyid)
{
    XtGroupView view;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (!m_courseDlg || !m_courseDlg->IsWindow())
                return;
            view.lessonWindow = m_courseDlg->GetHwnd();
            view.lessonOnline = m_lessonOnline != 0;
            view.groupMode = m_courseDlg->IsXtGroupMode();
            view.groupOpened = m_courseDlg->IsXtGroupOpened();
            // Copies: the UI thread rewrites the group's records (their lesson keys) while a reply is written.
            const std::vector<CourseResPtr> group = m_courseDlg->GetXtGroupResList();
            for (const CourseResPtr& res : group)
                view.group.push_back(CopyOf(res));
            if (kcid.empty() && zyid.empty())
                return;
            view.record = m_courseDlg->FindCourseRes(kcid, zyid);
            view.res = CopyOf(view.record);
            const auto found = std::find(group.begin(), group.end(), view.record);
            if (view.record && found != group.end())
                view.resInGroup = static_cast<int>(found - group.begin());
            view.canAdd = view.res && m_courseDlg->CanAddToXtGroup(kcid, zyid);
            if (const std::shared_ptr<CourseInfo> course = m_courseDlg->GetCurCourse())
                view.lessonTitle = course->title;
        },
        kXtGroupReadWaitMs);
    return view;
}

bool CMainWnd::LoadExercise(const std::string& exerciseId, XTInfo& exercise)
{
    return Store().LoadExercise(exerciseId, exercise);
}

bool CMainWnd::OnTabControlRequest(const QueryMap& query, std::vector<CourseResInfo>& info)
{
    const auto action = query.find("action");
    const auto kcid = query.find("kcid");
    if (action == query.end() || kcid == query.end() || action->second.empty() || kcid->second.empty())
        return false;
    bool restored = false;
    // The tab belongs to the UI thread, which may be closing it for the message posted just before.
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            CourseTab* tab = m_courseDlg ? m_courseDlg->FindCourseTab(kcid->second) : nullptr;
            if (!tab)
                return;
            if (action->second == "close") {
                RemoveOpenedTab(tab);
            } else if (action->second == "restore") {
                restored = true;
                if (const CourseResPtr res = tab->GetCurrentRes())
                    info.push_back(*res);
            }
        },
        kServerUiCallMs);
    return restored;
}

bool CMainWnd::CloseCourseTabOf(const std::string& courseId)
{
    bool closed = false;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            CourseTab* tab = m_courseDlg ? m_courseDlg->FindCourseTab(courseId) : nullptr;
            if (!tab || !m_openResources)
                return;
            m_openResources->CloseCourseTab(tab);
            closed = true;
        },
        kServerUiCallMs);
    return closed;
}

bool CMainWnd::GetLessonWindowDate(std::string& date)
{
    bool shown = false;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (!m_courseDlg)
                return;
            date = m_courseDlg->GetCurDate();
            shown = true;
        },
        kServerUiCallMs);
    return shown;
}

std::vector<std::shared_ptr<CourseInfo>> CMainWnd::GetOpenedTabCourses()
{
    std::vector<std::shared_ptr<CourseInfo>> courses;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            for (CourseTab* tab : GetOpenedTabs()) {
                const std::shared_ptr<CourseInfo> course = tab ? tab->GetCourse() : nullptr;
                courses.push_back(course ? std::make_shared<CourseInfo>(*course) : nullptr);
            }
        },
        kServerUiCallMs);
    return courses;
}

bool CMainWnd::GetCurrentNeighbour(bool previous, CourseResInfo& neighbour)
{
    bool found = false;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (!m_curRes)
                return;
            const CourseResPtr res = previous ? GetPrevResource(m_curRes) : GetNextResource(m_curRes);
            if (!res)
                return;
            neighbour = *res;
            found = true;
        },
        kServerUiCallMs);
    return found;
}
