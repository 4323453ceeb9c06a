#pragma once

// Whether the program's windows are drawn, as seen from outside the program: a window counts as drawn
// whole once it is shown and neither it nor any of its shown controls still has a part waiting for
// WM_PAINT; the lesson window's loading mark is a layered window of its own over the window's client area.

#include <windows.h>

namespace E2E {

// Shown, with nothing of it or of its shown descendants left to paint.
bool DrawnWhole(HWND window);
// The window itself or the first shown descendant with a part left to paint, else null.
HWND FirstUnpainted(HWND window);

// The loading mark shown over the client area of `lesson`, else null.
HWND ShownLoadingMark(DWORD processId, HWND lesson);

// True when the window's thread handles a message within `timeoutMs`: the window answers.
bool Answers(HWND window, UINT timeoutMs);

} // namespace E2E
