/*
 * Drives the client program through its windows: finds dialogs by process and a caller's test,
 * signs in, then clicks a tile and a class button until the lesson window shows. The longer steps
 * are built from the shorter ones, and a null or false result ends the chain at once. State is
 * kept nowhere but in the windows, so each step looks for its controls afresh.
 */
#include "tests/support/clientsteps/ClientSteps.h"

#include "tests/support/windriver/WinDriver.h"

namespace ClientSteps {

namespace {

const DWORD kPollMs = 100;

} // namespace

HWND FindDialog(DWORD processId, const std::function<bool(HWND)>& match)
{
    WinDriver::WindowQuery query;
    query.className = L"#32770";
    query.processId = processId;
    query.visibleOnly = true;
    for (HWND wnd : WinDriver::FindWindows(query))
        if (match(wnd))
            return wnd;
    return nullptr;
}

// The time is checked before the first look, so a limit of 0 returns null without looking. The
// match may run many times and should have no side effects.
HWND WaitForDialog(DWORD processId, const std::function<bool(HWND)>& match, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < deadline) {
        if (const HWND found = FindDialog(processId, match))
            return found;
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

bool SignInAs(HWND login, const std::wstring& account, const std::wstring& password, int buttonId)
{
    return WinDriver::FillEditsAndClick(login, {account, password}, buttonId);
}

HWND ShowClassButton(HWND client, int tileId, const std::wstring& className, DWORD timeoutMs)
{
    const HWND tile = DescendantById(client, tileId);
    if (tile == nullptr)
        return nullptr;
    // A sent click returns after the tile's handler is done, so the search below starts with the
    // click already handled.
    SendMessageW(tile, BM_CLICK, 0, 0);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The list is fetched again on each round, because the class buttons may appear only after
        // the click. The class name may be any part of the caption, so "1班" would also fit "11班".
        for (HWND control : WinDriver::Descendants(client))
            if (WinDriver::ClassOf(control) == L"Button" && IsWindowVisible(control) &&
                WinDriver::ReadText(control).find(className) != std::wstring::npos)
                return control;
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(kPollMs);
    }
}

bool IsLessonWindow(HWND wnd)
{
    const std::wstring title = WinDriver::ReadText(wnd);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    return title.rfind(L"今天：", 0) == 0 || title.rfind(L"日期：", 0) == 0;
}

HWND TeachClass(DWORD processId, HWND client, int tileId, const std::wstring& className, DWORD timeoutMs)
{
    const HWND classButton = ShowClassButton(client, tileId, className, timeoutMs);
    if (classButton == nullptr)
        return nullptr;
    // Posted, not sent: a sent click returns only when its handler does, and a handler that runs a
    // modal dialog would hold this thread until that dialog closed.
    PostMessageW(classButton, BM_CLICK, 0, 0);
    return WaitForDialog(processId, IsLessonWindow, timeoutMs);
}

HWND SignInToClientDialog(DWORD processId, HWND login, const std::wstring& account, const std::wstring& password,
                          DWORD stepMs, bool offline)
{
    // The null check lets a caller pass on the result of a failed wait directly.
    if (login == nullptr || !SignInAs(login, account, password, offline ? kOfflineButtonId : kLoginButtonId))
        return nullptr;
    // Offline, the program asks the service nothing, so no newer version is offered.
    if (!offline)
        WinDriver::AnswerBox(processId, L"取消", stepMs);
    // Whether a box was answered is not checked; if none came, the wait for the client dialog
    // still follows. That dialog is known by its teaching tile, not by its caption.
    return WaitForDialog(
        processId, [](HWND wnd) { return DescendantById(wnd, kTeachTileId) != nullptr; }, stepMs);
}

// The limit holds for each wait, not for the whole. Online there are four (box, client dialog,
// class button, lesson window), so 10000 ms can add up to 40 s, besides the time the box takes to
// close.
HWND SignInAndTeach(DWORD processId, HWND login, const std::wstring& account, const std::wstring& password,
                    const std::wstring& className, DWORD stepMs, bool offline)
{
    const HWND client = SignInToClientDialog(processId, login, account, password, stepMs, offline);
    if (client == nullptr)
        return nullptr;
    return TeachClass(processId, client, kTeachTileId, className, stepMs);
}

} // namespace ClientSteps
