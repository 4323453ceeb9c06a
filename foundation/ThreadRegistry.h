#pragma once

#include "foundation/CriticalSection.h"
#include "foundation/SharedHandle.h"
#include "foundation/ThreadBase.h"

#include <windows.h>

#include <cstddef>
#include <set>
#include <vector>

namespace Utils {

// The process-wide set of workers that are stopped and deleted together. A registered worker belongs
// to the registry: it is deleted only by StopThread or DeleteAllThreads, and only once its thread has
// ended. A worker that does not end when asked stays registered and is deleted by a later call.
class ThreadRegistry {
public:
    static ThreadRegistry& Instance();

    // Enters the worker (no effect when already present) and marks it registered. A worker not yet
    // registered loses its auto-delete flag, so that only the registry deletes it. Until it is started
    // the registry counts it as ended and may delete it: use AddAndStart for a worker to run.
    void Add(CThreadBase* thread);
    // Add and Start in one step under the registry lock; returns Start's result.
    bool AddAndStart(CThreadBase* thread);
    bool Contains(CThreadBase* thread);
    std::size_t Count();

    bool StopForRestart(CThreadBase* thread, DWORD milliseconds);
    bool StopThread(CThreadBase* thread, DWORD milliseconds);
    DWORD StopAllThreads(DWORD milliseconds);
    void DeleteAllThreads();

private:
    ThreadRegistry() = default;

    void AddLocked(CThreadBase* thread);
    // Asks every registered worker to stop and copies the thread handles of those still running.
    std::vector<SharedHandle> StopRegistered();
    // Asks a registered worker to stop and copies its thread handle; false when it is not registered.
    bool RequestStop(CThreadBase* thread, SharedHandle& handle);

    // Takes the worker out of the set when its thread has ended; true when the caller is to delete it.
    bool TakeIfEnded(CThreadBase* thread);

    CriticalSection m_lock;
    std::set<CThreadBase*> m_threads;
};

// Registers the worker and starts it. Returns Start's result; a worker that fails to start stays
// registered, to be deleted with the others.
bool RegisterAndStart(CThreadBase* thread);

// Before reusing a worker for another run: when the registry still lists it, asks it to stop and
// waits up to `milliseconds`. True when its thread has ended: the worker is then taken out of the
// registry and is the caller's again, to be given its parameters and passed to RegisterAndStart.
// False when the registry no longer lists it (it may have been deleted) or it is still running (it
// stays registered and the registry deletes it once it has ended): the caller creates a new one.
bool StopForRestart(CThreadBase* thread, DWORD milliseconds);

// Asks a registered worker to stop, waits up to `milliseconds`, then deletes it and takes it out of the
// registry. Returns false, touching nothing, when the worker is not registered; returns false and keeps
// it registered when it is still running after the wait.
bool StopThread(CThreadBase* thread, DWORD milliseconds);

// Asks every registered worker to stop, waits up to `milliseconds` in all for those still running, then
// deletes every worker that has ended. A worker registered while the others stop (one that starts
// another as it ends) is stopped and waited for too. Returns WAIT_OBJECT_0 when all have ended (also when none was
// registered), WAIT_TIMEOUT when some still run (they stay registered), WAIT_FAILED when a wait failed.
DWORD StopAllThreads(DWORD milliseconds);

// Deletes every registered worker whose thread has ended and takes it out of the registry; workers
// still running stay registered.
void DeleteAllThreads();

} // namespace Utils
