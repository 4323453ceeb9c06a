/*
 * Runs the download dialog against a test service that offers a launch recorder in place of an
 * installer. Offer has the service name the recorder and lets the client fill m_update, which is
 * then handed to the dialog before its window is made. The outcome is read from three places: the
 * codes passed to Close, the message boxes the watcher caught, and the log the recorder writes.
 * Success, failure and cancel are all expected to close with 1, so the code alone does not tell
 * them apart; the boxes and the log do.
 */
#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "shell/DownloadDlg.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

using ServiceTesting::Control;
using ServiceTesting::Fault;
using ShellTest::PumpUntil;

namespace {

const DWORD kDownloadWaitMs = 30000;
const DWORD kLaunchWaitMs = 10000;
const wchar_t kFailedText[] = L"下载更新失败，请检查网络连接后重试。";

// Records how the dialog ended and whether its cancel button could still be pressed then.
class RecordingDownloadDlg : public CDownloadDlg {
public:
    using CDownloadDlg::CDownloadDlg;

    // The button is looked at before the base class closes, while the window still exists. Codes
    // are collected in a list, so closing twice would show as a second entry and fail the
    // comparison with {1}.
    void Close(int code) override
    {
        m_codes.push_back(code);
        m_cancelEnabledAtClose = ::IsWindowEnabled(::GetDlgItem(GetHwnd(), IDCANCEL)) != FALSE;
        CDownloadDlg::Close(code);
    }

    std::vector<int> m_codes;
    // Starts as true, so the test that expects false passes only if Close really ran and found the
    // button disabled.
    bool m_cancelEnabledAtClose = true;
};

// The stand-in service runs on this machine outside Wine: it reads files by their Unix path.
std::string UnixPath(const std::wstring& path)
{
    // Drops the two characters of the drive and turns the separators: Z:\\build\\launchlog.exe
    // becomes /build/launchlog.exe. That is right only for a drive mapped to the Unix root, which
    // is why Offer asserts Z: first.
    std::string unix = Utils::WideToUtf8(path.substr(2));
    for (char& c : unix)
        if (c == '\\')
            c = '/';
    return unix;
}

// The progress bar has moved: data of the installer arrived.
bool IsTransferring(const CDownloadDlg& dialog)
{
    return SendMessageW(GetDlgItem(dialog.GetHwnd(), kDownloadProgressBarId), PBM_GETPOS, 0, 0) > 0;
}

std::wstring WithoutTrailingBackslash(std::wstring folder)
{
    // Removes the last character whatever it is, so the folder must not be empty and must end with
    // its separator, as the application folder does.
    folder.pop_back();
    return folder;
}

class DownloadDlgTest : public ServiceTesting::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SignInTeacher();
        m_log = m_folder.File(L"launches.log");
        // Set in this process because programs started from it inherit its environment; that is
        // how the recorder learns where to write.
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", m_log.c_str());
    }

    // A null value deletes the variable, so programs started by later tests do not inherit this
    // log's path.
    void TearDown() override { SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", nullptr); }

    // The service offers the launch recorder as the installer, with the attachments named.
    void Offer(const std::string& attachments)
    {
        const std::wstring recorder = Utils::GetAppFolder() + L"launchlog.exe";
        ASSERT_EQ(L"Z:", recorder.substr(0, 2)) << "the build folder is reached through Wine's Z: drive";
        ASSERT_EQ(0, Control("version", {{"attachments", attachments}, {"file", UnixPath(recorder)}})["ret"].asInt());
        m_client->CheckVersion(m_update);
    }

    // Runs the dialog until it ends itself; false when it did not within the limit.
    bool RunToEnd(RecordingDownloadDlg& dialog)
    {
        dialog.GetUpdateInfo() = m_update;
        if (dialog.DoModeless(nullptr) == nullptr)
            return false;
        // Waits for the recorded code instead of the window's end, so an early close by the dialog
        // itself counts too.
        return PumpUntil([&] { return !dialog.m_codes.empty(); }, kDownloadWaitMs, dialog.GetHwnd());
    }

    // The recorder's line, once it has written one.
    std::string WaitForLaunch()
    {
        std::string logged;
        PumpUntil(
            [&] {
                // The log is written by another process, which sends no message here, so this
                // relies on the pump's regular polling. Waiting for the line end keeps a
                // half-written line from being taken as whole; on a timeout the caller gets
                // whatever was there.
                logged = TestSupport::TempFolder::Read(m_log);
                return logged.find('\n') != std::string::npos;
            },
            kLaunchWaitMs);
        return logged;
    }

    UpdateInfo m_update;
    std::wstring m_log;
    // A member of the fixture, so it already watches during SetUp and covers the whole test.
    ShellTest::MessageBoxWatcher m_watcher;
};

} // namespace

// Both kinds of trailing separator are dropped, a folder without one stays as it is, and spaces or
// Chinese characters bring no quotes.
TEST(DownloadDlgTextTest, TheInstallerGetsTheFolderUnquotedWithoutItsTrailingSeparator)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* parameters;
    } cases[] = {
        {L"C:\\Program Files (x86)\\Olvix\\", L"/S /D=C:\\Program Files (x86)\\Olvix"},
        {L"D:\\教学 软件\\Olvix/", L"/S /D=D:\\教学 软件\\Olvix"},
        {L"C:\\Olvix", L"/S /D=C:\\Olvix"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.parameters, CDownloadDlg::MakeInstallerParameters(c.folder)) << c.folder;
}

TEST(DownloadDlgTextTest, TheStatusLineFollowsThePercentage)
{
    // Sizes are shown in units of 1048576 bytes: 916160 gives 0.87 and 52428800 gives 50.00. Below
    // 1 percent and at 100 percent the text carries no size at all.
    const struct {
        int percent;
        int total;
        const wchar_t* text;
    } cases[] = {
        {-1, 0, L"正在准备更新……"},
        {0, 916160, L"正在准备更新……"},
        {1, 916160, L"正在更新：共0.87M,已下载1%"},
        {50, 916160, L"正在更新：共0.87M,已下载50%"},
        {99, 52428800, L"正在更新：共50.00M,已下载99%"},
        {100, 916160, L"正在准备安装……"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, CDownloadDlg::MakeProgressText(c.percent, c.total).c_str()) << c.percent;
}

TEST_F(DownloadDlgTest, AWrongHashFallsThroughAndTheRightInstallerStartsSilently)
{
    Offer("wrong_first");
    ASSERT_EQ(2u, m_update.attachments.size());
    RecordingDownloadDlg dialog(nullptr);
    ASSERT_TRUE(RunToEnd(dialog));
    EXPECT_EQ(std::vector<int>{1}, dialog.m_codes);
    EXPECT_FALSE(dialog.m_cancelEnabledAtClose) << "the finished download disables cancel";
    EXPECT_FALSE(dialog.IsDownloading());
    // Going on to the second attachment is silent: a box here would mean that the first one's
    // mismatch was reported as a failure.
    EXPECT_TRUE(m_watcher.Boxes().empty());

    const std::string logged = WaitForLaunch();
    EXPECT_NE(std::string::npos, logged.find("\\Olvix\\ClientSetup.exe\t")) << logged;
    const std::string parameters = Utils::WideToUtf8(L"/S /D=" + WithoutTrailingBackslash(Utils::GetAppFolder()));
    // The leading space and the line end pin the parameters as the unquoted last part of the
    // command line.
    EXPECT_NE(std::string::npos, logged.find(" " + parameters + "\r\n")) << logged;
}

TEST_F(DownloadDlgTest, WithoutAGoodAttachmentTheFailureBoxShowsAndNothingStarts)
{
    for (const char* attachments : {"none", "normal"}) {
        // Starts each round from an empty record, so nothing of the previous offer is carried
        // over.
        m_update = UpdateInfo();
        Offer(attachments);
        // Spoils every hash that was offered, so no downloaded file can match; with an empty list
        // the loop does nothing.
        for (UpdateAttachment& attachment : m_update.attachments)
            attachment.hash = "Fwrongdigest0000000000000000";
        m_watcher.Clear();
        RecordingDownloadDlg dialog(nullptr);
        ASSERT_TRUE(RunToEnd(dialog)) << attachments;
        EXPECT_EQ(std::vector<int>{1}, dialog.m_codes) << attachments;
        const auto boxes = m_watcher.Boxes();
        ASSERT_EQ(1u, boxes.size()) << attachments;
        EXPECT_EQ(kFailedText, boxes[0].text);
        EXPECT_EQ(L"Olvix客户端提示！", boxes[0].caption);
        EXPECT_FALSE(dialog.IsDownloading());
    }
    // That nothing starts cannot be waited for, so a wrongly started program gets half a second to
    // write its line before the log is read.
    Sleep(500);
    EXPECT_EQ("", TestSupport::TempFolder::Read(m_log)) << "nothing was started";
}

TEST_F(DownloadDlgTest, CancelAndAltF4StopTheTransferAndCloseQuietly)
{
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } ways[] = {
        {"cancel button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        {"Alt+F4", WM_SYSCOMMAND, SC_CLOSE},
    };
    Offer("normal");
    const char* const midway = "midway:/files/update/";
    for (const auto& way : ways) {
        // A slow installer held halfway until the test lets it go: a stop that waited for the transfer's
        // end would not come before the gate opens.
        Fault("/files/update/", "slow_file", 1, {{"delay", "0.05"}});
        Control("gate", {{"route", midway}, {"hold", "60"}});
        m_watcher.Clear();
        RecordingDownloadDlg dialog(nullptr);
        dialog.GetUpdateInfo() = m_update;
        ASSERT_NE(nullptr, dialog.DoModeless(nullptr)) << way.name;
        // Requires that no close code has come yet: a dialog that ended early fails this wait
        // instead of passing for one in mid-transfer.
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsWindow() && dialog.m_codes.empty() && IsTransferring(dialog); },
                              kDownloadWaitMs))
            << way.name;
        // Posted, not sent, so the dialog receives it from the message loop as it would real
        // input.
        PostMessageW(dialog.GetHwnd(), way.message, way.wParam, 0);
        const bool stopped = PumpUntil([&] { return !dialog.m_codes.empty(); }, kDownloadWaitMs);
        // Opened before the result is asserted, so a failed assertion does not leave the gate
        // held. The result was taken beforehand and cannot owe anything to the opening.
        Control("open", {{"route", midway}});
        ASSERT_TRUE(stopped) << way.name << ": the stop waited for the transfer";
        EXPECT_EQ(std::vector<int>{1}, dialog.m_codes) << way.name;
        EXPECT_FALSE(dialog.IsDownloading()) << way.name;
        EXPECT_TRUE(m_watcher.Boxes().empty()) << way.name;
    }
    Sleep(500);
    EXPECT_EQ("", TestSupport::TempFolder::Read(m_log)) << "nothing was started";
}
