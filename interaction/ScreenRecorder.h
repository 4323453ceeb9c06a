#pragma once

// Hands a lesson video to the outside screen-capture program and, when the lesson ends, tells it to
// finish, waits until the video file is released and records the file's size. The recorder never reads
// or writes the video; all it exchanges with the program is a command line.

#include <windows.h>

#include <cstdint>
#include <string>

// The recording as the recorder sees it; owned by whoever made the recorder.
struct VideoInfo {
    // The full path of the video file, UTF-8.
    std::string savePath;
    // The released file's size; -1 when there was no file to measure.
    int64_t fileSize = 0;
};

class ScreenRecorder {
public:
    // The command numbers the program is sent, always in this order, when a lesson ends.
    static const int kStopCommand = 4;
    static const int kSaveCommand = 5;
    // The number the program expects between the path and the command.
    static const int kToolOption = 20;
    // How long Finish waits for the program to release the file: a video of a whole lesson is
    // written out in seconds, and the caller is the UI thread.
    static const DWORD kReleaseWaitMs = 30000;
    static const DWORD kRetryMs = 10;

    explicit ScreenRecorder(VideoInfo* video, DWORD releaseWaitMs = kReleaseWaitMs);
    virtual ~ScreenRecorder() = default;

    // The folder "ScreenCap" in the program folder (the program's working folder) and its program file.
    static void GetToolPaths(std::wstring& folder, std::wstring& file);
    // "\"<path>\" 20 <command>": the path quoted, so blanks in it keep it one argument.
    static std::wstring FormatToolArguments(const std::wstring& videoPath, int command);

    // Starts the program with the command, hidden, without waiting for it; true when the shell started it.
    virtual bool RunTool(int command);
    // Stop, then save; false (the record untouched) as soon as one of them cannot be started. Otherwise
    // waits for the file and records its size (-1 for no file, a folder, or a file still held at the
    // end of the wait) and returns true.
    bool Finish();

protected:
    // One pause between two tries to open the held file.
    virtual void Pause(DWORD ms);

private:
    // True once the file at `path` can be opened for writing; false at once when nothing or a folder is
    // there, and when the wait runs out.
    bool WaitForRelease(const std::wstring& path);

    VideoInfo* m_video;
    DWORD m_releaseWaitMs;
};
