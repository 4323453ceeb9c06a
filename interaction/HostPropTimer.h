#pragma once

// A thread timer of the UI thread (SetTimer without a window) that reaches its popup through a property
// of the overlay window: each tick reads the property and, while it is set, calls `tick` with it. The
// popup removes the property when it stops, so a tick that was already queued finds nothing to do.
//
// Threads: the UI thread only; only the thread that set a thread timer can kill it.

#include <windows.h>

class HostPropTimer {
public:
    using Tick = void (*)(void* popup);

    HostPropTimer() = default;
    ~HostPropTimer() { Stop(); }
    HostPropTimer(const HostPropTimer&) = delete;
    HostPropTimer& operator=(const HostPropTimer&) = delete;

    // Sets the property of `host` to `popup` and starts ticking (after stopping a running timer).
    bool Start(HWND host, const wchar_t* property, void* popup, UINT intervalMs, Tick tick);
    // Kills the timer and removes the property; nothing when not running.
    void Stop();
    bool IsRunning() const { return m_id != 0; }

private:
    UINT_PTR m_id = 0;
};
