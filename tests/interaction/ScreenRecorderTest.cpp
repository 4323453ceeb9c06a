#include "interaction/ScreenRecorder.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// A stand-in program, started once, has logged its line well within this.
const DWORD kLaunchWaitMs = 15000;

// Counts the pauses of the wait and, when told, refuses to start commands instead of starting them, or lets
// a stand-in go at the first pause.
class CountingRecorder : public ScreenRecorder {
public:
    CountingRecorder(VideoInfo* video, DWORD releaseWaitMs = kReleaseWaitMs) : ScreenRecorder(video, releaseWaitMs) { }

    bool RunTool(int command) override
    {
        m_commands.push_back(command);
        if (command == m_failing)
            return false;
        return m_fake || ScreenRecorder::RunTool(command);
    }

    std::vector<int> m_commands;
    int m_failing = 0;
    bool m_fake = false;
    int m_pauses = 0;
    HANDLE m_releaseAtPause = nullptr;

protected:
    void Pause(DWORD ms) override
    {
        ++m_pauses;
        if (m_releaseAtPause)
            SetEvent(m_releaseAtPause);
        ScreenRecorder::Pause(ms);
    }
};

// The launch recorder stands in for the capture program at the place the recorder looks for it; every
// start appends its command line to a log in the test's folder.
class ScreenRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring folder;
        std::wstring file;
        ScreenRecorder::GetToolPaths(folder, file);
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((Utils::GetAppFolder() + L"launchlog.exe").c_str(), file.c_str(), FALSE) ||
                    GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES);
        m_log = m_folder.File(L"launches.log");
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", m_log.c_str());
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", nullptr);
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_HOLD", nullptr);
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_STAY_MS", nullptr);
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_UNTIL", nullptr);
    }

    // The logged lines, once there are `count` of them (fewer when the wait ran out).
    std::vector<std::string> WaitForLaunches(size_t count) const
    {
        std::vector<std::string> lines;
        const DWORD start = GetTickCount();
        for (;;) {
            lines.clear();
            const std::string logged = TestSupport::TempFolder::Read(m_log);
            size_t begin = 0;
            for (size_t end; (end = logged.find("\r\n", begin)) != std::string::npos; begin = end + 2)
                lines.push_back(logged.substr(begin, end - begin));
            if (lines.size() >= count || GetTickCount() - start > kLaunchWaitMs)
                return lines;
            Sleep(20);
        }
    }

    // A video file of `size` bytes (the UTF-8 path for the record).
    std::string WriteVideo(const std::wstring& name, size_t size) const
    {
        EXPECT_TRUE(m_folder.Write(name, std::string(size, 'v')));
        return Utils::WideToUtf8(m_folder.File(name));
    }

    TestSupport::TempFolder m_folder;
    std::wstring m_log;
};

TEST(ScreenRecorderTextTest, TheCommandLineQuotesThePathAndAddsTwentyAndTheCommand)
{
    const struct {
        const wchar_t* path;
        int command;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Videos\\lesson one\\第1课 录像.mp4", 4, L"\"C:\\Videos\\lesson one\\第1课 录像.mp4\" 20 4"},
        {L"C:\\v.mp4", 5, L"\"C:\\v.mp4\" 20 5"},
        {L"", 5, L"\"\" 20 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ScreenRecorder::FormatToolArguments(c.path, c.command)) << c.command;

    std::wstring folder;
    std::wstring file;
    ScreenRecorder::GetToolPaths(folder, file);
    EXPECT_EQ(Utils::GetAppFolder() + L"ScreenCap", folder);
    EXPECT_EQ(folder + L"\\VqScreenCap.exe", file);
}

TEST(ScreenRecorderOrderTest, AFailedCommandEndsTheSequenceAndLeavesTheRecordAlone)
{
    const struct {
        int failing;
        std::vector<int> attempted;
    } cases[] = {
        {4, {4}},
        {5, {4, 5}},
    };
    for (const auto& c : cases) {
        VideoInfo video{"C:\\nowhere\\v.mp4", 77};
        CountingRecorder recorder(&video);
        recorder.m_fake = true;
        recorder.m_failing = c.failing;
        EXPECT_FALSE(recorder.Finish()) << c.failing;
        EXPECT_EQ(c.attempted, recorder.m_commands) << c.failing;
        EXPECT_EQ(77, video.fileSize) << c.failing;
    }
}

TEST_F(ScreenRecorderTest, TheProgramIsStartedWithStopThenSaveAndAFreeFileIsMeasuredAtOnce)
{
    VideoInfo video{WriteVideo(L"第1课 录像.mp4", 1234), 0};
    CountingRecorder recorder(&video);
    EXPECT_TRUE(recorder.Finish());
    EXPECT_EQ((std::vector<int>{4, 5}), recorder.m_commands);
    EXPECT_EQ(1234, video.fileSize);
    EXPECT_EQ(0, recorder.m_pauses);

    // Both programs run at once, so their lines may come in either order.
    const std::vector<std::string> lines = WaitForLaunches(2);
    ASSERT_EQ(2u, lines.size());
    const std::string quoted = "\"" + video.savePath + "\" 20 ";
    int seen = 0;
    for (const std::string& line : lines) {
        EXPECT_NE(std::string::npos, line.find("VqScreenCap.exe")) << line;
        if (line.find(quoted + "4") != std::string::npos)
            seen |= 1;
        if (line.find(quoted + "5") != std::string::npos)
            seen |= 2;
    }
    EXPECT_EQ(3, seen) << lines[0] << "\n" << lines[1];
}

TEST_F(ScreenRecorderTest, AFileTheProgramStillHoldsIsWaitedFor)
{
    VideoInfo video{WriteVideo(L"held.mp4", 4321), 0};
    CountingRecorder recorder(&video);
    // A first program holds the video, as a capture program does until it has saved it, and lets it go
    // only once the wait has begun; the ones Finish starts only log their command line.
    const std::wstring until = L"OlvixLaunchUntil-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE released = CreateEventW(nullptr, TRUE, FALSE, until.c_str());
    ASSERT_NE(nullptr, released);
    recorder.m_releaseAtPause = released;
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_HOLD", L"1");
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_UNTIL", until.c_str());
    ASSERT_TRUE(recorder.RunTool(ScreenRecorder::kStopCommand));
    ASSERT_EQ(1u, WaitForLaunches(1).size());
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_HOLD", nullptr);
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_UNTIL", nullptr);

    EXPECT_TRUE(recorder.Finish());
    EXPECT_EQ(4321, video.fileSize);
    EXPECT_GT(recorder.m_pauses, 0);
    WaitForLaunches(3);
    SetEvent(released);
    CloseHandle(released);
}

TEST_F(ScreenRecorderTest, NoFileAFolderOrAFileHeldPastTheWaitGiveMinusOne)
{
    WriteVideo(L"locked.mp4", 10);
    const HANDLE held = CreateFileW(m_folder.File(L"locked.mp4").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const struct {
        std::wstring path;
        bool pauses;
    } cases[] = {
        {m_folder.File(L"missing.mp4"), false},
        {m_folder.Path(), false},
        {m_folder.File(L"locked.mp4"), true},
    };
    for (const auto& c : cases) {
        VideoInfo video{Utils::WideToUtf8(c.path), 5};
        // A short wait: the held file is never released while the test looks.
        CountingRecorder recorder(&video, 200);
        recorder.m_fake = true;
        EXPECT_TRUE(recorder.Finish());
        EXPECT_EQ(-1, video.fileSize) << video.savePath;
        EXPECT_EQ(c.pauses, recorder.m_pauses > 0) << video.savePath;
    }
    CloseHandle(held);
}

TEST_F(ScreenRecorderTest, TheSizeOfAVideoOverTwoGibibytesIsReadWhole)
{
    const int64_t size = (int64_t(3) << 30) + 5;
    const std::wstring path = m_folder.File(L"long.mp4");
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Only the length is set: the file stays sparse and costs no disk.
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    VideoInfo video{Utils::WideToUtf8(path), 0};
    CountingRecorder recorder(&video);
    recorder.m_fake = true;
    EXPECT_TRUE(recorder.Finish());
    EXPECT_EQ(size, video.fileSize);
}

} // namespace
