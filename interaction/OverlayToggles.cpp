/*
 * Turns a request about a popup or a button into a posted message or a button click on the
 * overlay, and reports whether that went through. The toggles first find their popup, by an id the
 * exercise frame holds or through the lookup for a lesson's shared popups, and Toggle then chooses
 * between hiding it and clicking its button. The close functions can hide but not open.
 * GetAnsweringState sends nothing; it derives a code from the frame, the owner window and the
 * overlay.
 */
#include "interaction/OverlayToggles.h"

#include "interaction/AnsResultPopup.h"
#include "interaction/CoursePopups.h"
#include "interaction/InteractWnd.h"
#include "interaction/InteractionMessages.h"
#include "interaction/LayeredFrame.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/OverlaidWindow.h"
#include "interaction/RacingDlg.h"
#include "interaction/ResListDlg.h"
#include "interaction/StatisticPopup.h"
#include "interaction/WdtHtmlPopup.h"

#include <memory>

namespace {

// The message carries the popup's id rather than its address, and posting does not wait for the
// receiver, so the popup may still be visible when this returns 1.
int AskToHide(CInteractWnd& overlay, const CLayeredWidget& popup)
{
    return ::PostMessageW(overlay.GetHwnd(), UWM_HIDE_POPUP, static_cast<WPARAM>(popup.m_id), 0) ? 1 : 0;
}

// A shown popup is asked to hide; a hidden one is opened by its tool bar button.
int Toggle(CInteractWnd& overlay, const CLayeredWidget* popup, int buttonId)
{
    // A popup that is missing or of another class ends the request with 0; its button is not
    // clicked either.
    if (!popup)
        return 0;
    if (popup->m_visible)
        return AskToHide(overlay, *popup);
    return overlay.ClickButton(buttonId) ? 1 : 0;
}

// The exercise frame's direct child under the frame's id `popupId`, when it is a `Popup`.
template<typename Popup> const Popup* ExercisePopup(CInteractWnd& overlay, int COpenXtFrame::*popupId)
{
    // The id is read from the frame at each call through the member pointer. A null or different
    // frame, and a child of another class, both come out as null.
    const auto* frame = dynamic_cast<const COpenXtFrame*>(overlay.GetFrame());
    return frame ? dynamic_cast<const Popup*>(frame->FindChild(frame->*popupId)) : nullptr;
}

int CloseLessonPopup(CInteractWnd& overlay, CoursePopupKind kind)
{
    const CLayeredFrame* frame = overlay.GetFrame();
    // The store's reference keeps the popup alive while it is looked at, whatever the UI thread does.
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(frame, kind);
    const auto* race = dynamic_cast<const CRacingDlg*>(popup.get());
    // Race and random pick share one class, so the kind tells them apart, not the cast. Finding
    // the popup is not enough: it may sit in another window's frame, hence the child test.
    if (!race || !frame || !CLayeredWidget::HasChild(frame, race) || !race->m_visible)
        return 0;
    return AskToHide(overlay, *race);
}

} // namespace

int ToggleStatisticPopup(CInteractWnd& overlay)
{
    return Toggle(overlay, ExercisePopup<CStatisticPopup>(overlay, &COpenXtFrame::m_statisticPopupId),
                  ID_BTN_ANSWER_STAT);
}

int ToggleAnswerResultPopup(CInteractWnd& overlay)
{
    return Toggle(overlay, ExercisePopup<CAnsResultPopup>(overlay, &COpenXtFrame::m_resultPopupId),
                  ID_BTN_STUDENT_ANSWERS);
}

int ToggleWdtDajxPopup(CInteractWnd& overlay)
{
    return Toggle(overlay, ExercisePopup<CWdtDajxDlg>(overlay, &COpenXtFrame::m_explanationPopupId), ID_BTN_WDT_DAJX);
}

int ToggleWdtZqdaPopup(CInteractWnd& overlay)
{
    return Toggle(overlay, ExercisePopup<CWdtZqdaDlg>(overlay, &COpenXtFrame::m_correctAnswerPopupId), ID_BTN_WDT_ZQDA);
}

int ToggleResListPopup(CInteractWnd& overlay)
{
    // This reference must outlive the Toggle call, which works on the bare pointer.
    const std::shared_ptr<CPopupDlg> popup = FindCoursePopup(overlay.GetFrame(), CoursePopupKind::kResList);
    return Toggle(overlay, dynamic_cast<const CResListDlg*>(popup.get()), ID_BTN_RES_LIST);
}

int CloseRacePopup(CInteractWnd& overlay)
{
    return CloseLessonPopup(overlay, CoursePopupKind::kRace);
}

int CloseRandomPopup(CInteractWnd& overlay)
{
    return CloseLessonPopup(overlay, CoursePopupKind::kRandom);
}

int ClickRaceButton(CInteractWnd& overlay)
{
    return overlay.ClickButton(ID_BTN_RACE) ? 1 : 0;
}

int ClickRandomButton(CInteractWnd& overlay)
{
    return overlay.ClickButton(ID_BTN_RANDOM) ? 1 : 0;
}

int ClickResListButton(CInteractWnd& overlay)
{
    return overlay.ClickButton(ID_BTN_RES_LIST) ? 1 : 0;
}

// Returns 2 when the group's results are shown or the single exercise has no visible stop button,
// 1 while answering runs or cannot be started, and 0 when it can be started. The test for 2 comes
// first and wins: a group with its results shown gives 2 even if IsAnswering is true.
int GetAnsweringState(CInteractWnd& overlay, bool group)
{
    const CLayeredFrame* frame = overlay.GetFrame();
    if (group) {
        const OverlaidWindow* window = overlay.GetOwner();
        if (window && window->IsResultsShown())
            return 2;
    } else {
        // One exercise shows a run by its stop button.
        const auto* exercise = dynamic_cast<const COpenXtFrame*>(frame);
        const CLayeredWidget* stop = exercise ? exercise->FindChild(exercise->m_stopId) : nullptr;
        if (!stop || !stop->m_visible)
            return 2;
    }
    if (overlay.IsAnswering())
        return 1;
    return frame && frame->CanStartAnswering() ? 0 : 1;
}
