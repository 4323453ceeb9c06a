/*
 * Turns the controller's calls into calls on a resource window and its overlay. The window view
 * takes the overlay from its window once, when it is made, and wraps it in an overlay view that it
 * owns; both views hold shared pointers, so the objects behind them last as long as the view. Most
 * calls pass straight through. The others look up something that may be absent, such as the
 * answering popup, the clock, a certain window class or the window handle, and answer with false,
 * null or empty text when it is not there.
 */
#include "interaction/ResourceSeam.h"

#include "interaction/AnswerStatePopup.h"
#include "interaction/CommitPanel.h"
#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/OpenResWnd.h"
#include "interaction/OverlayToggles.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/OpenXtGrpWnd.h"
#include "interaction/OpenXtWnd.h"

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
    // An answer that arrives while the overlay has no such popup is dropped; nothing is kept for a
    // popup opened later.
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
    // False covers two cases the caller cannot tell apart: there is no popup, or the popup did not
    // accept the answer.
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

bool CResourceOverlayView::RunRemoteControl(RemoteControl control)
{
    CInteractWnd& overlay = *m_overlay;
    // Each command maps to one call on the overlay, either a member or a free function whose
    // non-zero result counts as done. There is no default case: a control without a case of its
    // own falls out of the switch and returns false, so a new one needs its line here.
    switch (control) {
    case RemoteControl::kRaceStartStop:
        return overlay.ToggleRace();
    case RemoteControl::kRandomStartStop:
        return overlay.ToggleRandomPick();
    case RemoteControl::kRaceButton:
        return ClickRaceButton(overlay) != 0;
    case RemoteControl::kRandomButton:
        return ClickRandomButton(overlay) != 0;
    case RemoteControl::kRaceClose:
        return CloseRacePopup(overlay) != 0;
    case RemoteControl::kRandomClose:
        return CloseRandomPopup(overlay) != 0;
    case RemoteControl::kStatistic:
        return ToggleStatisticPopup(overlay) != 0;
    case RemoteControl::kAnswerResult:
        return ToggleAnswerResultPopup(overlay) != 0;
    case RemoteControl::kAnswerChart:
        return overlay.ToggleAnswerChart();
    case RemoteControl::kWdtDajx:
        return ToggleWdtDajxPopup(overlay) != 0;
    case RemoteControl::kWdtZqda:
        return ToggleWdtZqdaPopup(overlay) != 0;
    case RemoteControl::kStudentAnswers:
        return overlay.ShowStudentAnswers(1);
    case RemoteControl::kAnswerState:
        return overlay.ToggleAnswerStatePopup();
    case RemoteControl::kAnswering:
        return overlay.ToggleAnswering();
    }
    return false;
}

bool CResourceOverlayView::ShowStudentAnswer(const std::string& uid)
{
    return m_overlay->ShowStudentAnswer(uid);
}

bool CResourceOverlayView::FlagStudentAnswer(const std::string& uid, const std::string& flag)
{
    return m_overlay->FlagStudentAnswer(uid, flag);
}

int CResourceOverlayView::GetAnsweringState(bool group)
{
    // The leading :: is needed: inside this class the plain name finds the member, which hides the
    // free function and takes only the bool.
    return ::GetAnsweringState(*m_overlay, group);
}

bool CResourceOverlayView::IsStepEnabled(bool previous)
{
    return m_overlay->IsButtonEnabled(previous ? ID_BTN_PREV : ID_BTN_NEXT);
}

std::string CResourceOverlayView::GetAnswerClockText()
{
    // The frame and its clock are made with the overlay and live as long as it does.
    const auto* frame = dynamic_cast<const COpenXtFrame*>(m_overlay->GetFrame());
    // Empty text stands for both a frame of another class and an exercise frame without a clock.
    return frame && frame->m_clock ? frame->m_clock->GetTimeText() : std::string();
}

bool CResourceOverlayView::GetGroupAnswerState(std::vector<StudentInfo>& tiles, std::shared_ptr<CXtGrpParser>& group,
                                               XTInfoList& exercises)
{
    const CAnswerStatePopup* popup = m_overlay->GetAnswerStatePopup();
    // The check comes before the three outputs are written, so on false the caller's variables
    // keep what they held.
    if (!popup)
        return false;
    tiles = popup->GetTileStudents();
    group = popup->GetGroupParser();
    exercises = popup->GetGroupExercises();
    return true;
}

bool CResourceOverlayView::ShowProjectedImage(const std::string& order)
{
    return m_overlay->ShowProjectedImage(order);
}

bool CResourceOverlayView::ApplyImageOp(const std::string& word)
{
    return m_overlay->ApplyImageOp(word);
}

bool CResourceOverlayView::CloseResList()
{
    return m_overlay->CloseResList();
}

bool CResourceOverlayView::ToggleResListPopup()
{
    // The :: reaches the free function that takes the overlay, as the member of the same name
    // hides it here.
    return ::ToggleResListPopup(*m_overlay) != 0;
}

bool CResourceOverlayView::ClickResListButton()
{
    return ::ClickResListButton(*m_overlay) != 0;
}

CResourceWindowView::CResourceWindowView(std::shared_ptr<COPenResWnd> window) : m_window(std::move(window))
{
    // Asked only once: a window without an overlay at this moment leaves m_overlay null for this
    // view's whole life, and GetOverlay then returns null.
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
    // The pointer stays owned by this view and must not be used after the view is gone.
    return m_overlay.get();
}

bool CResourceWindowView::IsExerciseWindow()
{
    // Tested by exclusion: every overlay kind other than kDocument counts as an exercise,
    // including a kind added later.
    return m_window->GetOverlayKind() != CInteractWnd::kDocument;
}

void CResourceWindowView::Hide()
{
    // The shared pointer keeps the object but not its window handle, so the handle is tested
    // before the call.
    if (m_window->IsWindow())
        m_window->Hide();
}

bool CResourceWindowView::KeyCommand(int code)
{
    // False when the handle is gone as well as when the window does not take the key.
    return m_window->IsWindow() && m_window->KeyCommand(code);
}

void CResourceWindowView::ActivateCentreWindow()
{
    if (m_window->IsWindow())
        m_window->ActivateCentreWindow();
}

std::shared_ptr<CXtParser> CResourceWindowView::GetXtParser()
{
    // The cast picks out exercise windows by their class; for any other window the result is null,
    // which callers must expect.
    const auto* exercise = dynamic_cast<const COpenXtWnd*>(m_window.get());
    return exercise ? exercise->GetParser() : nullptr;
}

std::shared_ptr<CXtGrpParser> CResourceWindowView::GetXtGrpParser()
{
    // Works like GetXtParser but for the group window's class, so a window that is not a
    // COpenXtGrpWnd yields null.
    const auto* group = dynamic_cast<const COpenXtGrpWnd*>(m_window.get());
    return group ? group->GetParser() : nullptr;
}
