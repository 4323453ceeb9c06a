#include "shell/MainWnd.h"

#include "shell/AppMessages.h"
#include "shell/CommandLineSwitches.h"
#include "foundation/DeploymentSettings.h"
#include "shell/LoginDlg.h"
#include "shell/OwnedParameters.h"
#include "foundation/Clock.h"
#include "foundation/OwnedMessage.h"
#include "foundation/PostedAction.h"
#include "foundation/StringUtils.h"
#include "datastore/DbManager.h"
#include "foundation/ThreadBase.h"
#include "webclient/DataListener.h"

#include <winsock2.h>

#include <algorithm>
#include <cstdlib>

namespace {

const WORD kWinsockVersion = MAKEWORD(1, 1);

// Far more than the workers and the server queue between them; a sender posting without end cannot
// keep the window from going.
const int kMaxDrainedMessages = 100000;

} // namespace

CMainWnd::CMainWnd(ControllerNeighbours neighbours) : CMainWnd(std::move(neighbours), nullptr)
{
}

CMainWnd::CMainWnd(ControllerNeighbours neighbours, CDbManager* store)
    : m_neighbours(std::move(neighbours)), m_webClient(&m_teacher, store), m_store(store), m_curDate(Utils::Now())
{
    m_cardSettings.cardip = DeploymentSettings::kDefaultCardIp;
    m_cardSettings.cardport = DeploymentSettings::kDefaultCardPort;
    if (m_neighbours.openResources)
        m_openResources = m_neighbours.openResources(*this);
    if (m_neighbours.classroomServer)
        m_server = m_neighbours.classroomServer(*this);
    if (m_neighbours.reminder)
        m_reminder = m_neighbours.reminder(*this, m_unsentLessons);
    WSADATA data;
    m_winsockStarted = WSAStartup(kWinsockVersion, &data) == 0;
    RegisterMessages();
}

CMainWnd::~CMainWnd()
{
    // The server's handlers call into this object, its dialogs and its router and read the view it
    // published and the upload list: the server's thread ends before any of them goes, the server's own
    // end stopping it once more when the first stop ran out.
    const bool serverEnded = !m_server || m_server->Stop(kServerStopMs);
    m_server.reset();
    StopServices();
    m_clientDlg.reset();
    ReleaseLessonWindow();
    m_loginDlg.reset();
    // A server thread that outlived its stop still uses its sockets: Winsock is left to the process's end.
    if (m_winsockStarted && serverEnded)
        WSACleanup();
    // A receiver whose thread did not end when it was switched off is left to the process's end: freed
    // here, its thread would run on in freed memory.
    if (m_usbReceiver && m_usbReceiver->IsRunning())
        m_usbReceiver.release();
}

void CMainWnd::RegisterMessages()
{
    const MsgHandlerEntry entries[] = {
        {UWM_ACTIVATE_INSTANCE, &CMainWnd::OnActivateInstance},
        {UWM_EXIT_REQUEST, &CMainWnd::OnExitRequest},
        {UWM_LOGIN_RESULT, &CMainWnd::ForwardLoginResult},
        {UWM_CHILDDLG_CLOSED, &CMainWnd::OnChildDlgClosed},
        {UWM_HTTP_OPEN_RESOURCE, &CMainWnd::OnRemoteOpen},
        {UWM_HTTP_TAB_CTRL, &CMainWnd::OnRemoteTabCtrl},
        {UWM_OPEN_RESOURCE, &CMainWnd::OnOpenResource},
        {UWM_HIDE_CURRENT_RESWND, &CMainWnd::OnCloseCurrentWindow},
        {UWM_RELEASE_LENT_WINDOW, &CMainWnd::OnReleaseLentWindow},
        {UWM_REMOTE_ACTION, &CMainWnd::OnRemoteAction},
    };
    m_messages.insert(m_messages.end(), std::begin(entries), std::end(entries));
    RegisterCoordinationMessages();
    RegisterServicesMessages();
    RegisterNavigationMessages();
    std::stable_sort(m_messages.begin(), m_messages.end(),
                     [](const MsgHandlerEntry& a, const MsgHandlerEntry& b) { return a.message < b.message; });
}

bool CMainWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = std::lower_bound(m_messages.begin(), m_messages.end(), message,
                                        [](const MsgHandlerEntry& entry, UINT value) { return entry.message < value; });
    if (found == m_messages.end() || found->message != message)
        return false;
    (this->*(found->handler))(wParam, lParam);
    // Whatever the handler changed is what the classroom server reads from now on.
    PublishClassroomView();
    return true;
}

LRESULT CMainWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (OnMessage(message, wParam, lParam))
        return 0;
    if (message == WM_QUERYENDSESSION || message == WM_ENDSESSION)
        return OnEndSession(message, wParam);
    FreeOwnedParameter(message, lParam);
    return WndProcDefault(message, wParam, lParam);
}

// A log-off or shut-down ends the process without the exit path, and so without the store's exit save:
// the store is written when Windows asks whether the session may end, and again once it ends. The session
// may always end.
LRESULT CMainWnd::OnEndSession(UINT message, WPARAM ending)
{
    if (message == WM_QUERYENDSESSION || ending)
        Store().SaveAsAtExit();
    return message == WM_QUERYENDSESSION ? TRUE : 0;
}

void CMainWnd::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = kControllerClassName;
}

void CMainWnd::PreCreate(CREATESTRUCT& cs)
{
    cs.style = WS_POPUP;
    cs.dwExStyle = 0;
    cs.hwndParent = nullptr;
}

void CMainWnd::OnInitialUpdate()
{
    m_webClient.SetListener(std::make_shared<MyDataListener>(GetHwnd()));
    RouteStoreNotices();
    ShowLoginDlg();
}

bool CMainWnd::ShowLoginDlg()
{
    if (!m_loginDlg) {
        m_loginDlg = MakeLoginDlg();
        m_loginDlg->SetOwner(this);
        // Without an owner window, so that it has a taskbar button of its own.
        m_loginDlg->DoModeless(nullptr);
    }
    if (!m_loginDlg->IsWindow())
        return false;
    m_loginDlg->ShowWindow(SW_SHOWNORMAL);
    return true;
}

std::unique_ptr<CChildDlg> CMainWnd::MakeLoginDlg()
{
    return std::make_unique<CLoginDlg>(&m_loginLogs);
}

void CMainWnd::OnDestroy()
{
    CDbManager::SetNoticeHandler(std::move(m_otherNoticeHandler));
    // The sign-in dialog, the client dialog and the lesson window have no owner window (each has a taskbar
    // button of its own), so they do not go with this one by themselves: they go first, as owned ones did.
    for (CChildDlg* dialog : {m_loginDlg.get(), m_clientDlg.get(), static_cast<CChildDlg*>(m_courseDlg.get())}) {
        if (dialog != nullptr && dialog->IsWindow())
            dialog->Destroy();
    }
    // Workers post their results until they have stopped: the queue is emptied after that, not before.
    StopWorkers();
    DrainOwnedParameters(GetHwnd(), kMaxDrainedMessages);
    CWnd::OnDestroy();
}

CDbManager& CMainWnd::Store() const
{
    return m_store ? *m_store : *CDbManager::GetInstance();
}

int CMainWnd::ShowMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type)
{
    ++m_boxesUp;
    const int answer = RunMessageBox(owner, text, caption, type);
    --m_boxesUp;
    while (m_boxesUp == 0 && !m_waitingNotices.empty()) {
        WaitingNotice next = std::move(m_waitingNotices.front());
        m_waitingNotices.pop_front();
        // Its window may have gone while it waited: the box then has no owner.
        const HWND nextOwner = next.owner != nullptr && ::IsWindow(next.owner) ? next.owner : nullptr;
        ++m_boxesUp;
        RunMessageBox(nextOwner, next.text, next.caption.c_str(), next.type);
        --m_boxesUp;
    }
    return answer;
}

void CMainWnd::ShowNoticeBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type)
{
    if (m_boxesUp > 0) {
        m_waitingNotices.push_back({owner, text, caption, type});
        return;
    }
    ShowMessageBox(owner, text, caption, type);
}

int CMainWnd::RunMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type)
{
    return MessageBoxW(owner, text.c_str(), caption, type);
}

void CMainWnd::SetCurClassId(const std::string& classId)
{
    {
        Utils::ScopedLock lock(m_studentsLock);
        m_curClassId = classId;
    }
    PublishClassroomView();
}

std::string CMainWnd::GetCurClassId() const
{
    Utils::ScopedLock lock(m_studentsLock);
    return m_curClassId;
}

void CMainWnd::SetCurSchoolKey(const std::string& schoolKey)
{
    Utils::ScopedLock lock(m_studentsLock);
    m_curSchoolKey = schoolKey;
}

std::string CMainWnd::GetCurSchoolKey() const
{
    Utils::ScopedLock lock(m_studentsLock);
    return m_curSchoolKey;
}

std::string CMainWnd::GetCurSchoolId() const
{
    const std::string key = GetCurSchoolKey();
    for (const auto& school : m_teacher.schools) {
        if (school && school->xxmc == key)
            return school->id;
    }
    return std::string();
}

void CMainWnd::SetResAnswerStats(const CourseResPtr& res, int correct, int total)
{
    if (!m_courseDlg)
        return;
    m_courseDlg->SetResAnswerStats(res, correct, total);
    PublishClassroomView();
}

void CMainWnd::SetCurCourse(const std::shared_ptr<CourseInfo>& course)
{
    {
        Utils::ScopedLock lock(m_studentsLock);
        m_curCourse = course;
    }
    // The store's save must not purge the lesson the teacher is working in, however old its day.
    Store().SetShownLesson(course ? course->id : std::string());
}

std::shared_ptr<CourseInfo> CMainWnd::GetCurCourse() const
{
    Utils::ScopedLock lock(m_studentsLock);
    return m_curCourse;
}

void CMainWnd::SetCurDate(const Utils::DateTime& date)
{
    Utils::ScopedLock lock(m_studentsLock);
    m_curDate = date;
}

Utils::DateTime CMainWnd::GetCurDate() const
{
    Utils::ScopedLock lock(m_studentsLock);
    return m_curDate;
}

std::string CMainWnd::GetCourseJieid() const
{
    const std::shared_ptr<CourseInfo> course = GetCurCourse();
    return course ? course->jieid : std::string();
}

std::string CMainWnd::GetCurCourseId() const
{
    const std::shared_ptr<CourseInfo> course = GetCurCourse();
    return course ? course->id : std::string();
}

std::string CMainWnd::GetAccessToken() const
{
    return m_webClient.MakeRedirectToken();
}

StudentList CMainWnd::GetStudents(DWORD milliseconds)
{
    return AwaitClassStudents(milliseconds)->ClassStudents();
}

std::shared_ptr<const ClassroomView> CMainWnd::AwaitClassStudents(DWORD milliseconds)
{
    if (IsWindow() && GetWindowThreadProcessId(GetHwnd(), nullptr) == GetCurrentThreadId()) {
        // The load is a message this thread handles only after the caller returns. Until then the store
        // holds the class as an earlier query left it: shown as it is, but the class stays to be loaded,
        // and a student who joined since is still waited for on the server's thread.
        if (!m_studentsLoaded && !m_studentsLoadEnded && ReadClassStudents() && !m_publishedStudents->list.empty())
            m_studentsLoaded = 1;
        PublishClassroomView();
        return ReadClassroomView();
    }
    // Loading ends, failed or not, on the UI thread; the query's end leads to it whatever the outcome.
    return AwaitClassroomView([](const ClassroomView& view) { return view.studentsSettled; }, milliseconds);
}

void CMainWnd::OnActivateInstance(WPARAM, LPARAM)
{
    CChildDlg* dialog = m_loginDlg ? m_loginDlg.get()
        : m_clientDlg              ? m_clientDlg.get()
                                   : static_cast<CChildDlg*>(m_courseDlg.get());
    if (dialog == nullptr || !dialog->IsWindow())
        return;
    WINDOWPLACEMENT placement = {sizeof(placement)};
    if (GetWindowPlacement(dialog->GetHwnd(), &placement) && placement.showCmd != SW_SHOWNORMAL)
        dialog->ShowWindow(SW_SHOWNORMAL);
    dialog->SetForegroundWindow();
}

void CMainWnd::ForwardLoginResult(WPARAM wParam, LPARAM lParam)
{
    auto block = Utils::TakeOwned<LoginThreadParam>(lParam);
    // The sign-in's thread filled a record of its own: the teacher's is this thread's.
    if (block)
        m_webClient.TakeSignedInUser(*block, wParam == 1);
    if (m_loginDlg && m_loginDlg->IsWindow())
        Utils::PostOwned(m_loginDlg->GetHwnd(), UWM_LOGIN_RESULT, wParam, std::move(block));
}

void CMainWnd::OnRemoteOpen(WPARAM wParam, LPARAM lParam)
{
    const auto query = Utils::TakeOwned<QueryMap>(lParam);
    if (query)
        OpenResourceFromQuery(*query, wParam != 0);
}

bool CMainWnd::OpenResourceFromQuery(const QueryMap& query, bool inGroup)
{
    if (!m_openResources)
        return false;
    if (!inGroup) {
        // By id, not by position: the shown rows may have been rebuilt since the remote read their order.
        const auto kcid = query.find("kcid");
        const auto zyid = query.find("zyid");
        const CourseResPtr res = m_courseDlg && kcid != query.end() && zyid != query.end()
            ? m_courseDlg->FindCourseRes(kcid->second, zyid->second)
            : nullptr;
        return res && m_openResources->Open(res);
    }
    // No order is the first position; one that is no count opens nothing.
    const auto order = query.find("order");
    int number = 0;
    if (order != query.end() && !Utils::ReadDecimalCount(order->second, number))
        return false;
    return m_openResources->OpenAt(number, true);
}

void CMainWnd::OnRemoteAction(WPARAM, LPARAM lParam)
{
    Utils::CPostedAction::RunPosted(lParam);
}

void CMainWnd::OnRemoteTabCtrl(WPARAM, LPARAM lParam)
{
    const auto query = Utils::TakeOwned<QueryMap>(lParam);
    if (query && m_openResources)
        m_openResources->OnTabCtrl(*query);
}

void CMainWnd::OnOpenResource(WPARAM, LPARAM lParam)
{
    const auto res = Utils::TakeOwned<CourseResPtr>(lParam);
    if (!res || !*res || !m_openResources)
        return;
    const CourseResPtr opened = *res;
    OpenAsCurrent(opened, [&] { return m_openResources->Open(opened); });
}

void CMainWnd::OnCloseCurrentWindow(WPARAM, LPARAM)
{
    if (!m_openResources || !m_curRes)
        return;
    if (const std::shared_ptr<ResourceWindow> window = m_openResources->FindByResource(m_curRes))
        window->Hide();
}
