/*
 * A real top-level window stands in as the panels' parent, and its window procedure turns what
 * reaches it into a list that tests query. The constructor hands the object to the procedure
 * through the creation parameter, and messages land in the list while the thread dispatches or
 * sends them.
 */
#include "tests/workspace/PanelTestSupport.h"

#include "datastore/DbRecords.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "tests/shell/DialogTestSupport.h"

#include <memory>

namespace PanelTest {

namespace {

const wchar_t kClassName[] = L"OlvixPanelTestParent";

} // namespace

RecordingParent::RecordingParent(int width, int height)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // From the second instance on, this fails because the class already exists, and the earlier
    // registration serves.
    RegisterClassW(&wc);
    RECT frame = {0, 0, width, height};
    // Grows the frame so that the client area, not the whole window, measures width by height.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    m_wnd = CreateWindowExW(0, kClassName, L"课程面板", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    ShowWindow(m_wnd, SW_SHOWNORMAL);
}

RecordingParent::~RecordingParent()
{
    DestroyWindow(m_wnd);
    // Posted lessons still waiting are freed by the window procedure's last dispatches.
    Pump(20);
}

std::vector<Received> RecordingParent::Of(UINT message) const
{
    std::vector<Received> found;
    for (const Received& received : m_messages) {
        if (received.message == message)
            found.push_back(received);
    }
    return found;
}

LRESULT CALLBACK RecordingParent::Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO.
    auto* self = reinterpret_cast<RecordingParent*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (message == UWM_COURSE_SELECTED) {
        // Taken before the null check, so the copy is freed even when nothing records it; the
        // stored lParam is then only a stale value.
        const auto course = Utils::TakeOwned<std::shared_ptr<CourseInfo>>(lParam);
        if (self != nullptr)
            self->m_messages.push_back({message, wParam, lParam, course && *course ? (*course)->id : std::string()});
        return 0;
    }
    // WM_USER-range control messages fall below WM_APP and go unrecorded.
    if (self != nullptr && (message == WM_COMMAND || message >= WM_APP))
        self->m_messages.push_back({message, wParam, lParam, std::string()});
    return DefWindowProcW(wnd, message, wParam, lParam);
}

void Pump(DWORD ms)
{
    // The condition never holds, so the pump lasts the full time.
    ShellTest::PumpUntil([] { return false; }, ms);
}

} // namespace PanelTest
