#pragma once

// The application object: switches the skin on and creates the controller, whose window receives every
// message of the program's own. The controller lives until this object is destroyed after the loop.

#include "framework/WinApp.h"
#include "shell/ControllerNeighbours.h"

#include <memory>

class CMainWnd;

class CClientApp : public Win32xx::CWinApp {
public:
    explicit CClientApp(ControllerNeighbours neighbours);
    ~CClientApp() override;

    // TRUE when the controller exists and its window was created; FALSE (and no window) otherwise.
    BOOL InitInstance() override;

    // The controller of the running application; null before InitInstance succeeded, or without an
    // application object.
    static CMainWnd* GetMainWnd();

private:
    ControllerNeighbours m_neighbours;
    std::shared_ptr<CMainWnd> m_mainWnd;
};
