#include "webclient/StudentThreads.h"

#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/ThreadRegistry.h"
#include "foundation/OwnedMessage.h"
#include "webclient/WebClientMessages.h"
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

void CStuInfoQryThread::Prepare(const std::string& classid, const SharedHandle& ended)
{
    m_classid = classid;
    m_stored = std::make_shared<StudentList>();
    m_fetched = std::make_shared<StudentList>();
    m_ended = ended;
}

unsigned CStuInfoQryThread::Run()
{
    struct SetOnReturn {
        SharedHandle event;
        ~SetOnReturn() { SetEvent(event.Get()); }
    } ended{m_ended};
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

void CStuPicCacheThread::Prepare(CDbManager& store, const std::string& classid, const std::string& userId,
                                 const std::shared_ptr<StudentList>& stored,
                                 const std::shared_ptr<StudentList>& fetched, HWND window)
{
    m_store = &store;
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
        cache.EnsureStudentFace(*m_store, previous, *student);
    }
    if (!CheckRun())
        return 0;
    NotifyClassStudentsUpdated(m_window, m_classid);
    return 0;
}

// --- Starting and stopping ----------------------------------------------------------------------------

bool WebApiClient::StartStudentQuery(const std::string& classid, void* userValue)
{
    // A run that a restart cannot stop in time goes on beside its successor, using this client until
    // it returns: its end is waited for like a request thread's.
    const SharedHandle ended = AddWorkerEndEvent();
    if (!ended)
        return false;
    Utils::ScopedLock guard(m_stuInfoLock);
    if (!m_stuInfoThread || !Utils::StopForRestart(m_stuInfoThread, kRestartWaitMs))
        m_stuInfoThread = new CStuInfoQryThread(this);
    m_stuInfoThread->Prepare(classid, ended);
    m_stuInfoThread->SetCompletionCallback(&OnStudentQueryFailed, userValue);
    if (Utils::RegisterAndStart(m_stuInfoThread))
        return true;
    SetEvent(ended.Get());
    return false;
}

bool WebApiClient::StartStudentPicCache(const std::string& classid, const std::shared_ptr<StudentList>& stored,
                                        const std::shared_ptr<StudentList>& fetched, void* userValue)
{
    if (IsStopping())
        return false;
    Utils::ScopedLock guard(m_stuPicLock);
    if (!m_stuPicThread || !Utils::StopForRestart(m_stuPicThread, kRestartWaitMs))
        m_stuPicThread = new CStuPicCacheThread();
    m_stuPicThread->Prepare(Store(), classid, m_user ? m_user->uid : std::string(), stored, fetched,
                            static_cast<HWND>(userValue));
    return Utils::RegisterAndStart(m_stuPicThread);
}

void WebApiClient::StopStudentThreads()
{
    // Both are only asked to stop here: the end of a query run is among the workers the client waits
    // for, and the picture thread does not use the client. One still running is left to the registry.
    CStuInfoQryThread* info;
    {
        Utils::ScopedLock guard(m_stuInfoLock);
        info = m_stuInfoThread;
        m_stuInfoThread = nullptr;
    }
    if (info)
        Utils::StopThread(info, kRestartWaitMs);
    CStuPicCacheThread* pictures;
    {
        Utils::ScopedLock guard(m_stuPicLock);
        pictures = m_stuPicThread;
        m_stuPicThread = nullptr;
    }
    if (pictures)
        Utils::StopThread(pictures, kRestartWaitMs);
}
