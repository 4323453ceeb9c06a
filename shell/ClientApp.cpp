#include "shell/ClientApp.h"

#include "shell/MainWnd.h"
#include "skin/ThemeManager.h"

#include <exception>

CClientApp::CClientApp(ControllerNeighbours neighbours) : m_neighbours(std::move(neighbours))
{
}

CClientApp::~CClientApp() = default;

BOOL CClientApp::InitInstance()
{
    // Before any window of the program exists: every dialog and control made from now on is skinned.
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    try {
        m_mainWnd = std::make_shared<CMainWnd>(m_neighbours);
        if (m_mainWnd->Create(nullptr) == nullptr) {
            m_mainWnd.reset();
            return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        m_mainWnd.reset();
        return FALSE;
    }
}

CMainWnd* CClientApp::GetMainWnd()
{
    CClientApp* app = dynamic_cast<CClientApp*>(Win32xx::GetApp());
    return app != nullptr ? app->m_mainWnd.get() : nullptr;
}
