/*
 * Adapts the exercise frame to a whole group by replacing the stored-answers rule with one flag,
 * m_answered. StopAnswering sets the flag, and CanStartAnswering, IsGroupAnswered and
 * RefreshButtons read it. Zoom commands are taken before the base sees them and passed to the
 * window under the overlay.
 */
#include "interaction/OpenXtGrpFrame.h"

#include "interaction/ImgButton.h"
#include "interaction/FrameHost.h"
#include "interaction/OverlaidWindow.h"

COpenXtGrpFrame::COpenXtGrpFrame(FrameHost* host) : COpenXtFrame(host, false, false)
{
}

void COpenXtGrpFrame::CreatePopups()
{
    COpenXtFrame::CreatePopups();
    CreateOpenQuestionPopups();
}

bool COpenXtGrpFrame::CanStartAnswering() const
{
    return !IsPreviewOnly() && !m_answered;
}

bool COpenXtGrpFrame::IsGroupAnswered() const
{
    return !IsPreviewOnly() && m_answered;
}

void COpenXtGrpFrame::RefreshButtons()
{
    COpenXtFrame::RefreshButtons();
    // Has to come after the base call, which makes these three tabs visible.
    for (int id : {ID_BTN_ANSWER_STAT, ID_BTN_ANSWER_CHART, ID_BTN_STUDENT_ANSWERS})
        SetChildVisible(id, false);
    SetChildVisible(ID_BTN_RES_LIST, m_answered != 0);
}

bool COpenXtGrpFrame::OnToolbarCommand(int id)
{
    if (id == ID_BTN_ZOOM_IN || id == ID_BTN_ZOOM_OUT) {
        ZoomPage(id == ID_BTN_ZOOM_IN ? CXtHtmlView::kZoomInFactor : CXtHtmlView::kZoomOutFactor);
        return true;
    }
    return COpenXtFrame::OnToolbarCommand(id);
}

XtGrpParserPtr COpenXtGrpFrame::GetGroupParser() const
{
    OverlaidWindow* window = m_host ? m_host->GetOwner() : nullptr;
    return window ? window->GetGroupParser() : nullptr;
}

void COpenXtGrpFrame::ZoomPage(double factor)
{
    if (OverlaidWindow* window = m_host ? m_host->GetOwner() : nullptr)
        window->ZoomPage(factor);
}

bool COpenXtGrpFrame::StartAnswering()
{
    if (!COpenXtFrame::StartAnswering())
        return false;
    // The page stays zoomable during a run.
    for (int id : {ID_BTN_ZOOM_IN, ID_BTN_ZOOM_OUT}) {
        // The base has just disabled the bars, so the zoom buttons are enabled again only
        // afterwards.
        if (CLayeredWidget* button = FindChild(id)) {
            button->m_enabled = 1;
            button->Invalidate();
        }
    }
    return true;
}

bool COpenXtGrpFrame::StopAnswering()
{
    CLayeredWidget* stop = FindChild(m_stopId);
    if (!stop || !stop->m_visible)
        return false;
    // Marked before the base stops the run: the base asks CanStartAnswering and would otherwise
    // show the start button again.
    MarkAnswered();
    return COpenXtFrame::StopAnswering();
}
