/*
 * Opens course resources in windows of their own and keeps the shared list of those windows
 * together with the current resource. Open passes a request through the refusals, the reuse of a
 * listed window, the limits and the choice of a window class; ShowNewWindow lists the new window
 * only after it has shown itself. Windows report back through SetCurrentWindow, OnWindowHidden and
 * OnWindowClosed, which keep m_current and m_windows in step with what is on screen. Those
 * callbacks take m_lock, which is not recursive, so lookups copy a shared pointer under the lock
 * and callers show, hide or close the window after it is released.
 */
#include "interaction/OpenResWndManager.h"

#include "datastore/BrowserMaterials.h"
#include "datastore/DbManager.h"
#include "datastore/FileTypes.h"
#include "foundation/AppInfo.h"
#include "foundation/HttpProgress.h"
#include "foundation/OwnedMessage.h"
#include "foundation/SystemInfo.h"
#include "interaction/InteractWnd.h"
#include "interaction/InteractionMessages.h"
#include "interaction/LayeredFrame.h"
#include "interaction/OpenDocWnd.h"
#include "interaction/OpenImgWnd.h"
#include "interaction/OpenResWndLimits.h"
#include "interaction/OpenXtGrpWnd.h"
#include "interaction/OpenXtWnd.h"
#include "interaction/OverlayHost.h"
#include "interaction/ResourceSeam.h"

#include <algorithm>
#include <atomic>

namespace {

const wchar_t kNoticeCaption[] = L"温馨提示：";
const wchar_t kTabLimitFormat[] = L"已打开的课程或作业标签数量超过限定数：%d,\n请关闭部分打开的课程或作业标签后再试！";
const wchar_t kOpenFailureFormat[] = L"习题：%ls 打开失败！";
// A longer title is cut to this many characters and "...".
const size_t kFailureTitleChars = 20;

std::wstring FileTypeOf(const CourseResInfo& res)
{
    return std::wstring(res.fileType.c_str());
}

} // namespace

OpenResWndManager::OpenResWndManager(OverlayHost& owner) : m_owner(owner), m_uiThread(GetCurrentThreadId())
{
}

OpenResWndManager::~OpenResWndManager()
{
    // The lesson window's closing closed the windows before; what is left goes with its objects.
    std::vector<WindowPtr> windows;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_current.reset();
        // Swapped out under the lock but destroyed after it, when the local vector goes out of
        // scope, so no window's destructor runs while m_lock is held.
        windows.swap(m_windows);
    }
}

// Finds listed windows only: one that is still inside OpenShow is not found until AddWindow has
// run.
std::shared_ptr<COPenResWnd> OpenResWndManager::FindWindow(const CourseResPtr& res)
{
    if (!res)
        return nullptr;
    // Only the UI thread reads the records it rewrites; any other compares the copies made with the
    // windows (`res` then being a copy the UI thread published).
    const bool uiThread = GetCurrentThreadId() == m_uiThread;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const WindowPtr& wnd : m_windows) {
        if (uiThread ? CourseResInfo::IsSameResource(wnd->GetResource(), res)
                     : CourseResInfo::IsSameResource(wnd->GetResourceAsOpened(), *res))
            return wnd;
    }
    return nullptr;
}

std::shared_ptr<COPenResWnd> OpenResWndManager::FindWindowByKcid(const std::string& kcid)
{
    // An empty id would otherwise match the first resource that has no course id.
    if (kcid.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const WindowPtr& wnd : m_windows) {
        const CourseResPtr res = wnd->GetResource();
        if (res && res->kcid == kcid)
            return wnd;
    }
    return nullptr;
}

std::shared_ptr<ResourceWindow> OpenResWndManager::FindByResource(const CourseResPtr& res)
{
    const WindowPtr wnd = FindWindow(res);
    return wnd ? std::make_shared<CResourceWindowView>(wnd) : nullptr;
}

std::shared_ptr<ResourceWindow> OpenResWndManager::FindByKcid(const std::string& kcid)
{
    const WindowPtr wnd = FindWindowByKcid(kcid);
    return wnd ? std::make_shared<CResourceWindowView>(wnd) : nullptr;
}

// Looks the group up by a freshly made group resource, so callers need no group data. The cast
// gives null when nothing is found or the match is of another window class.
std::shared_ptr<COpenXtGrpWnd> OpenResWndManager::GetXtGroupWnd()
{
    return std::dynamic_pointer_cast<COpenXtGrpWnd>(FindWindow(MakeXtGroupResInfo()));
}

std::shared_ptr<ResourceWindow> OpenResWndManager::FindXtGroupWindow()
{
    const std::shared_ptr<COpenXtGrpWnd> wnd = GetXtGroupWnd();
    return wnd ? std::make_shared<CResourceWindowView>(wnd) : nullptr;
}

CourseResPtr OpenResWndManager::GetCurrentRes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

bool OpenResWndManager::IsCurrent(const CourseResPtr& res)
{
    return CourseResInfo::IsSameResource(GetCurrentRes(), res);
}

size_t OpenResWndManager::GetWindowCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_windows.size();
}

// Callers that close windows loop over this copy, because each close takes an entry out of
// m_windows.
std::vector<CourseResPtr> OpenResWndManager::SnapshotResources()
{
    std::vector<CourseResPtr> resources;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const WindowPtr& wnd : m_windows)
        resources.push_back(wnd->GetResource());
    return resources;
}

void OpenResWndManager::AddWindow(const WindowPtr& wnd)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_windows.push_back(wnd);
}

void OpenResWndManager::RemoveWindow(COPenResWnd* wnd)
{
    // The list's reference may be the last: it is let go once the lock is released.
    WindowPtr removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                        [wnd](const WindowPtr& listed) { return listed.get() == wnd; });
        // A window whose OpenShow failed can be closed without ever having been listed; there is
        // nothing to remove then.
        if (found == m_windows.end())
            return;
        removed = std::move(*found);
        m_windows.erase(found);
    }
}

int OpenResWndManager::CountNonMaterialWindows()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(std::count_if(m_windows.begin(), m_windows.end(), [](const WindowPtr& wnd) {
        const CourseResPtr res = wnd->GetResource();
        // A window without a resource counts too, since it cannot be told to be a material.
        return !res || res->zyqf != CourseResInfo::kMaterialKind;
    }));
}

void OpenResWndManager::FanOutProgress(const ResProgressInfo& progress)
{
    // Each overlay with a live window is handed its own copy of the progress, so no two receivers
    // share one object.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const WindowPtr& wnd : m_windows) {
        const std::shared_ptr<CInteractWnd> overlay = wnd->GetOverlay();
        if (overlay && overlay->IsWindow())
            Utils::PostOwned(overlay->GetHwnd(), UWM_RES_DOWNLOAD_PROGRESS, 0,
                             std::make_unique<ResProgressInfo>(progress));
    }
}

// Puts `wnd` in front: its tab is activated, the window shown before is hidden, then the new
// resource is recorded here and passed to the controller. The view is built on a shared pointer
// that owns nothing (empty owner, raw address), so it neither deletes the window nor keeps it
// alive and is good only during this call.
void OpenResWndManager::SetCurrentWindow(COPenResWnd* wnd)
{
    // Called while the window shows itself, before a new one is listed: the view borrows it.
    CResourceWindowView view(WindowPtr(WindowPtr(), wnd));
    m_owner.ActivateResourceTab(view);
    // Has to be looked up before m_current is overwritten below, or the window to hide could no
    // longer be found. It is null when nothing was in front, and may be `wnd` itself, which must
    // not be hidden.
    const WindowPtr previous = FindWindow(GetCurrentRes());
    if (previous && previous.get() != wnd) {
        // The lesson's list goes with the window it is shown in; hiding it redraws that whole overlay, so
        // a list not shown there is left alone.
        if (CLayeredFrame* frame = previous->GetOverlay() ? previous->GetOverlay()->GetFrame() : nullptr) {
            const int listId = frame->GetResListPopupId();
            const CLayeredWidget* list = frame->FindChild(listId);
            if (list && list->m_visible)
                frame->HidePopup(listId);
        }
        previous->Hide();
    }
    const CourseResPtr res = wnd->GetResource();
    {
        // Recorded after the hide, so that an OnWindowHidden for the previous window clears the
        // old entry and not the new one. The lock is taken just for the assignment, since Hide
        // above must run without it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_current = res;
    }
    m_owner.SetCurRes(res);
}

void OpenResWndManager::OnWindowHidden(COPenResWnd* wnd)
{
    const CourseResPtr res = wnd->GetResource();
    std::lock_guard<std::mutex> lock(m_lock);
    // A window that is hidden after another became current must not wipe out the newer entry.
    if (CourseResInfo::IsSameResource(m_current, res))
        m_current.reset();
}

void OpenResWndManager::OnWindowClosed(COPenResWnd* wnd)
{
    // The current entry is cleared first, as that still reads the window's resource; RemoveWindow
    // may drop the last reference, so `wnd` is not touched after it.
    OnWindowHidden(wnd);
    RemoveWindow(wnd);
}

Utils::CProgressCallback* OpenResWndManager::GetDownloadProgress()
{
    // A cast across to another base of the lesson window: null when there is no lesson window or
    // when it does not implement the callback.
    return dynamic_cast<Utils::CProgressCallback*>(Lesson());
}

// The order of the checks matters: a resource that already has a window is brought forward before
// any limit is looked at, so a full tab strip or window list cannot keep the user from returning
// to it.
bool OpenResWndManager::Open(const CourseResPtr& res)
{
    if (!res)
        return false;
    // Comes before the reuse of windows, so it refuses even a resource that is already in front.
    if (Utils::NeedsElevation()) {
        // The controller answers with its box.
        ::PostMessageW(m_owner.GetHwnd(), UWM_OPEN_DENIED, 0, 0);
        return false;
    }
    if (IsCurrent(res))
        return true;
    if (ActivateExisting(res))
        return true;
    if (IsTabLimitReached(res)) {
        ShowTabLimitMessage();
        return false;
    }
    // Room is made before the new window exists, so the count does not include it.
    EnforceWindowLimit(res);
    bool handled = false;
    const WindowPtr wnd = MakeWindow(res, handled);
    // Without a window the answer is `handled`: true when the browser took the resource, false
    // when the open failed or the kind is unknown.
    return wnd ? ShowNewWindow(wnd) : handled;
}

// Picks the class by resource kind, and for materials by file type: documents and pictures get
// windows, any other type goes to the browser. `handled` lets the caller tell a null that means
// success from one that means failure; it is set only on the browser path.
OpenResWndManager::WindowPtr OpenResWndManager::MakeWindow(const CourseResPtr& res, bool& handled)
{
    handled = false;
    if (res->zyqf == CourseResInfo::kMaterialKind) {
        const std::wstring type = FileTypeOf(*res);
        if (FileNameHasExt(kOfficeExtGroup, type) || FileNameHasExt(kPdfExtGroup, type))
            return std::make_shared<COpenDocWnd>(res, this);
        if (FileNameHasExt(kImageExtGroup, type))
            return std::make_shared<COpenImgWnd>(res, this);
        handled = OpenInBrowser(res);
        return nullptr;
    }
    if (res->zyqf == CourseResInfo::kExerciseKind) {
        // Loaded before any window is made, so a failed load leaves nothing to undo. The window
        // gets a pointer to this local, valid only while the constructor runs.
        XTInfo exercise;
        if (!CDbManager::GetInstance()->LoadExercise(res->zyid, exercise)) {
            ShowOpenFailure(res);
            return nullptr;
        }
        return std::make_shared<COpenXtWnd>(res, this, &exercise);
    }
    // A homework requirement uses the exercise window too, but with no exercise record.
    if (CourseResInfo::IsHomeworkReq(*res))
        return std::make_shared<COpenXtWnd>(res, this, nullptr);
    return nullptr;
}

bool OpenResWndManager::ShowNewWindow(const WindowPtr& wnd)
{
    {
        // The window makes itself current while it shows; the classroom server sees it so once it is listed.
        const ResourceOpening opening(m_owner);
        if (!wnd->OpenShow()) {
            // What came about of the window goes with it; the window told the user why.
            if (wnd->IsWindow())
                wnd->Close();
            return false;
        }
        // Listed before `opening` ends at the closing brace, so its destructor runs with the
        // window already in the list.
        AddWindow(wnd);
    }
    return true;
}

// Takes the same route as Open without the tab limit: reuse a listed group window, else make room
// and show a new one.
bool OpenResWndManager::OpenXtGroup(const std::shared_ptr<XtGroupData>& group)
{
    if (!group || !group->groupRes)
        return false;
    if (ActivateExisting(group->groupRes))
        return true;
    EnforceWindowLimit(group->groupRes);
    return ShowNewWindow(std::make_shared<COpenXtGrpWnd>(*group, this));
}

// Only brings an open group window forward; when none is listed, nothing is opened.
void OpenResWndManager::ActivateXtGroupWnd()
{
    const std::shared_ptr<XtGroupData> group = m_owner.BuildXtGroupData();
    if (group && group->groupRes && !IsCurrent(group->groupRes))
        ActivateExisting(group->groupRes);
}

// Null also while a new window shows itself: m_current may already name its resource, but the
// window is listed only after OpenShow returns.
std::shared_ptr<CInteractWnd> OpenResWndManager::GetCurrentOverlay()
{
    const WindowPtr wnd = FindWindow(GetCurrentRes());
    return wnd ? wnd->GetOverlay() : nullptr;
}

// True means that the resource has a listed window, even if it was in front already and nothing
// had to be done. False tells the caller to make one.
bool OpenResWndManager::ActivateExisting(const CourseResPtr& res)
{
    const WindowPtr wnd = FindWindow(res);
    if (!wnd)
        return false;
    if (IsCurrent(res))
        return true;
    // Refreshed while hidden, its buttons are drawn with the rest of the overlay as it shows.
    RefreshFrameOf(wnd);
    wnd->Restore();
    return true;
}

void OpenResWndManager::RefreshFrameOf(const WindowPtr& wnd)
{
    const std::shared_ptr<CInteractWnd> overlay = wnd->GetOverlay();
    CLayeredFrame* frame = overlay ? overlay->GetFrame() : nullptr;
    if (!frame)
        return;
    // The buttons are redrawn together, in one update of the shown overlay.
    const CRedrawHold hold(*frame);
    // `hold` has to stay a named local: it must span both refreshes for them to end in one redraw.
    frame->RefreshNavButtons();
    frame->RefreshButtons();
}

// Only a course that would need a new tab is refused: with 20 tabs open, a resource of one of
// those courses still opens, while one of a 21st course does not. Without a lesson window there is
// no limit.
bool OpenResWndManager::IsTabLimitReached(const CourseResPtr& res)
{
    LessonWindow* lesson = Lesson();
    if (!lesson || lesson->GetCourseTabCount() < kTabPanelLimit)
        return false;
    return TabOfCourse(res->kcid) == nullptr;
}

void OpenResWndManager::ShowTabLimitMessage()
{
    // One such box at a time in the process: a request while it is up shows nothing more.
    static std::atomic<bool> shown{false};
    // exchange tests and sets in one step. The flag is needed even on a single thread, since a
    // message box pumps messages and another open request can arrive while it is up.
    if (shown.exchange(true))
        return;
    // The number is the limit that refused the open, not the strip's width-based count of tabs it can
    // show, which a narrow strip puts lower.
    wchar_t text[256];
    swprintf(text, sizeof(text) / sizeof(text[0]), kTabLimitFormat, kTabPanelLimit);
    ShowMessage(text, kNoticeCaption, MB_OK | MB_ICONEXCLAMATION);
    shown = false;
}

void OpenResWndManager::ShowOpenFailure(const CourseResPtr& res)
{
    std::wstring title(res->title.c_str());
    // A title of 21 characters becomes its first 20 and the dots, 23 in all; one of exactly 20
    // stays whole. This also keeps the message well within the buffer.
    if (title.size() > kFailureTitleChars)
        title = title.substr(0, kFailureTitleChars) + L"...";
    wchar_t text[256];
    swprintf(text, sizeof(text) / sizeof(text[0]), kOpenFailureFormat, title.c_str());
    ShowMessage(text, kNoticeCaption, MB_ICONERROR);
}

void OpenResWndManager::ShowMessage(const std::wstring& text, const wchar_t* caption, UINT type)
{
    LessonWindow* lesson = Lesson();
    MessageBoxW(lesson ? lesson->GetHwnd() : nullptr, text.c_str(), caption, type);
}

// True only once the browser was started with the address; MakeWindow hands this on as `handled`.
bool OpenResWndManager::OpenInBrowser(const CourseResPtr& res)
{
    std::wstring url;
    if (!MakeBrowserMaterialUrl(*res, url))
        return false;
    if (Utils::OpenUrlInBundledBrowser(url))
        return true;
    ShowMessage(L"资源：" + std::wstring(res->title.c_str()) +
                    L" 无法打开！\n视频、文本和网页资源由程序自带的浏览器打开，但程序文件夹中没有找到它（Google "
                    L"Chrome\\chrome.exe）：请重新安装本程序。",
                kNoticeCaption, MB_ICONERROR);
    return false;
}

int OpenResWndManager::MaxOpenWindows() const
{
    return GetMaxOpenResWndCount();
}

LessonWindow* OpenResWndManager::Lesson() const
{
    return m_owner.GetLessonWindow();
}

// Null covers three cases alike: no lesson window, an empty course id, and a course without a tab.
CourseTab* OpenResWndManager::TabOfCourse(const std::string& kcid) const
{
    LessonWindow* lesson = Lesson();
    return lesson && !kcid.empty() ? lesson->FindCourseTab(kcid) : nullptr;
}
