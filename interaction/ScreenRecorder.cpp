/*
 * Drives the capture program through command lines started by the shell and learns of its progress
 * only from the video file. Finish sends stop and then save, polls the file until it can be opened
 * for writing, and only then stores its size in the caller's record. The polling blocks the
 * calling thread for up to the given wait.
 */
#include "interaction/ScreenRecorder.h"

#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <shellapi.h>
#include <sys/stat.h>

#include <cwchar>
#include <vector>

// The record is kept as a plain pointer and written by Finish, so it must outlive the recorder.
ScreenRecorder::ScreenRecorder(VideoInfo* video, DWORD releaseWaitMs) : m_video(video), m_releaseWaitMs(releaseWaitMs)
{
}

void ScreenRecorder::GetToolPaths(std::wstring& folder, std::wstring& file)
{
    folder = Utils::GetAppFolder() + L"ScreenCap";
    file = folder + L"\\VqScreenCap.exe";
}

std::wstring ScreenRecorder::FormatToolArguments(const std::wstring& videoPath, int command)
{
    // Room for the path, its quotes and the two numbers with their blanks.
    std::vector<wchar_t> text(videoPath.size() + 64);
    // Two quotes, two blanks, two numbers of at most 11 characters and the end mark need 27
    // places, well within the 64 spare ones.
    swprintf(text.data(), text.size(), L"\"%ls\" %d %d", videoPath.c_str(), kToolOption, command);
    return text.data();
}

bool ScreenRecorder::RunTool(int command)
{
    std::wstring folder;
    std::wstring file;
    GetToolPaths(folder, file);
    const std::wstring arguments = FormatToolArguments(Utils::Utf8ToWide(m_video->savePath), command);
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", file.c_str(), arguments.c_str(), folder.c_str(), SW_HIDE);
    // ShellExecute reports success by a value above 32; lower values are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool ScreenRecorder::Finish()
{
    // If stop cannot be started, save is not sent.
    if (!RunTool(kStopCommand) || !RunTool(kSaveCommand))
        return false;
    const std::wstring path = Utils::Utf8ToWide(m_video->savePath);
    struct _stat64 status = {};
    // The size is read after the release, since a file still being written could yet grow.
    if (WaitForRelease(path) && _wstat64(path.c_str(), &status) == 0)
        m_video->fileSize = status.st_size;
    else
        m_video->fileSize = -1;
    return true;
}

void ScreenRecorder::Pause(DWORD ms)
{
    ::Sleep(ms);
}

bool ScreenRecorder::WaitForRelease(const std::wstring& path)
{
    const DWORD start = ::GetTickCount();
    while (Utils::FileExists(path)) {
        // A folder can never be opened for writing: waiting for it would only run the wait out.
        if (Utils::DirectoryExists(path))
            return false;
        // The open fails while another handle does not share writing. OPEN_EXISTING keeps the
        // probe from creating a file that is missing.
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return true;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32. As the test follows the try, even a wait of 0 makes one attempt.
        if (::GetTickCount() - start >= m_releaseWaitMs)
            return false;
        Pause(kRetryMs);
    }
    return false;
}
