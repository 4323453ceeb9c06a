#include "foundation/ThreadBase.h"

#include <process.h>

namespace Utils {

namespace {

bool HandleStillRuns(HANDLE thread)
{
    return thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
}

} // namespace

CThreadBase::CThreadBase(int priority, bool autoDelete)
    : m_threadId(0), m_autoDelete(autoDelete), m_registered(false), m_priority(priority), m_callback(nullptr),
      m_userValue(nullptr)
{
}

CThreadBase::~CThreadBase() = default;

void CThreadBase::Resume()
{
    const SharedHandle thread = ThreadHandle();
    if (thread)
        ResumeThread(thread.Get());
}

void CThreadBase::Suspend()
{
    const SharedHandle thread = ThreadHandle();
    if (thread)
        SuspendThread(thread.Get());
}

DWORD CThreadBase::Wait(DWORD milliseconds)
{
    // Our own copy keeps the handle open even if the thread releases its reference meanwhile.
    const SharedHandle thread = ThreadHandle();
    if (!thread)
        return WAIT_FAILED;
    const DWORD result = WaitForSingleObject(thread.Get(), milliseconds);
    if (result == WAIT_TIMEOUT) {
        // Killing the thread could leave a lock, a file or the heap in a broken state; it is asked to
        // leave Run at its next check instead, and the caller learns that it has not ended yet.
        Stop();
    }
    return result;
}

void CThreadBase::Stop()
{
    SetState(kRunStateStop);
}

void CThreadBase::Pause()
{
    SetState(kRunStatePause);
}

void CThreadBase::Continue()
{
    SetState(kRunStateRun);
}

bool CThreadBase::Start()
{
    ScopedLock guard(m_lock);
    if (HandleStillRuns(m_thread.Get()))
        return false;
    unsigned threadId = 0;
    const HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &CThreadBase::ThreadProc, this, CREATE_SUSPENDED, &threadId));
    m_thread.Assign(thread);
    if (thread == nullptr)
        return false;
    m_threadId = threadId;
    // A stop request belongs to the run it ended; a pause set before the start is kept.
    if (GetState() == kRunStateStop)
        SetState(kRunStateRun);
    SetThreadPriority(thread, m_priority);
    ResumeThread(thread);
    return true;
}

bool CThreadBase::IsRunning() const
{
    ScopedLock guard(m_lock);
    return HandleStillRuns(m_thread.Get());
}

SharedHandle CThreadBase::ThreadHandle() const
{
    ScopedLock guard(m_lock);
    return m_thread;
}

bool CThreadBase::AutoDelete() const
{
    ScopedLock guard(m_lock);
    return m_autoDelete;
}

void CThreadBase::SetAutoDelete(bool autoDelete)
{
    ScopedLock guard(m_lock);
    m_autoDelete = autoDelete;
}

void CThreadBase::SetCompletionCallback(CompletionCallback callback, void* userValue)
{
    m_callback = callback;
    m_userValue = userValue;
}

unsigned __stdcall CThreadBase::ThreadProc(void* param)
{
    CThreadBase* self = static_cast<CThreadBase*>(param);
    const unsigned result = self->Run();
    bool deleteSelf = false;
    {
        // Once the handle is released the owner or the registry may delete the object at any moment,
        // so the flag is read in the same step and the object is not touched afterwards.
        ScopedLock guard(self->m_lock);
        deleteSelf = self->m_autoDelete;
        self->m_thread.Assign(nullptr);
    }
    if (deleteSelf)
        delete self;
    return result;
}

} // namespace Utils
