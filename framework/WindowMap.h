#pragma once

// The process-wide map from window handle to the framework object that handles its messages. Windows
// live on the UI thread, but worker threads look objects up (a handle posted to them, a window found by
// class name), so every access takes the map's lock.

#include <windows.h>

#include <cstddef>

namespace Win32xx {

class CWnd;

namespace WindowMap {

// False when the handle already belongs to another object.
bool Add(HWND wnd, CWnd* object);
// Removes the entry only while it still names `object`, so a stale owner cannot unmap a newer one.
void Remove(HWND wnd, const CWnd* object);
CWnd* Find(HWND wnd);
size_t Count();

} // namespace WindowMap
} // namespace Win32xx
