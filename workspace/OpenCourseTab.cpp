/*
 * Holds one tab of the course strip: its course, the rows that can be stepped through, the current
 * resource and the mouse handling. SetCourse fills the tab and may be called before or after the
 * window exists, as CreateToolTip picks up a course set earlier. The course, the rows and the
 * current resource are guarded by m_lock, and the getters hand out copies of the pointers. Clicks
 * are not acted on here: they are sent to the strip, which gets the tab's address. When the window
 * goes, the rows of a group get back the course ids they had before.
 */
#include "workspace/OpenCourseTab.h"

#include "datastore/FileTypes.h"
#include "foundation/StringUtils.h"
#include "skin/SkinWnd.h"
#include "skin/StyleSetting.h"
#include "shell/DocIconCache.h"
#include "workspace/TabPanel.h"
#include "workspace/WorkspaceMessages.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>

namespace {

// Table indexes of the tab pictures (DocExtTable): ".lesson", ".exercise", ".xtgroup".
const int kLessonIcon = 29;
const int kHomeworkIcon = 30;
const int kGroupIcon = 31;
const wchar_t kToolPlaceholder[] = L"COpenCourseTab";

// Tells the rows that stepping passes over: those with zyqf "1" whose title and file type together
// make a name that IsUnviewableFile accepts.
bool IsSkippedMaterial(const CourseResInfo& res)
{
    if (res.zyqf != "1")
        return false;
    const std::wstring name = std::wstring(res.title.c_str()) + res.fileType.c_str();
    return IsUnviewableFile(name);
}

bool Contains(const RECT& rect, int x, int y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

} // namespace

void RestoreResCourseId(CourseResInfo& res)
{
    if (!IsXtGroupItem(res))
        return;
    // The saved id is moved back rather than copied, so savedKcid is empty afterwards. Rows that
    // are not group items keep their kcid.
    res.kcid = res.savedKcid;
    res.savedKcid.clear();
}

std::vector<CourseResPtr> XtGroupRows(const XtGroupData& group)
{
    // The group's own resource comes first and the exercises follow in their order; GetResCount
    // relies on that extra row.
    std::vector<CourseResPtr> rows;
    if (group.groupRes)
        rows.push_back(group.groupRes);
    for (const XtGroupInfoPtr& entry : group.exercises) {
        if (entry && entry->res)
            rows.push_back(entry->res);
    }
    return rows;
}

COpenCourseTab::COpenCourseTab(CTabPanel& strip) : SkinLib::CPanel(CTabPanel::kTemplate), m_strip(strip)
{
}

COpenCourseTab::~COpenCourseTab() = default;

std::shared_ptr<CourseInfo> COpenCourseTab::GetCourse() const
{
    Utils::ScopedLock lock(m_lock);
    return m_course;
}

std::string COpenCourseTab::GetCourseId()
{
    const std::shared_ptr<CourseInfo> course = GetCourse();
    return course ? course->id : std::string();
}

void COpenCourseTab::SetCourse(const std::shared_ptr<CourseInfo>& course, const std::vector<CourseResPtr>& rows)
{
    {
        Utils::ScopedLock lock(m_lock);
        m_course = course;
    }
    // A null course clears only the pointer: the icon, title and rows stay as they were.
    if (!course)
        return;
    int icon = kLessonIcon;
    if (IsXtGroupItem(*course))
        icon = kGroupIcon;
    else if (course->lx == "1")
        icon = kHomeworkIcon;
    m_icon = DocIconCache::Instance().GetIconAt(icon);
    m_title = Utils::Utf8ToWide(course->title);
    m_periodName = Utils::Utf8ToWide(course->ksname);
    // The width and the drawn look belong to the former title and period, so both are dropped
    // whenever the course is set.
    m_periodWidth = -1;
    m_look.reset();
    if (IsXtGroupItem(*course)) {
        // A group tab keeps every row that is not null. SetResList would drop those marked
        // inGroup, which a lesson's tab leaves out.
        Utils::ScopedLock lock(m_lock);
        m_resList.clear();
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(m_resList),
                     [](const CourseResPtr& res) { return res; });
    } else {
        SetResList(rows);
    }
    if (m_toolTip.IsWindow())
        m_toolTip.UpdateTipText(GetHwnd(), GetTooltipText().c_str());
}

void COpenCourseTab::SetResList(const std::vector<CourseResPtr>& rows)
{
    Utils::ScopedLock lock(m_lock);
    m_resList.clear();
    for (const CourseResPtr& res : rows) {
        if (res && !res->inGroup)
            m_resList.push_back(res);
    }
}

void COpenCourseTab::InsertRes(const CourseResPtr& res)
{
    if (!res)
        return;
    Utils::ScopedLock lock(m_lock);
    // Goes before the first row of a higher order, so rows of equal order keep their order of
    // arrival: a new 3 among 1, 3, 5 lands between 3 and 5. With no higher row it goes to the end.
    // This expects the list to be sorted already.
    const auto place = std::find_if(m_resList.begin(), m_resList.end(),
                                    [&](const CourseResPtr& entry) { return entry && entry->order > res->order; });
    m_resList.insert(place, res);
}

std::vector<CourseResPtr> COpenCourseTab::GetResList()
{
    Utils::ScopedLock lock(m_lock);
    return m_resList;
}

std::wstring COpenCourseTab::GetTooltipText() const
{
    if (m_periodName.empty())
        return m_title;
    return m_title + L"【" + m_periodName + L"】";
}

CourseResPtr COpenCourseTab::GetCurrentRes()
{
    Utils::ScopedLock lock(m_lock);
    return m_current;
}

void COpenCourseTab::SetCurrentRes(const CourseResPtr& res)
{
    Utils::ScopedLock lock(m_lock);
    m_current = res;
}

CourseResPtr COpenCourseTab::Step(const CourseResPtr& res, bool forwards)
{
    if (!res)
        return nullptr;
    Utils::ScopedLock lock(m_lock);
    const int count = static_cast<int>(m_resList.size());
    const int step = forwards ? 1 : -1;
    // The search for the starting row runs in the direction of the step, from the first row
    // forwards or from the last one backwards. A resource that is not in the list has no
    // neighbour, and the result is null.
    int at = forwards ? 0 : count - 1;
    for (; at >= 0 && at < count; at += step) {
        if (m_resList[at] && CourseResInfo::IsSameResource(*m_resList[at], *res))
            break;
    }
    if (at < 0 || at >= count)
        return nullptr;
    // Goes on past skipped materials and does not wrap round. In A, B, C with B skipped, the next
    // of A is C and the next of C is null.
    for (at += step; at >= 0 && at < count; at += step) {
        if (m_resList[at] && !IsSkippedMaterial(*m_resList[at]))
            return m_resList[at];
    }
    return nullptr;
}

CourseResPtr COpenCourseTab::GetNextRes(const CourseResPtr& res)
{
    return Step(res, true);
}

CourseResPtr COpenCourseTab::GetPrevRes(const CourseResPtr& res)
{
    return Step(res, false);
}

int COpenCourseTab::GetResIndex(const CourseResInfo& res)
{
    Utils::ScopedLock lock(m_lock);
    for (size_t i = 0; i < m_resList.size(); ++i) {
        if (m_resList[i] && CourseResInfo::IsSameResource(*m_resList[i], res))
            return static_cast<int>(i) + 1;
    }
    // Positions count from 1, and a resource not found gets the place after the last: in a list of
    // three the second row gives 2 and an unknown one 4.
    return static_cast<int>(m_resList.size()) + 1;
}

int COpenCourseTab::GetResIndex(const CourseResPtr& res)
{
    if (!res)
        return 0;
    const int index = GetResIndex(*res);
    Utils::ScopedLock lock(m_lock);
    // Here a resource that is not in the list gives 0 instead: the 4 from a list of three is above
    // its size.
    return index > static_cast<int>(m_resList.size()) ? 0 : index;
}

int COpenCourseTab::GetResCount()
{
    Utils::ScopedLock lock(m_lock);
    const int count = static_cast<int>(m_resList.size());
    // A group's own resource is not counted as an exercise: a group row and four exercises give 4.
    // An empty list stays at 0 instead of going to -1.
    return m_course && IsXtGroupItem(*m_course) && count > 0 ? count - 1 : count;
}

RECT COpenCourseTab::GetCloseHitRect() const
{
    // The cross takes clicks up to 3 pixels outside its drawn mark on each side.
    return {m_closeMark.left - 3, m_closeMark.top - 3, m_closeMark.right + 3, m_closeMark.bottom + 3};
}

BOOL COpenCourseTab::OnInitDialog()
{
    SkinLib::CStyleSetting setting(GetHwnd());
    if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(setting.GetSkinObject())) {
        frame->m_clientColorStart = 0xFFFFFFFF;
        frame->m_clientColorEnd = 0xFFFFFFFF;
    }
    CreateToolTip();
    return SkinLib::CPanel::OnInitDialog();
}

void COpenCourseTab::CreateToolTip()
{
    if (m_toolTip.IsWindow())
        m_toolTip.Destroy();
    if (!m_toolTip.Create(GetHwnd()))
        return;
    m_toolTip.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowLongW(m_toolTip.GetHwnd(), GWL_STYLE,
                     ::GetWindowLongW(m_toolTip.GetHwnd(), GWL_STYLE) | TTS_NOANIMATE | TTS_NOFADE | TTS_BALLOON);
    // The tool is added under a placeholder text; the real one replaces it below when a course is
    // set, or later in SetCourse.
    m_toolTip.AddTool(GetHwnd(), kToolPlaceholder);
    if (m_course)
        m_toolTip.UpdateTipText(GetHwnd(), GetTooltipText().c_str());
}

void COpenCourseTab::OnDestroy()
{
    // The ids are restored before the lesson window is told to update its checks. That message is
    // posted, so it is handled after this method has finished with the rows.
    for (const CourseResPtr& res : GetResList()) {
        if (res)
            RestoreResCourseId(*res);
    }
    if (m_strip.IsGroupMode() && m_strip.GetLessonWindow() != nullptr)
        ::PostMessageW(m_strip.GetLessonWindow(), UWM_XTGROUP_CHECKS_UPDATE, 0, 0);
    m_toolTip.Destroy();
    SkinLib::CPanel::OnDestroy();
}

BOOL COpenCourseTab::PreTranslateMessage(MSG* msg)
{
    // Escape would end the panel as a dialog; everything else goes its usual way, without dialog keys.
    return msg->wParam == VK_ESCAPE;
}

INT_PTR COpenCourseTab::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counts the DialogProc calls in progress, nested ones included; the destructor takes one off
    // on each way out, early returns too.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_handlerDepth);
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_TIMER:
        if (wParam == kHoldTimerId) {
            // The button has been down on the cross for kHoldMs, and OnLButtonUp will then not
            // close the tab.
            m_held = true;
            return TRUE;
        }
        break;
    case WM_WINDOWPOSCHANGED:
        if (WasMovedOrSized(*reinterpret_cast<const WINDOWPOS*>(lParam)))
            m_lookMoved = true;
        // Only notes the move; the base class still has to get the message.
        break;
    default:
        break;
    }
    return SkinLib::CPanel::DialogProc(message, wParam, lParam);
}

void COpenCourseTab::OnLButtonDown(UINT, int x, int y)
{
    // Each press starts afresh, so an earlier long hold does not block this click.
    m_held = false;
    if (Contains(GetCloseHitRect(), x, y))
        SetTimer(kHoldTimerId, kHoldMs);
}

void COpenCourseTab::OnLButtonUp(UINT, int x, int y)
{
    if (Contains(GetCloseHitRect(), x, y)) {
        // Holding the cross down cancels the close.
        if (m_held)
            return;
        // The timer is stopped before the strip hears of the removal. SendMessage returns only
        // after the strip has handled it, and nothing more is done with the tab here.
        KillTimer(kHoldTimerId);
        ::SendMessageW(m_strip.GetHwnd(), UWM_COURSE_TAB_REMOVED, 0, reinterpret_cast<LPARAM>(this));
        return;
    }
    ::SendMessageW(m_strip.GetHwnd(), UWM_COURSE_TAB_ADDED, 0, reinterpret_cast<LPARAM>(this));
}
