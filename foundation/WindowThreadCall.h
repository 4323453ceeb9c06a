#pragma once

// Calling into a window from another thread. Windows belong to the UI thread; a worker that must reach
// one (read a control, change the window's state) hands the work to that thread instead of touching the
// window itself, and never waits longer than it can afford.

#include <windows.h>

#include <functional>

namespace Utils {

// Runs `fn` on the thread that owns `window` and returns true once it has run. When that thread does
// not take the call within `ms` milliseconds (busy, hung, or the window is gone or belongs to another
// process), `fail` runs on the calling thread instead, false is returned, and `fn` never runs, not even
// later. A call that started within the time is waited for until it ends. Called on the window's own
// thread, `fn` runs at once.
bool CallOnWindowThread(HWND window, const std::function<void()>& fn, DWORD ms,
                        const std::function<void()>& fail = std::function<void()>());

} // namespace Utils
