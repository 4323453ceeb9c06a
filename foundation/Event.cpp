/*
 * Wraps a Win32 event and uses it to gate worker threads: SetState publishes a state and opens or
 * closes the event, and CheckRun blocks on it while paused.
 */
#include "foundation/Event.h"

namespace Utils {

CEvent::CEvent()
    : m_handle(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_alreadyExisted(m_handle != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0)
{
}

CEvent::~CEvent()
{
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

DWORD CEvent::Wait(DWORD milliseconds)
{
    return WaitForSingleObject(m_handle, milliseconds);
}

void CEvent::Set()
{
    SetEvent(m_handle);
}

void CEvent::Reset()
{
    ResetEvent(m_handle);
}

void CThreadRunCtrol::SetState(int state)
{
    m_state.store(state);
    if (state == kRunStatePause)
        m_runEvent.Reset();
    else
        m_runEvent.Set();
}

bool CThreadRunCtrol::CheckRun()
{
    if (GetState() == kRunStatePause)
        m_runEvent.Wait(INFINITE);
    // The state is read again because a pause can end in a stop as well as in a run.
    return GetState() != kRunStateStop;
}

} // namespace Utils
