// The open-resource list's work on course tabs: the window limit, previous and next, closing a tab's
// windows, and the classroom server's tab control.

#include "interaction/OpenResWndManager.h"

#include "foundation/WindowThreadCall.h"
#include "interaction/CoursePopups.h"
#include "interaction/OpenResWnd.h"
#include "interaction/OverlayHost.h"

namespace {

// `present` keeps a parameter that is missing apart from one that was sent empty.
std::string QueryValue(const QueryMap& query, const char* name, bool& present)
{
    const auto found = query.find(name);
    present = found != query.end();
    return present ? found->second : std::string();
}

} // namespace

// Closes at most one window per call, chosen in two passes: first a material of another tab, then,
// if none could go, a material of the tab the new resource belongs to. With no material window
// open, nothing is closed.
void OpenResWndManager::EnforceWindowLimit(const CourseResPtr& res)
{
    // Counted are the windows that are not materials; only material windows are closed. They close
    // once the message being handled is done: this may run in a handler of the window that goes.
    const int counted = CountNonMaterialWindows();
    if (counted < MaxOpenWindows())
        return;
    LessonWindow* lesson = Lesson();
    // Decides whether another tab may lose the material it currently shows. With a limit of 3 and
    // 3 windows counted, 5 tabs allow it (3 <= 5) and 2 tabs do not. Without a lesson window the
    // -1 makes it false.
    const bool allowCurrent = counted <= (lesson ? lesson->GetCourseTabCount() : -1);
    CourseTab* target = TabOfCourse(res->kcid);
    std::vector<CourseResPtr> sameTab;
    for (const CourseResPtr& listed : SnapshotResources()) {
        if (!listed)
            continue;
        CourseTab* tab = TabOfCourse(listed->kcid);
        // Both may be null: a resource whose course has no tab is then grouped with the other
        // listed ones without a tab.
        if (tab == target) {
            sameTab.push_back(listed);
            continue;
        }
        if (listed->zyqf != CourseResInfo::kMaterialKind)
            continue;
        const bool tabsCurrent = tab && CourseResInfo::IsSameResource(tab->GetCurrentRes(), listed);
        // A window that went since the snapshot makes CloseWindowOf return false, and the search
        // goes on with the next one.
        if ((!tabsCurrent || allowCurrent) && CloseWindowOf(listed, true))
            return;
    }
    for (const CourseResPtr& listed : sameTab) {
        if (listed->zyqf == CourseResInfo::kMaterialKind) {
            CloseWindowOf(listed, true);
            return;
        }
    }
}

bool OpenResWndManager::CloseWindowOf(const CourseResPtr& res, bool posted)
{
    // This reference keeps the object alive through Close, during which OnWindowClosed drops the
    // list's own.
    const WindowPtr wnd = FindWindow(res);
    if (!wnd)
        return false;
    if (posted)
        wnd->PostClose();
    else
        wnd->Close();
    return true;
}

bool OpenResWndManager::OpenNext()
{
    const CourseResPtr current = GetCurrentRes();
    // The current resource can be set before its window is listed; stepping on is refused until it
    // is.
    if (!current || !FindWindow(current))
        return false;
    const CourseResPtr next = m_owner.GetNextResource(current);
    if (!next)
        return false;
    Open(next);
    // True says that there is a next resource, not that its window opened.
    return true;
}

bool OpenResWndManager::OpenPrevious()
{
    const CourseResPtr current = GetCurrentRes();
    if (!current || !FindWindow(current))
        return false;
    const CourseResPtr previous = m_owner.GetPrevResource(current);
    if (!previous)
        return false;
    Open(previous);
    return true;
}

bool OpenResWndManager::HasNext(const CourseResPtr& res)
{
    // The course comes from the controller's entry for the resource, not from the resource's own
    // kcid as in GetResIndex.
    const std::shared_ptr<CourseInfo> course = Lesson() ? m_owner.FindCourseEntry(res) : nullptr;
    CourseTab* tab = course ? TabOfCourse(course->id) : nullptr;
    return tab && tab->GetNextRes(res);
}

bool OpenResWndManager::HasPrevious(const CourseResPtr& res)
{
    const std::shared_ptr<CourseInfo> course = Lesson() ? m_owner.FindCourseEntry(res) : nullptr;
    CourseTab* tab = course ? TabOfCourse(course->id) : nullptr;
    return tab && tab->GetPrevRes(res);
}

// 0 also stands for a null resource and for a course without a tab.
int OpenResWndManager::GetResIndex(const CourseResPtr& res)
{
    CourseTab* tab = res ? TabOfCourse(res->kcid) : nullptr;
    return tab ? tab->GetResIndex(res) : 0;
}

int OpenResWndManager::GetResCount(const CourseResPtr& res)
{
    CourseTab* tab = res ? TabOfCourse(res->kcid) : nullptr;
    return tab ? tab->GetResCount() : 0;
}

bool OpenResWndManager::OpenAt(int order, bool inGroup)
{
    LessonWindow* lesson = Lesson();
    const CourseResPtr res = lesson ? lesson->GetCourseResAt(order, inGroup) : nullptr;
    return res && Open(res);
}

void OpenResWndManager::CloseTabOfResource(const CourseResPtr& res)
{
    // The overlay's own close button asked: its windows go once its handler is done.
    CloseCourseTab(res ? TabOfCourse(res->kcid) : nullptr, true);
}

void OpenResWndManager::CloseCourseTab(CourseTab* tab)
{
    CloseCourseTab(tab, false);
}

bool OpenResWndManager::CloseCourseTab(CourseTab* tab, bool posted)
{
    if (!tab)
        return false;
    // The popups and windows are dealt with while the tab can still be asked for its id and list;
    // the controller is told last, and `tab` is not used after that.
    ForgetCoursePopups(tab->GetCourseId());
    for (const CourseResPtr& res : tab->GetResList())
        CloseWindowOf(res, posted);
    m_owner.OnCourseTabClosed(tab);
    return true;
}

void OpenResWndManager::CloseAll()
{
    for (const CourseResPtr& res : SnapshotResources())
        CloseWindowOf(res, false);
}

void OpenResWndManager::OnTabCtrl(const QueryMap& query)
{
    TabControl(query);
}

bool OpenResWndManager::TabControl(const QueryMap& query)
{
    if (GetCurrentThreadId() != m_uiThread) {
        // Windows are made and destroyed by the UI thread only.
        const HWND ui = UiWindow();
        bool result = false;
        // The lambda calls this same function, which takes the local path there because the thread
        // id matches. `result` counts only if the call itself succeeded, hence the order of the &&
        // terms.
        return ui &&
            Utils::CallOnWindowThread(
                   ui, [this, &query, &result] { result = TabControl(query); }, kRemoteCallMs) &&
            result;
    }
    bool hasKcid = false;
    bool hasAction = false;
    const std::string kcid = QueryValue(query, "kcid", hasKcid);
    const std::string action = QueryValue(query, "action", hasAction);
    if (!hasKcid || !hasAction)
        return false;
    CourseTab* tab = TabOfCourse(kcid);
    // An unknown course gives a null tab, which CloseCourseTab answers with false.
    if (action == "close")
        return CloseCourseTab(tab, false);
    if (action != "restore" || !tab)
        return false;
    const CourseResPtr res = tab->GetCurrentRes();
    if (!res)
        return false;
    // An open window is restored without the elevation check that Open begins with; only a missing
    // one goes through Open.
    if (!ActivateExisting(res))
        Open(res);
    return true;
}

HWND OpenResWndManager::UiWindow()
{
    const HWND controller = m_owner.GetHwnd();
    if (controller != nullptr && ::IsWindow(controller))
        return controller;
    if (LessonWindow* lesson = Lesson()) {
        if (lesson->IsWindow())
            return lesson->GetHwnd();
    }
    // The last choice, when neither controller nor lesson window exists. The lock is needed
    // because this runs on the remote caller's thread while the UI thread may change the list.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const WindowPtr& wnd : m_windows) {
        if (wnd->IsWindow())
            return wnd->GetHwnd();
    }
    return nullptr;
}
