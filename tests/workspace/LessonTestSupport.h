#pragma once

// Shared by the lesson window's and the course tabs' tests: a controller without a sign-in dialog that
// records, in order, what the lesson window and its tabs send and post it, takes the heap copies
// the relays hand on, and finds a current window through a recording open-window manager.

#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "shell/MainWnd.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LessonTest {

// How long a case waits for a window, a message or a state it expects.
constexpr DWORD kWaitMs = 5000;

// A resource window over a real, hidden top-level window, so that z-order can be read.
class RealResourceWindow : public ResourceWindow {
public:
    RealResourceWindow()
        : m_wnd(CreateWindowExW(0, L"STATIC", L"resource", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~RealResourceWindow() override { DestroyWindow(m_wnd); }
    HWND GetHwnd() override { return m_wnd; }
    CourseResPtr GetResource() override { return res; }
    ResourceOverlay* GetOverlay() override { return nullptr; }
    bool IsExerciseWindow() override { return false; }
    void Hide() override { }
    bool KeyCommand(int) override { return false; }
    void ActivateCentreWindow() override { ++activated; }

    CourseResPtr res;
    int activated = 0;

private:
    HWND m_wnd;
};

// What the controller asked of the open windows.
struct OpenLog {
    std::shared_ptr<RealResourceWindow> window;
    std::vector<std::string> opened;
    std::vector<CourseTab*> closedTabs;
};

class RecordingOpenResources : public OpenResources {
public:
    explicit RecordingOpenResources(OpenLog& log) : m_log(log) { }
    std::shared_ptr<ResourceWindow> FindByResource(const CourseResPtr&) override { return m_log.window; }
    std::shared_ptr<ResourceWindow> FindByKcid(const std::string&) override { return nullptr; }
    bool Open(const CourseResPtr& res) override
    {
        m_log.opened.push_back(res ? res->zyid : "");
        return true;
    }
    bool OpenXtGroup(const std::shared_ptr<XtGroupData>&) override { return true; }
    bool OpenAt(int, bool) override { return false; }
    bool OpenPrevious() override { return false; }
    void CloseCourseTab(CourseTab* tab) override { m_log.closedTabs.push_back(tab); }
    void CloseAll() override { }
    void OnTabCtrl(const QueryMap&) override { }
    void FanOutProgress(const ResProgressInfo&) override { }

private:
    OpenLog& m_log;
};

class RecordingController : public CMainWnd {
public:
    RecordingController(CDbManager* store, OpenLog* log) : CMainWnd(Neighbours(log), store) { }

    using CMainWnd::m_courseDlg;
    using CMainWnd::m_openedTabs;

    // Message and wParam, in arrival order.
    std::vector<std::pair<UINT, WPARAM>> received;
    // Course ids of the lessons relayed, "" for none.
    std::vector<std::string> selected;
    std::vector<std::string> openedRes;
    LRESULT resInfoResult = 42;

    bool Got(UINT message) const
    {
        for (const auto& entry : received) {
            if (entry.first == message)
                return true;
        }
        return false;
    }

protected:
    void OnInitialUpdate() override { }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case UWM_COURSEDLG_CLOSING:
        case UWM_COURSE_DATE_CHANGED:
        case UWM_COURSE_TAB_ADDED:
        case UWM_COURSE_TAB_REMOVED:
        case UWM_XTGROUP_OPEN:
            received.emplace_back(message, wParam);
            break;
        case UWM_CHILDDLG_CLOSED:
        case UWM_COURSEDLG_DESTROYED:
            // The test owns the lesson window; the controller's own ends of it are not under test here.
            received.emplace_back(message, wParam);
            return 0;
        case UWM_RES_INFO_CLICK:
            received.emplace_back(message, wParam);
            return resInfoResult;
        case UWM_COURSE_SELECTED: {
            received.emplace_back(message, wParam);
            const auto lesson = Utils::TakeOwned<std::shared_ptr<CourseInfo>>(lParam);
            selected.push_back(lesson && *lesson ? (*lesson)->id : "");
            return 0;
        }
        case UWM_OPEN_RESOURCE: {
            const auto res = Utils::TakeOwned<CourseResPtr>(lParam);
            openedRes.push_back(res && *res ? (*res)->zyid : "");
            return 0;
        }
        default:
            break;
        }
        return CMainWnd::WndProc(message, wParam, lParam);
    }

private:
    static ControllerNeighbours Neighbours(OpenLog* log)
    {
        ControllerNeighbours neighbours;
        if (log != nullptr)
            neighbours.openResources = [log](CMainWnd&) { return std::make_unique<RecordingOpenResources>(*log); };
        return neighbours;
    }
};

inline void Pump(DWORD ms = 200)
{
    ShellTest::PumpUntil([] { return false; }, ms);
}

inline RECT ChildRect(HWND child)
{
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Every descendant of `parent` that is shown, with all of its ancestors up to `parent`.
inline std::vector<HWND> ShownDescendants(HWND parent)
{
    std::vector<HWND> shown;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM found) {
            if (IsWindowVisible(child))
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

// The window, or the first of its shown descendants, that waits for a paint; null when none does.
inline HWND FirstLeftToPaint(HWND window)
{
    if (GetUpdateRect(window, nullptr, FALSE))
        return window;
    for (HWND child : ShownDescendants(window)) {
        if (GetUpdateRect(child, nullptr, FALSE))
            return child;
    }
    return nullptr;
}

// Neither the window nor any of its shown descendants waits for a paint.
inline bool NothingLeftToPaint(HWND window)
{
    return FirstLeftToPaint(window) == nullptr;
}

inline std::string ClassName(HWND window)
{
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The pixels the window shows now, as painted: its client area, top row first.
inline std::vector<uint32_t> ScreenPixels(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    DrawingTest::Surface surface(client.right, client.bottom);
    HDC dc = GetDC(window);
    BitBlt(surface.Dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    GdiFlush();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x)
            pixels.push_back(DrawingTest::Rgb(surface.At(x, y)));
    }
    return pixels;
}

} // namespace LessonTest
