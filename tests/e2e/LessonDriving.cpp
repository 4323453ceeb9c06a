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

HWND TeachClass(DWORD processId, HWND client, int tileId, const std::wstring& className, DWORD timeoutMs)
{
    const HWND tile = DescendantById(client, tileId);
    if (tile == nullptr)
        return nullptr;
    SendMessageW(tile, BM_CLICK, 0, 0);
    HWND classButton = nullptr;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (classButton == nullptr && GetTickCount64() < deadline) {
        for (HWND control : WinDriver::Descendants(client))
            if (WinDriver::ClassOf(control) == L"Button" && IsWindowVisible(control) &&
                WinDriver::ReadText(control).find(className) != std::wstring::npos)
                classButton = control;
        if (classButton == nullptr)
            Sleep(kPollMs);
    }
    if (classButton == nullptr)
        return nullptr;
    PostMessageW(classButton, BM_CLICK, 0, 0);
    return WaitForDialog(
        processId,
        [](HWND wnd) {
            const std::wstring title = WinDriver::ReadText(wnd);
            return title.rfind(L"今天：", 0) == 0 || title.rfind(L"日期：", 0) == 0;
        },
        timeoutMs);
}

} // namespace E2E
