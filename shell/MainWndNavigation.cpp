// The controller's navigation between sign-in, the client dialog and the lesson window: the sign-in
// result with the version check and the update offer, the class choice with the question when another
// computer holds the class, the lesson start, the lesson window's end, the way back to sign-in and the
// ways of leaving. All of it runs on the UI thread.

#include "shell/MainWnd.h"

#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "foundation/NetworkInfo.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemInfo.h"
#include "foundation/ThreadBase.h"
#include "foundation/ThreadRegistry.h"
#include "shell/AppMessages.h"
#include "shell/DownloadDlg.h"
#include "shell/PreviewSelDlg.h"
#include "shell/RequestFailureText.h"
#include "webclient/AnswerUpload.h"
#include "webclient/Starters.h"

#include <cstdio>

namespace {

// Registered threads after a lesson window went: cache and student threads end between two files.
const DWORD kLessonThreadsStopMs = 2000;

const wchar_t kClientCaption[] = L"Olvix客户端提示！";
const wchar_t kNoticeCaption[] = L"Olvix提示！";
const wchar_t kErrorCaption[] = L"错误！";

std::shared_ptr<ClassInfo> ClassAt(const UserInfo& teacher, const std::string& schoolKey, int index)
{
    const ClassList& classes = GetSchoolClassList(teacher, schoolKey);
    if (index < 0 || static_cast<size_t>(index) >= classes.size())
        return nullptr;
    return classes[static_cast<size_t>(index)];
}

// The faces decoded for one published list of the class's students.
struct ClassFaces {
    std::shared_ptr<const StudentsOfClass> decodedFor;
    StudentList faced;
};

std::shared_ptr<const StudentsOfClass> ListedStudents(const std::string& classId, const StudentList& list)
{
    auto students = std::make_shared<StudentsOfClass>();
    students->classId = classId;
    for (const auto& student : list) {
        if (!student)
            continue;
        students->list.push_back(student);
        students->byUid[student->uid] = student;
    }
    return students;
}

} // namespace

void CMainWnd::RegisterNavigationMessages()
{
    const MsgHandlerEntry entries[] = {
        {UWM_CLASS_SELECTED, &CMainWnd::OnClassChosen},
        {UWM_START_LESSON_RESULT, &CMainWnd::OnStartLessonResult},
        {UWM_COURSEDLG_CLOSING, &CMainWnd::OnCourseDlgClosing},
        {UWM_COURSEDLG_DESTROYED, &CMainWnd::OnCourseDlgDestroyed},
        {UWM_CLASS_STUDENTS_UPDATED, &CMainWnd::OnClassStudentsUpdated},
        {UWM_CLASS_FACES_DECODED, &CMainWnd::OnClassFacesDecoded},
    };
    m_messages.insert(m_messages.end(), std::begin(entries), std::end(entries));
}

void CMainWnd::OnChildDlgClosed(WPARAM wParam, LPARAM lParam)
{
    // A dialog that had queued its own close before an exit request came is not closed again by the
    // request (that second close names a dialog gone by the time it arrives): its close leaves instead.
    const int code = m_exitRequested ? 3 : static_cast<int>(wParam);
    const auto is = [lParam](const CChildDlg* dialog) { return dialog && dialog->CloseTag() == lParam; };
    if (is(m_loginDlg.get())) {
        OnLoginResult(code);
    } else if (is(m_clientDlg.get())) {
        if (code == 2) {
            ShowRecorderWarning();
            StopHttpServer();
            BackToLogin();
        } else if (code == 3) {
            LeaveFromClientDlg();
        } else {
            m_clientDlg.reset();
        }
    } else if (is(m_courseDlg.get())) {
        if (m_reminder)
            m_reminder->Destroy();
        ReleaseLessonWindow();
        if (code == 3) {
            // The window stays until the controller goes; what runs on other threads stops now.
            StopWorkers();
            PostQuitMessage(0);
            return;
        }
        EnableCardService(false);
        if (code == LessonWindow::kCloseToSignIn) {
            // The service no longer takes this sign-in: the way out is the one the client dialog's log-out
            // takes.
            StopHttpServer();
            BackToLogin();
            return;
        }
        ShowClientDlg();
    } else if (is(m_downloadDlg.get())) {
        m_downloadDlg.reset();
    }
}

void CMainWnd::OnLoginResult(int code)
{
    if (code == 3) {
        Destroy();
        PostQuitMessage(1);
        return;
    }
    if (code == 1) {
        m_online = 1;
        ResendPendingUploadsAsync(&m_webClient);
    }
    m_loginDlg.reset();
    StartHttpServer();
    auto cache = std::make_shared<CCacheUtil>(m_teacher.uid);
    cache->Init();
    m_userCache = cache;
    if (m_online) {
        CheckVersionAndWait(m_webClient, m_update);
        UploadPendingRaceRandom();
    } else {
        Store().LoadCurrentUser(m_teacher);
    }
    if (!ShowClientDlg() || !m_online || m_update.attachments.empty())
        return;
    if (!m_update.force) {
        const std::wstring text = L"检测到新版本:" + Utils::Utf8ToWide(m_update.version) + L"，请选择是否更新。";
        if (ShowMessageBox(m_clientDlg->GetHwnd(), text, kClientCaption, MB_OKCANCEL) != IDOK)
            return;
    }
    ShowDownloadDlg();
}

bool CMainWnd::ShowClientDlg()
{
    if (!m_clientDlg) {
        if (!m_neighbours.clientDialog)
            return false;
        m_clientDlg = m_neighbours.clientDialog(m_teacher);
        if (!m_clientDlg)
            return false;
        SetCurDate(Utils::Now());
        m_clientDlg->SetOwner(this);
        // Without an owner window, so that it has a taskbar button of its own.
        m_clientDlg->DoModeless(nullptr);
    }
    if (!m_clientDlg->IsWindow())
        return false;
    m_clientDlg->ShowWindow(SW_SHOW);
    return true;
}

bool CMainWnd::ShowCourseDlg()
{
    if (!m_courseDlg) {
        if (!m_neighbours.lessonWindow)
            return false;
        m_courseDlg = m_neighbours.lessonWindow();
        if (!m_courseDlg)
            return false;
        m_courseDlg->SetOwner(this);
        // The dialog's initialisation sends the controller messages, after each of which the classroom
        // server's view is published: the window counts as up only once its initialisation is over.
        m_lessonWindowStarting = true;
        // Without an owner window, so that it has a taskbar button of its own.
        m_courseDlg->DoModeless(nullptr);
        m_lessonWindowStarting = false;
    }
    if (!m_courseDlg->IsWindow())
        return false;
    m_courseDlg->ShowWindow(SW_SHOW);
    PublishClassroomView();
    return true;
}

void CMainWnd::ShowDownloadDlg()
{
    if (m_downloadDlg)
        return;
    const HWND parent = m_clientDlg ? m_clientDlg->GetHwnd() : GetHwnd();
    auto dialog = std::make_unique<CDownloadDlg>(parent);
    dialog->SetOwner(this);
    dialog->GetUpdateInfo() = m_update;
    m_downloadDlg = std::move(dialog);
    RunDownloadDlg(*m_downloadDlg, parent);
}

void CMainWnd::RunDownloadDlg(CChildDlg& dialog, HWND parent)
{
    dialog.DoModal(parent);
}

void CMainWnd::BackToLogin()
{
    m_clientDlg.reset();
    for (const auto& account : m_loginLogs) {
        if (account)
            account->is_autologin = false;
    }
    Store().SaveLoginLogs(m_loginLogs);
    ShowLoginDlg();
    m_online = 0;
    m_previewOnly = 0;
}

void CMainWnd::BuildWebAppLinks(int userType, int dutyMark)
{
    m_webAppLinks.userType = userType;
    m_webAppLinks.dutyMark = dutyMark;
    m_webAppLinks.Build(GetWebClient().GetLinkBase(), GetAccessToken());
}

bool CMainWnd::SelectClass(int classIndex)
{
    const std::shared_ptr<ClassInfo> chosen = ClassAt(m_teacher, GetCurSchoolKey(), classIndex);
    if (!chosen)
        return false;
    SetCurClassId(chosen->bjid);
    m_teacher.classid = chosen->bjid;
    if (!m_online)
        return true;
    const std::string address = GetLocalIPv4();
    m_previewOnly = 0;
    StartLessonParam holder;
    holder.client = &m_webClient;
    holder.classid = chosen->bjid;
    if (!m_webClient.QueryLessonInfo(holder) || holder.ip.empty() || holder.ip == address)
        return true;
    const INT_PTR choice = AskPreviewChoice(holder);
    if (choice == kPreviewContinue)
        return true;
    if (choice == kPreviewOnly) {
        m_previewOnly = 1;
        return true;
    }
    return false;
}

INT_PTR CMainWnd::AskPreviewChoice(const StartLessonParam& holder)
{
    CPreviewSelDlg dialog;
    dialog.SetTexts(holder.time, holder.realname);
    return dialog.DoModal(m_clientDlg ? m_clientDlg->GetHwnd() : GetHwnd());
}

void CMainWnd::OnClassChosen(WPARAM wParam, LPARAM)
{
    const std::shared_ptr<ClassInfo> chosen = ClassAt(m_teacher, GetCurSchoolKey(), static_cast<int>(wParam));
    if (!chosen) {
        // The class list changed under the choice: the teacher chooses again.
        ShowClientDlg();
        return;
    }
    SetCurClassId(chosen->bjid);
    m_teacher.classid = chosen->bjid;
    m_studentsLoaded = 0;
    m_studentsLoadEnded = false;
    m_lessonOnline = 0;
    if (m_online) {
        const std::string address = GetLocalIPv4();
        if (!m_previewOnly) {
            StartLessonAsync(m_webClient, chosen->bjid, address);
            // Only the query's end loads the students; without a query the store's are all there is.
            if (!m_webClient.StartStudentQuery(chosen->bjid, GetHwnd()))
                LoadClassStudents();
        }
        m_clientDlg.reset();
        StartPendingImageUploads();
        if (!m_previewOnly) {
            EnableCardService(true);
            ShowLessonWhileStarting();
            return;
        }
    }
    m_clientDlg.reset();
    LoadClassStudents();
    ShowCourseDlg();
    if (!m_previewOnly)
        EnableCardService(true);
}

void CMainWnd::ShowLessonWhileStarting()
{
    // The service's reply to the start takes seconds on a busy network: the lesson window shows at once,
    // its loading mark over it until the reply, rather than leaving the screen empty after the client
    // dialog. A start that fails closes it again.
    if (m_exitRequested || !ShowCourseDlg())
        return;
    m_courseDlg->SetLessonStarting(true);
}

void CMainWnd::OnStartLessonResult(WPARAM wParam, LPARAM lParam)
{
    const auto block = Utils::TakeOwned<StartLessonParam>(lParam);
    // A start without an address names no holder: the lesson did not start, and the teacher is shown
    // why instead of being left without a window.
    if (wParam == 1 && block && !block->ip.empty()) {
        m_lessonOnline = block->isOnline == "1" ? 1 : 0;
        if (m_courseDlg)
            m_courseDlg->SetLessonStarting(false);
        ShowCourseDlg();
        return;
    }
    // Said in the program's words by why it failed; a start taken without an address is the service's
    // refusal. The service's own words are the request's, not the latest of any request.
    const RequestFailure failure = wParam == 1 || !block ? RequestFailure::kRefused : block->failure;
    const std::wstring serviceText = wParam == 1 || !block || failure == RequestFailure::kUnreachable
        ? std::wstring()
        : Utils::AnsiToWide(block->error);
    ShowMessageBox(m_courseDlg ? m_courseDlg->GetHwnd() : nullptr, LessonStartFailureText(failure, serviceText),
                   kErrorCaption, MB_ICONERROR);
    if (m_reminder)
        m_reminder->Destroy();
    if (m_courseDlg) {
        // Closed here, not routed back: its end is this failure.
        m_courseDlg->SetOwner(nullptr);
        m_courseDlg->Close(0);
        ReleaseLessonWindow();
    }
    EnableCardService(false);
    if (failure == RequestFailure::kTokenRefused) {
        // Only a new sign-in starts a lesson again: the way out is the one the client dialog's log-out
        // takes.
        StopHttpServer();
        BackToLogin();
        return;
    }
    ShowClientDlg();
}

void CMainWnd::OnCourseDlgClosing(WPARAM, LPARAM)
{
    if (m_openResources)
        m_openResources->CloseAll();
}

void CMainWnd::ReleaseLessonWindow()
{
    {
        Utils::ScopedLock lock(m_tabLock);
        m_openedTabs.clear();
    }
    for (const auto& held : m_tabLessons)
        Store().ReleaseLesson(held.second);
    m_tabLessons.clear();
    m_courseDlg.reset();
    PublishClassroomView();
}

void CMainWnd::OnCourseDlgDestroyed(WPARAM, LPARAM)
{
    ClearClassStudents();
    if (!m_online || m_previewOnly)
        return;
    StartLessonParam holder;
    holder.client = &m_webClient;
    holder.classid = GetCurClassId();
    if (m_webClient.QueryLessonInfo(holder) && holder.ip == GetLocalIPv4())
        EndLessonAsync(m_webClient, holder.classid);
    Utils::StopAllThreads(kLessonThreadsStopMs);
}

void CMainWnd::OnClassStudentsUpdated(WPARAM, LPARAM lParam)
{
    const auto classId = Utils::TakeOwned<std::string>(lParam);
    if (classId && *classId == GetCurClassId())
        LoadClassStudents();
}

void CMainWnd::OnExitRequest(WPARAM, LPARAM)
{
    m_exitRequested = true;
    if (m_loginDlg) {
        m_loginDlg->Close(3);
    } else if (m_clientDlg) {
        m_clientDlg->Close(3);
        StopHttpServer();
    } else if (m_courseDlg) {
        m_courseDlg->Close(3);
    } else {
        // No dialog would carry the request on (a lesson still starting): leave as the client dialog does.
        LeaveFromClientDlg();
    }
}

void CMainWnd::LeaveFromClientDlg()
{
    ShowRecorderWarning();
    StopHttpServer();
    Destroy();
    PostQuitMessage(0);
}

void CMainWnd::ShowRecorderWarning()
{
    if (Utils::IsRecorderRunning())
        ShowMessageBox(GetHwnd(), L"当前有录屏程序正在执行，请先结束录屏并退出！", kNoticeCaption, MB_ICONWARNING);
}

void CMainWnd::StopWorkers()
{
    m_webClient.RunControl().SetState(Utils::kRunStateStop);
    m_webClient.WaitForWorkers(kWorkerStopMs);
    Utils::StopAllThreads(kWorkerStopMs);
}

bool CMainWnd::LoadClassStudents()
{
    const bool loaded = ReadClassStudents();
    if (loaded)
        m_studentsLoaded = 1;
    m_studentsLoadEnded = true;
    PublishClassroomView();
    // The students are usable at once; their faces follow.
    if (loaded)
        StartFaceDecoding();
    return loaded;
}

bool CMainWnd::ReadClassStudents()
{
    StudentList stored;
    const std::string classId = GetCurClassId();
    if (!Store().LoadStudents(classId, stored, false))
        return false;
    m_publishedStudents = ListedStudents(classId, stored);
    return true;
}

void CMainWnd::StartFaceDecoding()
{
    auto block = std::make_unique<ClassFaces>();
    block->decodedFor = m_publishedStudents;
    // Copies: the published students are shared with other threads and never change.
    for (const auto& student : m_publishedStudents->list)
        block->faced.push_back(std::make_shared<StudentInfo>(*student));
    const HWND owner = GetHwnd();
    m_webClient.StartWorker([owner, block = std::move(block)]() mutable {
        CDbManager::LoadStudentFaces(block->faced);
        Utils::PostOwned(owner, UWM_CLASS_FACES_DECODED, 0, std::move(block));
    });
}

void CMainWnd::OnClassFacesDecoded(WPARAM, LPARAM lParam)
{
    const auto block = Utils::TakeOwned<ClassFaces>(lParam);
    // A class left, or its students loaded again since (that load decodes its own faces): dropped.
    if (!block || !m_publishedStudents || block->decodedFor != m_publishedStudents ||
        m_publishedStudents->classId != GetCurClassId())
        return;
    m_publishedStudents = ListedStudents(m_publishedStudents->classId, block->faced);
    PublishClassroomView();
}

void CMainWnd::ClearClassStudents()
{
    m_publishedStudents = nullptr;
    // The class is left: no load is awaited any more.
    m_studentsLoadEnded = true;
    PublishClassroomView();
}

std::string CMainWnd::GetLocalIPv4()
{
    // Taken once per process: the address phones are shown stays the same while the program runs.
    static std::string address;
    static Utils::CriticalSection lock;
    Utils::ScopedLock guard(lock);
    if (address.empty()) {
        Utils::LocalAdapterInfo info;
        if (Utils::GetLocalAdapterInfo(info))
            address = info.address;
    }
    return address;
}
