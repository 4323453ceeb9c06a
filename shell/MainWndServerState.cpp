// What the classroom server's thread reads of the windows. The lesson window, the current resource and
// the open windows belong to the UI thread, which may replace or delete them at any moment: the server
// reads them on that thread, and a UI thread that does not take the call in time counts as "no".

#include "shell/MainWnd.h"

#include "datastore/DbManager.h"
#include "foundation/WindowThreadCall.h"

bool CMainWnd::IsLessonWindowReady(DWORD waitMs)
{
    bool ready = false;
    Utils::CallOnWindowThread(
        GetHwnd(), [&] { ready = m_serverRunning && m_courseDlg && m_courseDlg->IsWindow(); }, waitMs);
    return ready;
}

std::shared_ptr<ResourceWindow> CMainWnd::FindCurrentWindow(DWORD waitMs)
{
    std::shared_ptr<ResourceWindow> window;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (m_openResources && m_curRes)
                window = m_openResources->FindByResource(m_curRes);
        },
        waitMs);
    return window;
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
    Store().LoadSubmitCounts(m_teacher.uid, lessonIds, counts);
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
            view.group = m_courseDlg->GetXtGroupResList();
            if (kcid.empty() && zyid.empty())
                return;
            view.res = m_courseDlg->FindCourseRes(kcid, zyid);
            view.canAdd = view.res && m_courseDlg->CanAddToXtGroup(kcid, zyid);
            if (const std::shared_ptr<CourseInfo> course = m_courseDlg->GetCurCourse())
                view.lessonTitle = course->title;
        },
        kServerUiCallMs);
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
