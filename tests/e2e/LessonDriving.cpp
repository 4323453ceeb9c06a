#include "tests/e2e/LessonDriving.h"

#include "foundation/StringUtils.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/windriver/WinDriver.h"

#include <algorithm>

namespace E2E {

namespace {

const DWORD kPollMs = 100;
// The static text of a message box has this control id.
const int kMessageBoxTextId = 0xFFFF;
// The stand-in's class 7001.
const wchar_t kClassName[] = L"初一(1)班";
// A row's icon, or its title where it has none (an exercise, the homework's requirement), starts one row
// height in, and a title takes a click over its text alone: this far past that margin is on either.
const int kRowOpenableInset = 8;
const wchar_t kResourceWindowClass[] = L"VqOpenResWnd";
const ULONGLONG kTicksPerDay = 864000000000ULL;
// The check box each resource row of the lesson window holds.
const int kRowCheckBoxId = 1058;
// A lesson whose resources take longer than the server's wait is answered "-1"; the remote asks again.
const int kDetailAsks = 3;

} // namespace

const wchar_t kRowGone[] = L"(the row is gone)";

std::vector<HWND> ResourceRowsTopDown(HWND lesson, int checkBoxId)
{
    std::vector<HWND> rows;
    // A row holds the add-to-group box, shown only where the row offers it: the row is the box's parent.
    for (HWND control : WinDriver::Descendants(lesson))
        if (GetDlgCtrlID(control) == checkBoxId && IsWindowVisible(GetParent(control)))
            rows.push_back(GetParent(control));
    const auto top = [](HWND wnd) {
        RECT box = {};
        GetWindowRect(wnd, &box);
        return box.top;
    };
    std::sort(rows.begin(), rows.end(), [&](HWND a, HWND b) { return top(a) < top(b); });
    return rows;
}

HWND TeachAnotherClass(DWORD processId, HWND lesson, const std::wstring& className, DWORD stepMs)
{
    PostMessageW(lesson, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (!WinDriver::WaitGone(lesson, stepMs))
        return nullptr;
    const HWND client = WaitForDialog(
        processId, [](HWND wnd) { return DescendantById(wnd, ClientSteps::kTeachTileId) != nullptr; }, stepMs);
    return client == nullptr ? nullptr : TeachClass(processId, client, ClientSteps::kTeachTileId, className, stepMs);
}

SYSTEMTIME OtherSchoolDay()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int back = now.wDayOfWeek == 1 ? -1 : (now.wDayOfWeek + 6) % 7;
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(static_cast<LONGLONG>(back) * static_cast<LONGLONG>(kTicksPerDay));
    file.dwLowDateTime = ticks.LowPart;
    file.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME other;
    FileTimeToSystemTime(&file, &other);
    return other;
}

std::vector<std::string> LessonResourceIds(const std::string& kcid, const std::string& day)
{
    const std::string target = "/kcdetail?kcid=" + kcid + "&date=" + day + "&uid=" + ServiceTesting::kTeacherUid;
    ServerReply detail;
    for (int ask = 0; ask < kDetailAsks && detail.body.find("\"status\":\"1\"}") == std::string::npos; ++ask)
        detail = AskServed(target, kLoadReplyWaitMs);
    std::vector<std::string> ids;
    for (size_t at = detail.body.find("\"id\":\""); at != std::string::npos;
         at = detail.body.find("\"id\":\"", at + 1)) {
        const size_t start = at + 6;
        ids.push_back(detail.body.substr(start, detail.body.find('"', start) - start));
    }
    return ids;
}

HWND OpenRow(DWORD processId, HWND row, DWORD timeoutMs, std::wstring* message)
{
    // Rows are built again when the lesson's materials come again: a row of the earlier build takes no click.
    if (!IsWindow(row)) {
        *message = kRowGone;
        return nullptr;
    }
    RECT box = {};
    GetClientRect(row, &box);
    const LPARAM title = MAKELPARAM(box.bottom + kRowOpenableInset, box.bottom / 2);
    PostMessageW(row, WM_LBUTTONDOWN, MK_LBUTTON, title);
    PostMessageW(row, WM_LBUTTONUP, 0, title);
    WinDriver::WindowQuery windows;
    windows.className = kResourceWindowClass;
    windows.processId = processId;
    windows.visibleOnly = true;
    WinDriver::WindowQuery boxes = windows;
    boxes.className = L"#32770";
    // A resource that cannot be shown says so in a box instead of a window: either ends the wait.
    for (const ULONGLONG deadline = GetTickCount64() + timeoutMs;;) {
        const std::vector<HWND> opened = WinDriver::FindWindows(windows);
        if (!opened.empty())
            return opened.front();
        const std::vector<HWND> dialogs = WinDriver::FindWindows(boxes);
        // A message box, not the lesson window (a dialog too): the box's text has this control id.
        const bool told = std::any_of(dialogs.begin(), dialogs.end(),
                                      [](HWND dialog) { return GetDlgItem(dialog, kMessageBoxTextId) != nullptr; });
        if (!told && !IsWindow(row)) {
            *message = kRowGone;
            return nullptr;
        }
        if (told || GetTickCount64() >= deadline) {
            WinDriver::AnswerBox(processId, L"确定", 1000, message);
            return nullptr;
        }
        Sleep(kPollMs);
    }
}

OpenedExercise OpenOtherDayExercise(DWORD processId, HWND lesson, int number, DWORD stepMs)
{
    OpenedExercise opened;
    const std::string teacher = std::string("&uid=") + ServiceTesting::kTeacherUid;
    if (AskUntilTaken("/tchinfo?classid=7001" + teacher, stepMs).status != kOkStatusLine) {
        opened.failure = "the server did not take the remote's requests";
        return opened;
    }
    const SYSTEMTIME other = OtherSchoolDay();
    const std::string day = Utils::FormatString("%d-%02d-%02d", other.wYear, other.wMonth, other.wDay);
    opened.kcid = Utils::FormatString("7001%04d%02d%02d0", other.wYear, other.wMonth, other.wDay);
    opened.xtid = "x" + opened.kcid + std::to_string(number);
    const ServerReply course = AskServed("/getcourse?date=" + day + teacher, kLoadReplyWaitMs);
    if (course.status != kOkStatusLine) {
        opened.failure = "getcourse: " + course.status;
        return opened;
    }
    const std::vector<std::string> ids = LessonResourceIds(opened.kcid, day);
    const auto exercise = std::find(ids.begin(), ids.end(), opened.xtid);
    if (exercise == ids.end()) {
        opened.failure = "the lesson's " + std::to_string(ids.size()) + " resources do not list " + opened.xtid;
        return opened;
    }
    // The rows of the lesson come once the window has built them.
    std::vector<HWND> rows = ResourceRowsTopDown(lesson, kRowCheckBoxId);
    for (const ULONGLONG deadline = GetTickCount64() + stepMs;
         rows.size() < ids.size() && GetTickCount64() < deadline;) {
        Sleep(kPollMs);
        rows = ResourceRowsTopDown(lesson, kRowCheckBoxId);
    }
    if (rows.size() != ids.size()) {
        opened.failure = "the window shows " + std::to_string(rows.size()) + " rows of " + std::to_string(ids.size());
        return opened;
    }
    std::wstring message;
    opened.window = OpenRow(processId, rows[static_cast<size_t>(exercise - ids.begin())], stepMs, &message);
    if (opened.window == nullptr)
        opened.failure = "no resource window; message: \"" + Utils::WideToUtf8(message) + "\"";
    return opened;
}

HWND LessonSession::TeachTheClass(bool offline)
{
    if (!Start())
        return nullptr;
    return SignInAndTeach(ProcessId(), WaitForProgramWindow(L"#32770", L"", kStartMs), L"wangfang",
                          Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kClassName, kStepMs, offline);
}

HWND LessonSession::ReachTheClientDialog()
{
    if (!Start())
        return nullptr;
    return SignInToClientDialog(ProcessId(), WaitForProgramWindow(L"#32770", L"", kStartMs), L"wangfang",
                                Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kStepMs, false);
}

HWND LessonSession::ShowTheClassButton(HWND client)
{
    return ShowClassButton(client, ClientSteps::kTeachTileId, kClassName, kStepMs);
}

} // namespace E2E
