#pragma once

#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/SharedHandle.h"

#include <windows.h>

namespace Utils {

// Base of every long-lived worker. The owner moves it between run and pause and asks it to stop
// through the run control; the worker checks the state at each step of Run (CheckRun). Stopping is
// always cooperative: nothing here kills a thread.
class CThreadBase : public CThreadRunCtrol {
public:
    typedef void (*CompletionCallback)(CThreadBase* thread, void* userValue);

    CThreadBase(int priority, bool autoDelete);
    // Never stops the thread: whoever deletes a worker stops it and waits for it first.
    virtual ~CThreadBase();

    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    virtual unsigned Run() = 0;
    virtual void Resume();
    virtual void Suspend();
    // Waits for the thread to end. On time-out the worker is asked to stop (it leaves Run at its next
    // check) and WAIT_TIMEOUT is returned; without a thread the result is WAIT_FAILED at once.
    virtual DWORD Wait(DWORD milliseconds);
    virtual void Stop();
    virtual void Pause();
    virtual void Continue();

    // Creates the thread (again, once a previous run has ended). A stop state left by the previous run
    // becomes run; a pause is kept. Returns false when the thread could not be created or the previous
    // run is still going.
    bool Start();

    // True while a thread started by Start has not finished Run.
    bool IsRunning() const;
    // A copy of the thread handle that stays valid while the caller waits on it; empty when no
    // thread runs.
    SharedHandle ThreadHandle() const;
    unsigned ThreadId() const { return m_threadId; }

    bool AutoDelete() const;
    void SetAutoDelete(bool autoDelete);
    bool IsRegistered() const { return m_registered; }
    void SetRegistered(bool registered) { m_registered = registered; }

    void SetCompletionCallback(CompletionCallback callback, void* userValue);
    CompletionCallback Callback() const { return m_callback; }
    void* UserValue() const { return m_userValue; }

private:
    static unsigned __stdcall ThreadProc(void* param);

    // Guards the thread handle and the auto-delete flag, which the thread reads as it finishes.
    mutable CriticalSection m_lock;
    unsigned m_threadId;
    SharedHandle m_thread;
    bool m_autoDelete;
    bool m_registered;
    int m_priority;
    CompletionCallback m_callback;
    void* m_userValue;
};

} // namespace Utils
