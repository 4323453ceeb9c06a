#pragma once

// Shared by the lesson panels' tests: a plain top-level window that stands where the lesson window will
// be, recording what its panels send and post it, and a bounded pump of this thread's messages.

#include <windows.h>

#include <string>
#include <vector>

namespace PanelTest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // UWM_COURSE_SELECTED: the lesson id of the heap copy it carried (freed here), empty for none.
    std::string courseId;
};

class RecordingParent {
public:
    RecordingParent(int width, int height);
    ~RecordingParent();
    RecordingParent(const RecordingParent&) = delete;
    RecordingParent& operator=(const RecordingParent&) = delete;

    HWND Hwnd() const { return m_wnd; }
    // WM_COMMAND and the program's own messages, in arrival order.
    const std::vector<Received>& Messages() const { return m_messages; }
    std::vector<Received> Of(UINT message) const;
    void Clear() { m_messages.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_wnd = nullptr;
    std::vector<Received> m_messages;
};

// Dispatches this thread's messages for `ms` milliseconds.
void Pump(DWORD ms = 100);

} // namespace PanelTest
