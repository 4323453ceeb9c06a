/*
 * Tells from outside the program whether its windows have finished painting, by asking Windows for
 * their update regions instead of looking at pixels. The loading mark is found by its place: it
 * covers exactly the lesson's client area on the screen.
 */
#include "tests/e2e/WindowDrawing.h"

#include "tests/support/windriver/WinDriver.h"

namespace E2E {

namespace {

// The class of the program's layered windows, the loading mark among them.
const wchar_t kLayeredClass[] = L"QmLayeredWnd";

// `param` holds the address of the caller's HWND; returning FALSE ends the enumeration, so the
// first match is the one kept.
BOOL CALLBACK FindUnpainted(HWND wnd, LPARAM param)
{
    if (IsWindowVisible(wnd) && GetUpdateRect(wnd, nullptr, FALSE)) {
        *reinterpret_cast<HWND*>(param) = wnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

bool DrawnWhole(HWND window)
{
    return IsWindowVisible(window) && FirstUnpainted(window) == nullptr;
}

HWND FirstUnpainted(HWND window)
{
    if (GetUpdateRect(window, nullptr, FALSE))
        return window;
    HWND unpainted = nullptr;
    EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return unpainted;
}

HWND ShownLoadingMark(DWORD processId, HWND lesson)
{
    RECT client = {};
    if (!GetClientRect(lesson, &client))
        return nullptr;
    // Both corners go to screen coordinates, the ones GetWindowRect gives below.
    MapWindowPoints(lesson, nullptr, reinterpret_cast<POINT*>(&client), 2);
    WinDriver::WindowQuery query;
    query.className = kLayeredClass;
    query.processId = processId;
    query.visibleOnly = true;
    for (HWND wnd : WinDriver::FindWindows(query)) {
        RECT box = {};
        GetWindowRect(wnd, &box);
        if (EqualRect(&box, &client))
            return wnd;
    }
    return nullptr;
}

bool Answers(HWND window, UINT timeoutMs)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

} // namespace E2E
