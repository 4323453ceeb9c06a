#include "webclient/StudentThreads.h"

#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/ThreadRegistry.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "webclient/WebApiClient.h"

namespace {

// How long a restart waits for the previous run of a student worker before it lets the registry
// have it and makes a new one.
const DWORD kRestartWaitMs = 100;

void OnStudentQueryFailed(Utils::CThreadBase* thread, void* userValue)
{
    NotifyClassStudentsUpdated(static_cast<HWND>(userValue), static_cast<CStuInfoQryThread*>(thread)->ClassId());
}

} // namespace

void NotifyClassStudentsUpdated(HWND window, const std::string& classid)
{
    if (window)
        Utils::PostOwned(window, UWM_CLASS_STUDENTS_UPDATED, 0, std::unique_ptr<std::string>(new std::string(classid)));
}

// --- Student information ----------------------------------------------------------------------------

CStuInfoQryThread::CStuInfoQryThread(WebApiClient* client)
    : Utils::CThreadBase(THREAD_PRIORITY_NORMAL, false), m_client(client)
{
}

void CStuInfoQryThread::Prepare(const std::string& classid)
{
    m_classid = classid;
    m_stored = std::make_shared<StudentList>();
    m_fetched = std::make_shared<StudentList>();
}

unsigned CStuInfoQryThread::Run()
{
    m_client->Store().LoadStudents(m_classid, *m_stored, false);
    if (m_client->QueryClassStudents(this, *m_fetched, m_classid)) {
        m_client->StartStudentPicCache(m_classid, m_stored, m_fetched, UserValue());
        return 0;
    }
    if (GetState() != Utils::kRunStateStop && Callback())
        Callback()(this, UserValue());
    return 1;
}

// --- Student pictures -------------------------------------------------------------------------------

CStuPicCacheThread::CStuPicCacheThread() : Utils::CThreadBase(THREAD_PRIORITY_BELOW_NORMAL, false)
{
}

void CStuPicCacheThread::Prepare(const std::string& classid, const std::string& userId,
                                 const std::shared_ptr<StudentList>& stored,
                                 const std::shared_ptr<StudentList>& fetched, HWND window)
{
    m_classid = classid;
    m_userId = userId;
    m_stored = stored;
    m_fetched = fetched;
    m_window = window;
}

unsigned CStuPicCacheThread::Run()
{
    CCacheUtil cache(m_userId);
    for (const auto& student : *m_fetched) {
        if (!CheckRun())
            return 0;
        StudentInfo previous;
        for (const auto& stored : *m_stored) {
            if (stored->uid == student->uid) {
                previous = *stored;
                break;
            }
        }
        cache.EnsureStudentFace(previous, *student);
    }
    if (!CheckRun())
        return 0;
    NotifyClassStudentsUpdated(m_window, m_classid);
    return 0;
}

// --- Starting and stopping ----------------------------------------------------------------------------

bool WebApiClient::StartStudentQuery(const std::string& classid, void* userValue)
{
    if (IsStopping())
        return false;
    Utils::ScopedLock guard(m_stuInfoLock);
    if (!m_stuInfoThread || !Utils::StopForRestart(m_stuInfoThread, kRestartWaitMs))
        m_stuInfoThread = new CStuInfoQryThread(this);
    m_stuInfoThread->Prepare(classid);
    m_stuInfoThread->SetCompletionCallback(&OnStudentQueryFailed, userValue);
    return Utils::RegisterAndStart(m_stuInfoThread);
}

bool WebApiClient::StartStudentPicCache(const std::string& classid, const std::shared_ptr<StudentList>& stored,
                                        const std::shared_ptr<StudentList>& fetched, void* userValue)
{
    if (IsStopping())
        return false;
    Utils::ScopedLock guard(m_stuPicLock);
    if (!m_stuPicThread || !Utils::StopForRestart(m_stuPicThread, kRestartWaitMs))
        m_stuPicThread = new CStuPicCacheThread();
    m_stuPicThread->Prepare(classid, m_user ? m_user->uid : std::string(), stored, fetched,
                            static_cast<HWND>(userValue));
    return Utils::RegisterAndStart(m_stuPicThread);
}

void WebApiClient::StopStudentThreads()
{
    CStuInfoQryThread* info;
    {
        Utils::ScopedLock guard(m_stuInfoLock);
        info = m_stuInfoThread;
        m_stuInfoThread = nullptr;
    }
    // The information thread uses this client until it returns, so it is waited for in full; its
    // request is cut off by the transfer limits and none starts once the client is stopping.
    if (info && !Utils::StopThread(info, kWorkerJoinMs) && Utils::ThreadRegistry::Instance().Contains(info)) {
        OutputDebugStringA("WebApiClient: the student query is still running after 15 s; waiting for it\n");
        Utils::StopThread(info, INFINITE);
    }
    CStuPicCacheThread* pictures;
    {
        Utils::ScopedLock guard(m_stuPicLock);
        pictures = m_stuPicThread;
        m_stuPicThread = nullptr;
    }
    // The picture thread does not use the client; one still downloading is left to the registry.
    if (pictures)
        Utils::StopThread(pictures, kRestartWaitMs);
}
