/*
 * Runs thread timers whose callback carries nothing but an id. Start records the host, property
 * and tick function under that id, OnTimerTick looks them up and fetches the popup from the window
 * property, and Stop takes both away.
 */
#include "interaction/HostPropTimer.h"

#include <map>

namespace {

struct TimerTarget {
    HWND host;
    const wchar_t* property;
    HostPropTimer::Tick tick;
};

// The running timers by id; the UI thread only, like the timers themselves.
std::map<UINT_PTR, TimerTarget>& Targets()
{
    static std::map<UINT_PTR, TimerTarget> targets;
    return targets;
}

void CALLBACK OnTimerTick(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto found = Targets().find(id);
    if (found == Targets().end())
        return;
    // A copy, because the tick may call Stop, which erases the map entry.
    const TimerTarget target = found->second;
    if (void* popup = ::GetPropW(target.host, target.property))
        target.tick(popup);
}

} // namespace

bool HostPropTimer::Start(HWND host, const wchar_t* property, void* popup, UINT intervalMs, Tick tick)
{
    Stop();
    if (!host || !::SetPropW(host, property, popup))
        return false;
    // Without a window the system chooses the id, which becomes the map key.
    m_id = ::SetTimer(nullptr, 0, intervalMs, &OnTimerTick);
    if (!m_id) {
        ::RemovePropW(host, property);
        return false;
    }
    Targets()[m_id] = TimerTarget{host, property, tick};
    return true;
}

void HostPropTimer::Stop()
{
    if (!m_id)
        return;
    ::KillTimer(nullptr, m_id);
    const auto found = Targets().find(m_id);
    if (found != Targets().end()) {
        ::RemovePropW(found->second.host, found->second.property);
        Targets().erase(found);
    }
    m_id = 0;
}
