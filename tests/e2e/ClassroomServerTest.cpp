// The classroom server of a signed-in client: it answers on 127.0.0.1:8888 from the sign-in on, online
// after the version check, offline without a word to the web service, and "-exit" closes it.

#include "foundation/StringUtils.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/support/ServiceFixture.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using E2E::ProgramSession;

namespace {

const DWORD kStartMs = 30000;
const DWORD kAnswerMs = 20000;
const DWORD kEndMs = 30000;
const int kLoginButtonId = 150;
const int kOfflineButtonId = 1040;
const u_short kServerPort = 8888;
const DWORD kReplyWaitMs = 5000;
const DWORD kBoxWaitMs = 2000;
const wchar_t kAccount[] = L"wangfang";

class ClassroomServerTest : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }

    void TearDown() override
    {
        WSACleanup();
        ProgramSession::TearDown();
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
        if (WinDriver::WaitGone(dialog, kAnswerMs))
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

    // The status line of the classroom server's answer to a GET, "" when nothing listens or answers.
    static std::string AskServer()
    {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            return std::string();
        const DWORD wait = kReplyWaitMs;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(kServerPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            const std::string request = "GET /lessons HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
            send(s, request.data(), static_cast<int>(request.size()), 0);
            char buffer[512];
            const int got = recv(s, buffer, sizeof(buffer), 0);
            if (got > 0)
                reply.assign(buffer, static_cast<size_t>(got));
        }
        closesocket(s);
        return reply.substr(0, reply.find("\r\n"));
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

    void ExitClosesTheServer()
    {
        EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
        EXPECT_EQ(0, WaitExit(kEndMs));
        EXPECT_EQ("", AskServer()) << "nothing listens on 8888 after the client ended";
    }
};

} // namespace

TEST_F(ClassroomServerTest, OnlineSignInChecksTheVersionAndTheServerAnswers)
{
    ASSERT_TRUE(StartAndSignIn());
    EXPECT_TRUE(ServiceSaw("/Version/check", kAnswerMs));
    EXPECT_EQ(0u, AskServer().rfind("HTTP/1.1 ", 0)) << "the classroom server answers on 8888";
    ExitClosesTheServer();
}

TEST_F(ClassroomServerTest, OfflineSignInAsksTheServiceNothing)
{
    // An online sign-in first stores the teacher, whom the offline sign-in then finds.
    ASSERT_TRUE(StartAndSignIn());
    ASSERT_TRUE(ServiceSaw("/Version/check", kAnswerMs));
    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    ASSERT_EQ(0, WaitExit(kEndMs));

    const size_t before = ServiceTesting::Requests("").size();
    std::vector<HWND> edits;
    HWND dialog = StartSignInDialog(edits);
    ASSERT_NE(nullptr, dialog);
    // The dialog shows the account of the last sign-in; its password was not kept.
    EXPECT_EQ(kAccount, WinDriver::ReadText(edits[0]));
    EXPECT_EQ(L"", WinDriver::ReadText(edits[1]));
    ASSERT_TRUE(WinDriver::TypeText(edits[1], Utils::Utf8ToWide(ServiceTesting::kTeacherPassword)));
    ASSERT_TRUE(SignIn(dialog, edits[0], kOfflineButtonId));
    EXPECT_EQ(0u, AskServer().rfind("HTTP/1.1 ", 0)) << "the classroom server answers on 8888";
    EXPECT_EQ(before, ServiceTesting::Requests("").size());
    ExitClosesTheServer();
}
