// The window driver against windows of this process that a thread of their own pumps, as another
// program's windows would be: what the end-to-end tests rely on when they type, click and answer boxes.

#include "tests/support/windriver/WinDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace {

const DWORD kWaitMs = 10000;
const int kButtonId = 101;
const wchar_t kFormTitle[] = L"驱动测试窗口";

// A visible window with an edit box and a button, on a thread of its own; the button's clicks are counted.
class Form {
public:
    Form() : m_thread([this] { Run(); }) { m_window = m_ready.get_future().get(); }
    ~Form()
    {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    HWND Window() const { return m_window; }
    HWND Edit() const { return m_edit; }
    HWND Button() const { return m_button; }
    int Clicks() const { return m_clicks; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COMMAND && LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED && form)
            ++form->m_clicks;
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Run()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WinDriverTestForm";
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, windowClass.lpszClassName, kFormTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                      100, 400, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 300, 24,
                                 window, nullptr, windowClass.hInstance, nullptr);
        m_button =
            CreateWindowExW(0, L"Button", L"登录(&L)", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 120, 30, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), windowClass.hInstance, nullptr);
        m_ready.set_value(window);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    }

    std::promise<HWND> m_ready;
    std::thread m_thread;
    HWND m_window = nullptr;
    HWND m_edit = nullptr;
    HWND m_button = nullptr;
    std::atomic<int> m_clicks{0};
};

// Polls `condition` for up to kWaitMs: input sent with SendInput arrives later.
template<typename Condition> bool Eventually(Condition condition)
{
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(50);
    }
    return true;
}

} // namespace

TEST(WinDriverTest, FindsReadsTypesAndClicks)
{
    Form form;
    WinDriver::WindowQuery query;
    query.title = kFormTitle;
    query.processId = GetCurrentProcessId();
    query.visibleOnly = true;
    EXPECT_EQ(form.Window(), WinDriver::WaitForWindow(query, kWaitMs));
    EXPECT_EQ(L"WinDriverTestForm", WinDriver::ClassOf(form.Window()));
    EXPECT_EQ(form.Button(), WinDriver::FindControl(form.Window(), L"button", L"登录(L)"))
        << "class names compare without case, texts without their '&' marks";
    EXPECT_EQ(nullptr, WinDriver::FindControl(form.Window(), L"Button", L"取消"));

    const std::wstring typed = L"wangfang 春风化雨&育人";
    ASSERT_TRUE(WinDriver::TypeText(form.Edit(), typed));
    EXPECT_TRUE(Eventually([&] { return WinDriver::ReadText(form.Edit()) == typed; }))
        << "the edit box holds " << WinDriver::ReadText(form.Edit()).size() << " characters";

    ASSERT_TRUE(WinDriver::Click(form.Button()));
    EXPECT_TRUE(Eventually([&] { return form.Clicks() == 1; }));
}

TEST(WinDriverTest, AnswersAMessageBoxWithTheNamedButton)
{
    std::future<int> answer = std::async(std::launch::async, [] {
        return MessageBoxW(nullptr, L"确实要退出吗？", L"提示", MB_YESNO | MB_ICONQUESTION);
    });
    std::wstring message;
    // The prefix runs in Chinese, so the box's buttons are the Chinese ones.
    ASSERT_TRUE(WinDriver::AnswerBox(GetCurrentProcessId(), L"否(N)", kWaitMs, &message));
    ASSERT_EQ(std::future_status::ready, answer.wait_for(std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(IDNO, answer.get());
    EXPECT_EQ(L"确实要退出吗？", message);
}

// A window raised over the box as the click is sent takes the click; the box is answered all the same,
// and nothing clicks the window over it twice.
TEST(WinDriverTest, AnswersABoxWhoseClickAWindowOverItTook)
{
    std::future<int> answer = std::async(
        std::launch::async, [] { return MessageBoxW(nullptr, L"有新版本，是否更新？", L"提示", MB_OKCANCEL); });
    WinDriver::WindowQuery query;
    query.className = L"#32770";
    query.processId = GetCurrentProcessId();
    query.visibleOnly = true;
    const HWND box = WinDriver::WaitForWindow(query, kWaitMs);
    ASSERT_NE(nullptr, box);
    const HWND cover =
        CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, cover);
    EXPECT_TRUE(WinDriver::AnswerBox(GetCurrentProcessId(), L"取消", kWaitMs));
    DestroyWindow(cover);
    if (answer.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) {
        ADD_FAILURE() << "the box is still up";
        // The box's thread must end for the test to end.
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }
    EXPECT_EQ(IDCANCEL, answer.get());
}

TEST(WinDriverTest, GivesUpOnAnAbsentBoxWithinItsLimit)
{
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(WinDriver::AnswerBox(GetCurrentProcessId(), L"确定", 300));
    // The box never comes: a search that came back at all gave up.
    EXPECT_LT(GetTickCount64() - start, 30000u);
    WinDriver::WindowQuery query;
    query.className = L"NoSuchWindowClass";
    EXPECT_EQ(nullptr, WinDriver::WaitForWindow(query, 300));
}
