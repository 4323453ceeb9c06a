#include "foundation/ThreadRegistry.h"

#include <algorithm>
#include <vector>

namespace Utils {

namespace {

// Rounds of one StopAllThreads: far more than the longest chain of workers that start one another.
constexpr int kMaxStopRounds = 32;

// Waits for all handles, MAXIMUM_WAIT_OBJECTS at a time, within one overall time limit.
DWORD WaitForAll(const std::vector<SharedHandle>& threads, DWORD milliseconds)
{
    const ULONGLONG start = GetTickCount64();
    for (std::size_t first = 0; first < threads.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const std::size_t count = std::min<std::size_t>(MAXIMUM_WAIT_OBJECTS, threads.size() - first);
        std::vector<HANDLE> batch;
        batch.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            batch.push_back(threads[first + i].Get());

        DWORD wait = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            wait = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
        }
        const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(count), batch.data(), TRUE, wait);
        if (result == WAIT_TIMEOUT || result == WAIT_FAILED)
            return result;
    }
    return WAIT_OBJECT_0;
}

} // namespace

ThreadRegistry& ThreadRegistry::Instance()
{
    // Never destroyed: a worker still running while the process exits may yet look itself up.
    static ThreadRegistry* const registry = new ThreadRegistry();
    return *registry;
}

void ThreadRegistry::Add(CThreadBase* thread)
{
    ScopedLock guard(m_lock);
    AddLocked(thread);
}

bool ThreadRegistry::AddAndStart(CThreadBase* thread)
{
    // Started under the lock: a worker registered but not yet started counts as ended, and a
    // DeleteAllThreads on another thread would delete it under the caller's feet.
    ScopedLock guard(m_lock);
    AddLocked(thread);
    return thread->Start();
}

void ThreadRegistry::AddLocked(CThreadBase* thread)
{
    if (!thread->IsRegistered())
        thread->SetAutoDelete(false);
    m_threads.insert(thread);
    thread->SetRegistered(true);
}

bool ThreadRegistry::Contains(CThreadBase* thread)
{
    ScopedLock guard(m_lock);
    return m_threads.count(thread) != 0;
}

std::size_t ThreadRegistry::Count()
{
    ScopedLock guard(m_lock);
    return m_threads.size();
}

bool ThreadRegistry::TakeIfEnded(CThreadBase* thread)
{
    ScopedLock guard(m_lock);
    const auto it = m_threads.find(thread);
    if (it == m_threads.end() || thread->IsRunning())
        return false;
    m_threads.erase(it);
    return true;
}

bool ThreadRegistry::RequestStop(CThreadBase* thread, SharedHandle& handle)
{
    ScopedLock guard(m_lock);
    if (m_threads.count(thread) == 0)
        return false;
    thread->Stop();
    handle = thread->ThreadHandle();
    return true;
}

bool ThreadRegistry::StopThread(CThreadBase* thread, DWORD milliseconds)
{
    SharedHandle handle;
    if (!RequestStop(thread, handle))
        return false;
    // The wait runs outside the lock: the worker may itself register another worker before it ends.
    if (handle && WaitForSingleObject(handle.Get(), milliseconds) == WAIT_TIMEOUT)
        return false;
    if (!TakeIfEnded(thread))
        return false;
    delete thread;
    return true;
}

bool ThreadRegistry::StopForRestart(CThreadBase* thread, DWORD milliseconds)
{
    SharedHandle handle;
    if (!RequestStop(thread, handle))
        return false;
    if (handle && WaitForSingleObject(handle.Get(), milliseconds) == WAIT_TIMEOUT)
        return false;
    return TakeIfEnded(thread);
}

std::vector<SharedHandle> ThreadRegistry::StopRegistered()
{
    std::vector<SharedHandle> running;
    ScopedLock guard(m_lock);
    for (CThreadBase* thread : m_threads) {
        thread->Stop();
        SharedHandle handle = thread->ThreadHandle();
        if (handle)
            running.push_back(handle);
    }
    return running;
}

DWORD ThreadRegistry::StopAllThreads(DWORD milliseconds)
{
    // A worker may register and start another as it stops (the student-information thread starts the
    // picture thread), after the round that stopped it: each round stops what has been registered since,
    // until a round finds nothing running, all within the one time limit.
    const ULONGLONG start = GetTickCount64();
    DWORD result = WAIT_OBJECT_0;
    for (int round = 0;; ++round) {
        const std::vector<SharedHandle> running = StopRegistered();
        if (running.empty()) {
            result = WAIT_OBJECT_0;
            break;
        }
        if (round == kMaxStopRounds) {
            result = WAIT_TIMEOUT;
            break;
        }
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            left = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
        }
        result = WaitForAll(running, left);
        if (result != WAIT_OBJECT_0)
            break;
    }
    DeleteAllThreads();
    return result;
}

void ThreadRegistry::DeleteAllThreads()
{
    std::vector<CThreadBase*> ended;
    {
        ScopedLock guard(m_lock);
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if ((*it)->IsRunning()) {
                ++it;
            } else {
                ended.push_back(*it);
                it = m_threads.erase(it);
            }
        }
    }
    // Destructors of workers run outside the lock, as they may free anything.
    for (CThreadBase* thread : ended)
        delete thread;
}

bool RegisterAndStart(CThreadBase* thread)
{
    return ThreadRegistry::Instance().AddAndStart(thread);
}

bool StopForRestart(CThreadBase* thread, DWORD milliseconds)
{
    return ThreadRegistry::Instance().StopForRestart(thread, milliseconds);
}

bool StopThread(CThreadBase* thread, DWORD milliseconds)
{
    return ThreadRegistry::Instance().StopThread(thread, milliseconds);
}

DWORD StopAllThreads(DWORD milliseconds)
{
    return ThreadRegistry::Instance().StopAllThreads(milliseconds);
}

void DeleteAllThreads()
{
    ThreadRegistry::Instance().DeleteAllThreads();
}

} // namespace Utils
