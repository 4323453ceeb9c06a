#include "interaction/ResourceSeam.h"

#include "interaction/AnswerStatePopup.h"
#include "interaction/InteractWnd.h"
#include "interaction/OpenResWnd.h"

CResourceOverlayView::CResourceOverlayView(std::shared_ptr<CInteractWnd> overlay) : m_overlay(std::move(overlay))
{
}

bool CResourceOverlayView::IsAnswering()
{
    return m_overlay->IsAnswering();
}

void CResourceOverlayView::OnCardKey(const std::string& uid, const std::string& key)
{
    m_overlay->OnCardKey(uid, key);
}

void CResourceOverlayView::OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& letters)
{
    if (CAnswerStatePopup* popup = m_overlay->GetAnswerStatePopup())
        popup->OnDeviceAnswer(uid, letters);
}

void CResourceOverlayView::ShowStudentAnswers(int show)
{
    m_overlay->ShowStudentAnswers(show);
}

void CResourceOverlayView::ToggleAnswerChart()
{
    m_overlay->ToggleAnswerChart();
}

HWND CResourceOverlayView::GetOverlayHwnd()
{
    return m_overlay->GetHwnd();
}

bool CResourceOverlayView::SubmitStudentAnswer(const std::string& uid, const std::string& answer,
                                               const std::string& kcid, const std::string& xtid)
{
    CAnswerStatePopup* popup = m_overlay->GetAnswerStatePopup();
    return popup && popup->SubmitAnswer(uid, answer, kcid, xtid);
}

bool CResourceOverlayView::IsRaceRunning()
{
    return m_overlay->IsRaceRunning();
}

bool CResourceOverlayView::SetRaceWinner(const std::shared_ptr<StudentInfo>& student)
{
    return m_overlay->SetRaceWinner(student);
}

LayeredResList* CResourceOverlayView::GetResList()
{
    return m_overlay->GetResList();
}

bool CResourceOverlayView::SetAnswerTime(int minutes)
{
    return m_overlay->SetAnswerTime(minutes);
}

CResourceWindowView::CResourceWindowView(std::shared_ptr<COPenResWnd> window) : m_window(std::move(window))
{
    if (std::shared_ptr<CInteractWnd> overlay = m_window->GetOverlay())
        m_overlay = std::make_unique<CResourceOverlayView>(std::move(overlay));
}

HWND CResourceWindowView::GetHwnd()
{
    return m_window->GetHwnd();
}

CourseResPtr CResourceWindowView::GetResource()
{
    return m_window->GetResource();
}

ResourceOverlay* CResourceWindowView::GetOverlay()
{
    return m_overlay.get();
}

bool CResourceWindowView::IsExerciseWindow()
{
    return m_window->GetOverlayKind() != CInteractWnd::kDocument;
}

void CResourceWindowView::Hide()
{
    if (m_window->IsWindow())
        m_window->Hide();
}

bool CResourceWindowView::KeyCommand(int code)
{
    return m_window->IsWindow() && m_window->KeyCommand(code);
}

void CResourceWindowView::ActivateCentreWindow()
{
    if (m_window->IsWindow())
        m_window->ActivateCentreWindow();
}
