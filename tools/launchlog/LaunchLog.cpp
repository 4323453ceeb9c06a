// The launch recorder: a GUI program that stands in for a program another one starts (the bundled
// browser, the installer). It appends one line, its own path and its whole command line, to the file
// that OLVIX_LAUNCH_LOG names, then stays up for OLVIX_LAUNCH_STAY_MS milliseconds (none when unset), or,
// with OLVIX_LAUNCH_UNTIL naming an event, until the test sets that event, so a test can see both what was
// started and that it was still running. With OLVIX_LAUNCH_HOLD set to 1 it holds the file its first
// argument names open for writing, unshared, for that stay, as a recording program holds its video until
// it has finished it.

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

// A stand-in never outlives a test by much, whatever the environment asks for.
const DWORD kLongestStayMs = 60000;

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}

// Appends whole lines; several recorders may write to one log at the same time.
bool AppendLine(const std::wstring& logPath, const std::string& line)
{
    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size();
}

// Opens the file of the first argument as its writer does: no one else may open it meanwhile.
HANDLE HoldFirstArgument()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return INVALID_HANDLE_VALUE;
    const HANDLE file = count > 1
        ? CreateFileW(arguments[1], GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
        : INVALID_HANDLE_VALUE;
    LocalFree(arguments);
    return file;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t self[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    const std::wstring logPath = Environment(L"OLVIX_LAUNCH_LOG");
    if (logPath.empty())
        return 2;
    // Held before the line is logged, so a test that has seen the line knows the file is held.
    const HANDLE held = Environment(L"OLVIX_LAUNCH_HOLD") == L"1" ? HoldFirstArgument() : INVALID_HANDLE_VALUE;
    if (!AppendLine(logPath, Utf8(self) + "\t" + Utf8(GetCommandLineW()) + "\r\n"))
        return 1;
    const std::wstring until = Environment(L"OLVIX_LAUNCH_UNTIL");
    const std::wstring stay = Environment(L"OLVIX_LAUNCH_STAY_MS");
    if (!until.empty()) {
        // Waited for as the test's own event, even when the test has let go before the stand-in looks.
        const HANDLE released = CreateEventW(nullptr, TRUE, FALSE, until.c_str());
        if (released) {
            WaitForSingleObject(released, kLongestStayMs);
            CloseHandle(released);
        }
    } else {
        const unsigned long stayMs = stay.empty() ? 0 : wcstoul(stay.c_str(), nullptr, 10);
        Sleep(stayMs < kLongestStayMs ? stayMs : kLongestStayMs);
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return 0;
}
