#pragma once

#include <windows.h>

#include <atomic>

namespace Utils {

// Holder of an unnamed manual-reset Win32 event, created signalled.
class CEvent {
public:
    CEvent();
    virtual ~CEvent();

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // The WaitForSingleObject result for the event.
    virtual DWORD Wait(DWORD milliseconds);

    void Set();
    void Reset();

    HANDLE Handle() const { return m_handle; }
    // Non-zero when CreateEventW handed back an event that existed before.
    int AlreadyExisted() const { return m_alreadyExisted; }

private:
    HANDLE m_handle;
    int m_alreadyExisted;
};

// Run states of a CThreadRunCtrol.
enum RunState {
    kRunStateCreated = 0,
    kRunStatePause = 1,
    kRunStateRun = 2,
    kRunStateStop = 3,
};

// A run state and the event that releases whoever waits on it: the event is reset while paused (1)
// and set otherwise, so both run (2) and stop (3) release a waiting worker. The owner writes the
// state; workers read it at each step and wait on the event while paused.
class CThreadRunCtrol {
public:
    CThreadRunCtrol() = default;

    int GetState() const { return m_state.load(); }
    // Writes the state first, then resets the event for pause and sets it for any other state.
    void SetState(int state);

    // The worker's check at each step: while paused, waits until the owner continues or stops it.
    // Returns false when the owner has asked to stop.
    bool CheckRun();

    CEvent& RunEvent() { return m_runEvent; }

private:
    std::atomic<int> m_state{kRunStateCreated};
    CEvent m_runEvent;
};

} // namespace Utils
