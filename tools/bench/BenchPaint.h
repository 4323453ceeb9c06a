#pragma once

// Waiting for a window to be drawn, for figures that run until what a user sees is on the screen.

#include <windows.h>

namespace Bench {

// Handles this thread's messages until neither the window nor any other window of this thread has a
// paint pending (at most 10 s), then flushes GDI's batch. Timers are handled meanwhile but not waited for:
// an overlay's clock would never let the queue empty.
inline void PumpUntilDrawn(HWND wnd)
{
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!GetUpdateRect(wnd, nullptr, FALSE) && !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT))
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    GdiFlush();
}

} // namespace Bench
