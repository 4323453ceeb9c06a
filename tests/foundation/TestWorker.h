#pragma once

#include "foundation/ThreadBase.h"

#include <windows.h>

#include <atomic>
#include <climits>

// What a TestWorker reports to its test; outlives the worker, which may be deleted by the registry.
struct WorkerProbe {
    std::atomic<int> steps{0};
    std::atomic<int> deleted{0};
};

// A manual-reset event owned by a test, created non-signalled.
class TestGate {
public:
    TestGate() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { }
    ~TestGate() { CloseHandle(m_handle); }
    TestGate(const TestGate&) = delete;
    TestGate& operator=(const TestGate&) = delete;

    void Open() { SetEvent(m_handle); }
    HANDLE Handle() const { return m_handle; }
    bool WaitOpen(DWORD milliseconds) const { return WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE m_handle;
};

// A worker that does up to maxSteps steps, checking its run state before each. A step may hold a
// critical section and wait for a gate, to play a worker busy with a file or a lock.
class TestWorker : public Utils::CThreadBase {
public:
    explicit TestWorker(WorkerProbe& probe, int maxSteps = INT_MAX, bool autoDelete = false)
        : CThreadBase(0, autoDelete), m_probe(probe), m_maxSteps(maxSteps)
    {
    }
    ~TestWorker() override { ++m_probe.deleted; }

    // Each step waits for `gate` (and holds `lock` while it waits); `entered` is opened when a step
    // starts waiting.
    void SlowSteps(HANDLE gate, CRITICAL_SECTION* lock, TestGate* entered)
    {
        m_gate = gate;
        m_lock = lock;
        m_entered = entered;
    }

    unsigned Run() override
    {
        for (int i = 0; i < m_maxSteps; ++i) {
            if (!CheckRun())
                return 3;
            if (m_gate != nullptr) {
                if (m_lock != nullptr)
                    EnterCriticalSection(m_lock);
                if (m_entered != nullptr)
                    m_entered->Open();
                WaitForSingleObject(m_gate, INFINITE);
                if (m_lock != nullptr)
                    LeaveCriticalSection(m_lock);
            }
            ++m_probe.steps;
            Sleep(1);
        }
        return 0;
    }

private:
    WorkerProbe& m_probe;
    int m_maxSteps;
    HANDLE m_gate = nullptr;
    CRITICAL_SECTION* m_lock = nullptr;
    TestGate* m_entered = nullptr;
};

// Waits for the worker's thread to end. Wait itself reports WAIT_FAILED when the thread has already
// released its handle, so both results count as ended.
inline bool EndsWithin(Utils::CThreadBase& worker, DWORD milliseconds)
{
    const DWORD result = worker.Wait(milliseconds);
    return (result == WAIT_OBJECT_0 || result == WAIT_FAILED) && !worker.IsRunning();
}

// Polls `condition` every few milliseconds for up to `milliseconds`.
template<class Condition> bool WaitUntil(Condition condition, DWORD milliseconds = 5000)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(2);
    }
    return true;
}
