#include "tests/e2e/LessonDriving.h"

#include "tests/support/windriver/WinDriver.h"

#include <algorithm>

namespace E2E {

namespace {

const DWORD kPollMs = 100;

} // namespace

HWND WaitForDialog(DWORD processId, const std::function<bool(HWND)>& match, DWORD timeoutMs)
{
    WinDriver::WindowQuery query;
    query.className = L"#32770";
    query.processId = processId;
    query.visibleOnly = true;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < deadline) {
        for (HWND wnd : WinDriver::FindWindows(query))
            if (match(wnd))
                return wnd;
        Sleep(kPollMs);
    }
    return nullptr;
}

HWND DescendantById(HWND parent, int id)
{
    for (HWND control : WinDriver::Descendants(parent))
        if (GetDlgCtrlID(control) == id)
            return control;
    return nullptr;
}

std::vector<HWND> ResourceRowsTopDown(HWND lesson, int checkBoxId)
{
    std::vector<HWND> rows;
    for (HWND control : WinDriver::Descendants(lesson))
        if (GetDlgCtrlID(control) == checkBoxId && IsWindowVisible(control))
            rows.push_back(GetParent(control));
    const auto top = [](HWND wnd) {
        RECT box = {};
        GetWindowRect(wnd, &box);
        return box.top;
    };
    std::sort(rows.begin(), rows.end(), [&](HWND a, HWND b) { return top(a) < top(b); });
    return rows;
}

bool SignInAs(HWND login, const std::wstring& account, const std::wstring& password, int buttonId)
{
    std::vector<HWND> edits;
    for (HWND control : WinDriver::Descendants(login))
        if (WinDriver::ClassOf(control) == L"Edit")
            edits.push_back(control);
    return edits.size() == 2 && WinDriver::TypeText(edits[0], account) && WinDriver::TypeText(edits[1], password) &&
        WinDriver::Click(GetDlgItem(login, buttonId));
}

} // namespace E2E
