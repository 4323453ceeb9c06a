#pragma once

// Drives the windows of another process the way a user would: finds top-level windows and their
// controls, reads their texts, clicks and types through SendInput (so the input takes the same path as
// a real mouse and keyboard), and answers message boxes. The end-to-end tests link it; the console
// program windriver.exe (WinDriverMain.cpp) offers the same steps to scripts.
//
// Every wait is bounded by the caller's limit; reading a text gives up on a window that does not answer
// within kReplyLimitMs.

#include <windows.h>

#include <string>
#include <vector>

namespace WinDriver {

// A hung window must not hang the driver: its text counts as empty after this long.
constexpr UINT kReplyLimitMs = 2000;

// What a top-level window must match; an empty text or a zero process id matches anything.
struct WindowQuery {
    std::wstring className;
    std::wstring title;
    DWORD processId = 0;
    bool visibleOnly = false;
};

// Top-level windows that match, front to back.
std::vector<HWND> FindWindows(const WindowQuery& query);
// Polls for the first match for up to `timeoutMs`; null when none appeared.
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs);
// True when the window is gone within `timeoutMs`.
bool WaitGone(HWND window, DWORD timeoutMs);

std::wstring ReadText(HWND window);
std::wstring ClassOf(HWND window);

// Every descendant, parents before their children.
std::vector<HWND> Descendants(HWND parent);
// The first descendant of the class (empty: any) whose text, without '&' marks, is `text` (empty: any).
HWND FindControl(HWND parent, const std::wstring& className, const std::wstring& text);

// Brings the window's top-level window to the front and clicks the left button at the centre of the
// window, or at `clientPoint` in its client area.
bool Click(HWND window);
bool ClickAt(HWND window, POINT clientPoint);
// Clicks the control to give it the focus, then types `text`; '\t' and '\n' are the Tab and Enter keys.
bool TypeText(HWND control, const std::wstring& text);

// Waits up to `timeoutMs` for a dialog of the process (class "#32770") that has a button `buttonText`,
// gives its message text (the box's static text) in `message` when asked, and clicks the button; true
// once the box is gone.
bool AnswerBox(DWORD processId, const std::wstring& buttonText, DWORD timeoutMs, std::wstring* message = nullptr);
// Empties the dialog's edit boxes, types `texts` into them in their order and clicks the button `buttonId`;
// false unless the dialog has exactly as many edit boxes as texts.
bool FillEditsAndClick(HWND dialog, const std::vector<std::wstring>& texts, int buttonId);

// Starts `program` with `arguments`: the process's handle (the caller closes it) and id, or null.
HANDLE StartProcess(const std::wstring& program, const std::wstring& arguments, DWORD* processId);
// Writes `text` and a line end to standard output as UTF-8, for the scripts that read the drivers' output.
void PrintLine(const std::wstring& text);

} // namespace WinDriver
