#pragma once

// The application object and its message loop. The loop peeks for messages and calls OnIdle while the
// queue is empty, offers keyboard and mouse messages to the accelerator table and then to the
// PreTranslateMessage chain (the target window and its parents up to the top-level window), and
// dispatches the rest. It ends with WM_QUIT and returns the low 16 bits of its parameter.

#include <windows.h>

namespace Win32xx {

class CWinThread {
public:
    CWinThread() = default;
    virtual ~CWinThread() = default;

    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // The application's start-up; FALSE ends the run before the loop.
    virtual BOOL InitInstance();
    // Returns the quit code, or -1 when GetMessage fails.
    virtual int MessageLoop();
    // Called with 0, 1, 2 ... while the queue stays empty; FALSE waits for the next message.
    virtual BOOL OnIdle(LONG count);
    // Accelerators first, then the window chain; TRUE keeps the message from being dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // InitInstance, then the loop. When InitInstance fails: PostQuitMessage(-1) and -1.
    virtual int Run();

    // The accelerator table translated for `target` (its commands go there).
    void SetAccelerators(HACCEL accelerators, HWND target);
    HACCEL GetAcceleratorTable() const { return m_accelerators; }
    HWND GetAcceleratorsWindow() const { return m_acceleratorsWindow; }

private:
    HACCEL m_accelerators = nullptr;
    HWND m_acceleratorsWindow = nullptr;
};

// The one application object of the process.
class CWinApp : public CWinThread {
public:
    CWinApp();
    ~CWinApp() override;

    HINSTANCE GetInstanceHandle() const { return m_instance; }
    HINSTANCE GetResourceHandle() const { return m_resources != nullptr ? m_resources : m_instance; }
    void SetResourceHandle(HINSTANCE resources) { m_resources = resources; }

private:
    HINSTANCE m_instance;
    HINSTANCE m_resources = nullptr;
};

// The application object, or null when none exists.
CWinApp* GetApp();

} // namespace Win32xx
