// The lesson window's work on the shown lesson's resources: the rows of the resource area, the two cache
// threads that fetch materials and exercise pictures ahead, the download reports, opening a resource
// (fetching it first when its viewer needs a local file) and the answer counts of the exercises.

#include "workspace/CourseDlg.h"

#include "datastore/CacheThreads.h"
#include "datastore/CachedFiles.h"
#include "datastore/CourseResList.h"
#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"
#include "datastore/FileTypes.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "foundation/ThreadRegistry.h"
#include "shell/AppMessages.h"
#include "shell/LoadingDlg.h"
#include "webclient/AnswerPolls.h"
#include "workspace/CourseNavPanel.h"
#include "workspace/CourseResView.h"
#include "workspace/LessonHost.h"
#include "workspace/OpenCourseTab.h"
#include "workspace/OpenDownload.h"
#include "workspace/SplitResView.h"
#include "workspace/TabPanel.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

namespace {

const wchar_t kDownloadingText[] = L"正在疯狂下载中.";
// How long the window's end waits for each worker; one still running is left to the thread registry.
constexpr DWORD kExerciseThreadStopMs = 2000;
constexpr DWORD kMaterialThreadStopMs = 1000;
constexpr DWORD kOpenDownloadStopMs = 1000;

// The file types whose viewers read a local file (Office documents, PDF and pictures) are fetched first.
bool IsDownloadFirstType(const Win32xx::CString& fileType)
{
    return !IsUnviewableFile(fileType.c_str());
}

void NameExercise(ResInfoCatData& entry, int number)
{
    CourseResInfo& res = *entry.res;
    const Win32xx::CString typeTitle = GetXtTypeTitle(entry.questionType);
    Win32xx::CString name;
    if (res.title.IsEmpty())
        name.Format(L"%s习题%d", typeTitle.c_str(), number);
    else
        name = typeTitle + res.title;
    res.title = name;
    res.xtNumber = number;
}

} // namespace

CCourseResView* CCourseDlg::GetResourceView() const
{
    return m_splitter ? &m_splitter->GetResPanel().GetView() : nullptr;
}

void CCourseDlg::ShowCourse(const ClassResInfo& lecture, const std::shared_ptr<CourseInfo>& course)
{
    m_answersLoaded = 0;
    MarkShownChanged();
    m_shownCourse = course;
    SetResList(ResInfoCatList());
    // The old rows go and the new ones come with one repaint of the area, when this returns.
    std::optional<ResRedrawPause> pause;
    if (m_splitter && m_splitter->IsWindow()) {
        pause.emplace(m_splitter->GetResPanel());
        m_splitter->GetResPanel().ClearGroups();
    }
    if (!course) {
        m_resourcesShown = 1;
        UpdateNoticeBar();
        return;
    }
    // The rows are built and numbered apart and published whole, so that the classroom server's thread
    // sees the last lesson's list or the new one, never one half made.
    const Win32xx::CString courseTitle = Utils::Utf8ToWide(course->title).c_str();
    ResInfoCatList rows;
    CourseResListContext context;
    context.materialCache = m_materialThread;
    if (m_courseList && m_courseList->IsWindow())
        context.selectedJieid = m_courseList->GetView().GetSelectedJieid();
    BuildCourseResList(rows, context, *course, lecture);
    // The rows are those the service lists now; a lesson whose tab is open keeps the tab's records of
    // them, which its open windows, downloads and counts name.
    COpenCourseTab* tab = m_tabs && m_tabs->IsWindow() ? m_tabs->FindTab(course->id) : nullptr;
    const bool numbered = tab == nullptr;
    if (tab != nullptr) {
        ReuseTabResources(*tab, rows);
        std::vector<CourseResPtr> records;
        for (const std::shared_ptr<ResInfoCatData>& entry : rows)
            records.push_back(entry->res);
        tab->SetResList(records);
    }
    if (CCourseResView* view = GetResourceView()) {
        if (rows.empty())
            view->AddEmptyGroup(courseTitle);
        else
            AddResourceRows(courseTitle, rows, numbered);
    }
    pause.reset();
    SetResList(std::move(rows), course->id);
    if (IsHomeworkCourse(*course) && !IsControllerOnline() && m_courseList && m_courseList->IsWindow()) {
        m_courseList->GetView().SetFinishCount(course->id, std::atoi(lecture.tjrs.c_str()));
        m_courseList->GetView().Invalidate();
    }
    // The week bar takes days again.
    m_resourcesShown = 1;
    UpdateNoticeBar();
    if (IsControllerOnline())
        StartAnswersQuery(lecture);
    else
        RefreshAnswerStats(lecture.id);
}

void CCourseDlg::ReuseTabResources(CourseTab& tab, ResInfoCatList& list)
{
    // The lesson's records: the tab's, and those it handed to the exercise group.
    std::vector<CourseResPtr> kept = tab.GetResList();
    const std::string courseId = m_shownCourse->id;
    for (const CourseResPtr& res : GetXtGroupResList()) {
        if (res && (res->kcid == courseId || res->savedKcid == courseId))
            kept.push_back(res);
    }
    int lastOrder = 0;
    for (const CourseResPtr& res : kept) {
        if (res)
            lastOrder = std::max(lastOrder, res->order);
    }
    // A kept record keeps its name and number; a new one is numbered after them and named by its place
    // among the exercises. Records the service no longer lists are left out.
    int exercise = 0;
    for (const std::shared_ptr<ResInfoCatData>& entry : list) {
        CourseResInfo& fresh = *entry->res;
        const bool isExercise = fresh.zyqf == "2";
        exercise += isExercise ? 1 : 0;
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const CourseResPtr& res) {
            return res && res->zyid == fresh.zyid && res->zyqf == fresh.zyqf;
        });
        if (same != kept.end()) {
            entry->res = *same;
            continue;
        }
        fresh.order = ++lastOrder;
        if (isExercise)
            NameExercise(*entry, exercise);
    }
}

void CCourseDlg::AddResourceRows(const Win32xx::CString& courseTitle, const ResInfoCatList& list, bool numbered)
{
    CCourseResView* view = GetResourceView();
    const std::vector<CourseResPtr> group = numbered ? GetXtGroupResList() : std::vector<CourseResPtr>();
    int order = 1;
    int exercise = 0;
    for (const std::shared_ptr<ResInfoCatData>& entry : list) {
        if (!entry || !entry->res)
            continue;
        if (numbered) {
            entry->res->order = order++;
            if (entry->res->zyqf == "2") {
                ++exercise;
                const auto inGroup = std::find_if(group.begin(), group.end(), [&](const CourseResPtr& res) {
                    return res && CourseResInfo::IsSameResource(*res, *entry->res);
                });
                if (inGroup != group.end())
                    entry->res = *inGroup;
                else
                    NameExercise(*entry, exercise);
            }
        }
        view->AddResource(courseTitle, GetResCategoryName(entry->category), entry->res,
                          entry->category >= kCategoryStudyMaterial);
    }
}

void CCourseDlg::SetResList(ResInfoCatList list, const std::string& lessonId)
{
    {
        Utils::ScopedLock lock(m_resListLock);
        m_resList.swap(list);
        m_resListLessonId = lessonId;
    }
    MarkShownChanged();
}

std::shared_ptr<const LessonWindowState> CCourseDlg::CopyShownState()
{
    if (m_shownState && !m_shownChanged)
        return m_shownState;
    auto state = std::make_shared<LessonWindowState>();
    ResInfoCatList rows;
    {
        Utils::ScopedLock lock(m_resListLock);
        rows = m_resList;
        state->lessonId = m_resListLessonId;
    }
    const std::vector<CourseResPtr> group = GetXtGroupResList();
    for (const std::shared_ptr<ResInfoCatData>& entry : rows) {
        if (!entry || !entry->res)
            continue;
        ShownRow row;
        row.res = *entry->res;
        row.canAddToGroup =
            entry->res->kcid == state->lessonId && ::CanAddToXtGroup(*entry->res, HasCourseTab(state->lessonId));
        const auto found = std::find(group.begin(), group.end(), entry->res);
        if (found != group.end())
            row.groupIndex = static_cast<int>(found - group.begin());
        state->rows.push_back(std::move(row));
    }
    if (m_shownCourse && m_shownCourse->id == state->lessonId)
        state->lessonTitle = m_shownCourse->title;
    state->answersLoaded = m_answersLoaded != 0;
    for (const CourseResPtr& res : group)
        state->group.push_back(res ? std::make_shared<CourseResInfo>(*res) : nullptr);
    state->groupMode = m_xtGroupMode != 0;
    state->groupOpened = m_xtGroupOpened != 0;
    state->remoteGroupChanges = GetRemoteGroupChanges();
    m_shownState = std::move(state);
    m_shownChanged = false;
    return m_shownState;
}

ResInfoCatList CCourseDlg::GetResList() const
{
    Utils::ScopedLock lock(m_resListLock);
    return m_resList;
}

CourseResPtr CCourseDlg::FindCourseRes(const std::string& kcid, const std::string& zyid) const
{
    Utils::ScopedLock lock(m_resListLock);
    for (const std::shared_ptr<ResInfoCatData>& entry : m_resList) {
        if (entry && entry->res && entry->res->kcid == kcid && entry->res->zyid == zyid)
            return entry->res;
    }
    return nullptr;
}

CourseResPtr CCourseDlg::GetCourseResAt(int index, bool inGroup)
{
    if (inGroup) {
        const std::vector<CourseResPtr> group = GetXtGroupResList();
        return index >= 0 && index < static_cast<int>(group.size()) ? group[index] : nullptr;
    }
    Utils::ScopedLock lock(m_resListLock);
    for (const std::shared_ptr<ResInfoCatData>& entry : m_resList) {
        if (entry && entry->res && entry->res->order == index)
            return entry->res;
    }
    return nullptr;
}

bool CCourseDlg::HasCourseTab(const std::string& courseId)
{
    return m_tabs && m_tabs->IsWindow() && m_tabs->HasTab(courseId);
}

bool CCourseDlg::IsAnyGroupExerciseAnswered()
{
    if (GetHost() == nullptr)
        return false;
    const std::string classId = GetHost()->GetCurClassId();
    for (const CourseResPtr& res : GetXtGroupResList()) {
        if (res && GetHost()->Store().CountAnswers(res->zyid, classId, res->kcid, res->ytlx) > 0)
            return true;
    }
    return false;
}

void CCourseDlg::UpdateXtCheckboxes()
{
    // Called after every change of the group, the tabs or the rows that a row's check box depends on.
    MarkShownChanged();
    if (CCourseResView* view = GetResourceView())
        view->UpdateXtCheckboxes();
}

void CCourseDlg::SetResAnswerStats(const CourseResPtr& res, int value, int total)
{
    CCourseResView* view = GetResourceView();
    if (res && view != nullptr && view->SetResAnswerStats(*res, value, total))
        MarkShownChanged();
}

void CCourseDlg::RefreshAnswerStats(const std::string& lessonId)
{
    if (GetHost() == nullptr || lessonId != GetHost()->GetCurCourseId())
        return;
    const std::string classId = GetHost()->GetCurClassId();
    CDbManager* store = &GetHost()->Store();
    for (const std::shared_ptr<ResInfoCatData>& entry : m_resList) {
        if (!entry || !entry->res || entry->res->zyqf != "2")
            continue;
        const CourseResInfo& res = *entry->res;
        // An exercise handed to the exercise group is answered there under its own lesson.
        const std::string& lesson = AnswerLessonId(res);
        int total = 0;
        int value = -1;
        const bool counted = res.isOpenQuestion
            ? store->CountFlaggedAnswers(res.zyid, classId, lesson, res.ytlx, value, total)
            : store->CountCorrectAnswers(res.zyid, classId, lesson, res.ytlx, value, total);
        if (counted)
            SetResAnswerStats(entry->res, value, total);
    }
    m_answersLoaded = 1;
    MarkShownChanged();
}

void CCourseDlg::StartAnswersQuery(const ClassResInfo& lecture)
{
    if (GetHost() == nullptr)
        return;
    auto block = std::make_unique<XtAnswersQueryParam>();
    block->kcid = lecture.id;
    for (const auto& group : lecture.groups) {
        for (const std::shared_ptr<MaterialInfo>& row : group.second) {
            if (!row || row->zyqf != "2")
                continue;
            block->exercisesByType[row->ytlx].push_back(row->zyid);
            block->questionTypes[row->zyid] = row->tx;
        }
    }
    if (block->questionTypes.empty())
        return;
    // The completion reaches the window through its handle, which outlives nothing it must not.
    block->owner = GetHwnd();
    block->callback = &CCourseDlg::OnAnswersQueryDone;
    block->classid = GetHost()->GetCurClassId();
    WebApiClient* const client = &GetHost()->GetWebClient();
    block->client = client;
    QueryExerciseAnswersAsync(client, std::move(block));
}

void CCourseDlg::OnAnswersQueryDone(XtAnswersQueryParam* block, void* owner)
{
    const HWND window = static_cast<HWND>(owner);
    if (block != nullptr && ::IsWindow(window))
        Utils::PostOwned(window, UWM_XT_ANSWERS_LOADED, 0, std::make_unique<std::string>(block->kcid));
}

void CCourseDlg::StartCacheThreads()
{
    if (m_materialThread == nullptr) {
        m_materialQueue = std::make_shared<CCacheQueue>();
        m_materialThread = CScCacheThread::Create();
        m_materialThread->SetQueue(m_materialQueue);
        m_materialThread->SetProgress(this);
        Utils::RegisterAndStart(m_materialThread);
    }
    if (m_exerciseThread == nullptr) {
        m_exerciseQueue = std::make_shared<CCacheQueue>();
        m_exerciseThread = CXtCacheThread::Create();
        m_exerciseThread->SetQueue(m_exerciseQueue);
        Utils::RegisterAndStart(m_exerciseThread);
    }
}

void CCourseDlg::StopCacheThreads()
{
    COpenDownload::Stop(m_openDownload, kOpenDownloadStopMs);
    m_openDownload = nullptr;
    if (m_exerciseThread != nullptr) {
        Utils::StopThread(m_exerciseThread, kExerciseThreadStopMs);
        m_exerciseThread = nullptr;
    }
    if (m_materialThread != nullptr) {
        // Detached first: a thread that outlives its wait reports to nobody.
        m_materialThread->SetProgress(nullptr);
        Utils::StopThread(m_materialThread, kMaterialThreadStopMs);
        m_materialThread = nullptr;
    }
}

void CCourseDlg::QueueCourseResources()
{
    // The finished ids of the lessons shown before would stay for as long as the window, one lesson more
    // with each school day: they are fetched again, if ever, when their lesson is shown again.
    std::set<std::string> shown;
    for (const std::shared_ptr<ResInfoCatData>& entry : m_resList) {
        if (entry && entry->res)
            shown.insert(entry->res->zyid);
    }
    for (const CacheQueuePtr& queue : {m_materialQueue, m_exerciseQueue}) {
        if (queue)
            queue->KeepFinished(shown);
    }
    for (const std::shared_ptr<ResInfoCatData>& entry : m_resList) {
        if (!entry || !entry->res)
            continue;
        const CourseResInfo& res = *entry->res;
        // A material that a click is fetching already is left to that download: the material thread would
        // fetch it a second time beside it, and its row would show both.
        const bool openDownloading = m_openDownload != nullptr && m_openDownload->GetMaterialId() == res.zyid;
        if (res.zyqf == CourseResInfo::kMaterialKind && m_materialQueue && !openDownloading &&
            IsCacheableFileType(res.fileType.c_str()) &&
            CheckCachedFile(res.fileSize, GetCourseResCachePath(res)) != kCachedFileUsable)
            m_materialQueue->PushBack(res.zyid);
        else if (res.zyqf == CourseResInfo::kExerciseKind && m_exerciseQueue)
            m_exerciseQueue->PushBack(res.zyid);
    }
}

void CCourseDlg::OnProgress(const std::string& name, int percent, double)
{
    // Reports come from the cache thread and the open download; rows and windows are the UI thread's.
    ResProgressInfo report;
    report.zyid = name;
    report.percent = percent;
    report.source = this;
    report.finished = percent >= 100 || percent < 0;
    if (!m_progressReports.Add(report))
        return;
    if (!IsWindow() || !::PostMessageW(GetHwnd(), UWM_RES_PROGRESS_UPDATE, 0, 0))
        m_progressReports.WakeUpFailed();
}

void CCourseDlg::OnProgressReports()
{
    for (const ResProgressInfo& report : m_progressReports.Take())
        OnProgressReport(report);
}

void CCourseDlg::OnProgressReport(const ResProgressInfo& report)
{
    if (m_resourcesShown) {
        if (CCourseResView* view = GetResourceView())
            view->SetResProgress(report.zyid, report.percent, report.finished);
    }
    if (!report.finished)
        return;
    if (m_openDownload != nullptr && m_openDownload->GetMaterialId() == report.zyid) {
        COpenDownload::Stop(m_openDownload, kOpenDownloadStopMs);
        m_openDownload = nullptr;
    }
    OnDownloadFinished(report.zyid);
    if (GetHost() != nullptr) {
        if (OpenResources* windows = GetHost()->GetOpenResources())
            windows->FanOutProgress(report);
    }
}

void CCourseDlg::OnOpenResource(const CourseResPtr& res)
{
    if (!res)
        return;
    // The teacher closed the overlay of an earlier click's download: its wait ended then, and this click
    // is a new one, not part of it.
    if (m_waitingOpen && !(m_loading && m_loading->IsWindow() && m_loading->IsWindowVisible())) {
        m_waitingOpen = 0;
        m_downloadMode = 0;
    }
    m_pendingRes = res;
    if (!IsDownloadFirstType(res->fileType)) {
        if (const HWND controller = ControllerHwnd())
            Utils::PostOwned(controller, UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(res));
        return;
    }
    if (ControlDownload(res->zyid, Utils::CProgressCallback::ControlResume)) {
        // It is being fetched (perhaps paused from its row's menu): its last report opens it.
        ShowDownloadLoading();
        return;
    }
    if (IsMaterialCached(res->zyid)) {
        OpenPendingResource();
        return;
    }
    ShowDownloadLoading();
    if (m_materialQueue)
        m_materialQueue->Remove(res->zyid);
    COpenDownload::Stop(m_openDownload, kOpenDownloadStopMs);
    m_openDownload = COpenDownload::Start(res->zyid, this);
    if (m_openDownload == nullptr)
        OnDownloadFinished(res->zyid);
}

bool CCourseDlg::ControlDownload(const std::string& id, int control)
{
    if (m_openDownload != nullptr && m_openDownload->GetMaterialId() == id) {
        m_openDownload->Control(control);
        return true;
    }
    return m_materialThread != nullptr && m_materialThread->ControlTransfer(id, control);
}

bool CCourseDlg::IsDownloadPaused(const std::string& id)
{
    if (m_openDownload != nullptr && m_openDownload->GetMaterialId() == id)
        return m_openDownload->IsPaused();
    return m_materialThread != nullptr && m_materialThread->IsTransferPaused(id);
}

void CCourseDlg::ShowDownloadLoading()
{
    m_waitingOpen = 1;
    m_downloadMode = 1;
    ShowLoadingOverlay(kDownloadingText);
}

void CCourseDlg::OnDownloadFinished(const std::string& id)
{
    if (!m_waitingOpen || !m_pendingRes || m_pendingRes->zyid != id)
        return;
    OpenPendingResource();
}

void CCourseDlg::OpenPendingResource()
{
    const HWND controller = ControllerHwnd();
    if (!m_waitingOpen) {
        if (controller != nullptr && m_pendingRes)
            Utils::PostOwned(controller, UWM_OPEN_RESOURCE, 1, std::make_unique<CourseResPtr>(m_pendingRes));
        return;
    }
    m_waitingOpen = 0;
    // Closing the overlay while the download ran means the teacher no longer wants it opened.
    if (!m_loading || !m_loading->IsWindow() || !m_loading->IsWindowVisible())
        return;
    m_downloadMode = 0;
    m_loading->SetText(kDownloadingText);
    m_loading->ShowWindow(SW_HIDE);
    if (controller != nullptr && m_pendingRes)
        Utils::PostOwned(controller, UWM_OPEN_RESOURCE, 1, std::make_unique<CourseResPtr>(m_pendingRes));
}
