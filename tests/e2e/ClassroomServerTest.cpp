// The classroom server of a signed-in client: it answers on 127.0.0.1:8888 from the sign-in on, online
// after the version check, offline without a word to the web service, and "-exit" closes it. Its routes
// are refused until the lesson window of the chosen class is up, then answer for that class.

#include "foundation/StringUtils.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/PhoneClient.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

using E2E::ProgramSession;

namespace {

using E2E::kEndMs;
using E2E::kLoadReplyWaitMs;
using E2E::kReplyWaitMs;
using E2E::kStartMs;
using E2E::kStepMs;

const int kLoginButtonId = 150;
const int kOfflineButtonId = 1040;
// A message box the program shows after a sign-in (the update offer) or has up already.
const DWORD kBoxWaitMs = 30000;
const wchar_t kAccount[] = L"wangfang";
// The teacher's tile of the client dialog's launcher, and the label of the stand-in's class 7001.
const int kTeacherTileId = 200;
const wchar_t kClassName[] = L"初一(1)班";
const char kRefused[] = "HTTP/1.1 406 Bad Request";
const char kTaken[] = "HTTP/1.1 200 OK";
const char kTeacherQuery[] = "uid=10086";
// Each row of a lesson's resources holds a check box of this id inside its pane.
const int kRowCheckBoxId = 1058;

using E2E::ServerReply;

class ClassroomServerTest : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        ASSERT_TRUE(m_winsock.Started());
    }

    // Starts the client; its sign-in dialog and the dialog's account and password boxes, or null.
    HWND StartSignInDialog(std::vector<HWND>& edits)
    {
        if (!Start())
            return nullptr;
        HWND dialog = WaitForProgramWindow(L"#32770", L"", kStartMs);
        if (!dialog)
            return nullptr;
        for (HWND control : WinDriver::Descendants(dialog))
            if (WinDriver::ClassOf(control) == L"Edit")
                edits.push_back(control);
        return edits.size() == 2 ? dialog : nullptr;
    }

    // Clicks the sign-in or the offline button; true once the dialog has gone, else the message box that
    // kept it is answered and named.
    bool SignIn(HWND dialog, HWND accountBox, int button)
    {
        if (!WinDriver::Click(GetDlgItem(dialog, button)))
            return false;
        if (WinDriver::WaitGone(dialog, kStepMs))
            return true;
        std::wstring message;
        WinDriver::AnswerBox(ProcessId(), L"确定", kBoxWaitMs, &message);
        ADD_FAILURE() << "the sign-in dialog stayed with the account \""
                      << Utils::WideToUtf8(WinDriver::ReadText(accountBox)) << "\" and the message \""
                      << Utils::WideToUtf8(message) << "\"";
        return false;
    }

    // Starts the client and signs the fixture teacher in online; true once the sign-in dialog has gone.
    bool StartAndSignIn()
    {
        std::vector<HWND> edits;
        HWND dialog = StartSignInDialog(edits);
        return dialog && WinDriver::TypeText(edits[0], kAccount) &&
            WinDriver::TypeText(edits[1], Utils::Utf8ToWide(ServiceTesting::kTeacherPassword)) &&
            SignIn(dialog, edits[0], kLoginButtonId);
    }

    // The classroom server's answer to a GET of `target` (path and query).
    static ServerReply Ask(const std::string& target, DWORD replyWaitMs = kReplyWaitMs)
    {
        return E2E::Ask(target, replyWaitMs);
    }

    // The status line of the classroom server's answer to a GET, "" when nothing listens or answers.
    static std::string AskServer() { return Ask("/lessons").status; }
    // The server's first answer within `timeoutMs`: it starts on its own thread as the sign-in ends, so
    // a connection at once may find nothing listening yet.
    static std::string AskServerWithin(DWORD timeoutMs)
    {
        std::string status = AskServer();
        for (DWORD waited = 0; status.empty() && waited < timeoutMs; waited += 500) {
            Sleep(500);
            status = AskServer();
        }
        return status;
    }

    // The client dialog: the dialog of the program that has the teacher's tile; null when none came.
    HWND WaitForClientDialog() const
    {
        WinDriver::WindowQuery query;
        query.className = L"#32770";
        query.processId = ProcessId();
        query.visibleOnly = true;
        for (DWORD waited = 0; waited < kStartMs; waited += 100) {
            for (HWND dialog : WinDriver::FindWindows(query)) {
                for (HWND control : WinDriver::Descendants(dialog)) {
                    if (GetDlgCtrlID(control) == kTeacherTileId)
                        return dialog;
                }
            }
            Sleep(100);
        }
        return nullptr;
    }

    // In the client dialog: the teacher's tile, then the class's button; true once the dialog has gone.
    static bool ChooseClass(HWND clientDialog)
    {
        HWND tile = nullptr;
        for (HWND control : WinDriver::Descendants(clientDialog)) {
            if (GetDlgCtrlID(control) == kTeacherTileId && WinDriver::ClassOf(control) == L"Button")
                tile = control;
        }
        if (!tile || !WinDriver::Click(tile)) {
            ADD_FAILURE() << "no teacher's tile to click";
            return false;
        }
        HWND classButton = nullptr;
        for (DWORD waited = 0; !classButton && waited < kStepMs; waited += 100) {
            for (HWND control : WinDriver::Descendants(clientDialog)) {
                if (WinDriver::ClassOf(control) == L"Button" &&
                    WinDriver::ReadText(control).find(kClassName) != std::wstring::npos)
                    classButton = control;
            }
            if (!classButton)
                Sleep(100);
        }
        if (!classButton) {
            ADD_FAILURE() << "no button of the class to click";
            return false;
        }
        // A click while the dialog is still busy showing the classes can be lost: it is clicked again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (WinDriver::Click(classButton) && WinDriver::WaitGone(clientDialog, kStepMs / 2))
                return true;
            if (!IsWindow(clientDialog))
                return true;
        }
        return false;
    }

    // Polls up to `timeoutMs` until the stand-in has seen `route`.
    static bool ServiceSaw(const std::string& route, DWORD timeoutMs)
    {
        for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
            if (ServiceTesting::Requests(route).size() > 0)
                return true;
            Sleep(100);
        }
        return false;
    }

    // The lesson window, captioned with the day it shows; null when none came.
    HWND WaitForLessonWindow(DWORD timeoutMs) const
    {
        WinDriver::WindowQuery query;
        query.className = L"#32770";
        query.processId = ProcessId();
        query.visibleOnly = true;
        for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
            for (HWND wnd : WinDriver::FindWindows(query)) {
                const std::wstring title = WinDriver::ReadText(wnd);
                if (title.rfind(L"今天：", 0) == 0 || title.rfind(L"日期：", 0) == 0)
                    return wnd;
            }
            Sleep(100);
        }
        return nullptr;
    }

    static ServerReply AskUntilTaken(const std::string& target, DWORD timeoutMs)
    {
        return E2E::AskUntilTaken(target, timeoutMs);
    }

    // Holds the windows as they are for a screenshot taken from outside, when OLVIX_E2E_HOLD is set.
    static void HoldForScreenshot()
    {
        if (GetEnvironmentVariableW(L"OLVIX_E2E_HOLD", nullptr, 0) != 0)
            Sleep(8000);
    }

    void ExitClosesTheServer()
    {
        EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
        EXPECT_EQ(0, WaitExit(kEndMs));
        EXPECT_EQ("", AskServer()) << "nothing listens on 8888 after the client ended";
    }

    E2E::WinsockScope m_winsock;
};

} // namespace

TEST_F(ClassroomServerTest, OnlineSignInChecksTheVersionAndTheServerAnswers)
{
    ASSERT_TRUE(StartAndSignIn());
    EXPECT_TRUE(ServiceSaw("/Version/check", kStepMs));
    EXPECT_EQ(0u, AskServerWithin(kStepMs).rfind("HTTP/1.1 ", 0)) << "the classroom server answers on 8888";
    ExitClosesTheServer();
}

// Another program holds 8888 when the teacher signs in: the teacher is told, and the classroom server
// starts by itself once the port is free, so that the phones reach the client and not the other program.
// The sign-in's update offer comes first, and the port box only once the offer is closed: one box at a time.
TEST_F(ClassroomServerTest, APortHeldByAnotherProgramIsToldAndTakenOnceFree)
{
    SOCKET other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(8888);
    ASSERT_EQ(0, bind(other, reinterpret_cast<const sockaddr*>(&any), sizeof(any)));
    ASSERT_EQ(0, listen(other, 4));

    ASSERT_TRUE(StartAndSignIn());
    std::wstring offer;
    ASSERT_TRUE(WinDriver::AnswerBox(ProcessId(), L"取消", kBoxWaitMs, &offer));
    EXPECT_NE(std::wstring::npos, offer.find(L"检测到新版本")) << "the update offer first, alone";
    const HWND box = E2E::WaitForDialog(
        ProcessId(),
        [](HWND dialog) { return WinDriver::ReadText(GetDlgItem(dialog, 0xFFFF)).find(L"8888") != std::wstring::npos; },
        kStepMs);
    closesocket(other);
    ASSERT_NE(nullptr, box) << "the teacher is told";
    EXPECT_NE(std::wstring::npos, WinDriver::ReadText(GetDlgItem(box, 0xFFFF)).find(L"占用"));
    EXPECT_TRUE(WinDriver::Click(WinDriver::FindControl(box, L"Button", L"确定")));
    EXPECT_EQ(0u, AskServerWithin(kStepMs).rfind("HTTP/1.1 ", 0)) << "the classroom server answers on 8888";
    ExitClosesTheServer();
}

TEST_F(ClassroomServerTest, OfflineSignInAsksTheServiceNothing)
{
    // An online sign-in first stores the teacher, whom the offline sign-in then finds.
    ASSERT_TRUE(StartAndSignIn());
    ASSERT_TRUE(ServiceSaw("/Version/check", kStepMs));
    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    ASSERT_EQ(0, WaitExit(kEndMs));

    const size_t before = ServiceTesting::Requests("").size();
    std::vector<HWND> edits;
    HWND dialog = StartSignInDialog(edits);
    ASSERT_NE(nullptr, dialog);
    // The dialog shows the account of the last sign-in; its password was not kept. A loaded machine can show
    // the dialog's frame before its boxes are filled: the account is waited for.
    std::wstring account = WinDriver::ReadText(edits[0]);
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; account.empty() && GetTickCount64() < deadline;) {
        Sleep(100);
        account = WinDriver::ReadText(edits[0]);
    }
    EXPECT_EQ(kAccount, account);
    EXPECT_EQ(L"", WinDriver::ReadText(edits[1]));
    ASSERT_TRUE(WinDriver::TypeText(edits[1], Utils::Utf8ToWide(ServiceTesting::kTeacherPassword)));
    ASSERT_TRUE(SignIn(dialog, edits[0], kOfflineButtonId));
    EXPECT_EQ(0u, AskServerWithin(kStepMs).rfind("HTTP/1.1 ", 0)) << "the classroom server answers on 8888";
    EXPECT_EQ(before, ServiceTesting::Requests("").size());
    ExitClosesTheServer();
}

TEST_F(ClassroomServerTest, RoutesAnswerOnlyWhileTheChosenClassHasItsLessonWindow)
{
    ASSERT_TRUE(StartAndSignIn());
    // The stand-in offers a newer version, which the teacher declines.
    ASSERT_TRUE(WinDriver::AnswerBox(ProcessId(), L"取消", kStepMs));
    HWND clientDialog = WaitForClientDialog();
    ASSERT_NE(nullptr, clientDialog);
    const std::string pulse = "/pulse?uid=7001001&classid=7001";
    const std::string tchinfo = "/tchinfo?uid=" + std::string(ServiceTesting::kTeacherUid) + "&classid=7001";
    for (const std::string& target : {pulse, tchinfo}) {
        const ServerReply reply = Ask(target);
        EXPECT_EQ(kRefused, reply.status) << target << ": no lesson window before a class is chosen";
    }

    ASSERT_TRUE(ChooseClass(clientDialog));
    EXPECT_TRUE(ServiceSaw("/Teacher/startLesson", kStepMs)) << "the chosen class's lesson was started";
    // The stand-in's class has lessons: the chosen class's lesson window comes, and with it the routes.
    ASSERT_NE(nullptr, WaitForLessonWindow(kStepMs));
    // While the new window loads its first lesson the UI thread may be too busy to answer the server in
    // time, which refuses then, as it would any phone; phones ask again, and so does the test.
    ServerReply student = Ask(pulse);
    const ULONGLONG deadline = GetTickCount64() + kStepMs;
    while (student.status != kTaken && GetTickCount64() < deadline) {
        Sleep(500);
        student = Ask(pulse);
    }
    EXPECT_EQ(kTaken, student.status);
    EXPECT_EQ("{\"status\":\"1\"}", student.body);
    const ServerReply teacher = Ask(tchinfo);
    EXPECT_EQ(kTaken, teacher.status);
    EXPECT_EQ("{\"tch_info\":[{\"name\":\"王芳\"}],\"status\":\"1\"}", teacher.body);
    EXPECT_EQ("{\"status\":\"-1\"}", Ask("/pulse?uid=7001001&classid=7002").body) << "another class";
    ExitClosesTheServer();
}

// The teacher's remote moves the lesson window to another school day and to a lesson of it, whose
// resources it gets in the order of the window's rows; with nothing open no run starts and no answer
// is taken.
TEST_F(ClassroomServerTest, TheRemoteMovesTheLessonWindowToALessonOfAnotherDay)
{
    ASSERT_TRUE(StartAndSignIn());
    ASSERT_TRUE(WinDriver::AnswerBox(ProcessId(), L"取消", kStepMs));
    HWND clientDialog = WaitForClientDialog();
    ASSERT_NE(nullptr, clientDialog);
    const std::string teacher = std::string("&") + kTeacherQuery;
    EXPECT_EQ(kRefused, Ask("/getcourse?date=2024-03-15" + teacher).status) << "no lesson window yet";
    ASSERT_TRUE(ChooseClass(clientDialog));
    HWND lesson = WaitForLessonWindow(kStepMs);
    ASSERT_NE(nullptr, lesson);
    ASSERT_EQ(kTaken, AskUntilTaken("/tchinfo?classid=7001" + teacher, kStepMs).status);

    // Monday of the shown day's week, or Tuesday on a Monday: a school day other than the one shown. The
    // shown day is the service's today, which differs from this machine's clock around midnight in
    // the service's time zone.
    SYSTEMTIME now = {};
    std::wstring today = WinDriver::ReadText(lesson);
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs;
         swscanf(today.c_str(), L"今天：%hu 年 %hu 月 %hu 日", &now.wYear, &now.wMonth, &now.wDay) != 3 &&
         GetTickCount64() < deadline;) {
        Sleep(50);
        today = WinDriver::ReadText(lesson);
    }
    ASSERT_NE(0, now.wYear) << "the lesson window shows no day: " << Utils::WideToUtf8(today);
    FILETIME shownDay;
    ASSERT_TRUE(SystemTimeToFileTime(&now, &shownDay));
    FileTimeToSystemTime(&shownDay, &now); // with its day of the week
    const int back = now.wDayOfWeek == 1 ? -1 : (now.wDayOfWeek + 6) % 7;
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(static_cast<LONGLONG>(back) * 864000000000LL);
    file.dwLowDateTime = ticks.LowPart;
    file.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME other;
    FileTimeToSystemTime(&file, &other);
    const std::string day = Utils::FormatString("%d-%02d-%02d", other.wYear, other.wMonth, other.wDay);
    const std::string kcid = Utils::FormatString("7001%04d%02d%02d0", other.wYear, other.wMonth, other.wDay);
    const std::string xtid = "x" + kcid + "1";

    const ServerReply course = Ask("/getcourse?date=" + day + teacher, kLoadReplyWaitMs);
    EXPECT_EQ(kTaken, course.status);
    EXPECT_NE(std::string::npos, course.body.find("{\"lx\":\"0\",\"id\":\"" + kcid + "\"")) << course.body;
    EXPECT_NE(std::string::npos, course.body.find("],\"status\":\"1\"}")) << course.body;
    wchar_t caption[64] = {};
    swprintf(caption, 64, L"日期：%d 年 %d 月 %d 日", other.wYear, other.wMonth, other.wDay);
    // The reply comes once the day's lessons are published, which may be before the window has set its
    // caption; the UI thread, busy loading the day's first lesson, may also take a while to answer the read.
    std::wstring shown = WinDriver::ReadText(lesson);
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs;
         shown.rfind(caption, 0) != 0 && GetTickCount64() < deadline;) {
        Sleep(50);
        shown = WinDriver::ReadText(lesson);
    }
    EXPECT_EQ(0u, shown.rfind(caption, 0)) << Utils::WideToUtf8(shown);

    // The lesson's resources, its multiple-choice exercise among them, in the order of the rows.
    // A lesson whose resources take longer than the server's wait answers "-1"; the remote asks again.
    ServerReply detail = Ask("/kcdetail?kcid=" + kcid + "&date=" + day + teacher, kLoadReplyWaitMs);
    for (int again = 0; again < 2 && detail.body.find("\"status\":\"1\"}") == std::string::npos; ++again)
        detail = Ask("/kcdetail?kcid=" + kcid + "&date=" + day + teacher, kLoadReplyWaitMs);
    ASSERT_EQ(kTaken, detail.status);
    ASSERT_NE(std::string::npos, detail.body.find("\"status\":\"1\"}")) << detail.body;
    std::vector<std::string> ids;
    for (size_t at = detail.body.find("\"id\":\""); at != std::string::npos;
         at = detail.body.find("\"id\":\"", at + 1)) {
        const size_t start = at + 6;
        ids.push_back(detail.body.substr(start, detail.body.find('"', start) - start));
    }
    const auto exercise = std::find(ids.begin(), ids.end(), xtid);
    ASSERT_NE(ids.end(), exercise) << detail.body;
    std::vector<HWND> rows;
    for (DWORD waited = 0; rows.size() < ids.size() && waited < kStepMs; waited += 200) {
        Sleep(200);
        rows = E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId);
    }
    ASSERT_EQ(ids.size(), rows.size()) << "one row per resource the remote was given";
    HoldForScreenshot();

    // Nothing is open yet: the remote's start has no window to start, and no answer is taken.
    EXPECT_EQ("{\"status\":\"-1\"}", Ask("/startset?time=3" + teacher).body);
    const auto answer = [&](const std::string& uid) {
        return Ask("/myanswer?classid=7001&xsid=" + uid + "&xsda=DBA&xtid=" + *exercise + "&kcid=" + kcid).body;
    };
    EXPECT_EQ("{\"status\":\"0\"}", answer("7001001")) << "a student of the class, no run";
    EXPECT_EQ("{\"status\":\"-1\"}", answer("7002001")) << "a student of another class";
    ExitClosesTheServer();
}
