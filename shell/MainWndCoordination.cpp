// The controller's coordination of the lesson data: the day's lessons and the lesson's resources through
// the two caches and the synchronisation states, the remote choice of day and lesson, the current
// resource and the course tabs, the exercise group, the lessons not yet sent, the uploads that wait for
// the service, and one exercise's answers for the class.

#include "shell/MainWnd.h"

#include "datastore/CacheUrls.h"
#include "datastore/DbManager.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "webclient/ImgUploadThread.h"
#include "webclient/LessonSending.h"
#include "webclient/RequestBlocks.h"
#include "webclient/Starters.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The gate of the web client while a course-list or class-resource result is awaited, and after.
const int kGateAwaiting = 1;
const int kGateHandled = 2;

// Only kSyncFetched lets the store's copy replace a request while online. kSyncRunning counts like
// kSyncToFetch there, so choosing a day or lesson again while its request is under way starts
// another one.
const int kSyncFetched = 1;
const int kSyncToFetch = 0;
const int kSyncRunning = -1;

// The server thread asks for the answers while a class is open: the student query has long ended.
const DWORD kStudentsWaitMs = 2000;

// Serves both as the id of the made-up lesson from GetXtGroupCourse and as the kcid that
// BuildXtGroupData writes into the grouped exercises. The two must stay equal for an exercise to
// be matched to the group.
const char kExerciseGroupId[] = "Exercise_Group";

// Carries only the day the counts were asked for. OnHomeworkCountsReady reads the counts
// themselves from the store, and uses the date to tell whether the answer still matters.
void HomeworkCountsCallback(HomeworkFinCntQuery* block, void* owner)
{
    Utils::PostOwned(static_cast<HWND>(owner), UWM_HOMEWORK_COUNTS_READY, 0,
                     std::make_unique<std::string>(block->date));
}

// The list travels to the UI thread with the class it was asked for; the request thread frees its block.
void UnsentLessonsCallback(LessonInfoCheckParam* block, void* owner)
{
    auto result = std::make_unique<LessonInfoCheckParam>();
    result->classid = block->classid;
    result->lessons = std::move(block->lessons);
    Utils::PostOwned(static_cast<HWND>(owner), UWM_UNSENT_LESSONS_READY, 0, std::move(result));
}

// The gate's states 1 and 2 reset and set its event; a client that is stopping stays stopping.
void SetGate(WebApiClient& client, int state)
{
    if (!client.IsStopping())
        client.RunControl().SetState(state);
}

// Text that doesn't start with a number gives 0, so such an id sorts behind the positive ones in
// the descending order of OnUnsentLessonsReady.
long long NumericId(const std::string& id)
{
    return std::strtoll(id.c_str(), nullptr, 10);
}

} // namespace

void CMainWnd::RegisterCoordinationMessages()
{
    // These entries are appended to those already in m_messages, so a second call would list every
    // handler twice.
    const MsgHandlerEntry entries[] = {
        {UWM_COURSE_DATE_CHANGED, &CMainWnd::OnDateChanged},
        {UWM_COURSE_LIST_RESULT, &CMainWnd::OnCourseListResult},
        {UWM_HOMEWORK_COUNTS_READY, &CMainWnd::OnHomeworkCountsReady},
        {UWM_COURSE_SELECTED, &CMainWnd::OnCourseChosen},
        {UWM_CLASS_RES_RESULT, &CMainWnd::OnClassResResult},
        {UWM_SELECT_DATE, &CMainWnd::OnSelectDate},
        {UWM_SELECT_COURSE, &CMainWnd::OnSelectCourse},
        {UWM_RES_INFO_CLICK, &CMainWnd::OnToggleResource},
        {UWM_HTTP_NAVIGATE, &CMainWnd::OnRemoteNavigate},
        {UWM_OPEN_DENIED, &CMainWnd::OnNeedAdminRights},
        {UWM_COURSE_TAB_ADDED, &CMainWnd::OnTabAdded},
        {UWM_COURSE_TAB_REMOVED, &CMainWnd::OnTabRemoved},
        {UWM_XTGROUP_OPEN, &CMainWnd::OnOpenXtGroup},
        {UWM_UNSENT_LESSONS_READY, &CMainWnd::OnUnsentLessonsReady},
    };
    m_messages.insert(m_messages.end(), std::begin(entries), std::end(entries));
}

// Sync states and stored lesson lists are filed under this key. The time of day drops out, which
// is why a key rebuilt from a request's "00:00:00" start time equals the one made here for the
// same day.
std::string CMainWnd::GetDateKey() const
{
    return Utils::ToDayStartEpochString(GetCurDate());
}

// A wParam of 1 asks for a forced refresh: the day is marked as still to be fetched, so
// ReloadCourseList goes to the service even if the store already has it. Offline, the store is
// read all the same. The new date has to be set before that mark is written, since GetDateKey is
// derived from it. Text that can't be parsed leaves the current date as it was.
void CMainWnd::OnDateChanged(WPARAM wParam, LPARAM)
{
    if (m_courseDlg) {
        Utils::DateTime date;
        if (Utils::ParseDateTime(m_courseDlg->GetCurDate(), date))
            SetCurDate(date);
        m_courseDlg->ShowBlankPage(false);
        m_courseDlg->HideCourseViews();
    }
    if (wParam == 1)
        Store().SetCourseListSyncState(m_teacher.uid, GetCurClassId(), GetDateKey(), kSyncToFetch);
    ReloadCourseList();
}

void CMainWnd::ReloadCourseList()
{
    // The old day's lessons are dropped before the choice between service and store, so neither
    // the cache nor the published list shows them while a request runs.
    ResetCourseList();
    const std::string dateKey = GetDateKey();
    const int state = Store().GetCourseListSyncState(m_teacher.uid, GetCurClassId(), dateKey);
    if (state != kSyncFetched && m_online) {
        // The query spans the whole day, from its first to its last second. The start text is more
        // than a filter: StartCourseListQuery and OnCourseListResult both turn it back into the
        // day's key.
        const std::string day = Utils::FormatDate(GetCurDate());
        SetGate(m_webClient, kGateAwaiting);
        StartCourseListQuery(day + " 00:00:00", day + " 23:59:59");
    } else {
        LoadCourseListFromDb(dateKey);
    }
}

void CMainWnd::ResetCourseList()
{
    m_courseListCache.Reset();
    m_publishedLessons = nullptr;
}

void CMainWnd::StoreCourseList(const CourseList& courses)
{
    m_courseListCache.Store(courses);
    // The published list gets its own copy of each lesson, so later changes to the cached
    // CourseInfo objects don't reach its readers. A null entry stays null, which keeps positions
    // equal in both lists. The member is assigned last, once the list is complete.
    auto published = std::make_shared<LessonsOfDay>();
    published->classId = GetCurClassId();
    published->day = Utils::FormatDate(GetCurDate());
    for (const auto& course : courses)
        published->lessons.push_back(course ? std::make_shared<CourseInfo>(*course) : nullptr);
    m_publishedLessons = std::move(published);
}

void CMainWnd::ResetClassRes()
{
    m_classResCache.Reset();
    m_publishedResources = nullptr;
}

// The lesson's id is published together with the resources, so a reader can tell whose they are.
// ChooseNoLesson passes an empty id with empty resources.
void CMainWnd::StoreClassRes(const std::string& lessonId, const ClassResInfo& resources)
{
    m_classResCache.Store(resources);
    m_publishedResources = std::make_shared<const ResourcesOfLesson>(ResourcesOfLesson{lessonId, resources});
}

void CMainWnd::StartCourseListQuery(const std::string& start, const std::string& end)
{
    Utils::DateTime day;
    Utils::ParseDateTime(start, day);
    const std::string dateKey = Utils::ToDayStartEpochString(day);
    // The day is marked as running before the request starts. If the start is refused, the mark
    // goes back to kSyncToFetch, so the next reload tries the service again.
    Store().SetCourseListSyncState(m_teacher.uid, GetCurClassId(), dateKey, kSyncRunning);
    if (!QueryCourseListAsync(m_webClient, GetCurClassId(), start, end)) {
        // No request runs: what the store holds is all there is to show.
        Store().SetCourseListSyncState(m_teacher.uid, GetCurClassId(), dateKey, kSyncToFetch);
        LoadCourseListFromDb(dateKey);
    }
}

// Class and day are taken from the request's own block, not from the current choice, so a late
// reply updates the sync state of the day it was made for. Success and failure both show what the
// store holds; a failure adds its reason and the service's text.
void CMainWnd::OnCourseListResult(WPARAM wParam, LPARAM lParam)
{
    const auto block = Utils::TakeOwned<CourseListQueryParam>(lParam);
    if (block) {
        Utils::DateTime day;
        Utils::ParseDateTime(block->startTime, day);
        const std::string dateKey = Utils::ToDayStartEpochString(day);
        Store().SetCourseListSyncState(m_teacher.uid, block->classid, dateKey,
                                       wParam == 1 ? kSyncFetched : kSyncToFetch);
        // The reply for a day or class the teacher has left while it was fetched is kept in the store only:
        // the lesson window and the cache the classroom server waits on hold the chosen day's lessons.
        if (block->classid == GetCurClassId() && dateKey == GetDateKey()) {
            if (wParam == 1)
                LoadCourseListFromDb(dateKey);
            else
                LoadCourseListFromDb(dateKey, block->failure, Utils::AnsiToWide(block->error));
        }
    }
    // Done for a missing block and for a reply to a day that was left, too; otherwise whoever
    // waits on the gate would go on waiting for a result that has already come.
    SetGate(m_webClient, kGateHandled);
}

// The common end of the offline, already fetched, refused and answered paths. The cache and the
// published list are filled even when there is no lesson window.
void CMainWnd::LoadCourseListFromDb(const std::string& dateKey, RequestFailure failure, const std::wstring& serviceText)
{
    CourseList courses;
    Store().LoadCourses(GetCurClassId(), m_teacher.uid, dateKey, courses);
    // Must come before SetCourseListInDlg, because QueryHomeworkCounts picks its lessons from this
    // cache and not from the list handed to the window.
    StoreCourseList(courses);
    if (courses.empty())
        ChooseNoLesson();
    if (!m_courseDlg)
        return;
    // Told before the list, so that an empty day is not shown as a day without lessons.
    m_courseDlg->SetDayNotice(failure, serviceText);
    SetCourseListInDlg(courses);
}

// The caller must have checked that m_courseDlg exists. Homework counts are asked for only online
// and only for a day that has lessons.
void CMainWnd::SetCourseListInDlg(const CourseList& courses)
{
    m_courseDlg->SetCourseList(courses);
    if (courses.empty())
        m_courseDlg->ShowBlankPage(true);
    else if (m_online)
        QueryHomeworkCounts();
}

void CMainWnd::QueryHomeworkCounts()
{
    // Only lessons whose lx is "1" are counted; a day without one sends no request. The day goes
    // along in the block so that the reply can be recognised as outdated.
    auto ids = std::make_shared<std::vector<std::string>>();
    for (const auto& course : m_courseListCache.Get()) {
        if (course->lx == "1")
            ids->push_back(course->id);
    }
    if (ids->empty())
        return;
    auto block = std::make_unique<HomeworkFinCntQuery>();
    block->owner = GetHwnd();
    block->callback = &HomeworkCountsCallback;
    block->homeworkIds = ids;
    block->date = Utils::FormatDate(GetCurDate());
    QueryHomeworkFinishCountAsync(&m_webClient, std::move(block));
}

void CMainWnd::OnHomeworkCountsReady(WPARAM, LPARAM lParam)
{
    const auto date = Utils::TakeOwned<std::string>(lParam);
    if (!date || *date != Utils::FormatDate(GetCurDate()) || !m_courseDlg)
        return;
    // The ids are gathered again from the cache instead of being carried by the message, so the
    // counts belong to the lessons listed now, even if the list was reloaded since the request.
    std::vector<std::string> ids;
    for (const auto& course : m_courseListCache.Get()) {
        if (course->lx == "1")
            ids.push_back(course->id);
    }
    std::map<std::string, std::string> counts;
    Store().LoadSubmitCounts(m_teacher.uid, ids, counts);
    m_courseDlg->SetFinishCounts(counts);
}

// The message owns a heap copy of a shared pointer, so both the message and the pointer inside it
// can be empty; either way no lesson is chosen. A wParam of 1 forces the resources to be fetched
// again by resetting their sync state before LoadCourseRes reads it.
void CMainWnd::OnCourseChosen(WPARAM wParam, LPARAM lParam)
{
    const auto lesson = Utils::TakeOwned<std::shared_ptr<CourseInfo>>(lParam);
    if (!lesson || !*lesson) {
        ChooseNoLesson();
        if (m_courseDlg)
            m_courseDlg->MarkCourseShown();
        return;
    }
    SetCurCourse(*lesson);
    const std::string lessonId = GetCurCourseId();
    if (wParam == 1)
        Store().SetClassResSyncState(m_teacher.uid, GetCurClassId(), lessonId, GetDateKey(), kSyncToFetch);
    LoadCourseRes(lessonId, *lesson);
}

void CMainWnd::ChooseNoLesson()
{
    SetCurCourse(nullptr);
    // Without a lesson there are no resources to wait for: a lesson left while its resources were fetched
    // would otherwise leave the cache reset for good, its late reply being kept in the store only.
    StoreClassRes(std::string(), ClassResInfo());
}

// Expects the lesson to be the current one already, since ApplyClassRes shows nothing for any
// other. The loading view put up here is taken down at the end of ApplyClassRes.
void CMainWnd::LoadCourseRes(const std::string& lessonId, const std::shared_ptr<CourseInfo>& lesson)
{
    ResetClassRes();
    const int state = Store().GetClassResSyncState(m_teacher.uid, GetCurClassId(), lessonId, GetDateKey());
    if (m_online && state != kSyncFetched) {
        if (m_courseDlg)
            m_courseDlg->ShowLoading();
        SetGate(m_webClient, kGateAwaiting);
        StartClassResQuery(lessonId, lesson ? lesson->lx : std::string());
    } else {
        // With fromService false the sync state stays untouched: reading the store says nothing
        // about whether it matches the service.
        ApplyClassRes(lessonId, false, false);
    }
}

void CMainWnd::StartClassResQuery(const std::string& lessonId, const std::string& kind)
{
    Store().SetClassResSyncState(m_teacher.uid, GetCurClassId(), lessonId, GetDateKey(), kSyncRunning);
    // A refused start sets the state back by hand, because ApplyClassRes writes it only for
    // replies from the service, and then falls back on the stored resources.
    if (!QueryClassResAsync(m_webClient, kind, lessonId)) {
        Store().SetClassResSyncState(m_teacher.uid, GetCurClassId(), lessonId, GetDateKey(), kSyncToFetch);
        ApplyClassRes(lessonId, false, false);
    }
}

void CMainWnd::OnClassResResult(WPARAM wParam, LPARAM lParam)
{
    const auto block = Utils::TakeOwned<ClassResQueryParam>(lParam);
    // A failed request leaves the lesson to be fetched again: the store's contents are shown meanwhile,
    // with why they are not the service's.
    if (block)
        ApplyClassRes(block->kcid, true, wParam == 1, wParam == 1 ? RequestFailure::kNone : block->failure,
                      Utils::AnsiToWide(block->error));
    SetGate(m_webClient, kGateHandled);
}

// fromService tells whether a request has ended and its outcome must be recorded, synchronised
// whether that request succeeded. The outcome is recorded before the check for the current lesson,
// so a reply for a lesson that was left still counts.
void CMainWnd::ApplyClassRes(const std::string& lessonId, bool fromService, bool synchronised, RequestFailure failure,
                             const std::wstring& serviceText)
{
    if (fromService)
        Store().SetClassResSyncState(m_teacher.uid, GetCurClassId(), lessonId, GetDateKey(),
                                     synchronised ? kSyncFetched : kSyncToFetch);
    // The reply for a lesson the teacher has left while it was fetched is kept in the store only: the
    // cache the classroom server waits on holds the chosen lesson's resources, or none until they come.
    if (GetCurCourseId() != lessonId)
        return;
    ResetClassRes();
    ClassResInfo resources;
    Store().LoadClassRes(lessonId, m_teacher.uid, resources);
    // Filled before the window is checked, so whoever waits on the cache gets the resources even
    // without a lesson window.
    StoreClassRes(lessonId, resources);
    if (!m_courseDlg)
        return;
    m_courseDlg->SetResourcesNotice(failure, serviceText);
    m_courseDlg->ShowCourse(resources, GetCurCourse());
    m_courseDlg->HideLoading();
}

// The choice is posted, not made directly, so it runs in OnSelectDate on the window's own thread.
// The text is copied into the message and the handler takes it over.
void CMainWnd::PostSelectDate(const std::string& date)
{
    Utils::PostOwned(GetHwnd(), UWM_SELECT_DATE, 0, std::make_unique<std::string>(date));
}

void CMainWnd::PostSelectCourse(const std::string& courseId)
{
    Utils::PostOwned(GetHwnd(), UWM_SELECT_COURSE, 0, std::make_unique<std::string>(courseId));
}

void CMainWnd::OnSelectDate(WPARAM, LPARAM lParam)
{
    const auto date = Utils::TakeOwned<std::string>(lParam);
    if (date && m_courseDlg)
        m_courseDlg->SelectDate(*date);
}

void CMainWnd::OnSelectCourse(WPARAM, LPARAM lParam)
{
    const auto courseId = Utils::TakeOwned<std::string>(lParam);
    if (courseId && m_courseDlg)
        m_courseDlg->SelectCourseById(*courseId);
}

void CMainWnd::OnToggleResource(WPARAM, LPARAM lParam)
{
    // The row's own pointer, only read: the row keeps it.
    const CourseResPtr* row = reinterpret_cast<const CourseResPtr*>(lParam);
    if (!row || !*row || !m_openResources)
        return;
    // A copy of the shared pointer, so the resource stays alive even if opening it makes the list
    // rebuild or drop the row.
    const CourseResPtr opened = *row;
    if (!OpenAsCurrent(opened, [&] { return m_openResources->Open(opened); }))
        return;
    // Looked up by m_curRes, not by the clicked resource, so the overlay is that of whatever is
    // current once opening has finished. Open questions then show the students' answers; other
    // resources toggle the answer chart.
    const std::shared_ptr<ResourceWindow> window = m_openResources->FindByResource(m_curRes);
    ResourceOverlay* overlay = window ? window->GetOverlay() : nullptr;
    if (!overlay)
        return;
    const CourseResPtr shown = window->GetResource();
    if (shown && shown->isOpenQuestion)
        overlay->ShowStudentAnswers(1);
    else
        overlay->ToggleAnswerChart();
}

// A wParam other than 0 goes back, 0 goes forward. Going forward needs a current resource whose
// window is open, and follows the order of its lesson's tab; after the last resource nothing
// happens.
void CMainWnd::OnRemoteNavigate(WPARAM wParam, LPARAM)
{
    if (!m_openResources)
        return;
    if (wParam != 0) {
        m_openResources->OpenPrevious();
        return;
    }
    if (!m_curRes || !m_openResources->FindByResource(m_curRes))
        return;
    if (const CourseResPtr next = GetNextResource(m_curRes))
        m_openResources->Open(next);
}

void CMainWnd::OnNeedAdminRights(WPARAM, LPARAM)
{
    ShowMessageBox(GetHwnd(), L"权限不足无法打开文档，请切换到管理员用户！", L"Olvix 客户端提示！", MB_ICONERROR);
}

// The order of the lookups matters. Grouped exercises carry the group's id as kcid, which is no
// lesson of the day, so they are settled first. Next comes the chosen day's list, and last the
// open tabs, which can still hold a lesson of another day. The result may be null.
std::shared_ptr<CourseInfo> CMainWnd::FindCourseEntry(const CourseResPtr& res)
{
    if (!res)
        return nullptr;
    if (IsExerciseGroup(*res))
        return GetXtGroupCourse();
    for (const auto& course : m_courseListCache.Get()) {
        if (course->id == res->kcid)
            return course;
    }
    return m_courseDlg ? m_courseDlg->FindTabCourse(res) : nullptr;
}

std::shared_ptr<CourseInfo> CMainWnd::GetXtGroupCourse()
{
    // Created on first use and kept, so every caller gets the same object. The lock keeps two
    // threads from each creating one.
    Utils::ScopedLock lock(m_tabLock);
    if (!m_xtGroupCourse) {
        m_xtGroupCourse = std::make_shared<CourseInfo>();
        m_xtGroupCourse->lx = "3";
        m_xtGroupCourse->id = kExerciseGroupId;
        m_xtGroupCourse->title = "习题组";
    }
    return m_xtGroupCourse;
}

// Does nothing without a lesson window or when the resource's lesson can't be found. It may run
// many times for one tab: the tab is listed once and its lesson held once, to match the single
// release in RemoveOpenedTab.
void CMainWnd::ActivateResourceTab(ResourceWindow& window)
{
    const CourseResPtr res = window.GetResource();
    const std::shared_ptr<CourseInfo> lesson = FindCourseEntry(res);
    if (!m_courseDlg || !lesson)
        return;
    CourseTab* tab = m_courseDlg->OpenCourseTab(lesson);
    if (!tab)
        return;
    tab->SetCurrentRes(res);
    if (IsXtGroupItem(*lesson))
        m_courseDlg->SetXtGroupOpened(true);
    m_courseDlg->UpdateXtCheckboxes();
    {
        // The lock covers only the list of tabs; the store call and the publishing below run
        // without it.
        Utils::ScopedLock lock(m_tabLock);
        if (std::find(m_openedTabs.begin(), m_openedTabs.end(), tab) == m_openedTabs.end())
            m_openedTabs.push_back(tab);
    }
    // A tab's lesson may be an old day's while another lesson is shown: the store's saves keep it (its
    // list, its exercises) for as long as its tab is open.
    if (m_tabLessons.emplace(tab, lesson->id).second)
        Store().HoldLesson(lesson->id);
    PublishClassroomView();
}

CourseResPtr CMainWnd::GetPrevResource(const CourseResPtr& res)
{
    if (!m_courseDlg)
        return nullptr;
    const std::shared_ptr<CourseInfo> lesson = FindCourseEntry(res);
    CourseTab* tab = lesson ? m_courseDlg->FindCourseTab(lesson->id) : nullptr;
    return tab ? tab->GetPrevRes(res) : nullptr;
}

// The order comes from the lesson's open tab. Null therefore means no lesson window, no known
// lesson, no open tab for it, or no further resource in the tab.
CourseResPtr CMainWnd::GetNextResource(const CourseResPtr& res)
{
    if (!m_courseDlg)
        return nullptr;
    const std::shared_ptr<CourseInfo> lesson = FindCourseEntry(res);
    CourseTab* tab = lesson ? m_courseDlg->FindCourseTab(lesson->id) : nullptr;
    return tab ? tab->GetNextRes(res) : nullptr;
}

void CMainWnd::OnTabAdded(WPARAM, LPARAM lParam)
{
    CourseTab* tab = reinterpret_cast<CourseTab*>(lParam);
    if (!tab || !m_openResources)
        return;
    if (const CourseResPtr res = tab->GetCurrentRes())
        m_openResources->Open(res);
}

void CMainWnd::OnTabRemoved(WPARAM, LPARAM lParam)
{
    CourseTab* tab = reinterpret_cast<CourseTab*>(lParam);
    if (tab && m_openResources)
        m_openResources->CloseCourseTab(tab);
}

// Whatever needs the tab is done before RemoveTab, and the pointer isn't used afterwards. Returns
// 1 if the window removed the tab, otherwise 0.
int CMainWnd::OnCourseTabClosed(CourseTab* tab)
{
    if (!m_courseDlg)
        return 0;
    RemoveOpenedTab(tab);
    const CourseResPtr res = tab ? tab->GetCurrentRes() : nullptr;
    if (res && IsXtGroupItem(*res))
        m_courseDlg->SetXtGroupOpened(false);
    const bool removed = m_courseDlg->RemoveTab(tab);
    m_courseDlg->UpdateXtCheckboxes();
    return removed ? 1 : 0;
}

void CMainWnd::RemoveOpenedTab(CourseTab* tab)
{
    {
        Utils::ScopedLock lock(m_tabLock);
        m_openedTabs.erase(std::remove(m_openedTabs.begin(), m_openedTabs.end(), tab), m_openedTabs.end());
    }
    // The lesson's id comes from the map and not from the tab, so the lesson released is exactly
    // the one held. A tab activated three times was held once and is released once; a tab that was
    // never activated releases nothing.
    const auto held = m_tabLessons.find(tab);
    if (held != m_tabLessons.end()) {
        Store().ReleaseLesson(held->second);
        m_tabLessons.erase(held);
    }
    PublishClassroomView();
}

// Returns a copy, so the caller can walk it without the lock. The tabs themselves are not owned by
// the list, and holding the copy doesn't keep them alive.
std::vector<CourseTab*> CMainWnd::GetOpenedTabs()
{
    Utils::ScopedLock lock(m_tabLock);
    return m_openedTabs;
}

void CMainWnd::OnOpenXtGroup(WPARAM, LPARAM)
{
    const std::shared_ptr<XtGroupData> data = BuildXtGroupData();
    if (m_openResources)
        OpenAsCurrent(data->groupRes, [&] { return m_openResources->OpenXtGroup(data); });
}

// Changes the exercises themselves, not copies of them. An exercise of lesson "57" gets savedKcid
// "57" and the group's id as kcid. The next build finds the group's id already there and skips the
// swap; without that check savedKcid would be overwritten and the original lesson lost.
std::shared_ptr<XtGroupData> CMainWnd::BuildXtGroupData()
{
    auto data = std::make_shared<XtGroupData>();
    data->groupRes = MakeXtGroupResInfo();
    if (m_courseDlg)
        data->exercises = m_courseDlg->GetXtGroupInfos();
    // Empty entries use up a number as well: with the second of three entries empty, the others
    // get 1 and 3. The numbers thus stay equal to the positions in data->exercises.
    int number = 0;
    for (const XtGroupInfoPtr& entry : data->exercises) {
        ++number;
        if (!entry || !entry->res)
            continue;
        if (entry->res->kcid != kExerciseGroupId) {
            entry->res->savedKcid = entry->res->kcid;
            entry->res->kcid = kExerciseGroupId;
        }
        // Its place in its own lesson stays: by it the lesson shown again finds the group's record.
        entry->res->groupNumber = number;
    }
    return data;
}

// The former list and its class are cleared together before asking, so a list never stands beside
// another class's id. Both are set again in OnUnsentLessonsReady.
void CMainWnd::CheckUnsentLessons()
{
    m_unsentLessons.clear();
    m_unsentClassId.clear();
    auto block = std::make_unique<LessonInfoCheckParam>();
    block->classid = GetCurClassId();
    block->owner = GetHwnd();
    block->callback = &UnsentLessonsCallback;
    QueryUnsentLessonsAsync(&m_webClient, std::move(block));
}

void CMainWnd::OnUnsentLessonsReady(WPARAM, LPARAM lParam)
{
    const auto result = Utils::TakeOwned<LessonInfoCheckParam>(lParam);
    // The list of a class the teacher has left while it was asked for is dropped: the reminder names the
    // current class and lists its lessons only.
    if (!result || result->classid != GetCurClassId() || !m_courseDlg || !m_reminder)
        return;
    // The class is looked up among the teacher's classes in the current school, because the
    // reminder needs its grade and name. If it isn't there, nothing is kept and no reminder
    // appears.
    for (const auto& entry : GetSchoolClassList(m_teacher, GetCurSchoolKey())) {
        if (!entry || entry->bjid != result->classid)
            continue;
        m_unsentLessons = std::move(result->lessons);
        m_unsentClassId = result->classid;
        // Highest id first, compared as numbers: "100" comes before "99", which a comparison as
        // text would turn round. Lessons with equal ids keep the order they came in.
        std::stable_sort(m_unsentLessons.begin(), m_unsentLessons.end(),
                         [](const std::shared_ptr<LessonInfo>& a, const std::shared_ptr<LessonInfo>& b) {
                             return NumericId(a->kcid) > NumericId(b->kcid);
                         });
        m_reminder->SetClassName(entry->njmc + "级" + entry->classname);
        m_reminder->Popup();
        return;
    }
}

void CMainWnd::SendLessons(const LessonList& chosen)
{
    m_unsentLessons = chosen;
    auto block = std::make_unique<LessonInfoCheckParam>();
    // The lessons go to the class they were listed for, the one the reminder names.
    block->classid = m_unsentClassId;
    block->lessons = chosen;
    SendLessonsAsync(&m_webClient, std::move(block));
}

// Returns true only if this call started a worker. False can mean that a running worker was told
// to go round again, that there is nothing to upload, or that no worker could be started.
bool CMainWnd::UploadPendingRaceRandom()
{
    {
        std::lock_guard<std::mutex> guard(m_raceUploadLock);
        if (m_raceUploadRunning) {
            // The running worker may have loaded its records before the newest ones were saved.
            // This flag makes it load and upload once more, so they needn't wait for the next
            // call.
            m_raceUploadAgain = true;
            return false;
        }
    }
    auto records = std::make_shared<RaceRandomList>();
    Store().LoadRaceRandomRecords(*records);
    if (records->empty())
        return false;
    // Held until the start's outcome is known. A worker that finishes at once has to wait for this
    // lock before it can clear the running flag, so it can't do so in the middle of the start.
    std::lock_guard<std::mutex> guard(m_raceUploadLock);
    m_raceUploadRunning = true;
    const SharedHandle worker = m_webClient.StartWorker([this, records]() {
        RaceRandomInfoThParam block;
        block.client = &m_webClient;
        block.records = records;
        for (;;) {
            m_webClient.UploadRaceRandom(block);
            {
                std::lock_guard<std::mutex> guard(m_raceUploadLock);
                // The check for another round and the clearing of the running flag share one lock.
                // A caller therefore either sets the flag in time for this check or finds no
                // worker running and starts its own. When the client is stopping, a requested
                // round is dropped.
                if (!m_raceUploadAgain || m_webClient.IsStopping()) {
                    m_raceUploadRunning = false;
                    m_raceUploadAgain = false;
                    return;
                }
                m_raceUploadAgain = false;
            }
            // Each further round reads the store afresh into a new list, so it sees the records as
            // they stand after the last upload.
            block.records = std::make_shared<RaceRandomList>();
            Store().LoadRaceRandomRecords(*block.records);
        }
    });
    if (!worker)
        m_raceUploadRunning = false;
    return static_cast<bool>(worker);
}

void CMainWnd::StartPendingImageUploads()
{
    Store().DeleteUploadedProjectedImages();
    ImgUploadList images;
    Store().LoadPendingProjectedImages(m_teacher.uid, GetCurClassId(), images);
    if (images.empty())
        return;
    ImgUploadQueue()->EnqueueRange(images);
}

std::shared_ptr<CImgUploadThread> CMainWnd::ImgUploadQueue()
{
    // Callers can be on different threads, as QueueProjectedImages shows. The lock makes them
    // share one queue, which is created when the first image needs it.
    std::lock_guard<std::mutex> guard(m_imgUploadsLock);
    if (!m_imgUploads)
        m_imgUploads = CreateImgUploadThread(m_store);
    return m_imgUploads;
}

void CMainWnd::QueueProjectedImages(const std::vector<std::wstring>& paths)
{
    // Also on the classroom server's thread: the teacher and the class as published.
    const std::shared_ptr<const ClassroomView> view = ReadClassroomView();
    ImgUploadList images;
    for (const std::wstring& path : paths) {
        auto image = std::make_shared<ImgUploadInfo>();
        image->uid = view->teacherUid;
        image->classid = view->classId;
        image->savepath = Utils::WideToUtf8(path);
        image->file = FileNameFromPathA(image->savepath);
        image->status = 0;
        // Each image has its row in the store before any of them is queued, so it is on record
        // whatever becomes of its upload.
        Store().SaveProjectedImage(*image);
        images.push_back(image);
    }
    if (images.empty())
        return;
    ImgUploadQueue()->EnqueueRange(images);
}

bool CMainWnd::CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                      int& answered)
{
    // Waits for the students for at most 2000 ms, then works on the view it was given.
    return CollectExerciseAnswers(*AwaitClassStudents(kStudentsWaitMs), lessonId, exerciseId, answers, answered);
}

// Takes class, students and current resource from the view alone, and the rest from the store. The
// results are cleared first, so nothing of the caller's old contents remains even on failure.
// False means an unknown exercise, or neither students nor stored answers.
bool CMainWnd::CollectExerciseAnswers(const ClassroomView& view, const std::string& lessonId,
                                      const std::string& exerciseId, AnswerList& answers, int& answered) const
{
    answers.clear();
    answered = 0;
    XTInfo exercise;
    if (!Store().LoadExercise(exerciseId, exercise))
        return false;
    // Used twice: to select the stored answers, and as the template for students who have none,
    // who thus start out as not submitted, not correct and with an empty answer.
    AnswerInfo key;
    key.bjid = view.classId;
    key.jieid = view.jieid;
    key.xtid = exerciseId;
    key.kcid = lessonId;
    key.sksylx = view.curRes ? view.curRes->ytlx : std::string();
    key.is_true = "0";
    key.submitted = "0";
    key.sxda.clear();
    const StudentList students = view.ClassStudents();
    answers.reserve(students.size());
    AnswerList stored;
    Store().LoadAnswers(key, stored);
    for (const auto& student : students) {
        const auto found = std::find_if(stored.begin(), stored.end(),
                                        [&](const std::shared_ptr<AnswerInfo>& a) { return a->uid == student->uid; });
        if (found != stored.end()) {
            std::shared_ptr<AnswerInfo> answer = *found;
            // Matched answers are taken out, so what remains after the loop comes from people not
            // in the student list. With 30 students and 25 stored answers, 2 of them from
            // outsiders, 23 are matched, 7 blanks are added and the 2 follow at the end: 32
            // entries, 25 answered.
            stored.erase(found);
            answer->submitted = "1";
            answer->realname = student->realname;
            ++answered;
            answers.push_back(answer);
        } else {
            auto empty = std::make_shared<AnswerInfo>(key);
            empty->uid = student->uid;
            empty->realname = student->realname;
            answers.push_back(empty);
        }
    }
    // Answers without a student in the list are kept and counted, after the class in the order the
    // store gave them. One without a name is shown as unknown.
    for (const auto& former : stored) {
        former->submitted = "1";
        if (former->realname.empty())
            former->realname = "未知";
        ++answered;
        answers.push_back(former);
    }
    return !answers.empty();
}
