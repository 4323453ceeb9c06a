#include "foundation/StringUtils.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using E2E::ProgramSession;

namespace {

using E2E::kEndMs;
using E2E::kStartMs;
using E2E::kStepMs;

const int kLoginButtonId = 150;

class SignInTest : public ProgramSession {
protected:
    // The sign-in dialog of a freshly started client.
    HWND StartAtSignIn()
    {
        if (!Start())
            return nullptr;
        return WaitForProgramWindow(L"#32770", L"", kStartMs);
    }

    // The account box's edit, then the password edit.
    static std::vector<HWND> Edits(HWND dialog)
    {
        std::vector<HWND> edits;
        for (HWND control : WinDriver::Descendants(dialog))
            if (WinDriver::ClassOf(control) == L"Edit")
                edits.push_back(control);
        return edits;
    }

    static bool SignIn(HWND dialog, const std::wstring& account, const std::wstring& password)
    {
        const std::vector<HWND> edits = Edits(dialog);
        return edits.size() == 2 && WinDriver::TypeText(edits[0], account) && WinDriver::TypeText(edits[1], password) &&
            WinDriver::Click(GetDlgItem(dialog, kLoginButtonId));
    }
};

} // namespace

TEST_F(SignInTest, ANewUserGetsAnEmptyDialogAndClosingItEndsTheClientWith1)
{
    HWND dialog = StartAtSignIn();
    ASSERT_NE(nullptr, dialog);
    const std::vector<HWND> edits = Edits(dialog);
    ASSERT_EQ(2u, edits.size());
    EXPECT_EQ(L"", WinDriver::ReadText(edits[0]));
    EXPECT_EQ(L"", WinDriver::ReadText(edits[1]));
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(1, WaitExit(kEndMs));
}

TEST_F(SignInTest, AWrongPasswordShowsTheServicesText)
{
    HWND dialog = StartAtSignIn();
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(SignIn(dialog, L"wangfang", L"not-the-password"));
    std::wstring message;
    ASSERT_TRUE(WinDriver::AnswerBox(ProcessId(), L"确定", kStepMs, &message));
    EXPECT_NE(std::wstring::npos, message.find(L"用户名或密码错误")) << Utils::WideToUtf8(message);
    EXPECT_TRUE(IsWindow(dialog)) << "the teacher may try again";
}

TEST_F(SignInTest, TheFixtureTeacherSignsInAndExitEndsTheClientWith0)
{
    HWND dialog = StartAtSignIn();
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(SignIn(dialog, L"wangfang", Utils::Utf8ToWide(ServiceTesting::kTeacherPassword)));
    EXPECT_TRUE(WinDriver::WaitGone(dialog, kStepMs));
    const Json::Value logins = ServiceTesting::Requests("/user/login");
    ASSERT_GE(logins.size(), 1u);
    EXPECT_NE(std::string::npos, logins[logins.size() - 1].toStyledString().find("wangfang"));
    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
}
