// windriver.exe: the window driver's steps for scripts. Run it under the same Wine prefix (or Windows
// session) as the program it drives; texts are read and printed as UTF-8, window handles as hexadecimal.
//
//   windriver find [--class C] [--title T] [--pid P] [--visible] [--timeout MS]   the first match's handle
//   windriver text HWND                                                          the window's text
//   windriver controls HWND                     one line per descendant: handle, class, text (tab-separated)
//   windriver click HWND [X Y]                  left click at the centre, or at a point of the client area
//   windriver type HWND TEXT                    click the control, then type (\t Tab, \n Enter)
//   windriver answer PID BUTTON [--timeout MS]  click BUTTON of the process's message box; prints its text
//
// Exit code 0 when the step succeeded, 1 when the window or box was not found or the input was refused,
// 2 for a command line that is not one of the above.

#include "tests/support/windriver/WinDriver.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const int kDone = 0;
const int kFailed = 1;
const int kUsage = 2;

const DWORD kDefaultTimeoutMs = 5000;

std::wstring Handle(HWND window)
{
    wchar_t text[32] = {};
    swprintf(text, 32, L"0x%llx", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
    return text;
}

bool ParseNumber(const std::wstring& text, unsigned long long& value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    value = wcstoull(text.c_str(), &end, 0);
    return end != nullptr && *end == L'\0';
}

bool ParseWindow(const std::wstring& text, HWND& window)
{
    unsigned long long value = 0;
    if (!ParseNumber(text, value))
        return false;
    window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
    return IsWindow(window) != FALSE;
}

// "--timeout MS" anywhere after the command; removed from the arguments.
bool TakeTimeout(std::vector<std::wstring>& arguments, DWORD& timeoutMs)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != L"--timeout")
            continue;
        unsigned long long value = 0;
        if (i + 1 >= arguments.size() || !ParseNumber(arguments[i + 1], value))
            return false;
        timeoutMs = static_cast<DWORD>(value);
        arguments.erase(arguments.begin() + i, arguments.begin() + i + 2);
        return true;
    }
    return true;
}

int Find(const std::vector<std::wstring>& arguments, DWORD timeoutMs)
{
    WinDriver::WindowQuery query;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        unsigned long long pid = 0;
        if (arguments[i] == L"--visible")
            query.visibleOnly = true;
        else if (arguments[i] == L"--class" && hasValue)
            query.className = arguments[++i];
        else if (arguments[i] == L"--title" && hasValue)
            query.title = arguments[++i];
        else if (arguments[i] == L"--pid" && hasValue && ParseNumber(arguments[++i], pid))
            query.processId = static_cast<DWORD>(pid);
        else
            return kUsage;
    }
    HWND window = WinDriver::WaitForWindow(query, timeoutMs);
    if (window == nullptr)
        return kFailed;
    WinDriver::PrintLine(Handle(window));
    return kDone;
}

int Controls(HWND parent)
{
    for (HWND child : WinDriver::Descendants(parent))
        WinDriver::PrintLine(Handle(child) + L"\t" + WinDriver::ClassOf(child) + L"\t" + WinDriver::ReadText(child));
    return kDone;
}

int Run(std::vector<std::wstring> arguments)
{
    DWORD timeoutMs = kDefaultTimeoutMs;
    if (arguments.empty() || !TakeTimeout(arguments, timeoutMs))
        return kUsage;
    const std::wstring command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == L"find")
        return Find(arguments, timeoutMs);
    if (command == L"answer") {
        unsigned long long pid = 0;
        if (arguments.size() != 2 || !ParseNumber(arguments[0], pid))
            return kUsage;
        std::wstring message;
        if (!WinDriver::AnswerBox(static_cast<DWORD>(pid), arguments[1], timeoutMs, &message))
            return kFailed;
        WinDriver::PrintLine(message);
        return kDone;
    }
    HWND window = nullptr;
    if (arguments.empty())
        return kUsage;
    if (!ParseWindow(arguments[0], window))
        return kFailed;
    if (command == L"text" && arguments.size() == 1) {
        WinDriver::PrintLine(WinDriver::ReadText(window));
        return kDone;
    }
    if (command == L"controls" && arguments.size() == 1)
        return Controls(window);
    if (command == L"click" && arguments.size() == 1)
        return WinDriver::Click(window) ? kDone : kFailed;
    if (command == L"click" && arguments.size() == 3) {
        unsigned long long x = 0;
        unsigned long long y = 0;
        if (!ParseNumber(arguments[1], x) || !ParseNumber(arguments[2], y))
            return kUsage;
        return WinDriver::ClickAt(window, POINT{static_cast<LONG>(x), static_cast<LONG>(y)}) ? kDone : kFailed;
    }
    if (command == L"type" && arguments.size() == 2) {
        std::wstring text;
        for (size_t i = 0; i < arguments[1].size(); ++i) {
            const wchar_t next = i + 1 < arguments[1].size() ? arguments[1][i + 1] : L'\0';
            if (arguments[1][i] == L'\\' && (next == L't' || next == L'n')) {
                text.push_back(next == L't' ? L'\t' : L'\n');
                ++i;
            } else {
                text.push_back(arguments[1][i]);
            }
        }
        return WinDriver::TypeText(window, text) ? kDone : kFailed;
    }
    return kUsage;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    return Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
