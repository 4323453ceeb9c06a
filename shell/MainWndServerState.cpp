// What the classroom server's thread reads of the controller and its windows. The state belongs to the UI
// thread, which may replace or delete it at any moment: the server reads the view the UI thread published
// last, and hands the UI thread the calls that change windows, each bounded (a UI thread that does not
// take the call in time counts as "no"), and the remote's actions, which the UI thread takes however late.

#include "shell/MainWnd.h"

#include "datastore/DbManager.h"
#include "datastore/XtGrpParser.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/PostedAction.h"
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
    view.jieid = GetCourseJieid();
    view.lessonOnline = m_lessonOnline != 0;
    if (m_courseDlg) {
        view.lessonWindow = m_courseDlg->IsWindow() ? m_courseDlg->GetHwnd() : nullptr;
        view.lessonWindowDay = m_courseDlg->GetCurDate();
        view.shown = m_courseDlg->CopyShownState();
    }
    for (CourseTab* tab : GetOpenedTabs()) {
        const std::shared_ptr<CourseInfo> lesson = tab ? tab->GetCourse() : nullptr;
        view.openedTabLessons.push_back(lesson ? std::make_shared<const CourseInfo>(*lesson) : nullptr);
    }
    if (view.resourceWindowOpening) {
        // The neighbours go with the current resource the view keeps.
        const std::shared_ptr<const ClassroomView> before = m_classroomView.Read();
        view.previousRes = before->previousRes;
        view.nextRes = before->nextRes;
    } else if (m_curRes) {
        view.previousRes = CopyOf(GetPrevResource(m_curRes));
        view.nextRes = CopyOf(GetNextResource(m_curRes));
    }
    view.students = m_publishedStudents;
    view.studentsSettled = m_studentsLoadEnded;
    m_classroomView.Publish(std::move(view));
    // The open exercise group's answers go out with the counts its records hold now.
    const std::shared_ptr<ResourceWindow> group = m_openResources ? m_openResources->FindXtGroupWindow() : nullptr;
    if (const std::shared_ptr<CXtGrpParser> parser = group ? group->GetXtGrpParser() : nullptr)
        parser->PublishCounts();
}

void CMainWnd::SetCurRes(const CourseResPtr& res)
{
    m_curRes = res;
    PublishClassroomView();
}

bool CMainWnd::OpenAsCurrent(const CourseResPtr& res, const std::function<bool()>& open)
{
    const ResourceOpening opening(*this);
    const CourseResPtr before = m_curRes;
    SetCurRes(res);
    if (open())
        return true;
    // The hold still keeps the view on the window before: the phones never saw the failed one.
    if (!m_openResources->FindByResource(m_curRes))
        SetCurRes(before);
    return false;
}

bool CMainWnd::IsLessonWindowReady() const
{
    return ReadClassroomView()->lessonWindowReady;
}

std::shared_ptr<ResourceWindow> CMainWnd::FindCurrentWindow()
{
    CourseResPtr current;
    return FindCurrentWindow(current);
}

std::shared_ptr<ResourceWindow> CMainWnd::FindCurrentWindow(CourseResPtr& current)
{
    // The UI thread reads its own state as it stands. Another thread answers against the window published
    // now: an opening may hold the UI thread for as long as a box of it stays up, and its end publishes
    // the new window.
    const bool uiThread = GetWindowThreadProcessId(GetHwnd(), nullptr) == GetCurrentThreadId();
    current = uiThread ? m_curRes : ReadClassroomView()->curRes;
    std::shared_ptr<ResourceWindow> window = FindWindowOf(current);
    if (!window)
        current.reset();
    return window;
}

std::shared_ptr<ResourceWindow> CMainWnd::FindCurrentWindow(const ClassroomView& view)
{
    return FindWindowOf(view.curRes);
}

std::shared_ptr<ResourceWindow> CMainWnd::FindWindowOf(const CourseResPtr& current)
{
    if (!m_openResources || !current)
        return nullptr;
    // The open windows' list has a lock of its own: the lookup needs nothing of the UI thread.
    return Utils::LendFromWindowThread(m_openResources->FindByResource(current), GetHwnd(), UWM_RELEASE_LENT_WINDOW);
}

std::shared_ptr<ResourceWindow> CMainWnd::FindXtGroupWindow()
{
    if (!m_openResources)
        return nullptr;
    return Utils::LendFromWindowThread(m_openResources->FindXtGroupWindow(), GetHwnd(), UWM_RELEASE_LENT_WINDOW);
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

bool CMainWnd::TakeRemoteAction(std::function<bool()> fn, bool promised)
{
    if (GetWindowThreadProcessId(GetHwnd(), nullptr) == GetCurrentThreadId())
        return fn();
    // A remote's action is not lost to a busy UI thread: it stays queued and the reply says what it will
    // do, or, when the view cannot promise it, it is withdrawn and the reply says "no".
    const auto action = std::make_shared<Utils::CPostedAction>(std::move(fn));
    return Utils::CPostedAction::Post(action, GetHwnd(), UWM_REMOTE_ACTION) && action->Await(kServerUiCallMs, promised);
}

bool CMainWnd::OpenRemoteResource(const QueryMap& query, bool inGroup, bool listed)
{
    return TakeRemoteAction([this, query, inGroup] { return OpenResourceFromQuery(query, inGroup); }, listed);
}

bool CMainWnd::CloseCourseTabOf(const std::string& courseId)
{
    const std::shared_ptr<const ClassroomView> view = ReadClassroomView();
    const std::vector<std::shared_ptr<const CourseInfo>>& tabs = view->openedTabLessons;
    // A tab gone by the time the UI thread gets to it was closed all the same.
    const bool opened = view->lessonWindow != nullptr &&
        std::any_of(tabs.begin(), tabs.end(),
                    [&](const std::shared_ptr<const CourseInfo>& lesson) { return lesson && lesson->id == courseId; });
    return TakeRemoteAction(
        [this, courseId, opened] {
            CourseTab* tab = m_courseDlg ? m_courseDlg->FindCourseTab(courseId) : nullptr;
            if (!tab || !m_openResources)
                return opened;
            m_openResources->CloseCourseTab(tab);
            return true;
        },
        opened);
}
