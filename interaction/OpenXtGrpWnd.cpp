/*
 * Hosts the group's HTML page in a child view that fills the window. The parser writes both pages;
 * ShowResults loads the second into the same view, so the window and its overlay stay.
 */
#include "interaction/OpenXtGrpWnd.h"

#include "interaction/InteractWnd.h"
#include "shell/AppMessages.h"

COpenXtGrpWnd::COpenXtGrpWnd(const XtGroupData& group, ResWndOwner* owner)
    : COPenResWnd(group.groupRes, owner, CInteractWnd::kExerciseGroup),
      m_parser(std::make_shared<CXtGrpParser>(group.exercises))
{
}

COpenXtGrpWnd::~COpenXtGrpWnd()
{
    // Destroyed here, while m_view still exists; members go only after this body ends.
    if (IsWindow())
        Destroy();
}

void COpenXtGrpWnd::OnInitialUpdate()
{
    const std::wstring page = m_parser->MakeGroupPage();
    m_view.SetSource(page.c_str());
    m_view.Create(GetHwnd());
}

BOOL COpenXtGrpWnd::OnEraseBkgnd(Win32xx::CDC*)
{
    // The page covers the window: a fill of the whole screen under it would never be seen.
    return m_view.IsWindow();
}

BOOL COpenXtGrpWnd::OnSize(UINT, int cx, int cy)
{
    if (!m_view.IsWindow())
        return FALSE;
    m_view.MoveWindow(0, 0, cx, cy, TRUE);
    return TRUE;
}

void COpenXtGrpWnd::ZoomPage(double factor)
{
    m_view.Zoom(factor);
}

void COpenXtGrpWnd::ShowResults()
{
    // Set before the page is made, and even without a view, so IsResultsShown can be true before
    // the result page is on screen.
    m_resultsShown = 1;
    const std::wstring page = m_parser->MakeGroupResultPage(m_overlay->GetCurrentClassId());
    if (m_view.IsWindow())
        HTMLayoutLoadFile(m_view.GetHwnd(), page.c_str());
}

LRESULT COpenXtGrpWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UWM_XTGROUP_ZOOM) {
        m_view.Zoom(wParam == 1 ? CXtHtmlView::kZoomInFactor : CXtHtmlView::kZoomOutFactor);
        return 0;
    }
    return COPenResWnd::WndProc(message, wParam, lParam);
}
