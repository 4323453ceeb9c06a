// The classroom server of a signed-in client: it answers on 127.0.0.1:8888 from the sign-in on, after
// the version check, and "-exit" closes it.

#include "foundation/StringUtils.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/webclient/ServiceFixture.h"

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
const u_short kServerPort = 8888;
const DWORD kReplyWaitMs = 5000;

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

    // Starts the client and signs the fixture teacher in; true once the sign-in dialog has gone.
    bool StartAndSignIn()
    {
        if (!Start())
            return false;
        HWND dialog = WaitForProgramWindow(L"#32770", L"", kStartMs);
        if (!dialog)
            return false;
        std::vector<HWND> edits;
        for (HWND control : WinDriver::Descendants(dialog))
            if (WinDriver::ClassOf(control) == L"Edit")
                edits.push_back(control);
        return edits.size() == 2 && WinDriver::TypeText(edits[0], L"wangfang") &&
            WinDriver::TypeText(edits[1], Utils::Utf8ToWide(ServiceTesting::kTeacherPassword)) &&
            WinDriver::Click(GetDlgItem(dialog, kLoginButtonId)) && WinDriver::WaitGone(dialog, kAnswerMs);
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
