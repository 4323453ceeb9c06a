/*
 * Finds, reads and operates windows of other processes as a user would, with injected mouse and
 * keyboard input. Searches collect handles through the system's enumeration callbacks, and waits
 * poll until a deadline. Clicking and typing go to whatever is in front on the shared desktop, so
 * a target must be visible and two drivers must not work at once. Handles can go stale between
 * calls, which is why failures come back as empty, null or false results.
 */
#include "tests/support/windriver/WinDriver.h"

#include <algorithm>

namespace WinDriver {

namespace {

const DWORD kPollMs = 50;

// Absolute mouse coordinates run from 0 to 65535 over the primary screen.
LONG ToAbsolute(int value, int screenSize)
{
    // Guards the division below, which takes the size less one.
    if (screenSize <= 1)
        return 0;
    // Half the divisor is added to round to the nearest step. On a screen 1920 wide, x = 960 gives
    // (62913600 + 959) / 1919 = 32785, and the last pixel, 1919, gives exactly 65535.
    return static_cast<LONG>((static_cast<long long>(value) * 65535 + (screenSize - 1) / 2) / (screenSize - 1));
}

// A caption "&OK" compares as "OK". FindControl strips both sides, so a caller may write the text
// with or without the mark.
std::wstring WithoutMnemonics(std::wstring text)
{
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

// Fields left empty or 0 do not filter. The title comes last because reading it sends messages to
// the other program and may wait for an answer; the tests before it spare most windows that.
bool Matches(HWND window, const WindowQuery& query)
{
    if (query.visibleOnly && !IsWindowVisible(window))
        return false;
    if (query.processId != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != query.processId)
            return false;
    }
    if (!query.className.empty() && ClassOf(window) != query.className)
        return false;
    return query.title.empty() || ReadText(window) == query.title;
}

// An enumeration callback gets a single LPARAM, so the query and the result list travel together
// behind one pointer.
struct Collected {
    const WindowQuery* query;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context)
{
    auto* collected = reinterpret_cast<Collected*>(context);
    if (Matches(window, *collected->query))
        collected->windows.push_back(window);
    // TRUE asks for the next window; FALSE would end the enumeration.
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context)
{
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

// All events go in one SendInput call, so no other input gets between a press and its release. A
// smaller count than asked means that the system blocked some. Nothing to send counts as success,
// as when an empty text is typed.
bool Send(std::vector<INPUT>& inputs)
{
    if (inputs.empty())
        return true;
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

INPUT KeyInput(WORD virtualKey, WORD scanCode, DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = scanCode;
    input.ki.dwFlags = flags;
    return input;
}

} // namespace

std::vector<HWND> FindWindows(const WindowQuery& query)
{
    // The query is held by pointer, which is fine as EnumWindows returns only after the last
    // callback.
    Collected collected = {&query, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&collected));
    return collected.windows;
}

HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // Looks before it checks the time, so even a limit of 0 makes one attempt.
    for (;;) {
        const std::vector<HWND> found = FindWindows(query);
        if (!found.empty())
            return found.front();
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(kPollMs);
    }
}

// Gone means destroyed: a window that is only hidden still counts as there.
bool WaitGone(HWND window, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (IsWindow(window)) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollMs);
    }
    return true;
}

// The messages are sent directly because GetWindowText does not fetch a control's text from
// another process. The time limit keeps a hung program from blocking the caller; a window that
// fails to answer reads as "", the same as one without text.
std::wstring ReadText(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kReplyLimitMs, &length))
        return std::wstring();
    // One more character than the length, for the terminating null that WM_GETTEXT writes.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                             kReplyLimitMs, &copied))
        return std::wstring();
    // The text can change between the two messages. If 5 characters were announced and 3 copied, 3
    // are kept; the terminator is cut off in any case.
    text.resize(std::min<size_t>(copied, length));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, length > 0 ? length : 0);
}

// EnumChildWindows goes down through grandchildren too, so no recursion is needed here.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// Either filter may be empty. The first match in enumeration order wins, so an empty text takes
// the first control of the class.
HWND FindControl(HWND parent, const std::wstring& className, const std::wstring& text)
{
    for (HWND child : Descendants(parent)) {
        // Window class names do not depend on case in Windows, hence the comparison without it.
        if (!className.empty() && lstrcmpiW(ClassOf(child).c_str(), className.c_str()) != 0)
            continue;
        if (text.empty() || WithoutMnemonics(ReadText(child)) == WithoutMnemonics(text))
            return child;
    }
    return nullptr;
}

bool Click(HWND window)
{
    RECT client = {};
    if (!GetClientRect(window, &client))
        return false;
    // A null or dead handle has already failed in GetClientRect, so callers may pass on a lookup's
    // result unchecked.
    return ClickAt(window, POINT{(client.right - client.left) / 2, (client.bottom - client.top) / 2});
}

bool ClickAt(HWND window, POINT clientPoint)
{
    if (!IsWindow(window))
        return false;
    HWND root = GetAncestor(window, GA_ROOT);
    // A click lands on whatever window is on top at that point, so the target's top-level window
    // is brought forward first.
    SetForegroundWindow(root != nullptr ? root : window);
    POINT screen = clientPoint;
    if (!ClientToScreen(window, &screen))
        return false;
    // With the buttons swapped, the system treats an injected right press as the primary click.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    // Three events: move, press, release. Each carries the same position, so the press and the
    // release meet the same spot even if the pointer was moved in between.
    std::vector<INPUT> inputs(3);
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = ToAbsolute(screen.x, GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = ToAbsolute(screen.y, GetSystemMetrics(SM_CYSCREEN));
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    inputs[1].mi.dwFlags |= swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    return Send(inputs);
}

bool TypeText(HWND control, const std::wstring& text)
{
    // The click gives the control the keyboard focus; the characters then go to whichever window
    // has it.
    if (!Click(control))
        return false;
    std::vector<INPUT> inputs;
    for (wchar_t character : text) {
        // Tab and line feed are sent as real keys, so that a dialog can move its focus or take the
        // default button on them.
        const WORD key = character == L'\t' ? VK_TAB : character == L'\n' ? VK_RETURN : 0;
        if (key != 0) {
            inputs.push_back(KeyInput(key, 0, 0));
            inputs.push_back(KeyInput(key, 0, KEYEVENTF_KEYUP));
        } else {
            // For a Unicode event the virtual key must be 0 and the scan code holds the UTF-16
            // unit. A character outside the basic plane goes out as its two surrogates, one after
            // the other.
            inputs.push_back(KeyInput(0, character, KEYEVENTF_UNICODE));
            inputs.push_back(KeyInput(0, character, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
        }
    }
    return Send(inputs);
}

bool AnswerBox(DWORD processId, const std::wstring& buttonText, DWORD timeoutMs, std::wstring* message)
{
    // The static text of a message box has this control id.
    const int kBoxTextId = 0xFFFF;
    // A box closes within this long once its button is pressed, even while the display is slow to
    // take a hidden window (up to 2 s under a display without a window manager).
    const DWORD kClickTakenMs = 5000;
    WindowQuery query;
    query.className = L"#32770";
    query.processId = processId;
    query.visibleOnly = true;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        for (HWND box : FindWindows(query)) {
            HWND button = FindControl(box, L"Button", buttonText);
            // Other dialogs of the process may be open as well; one without the wanted button is
            // passed over and the search goes on.
            if (button == nullptr)
                continue;
            // Read before the click, since the box and its text are gone afterwards.
            if (message != nullptr)
                *message = ReadText(GetDlgItem(box, kBoxTextId));
            if (!Click(button))
                return false;
            if (WaitGone(box, kClickTakenMs))
                return true;
            // The click went astray (a window raised over the box as it was sent): press the button
            // itself. A posted press dies with the box, where a second click might land on what is
            // under it.
            PostMessageW(button, BM_CLICK, 0, 0);
            // After the second press the result is final: no other box is tried, even with time
            // left before the deadline.
            return WaitGone(box, kClickTakenMs);
        }
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollMs);
    }
}

bool FillEditsAndClick(HWND dialog, const std::vector<std::wstring>& texts, int buttonId)
{
    std::vector<HWND> edits;
    for (HWND control : Descendants(dialog))
        if (ClassOf(control) == L"Edit")
            edits.push_back(control);
    // The texts are matched to the boxes by order alone, so a different number of boxes ends the
    // call before anything is changed.
    if (edits.size() != texts.size())
        return false;
    // A dialog may show what it held last time (the last account signed in); typing adds to what a box holds.
    for (HWND edit : edits)
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // Typing starts only when all boxes are empty. A failure halfway leaves the earlier boxes
    // filled and the button not pressed.
    for (size_t i = 0; i < edits.size(); ++i)
        if (!TypeText(edits[i], texts[i]))
            return false;
    // GetDlgItem looks at direct children only. An unknown id gives null, which makes Click return
    // false.
    return Click(GetDlgItem(dialog, buttonId));
}

// The caller owns the returned process handle and must close it; null means the program did not
// start.
HANDLE StartProcess(const std::wstring& program, const std::wstring& arguments, DWORD* processId)
{
    // The quotes keep a path with spaces together as the first argument. The string is not const
    // because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return nullptr;
    // Closing the handle does not end the thread; it only gives up a reference nobody here needs.
    CloseHandle(info.hThread);
    if (processId != nullptr)
        *processId = info.dwProcessId;
    return info.hProcess;
}

// Writes UTF-8 straight to the standard output handle, whatever the console's code page or the C
// runtime's locale. It bypasses the buffer of printf, so text waiting there can come out after
// this line.
void PrintLine(const std::wstring& text)
{
    const std::wstring line = text + L"\n";
    // The first call only measures. As the length is given explicitly, the size counts no
    // terminating null and none is written.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &bytes[0], size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace WinDriver
