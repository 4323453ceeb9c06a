// What the classroom server's thread reads of the windows. The lesson window, the current resource and
// the open windows belong to the UI thread, which may replace or delete them at any moment: the server
// reads them on that thread, and a UI thread that does not take the call in time counts as "no".

#include "shell/MainWnd.h"

#include "datastore/DbManager.h"
#include "foundation/WindowThreadCall.h"

bool CMainWnd::IsLessonWindowReady()
{
    bool ready = false;
    Utils::CallOnWindowThread(
        GetHwnd(), [&] { ready = m_serverRunning && m_courseDlg && m_courseDlg->IsWindow(); }, kServerUiCallMs);
    return ready;
}

std::shared_ptr<ResourceWindow> CMainWnd::FindCurrentWindow()
{
    std::shared_ptr<ResourceWindow> window;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (m_openResources && m_curRes)
                window = m_openResources->FindByResource(m_curRes);
        },
        kServerUiCallMs);
    return window;
}

bool CMainWnd::KeyCurrentWindow(int code)
{
    bool taken = false;
    Utils::CallOnWindowThread(
        GetHwnd(),
        [&] {
            if (!m_courseDlg || !m_openResources || !m_curRes)
                return;
            const std::shared_ptr<ResourceWindow> window = m_openResources->FindByResource(m_curRes);
            taken = window && window->KeyCommand(code);
        },
        kServerUiCallMs);
    return taken;
}

void CMainWnd::LoadSubmitCounts(const std::vector<std::string>& lessonIds, std::map<std::string, std::string>& counts)
{
    Store().LoadSubmitCounts(m_teacher.uid, lessonIds, counts);
}

bool CMainWnd::GetShownResources(std::vector<CourseResInfo>& rows)
{
    bool listed = false;
    Utils::CallOnWindowThread(
        GetHwnd(), [&] { listed = m_courseDlg && m_courseDlg->GetShownResources(rows); }, kServerUiCallMs);
    return listed;
}

bool CMainWnd::LoadExercise(const std::string& exerciseId, XTInfo& exercise)
{
    return Store().LoadExercise(exerciseId, exercise);
}
