/*
 * Runs a column of two page buttons with a card view between them. Button clicks and wheel turns
 * become single scroll steps of the view, and the buttons are then enabled or disabled from the
 * view's new position. A selection arrives from the view as a bare card address, is looked up
 * among the current cards and goes on to the parent as an owned copy of the lesson pointer.
 * OnInitDialog measures the button picture that sizes the whole column, and lesson lists or
 * selections that come before the view has a window are dropped.
 */
#include "workspace/CourseNavPanel.h"

#include "foundation/OwnedMessage.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "shell/LessonImageCache.h"
#include "workspace/WorkspaceMessages.h"

#include <windowsx.h>

#include <gdiplus.h>

#include <memory>

namespace {

constexpr int kWheelStep = WHEEL_DELTA;

// Gives the button its four-state picture; returns the size of one state, or {0, 0} without a picture.
SIZE SkinPageButton(Win32xx::CButton& button, const wchar_t* pictureName)
{
    const auto picture = LessonImageCache::Instance().Find(pictureName);
    if (!picture)
        return {0, 0};
    SkinLib::CButtonStyleSetting setting(button.GetHwnd());
    setting.SetImage(4, SkinLib::kDrawImageStrip, picture);
    // The states lie side by side, so a strip 400 pixels wide gives a button 100 wide.
    return {static_cast<LONG>(picture->GetWidth() / 4), static_cast<LONG>(picture->GetHeight())};
}

} // namespace

CourseNavPanel::CourseNavPanel() : CourseNavPanel(std::make_unique<CourseInfoView>())
{
}

CourseNavPanel::CourseNavPanel(std::unique_ptr<CourseInfoView> view)
    : Win32xx::CDialog(kCourseNavTemplate), m_view(std::move(view))
{
}

CourseNavPanel::~CourseNavPanel() = default;

BOOL CourseNavPanel::OnInitDialog()
{
    m_pageUp.AttachDlgItem(kPageUpButtonId, GetHwnd());
    m_pageDown.AttachDlgItem(kPageDownButtonId, GetHwnd());
    const SIZE up = SkinPageButton(m_pageUp, L"翻课程上");
    SkinPageButton(m_pageDown, L"翻课程下");
    // Only the page-up picture is measured; both buttons and the view take its size.
    m_buttonWidth = up.cx;
    m_buttonHeight = up.cy;
    m_view->DoModeless(GetHwnd());
    ShowWindow(SW_SHOW);
    UpdateButtons();
    return TRUE;
}

void CourseNavPanel::SetCourseList(const CourseList& courses)
{
    if (m_view->GetHwnd() == nullptr)
        return;
    m_view->SetCourses(courses);
    // The layout may reset the day's scroll, so it comes before the buttons read the offset.
    m_view->LayoutCards();
    UpdateButtons();
    m_view->Invalidate(FALSE);
}

void CourseNavPanel::SelectCourseById(const std::string& courseId)
{
    if (m_view->GetHwnd() == nullptr)
        return;
    m_view->SelectCourseById(courseId);
    UpdateButtons();
}

void CourseNavPanel::OnSize(UINT /*type*/, int /*cx*/, int cy)
{
    m_pageUp.MoveWindow(0, 0, m_buttonWidth, m_buttonHeight);
    m_pageDown.MoveWindow(0, cy - m_buttonHeight, m_buttonWidth, m_buttonHeight);
    // One pixel stays free on each side of the view: with buttons 40 high and cy 600 it covers 41
    // to 559, and the lower button starts at 560.
    m_view->MoveWindow(0, m_buttonHeight + 1, m_buttonWidth, cy - 2 * m_buttonHeight - 2);
    UpdateButtons();
}

void CourseNavPanel::UpdateButtons()
{
    if (m_view->GetHwnd() == nullptr)
        return;
    m_pageUp.EnableWindow(m_view->GetScrollOffset() != 0);
    m_pageDown.EnableWindow(!m_view->IsAtBottom());
}

BOOL CourseNavPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kPageUpButtonId:
        m_view->ScrollUp();
        break;
    case kPageDownButtonId:
        m_view->ScrollDown();
        break;
    default:
        return Win32xx::CDialog::OnCommand(wParam, lParam);
    }
    UpdateButtons();
    return TRUE;
}

BOOL CourseNavPanel::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT panel = {};
    ::GetWindowRect(GetHwnd(), &panel);
    if (!::PtInRect(&panel, point))
        return FALSE;
    // The division drops the remainder: a delta of 60 gives 0 and moves nothing, while 240 gives 2
    // and still scrolls one step.
    const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / kWheelStep;
    if (steps >= 1)
        m_view->ScrollUp();
    else if (steps <= -1)
        m_view->ScrollDown();
    UpdateButtons();
    return TRUE;
}

void CourseNavPanel::OnCourseSelected(WPARAM wParam, LPARAM lParam)
{
    // A card posted before the cards were rebuilt names nothing any more; the parent gets its own copy
    // of the lesson, so the card may go before the message is read.
    const CourseCard* card = m_view->FindCard(lParam);
    // The parent is told even without a lesson, and wParam goes on unchanged, so a reload request
    // is not lost.
    if (card == nullptr || !card->course) {
        ::PostMessageW(GetParent(), UWM_COURSE_SELECTED, wParam, 0);
        return;
    }
    Utils::PostOwned(GetParent(), UWM_COURSE_SELECTED, wParam,
                     std::make_unique<std::shared_ptr<CourseInfo>>(card->course));
}

INT_PTR CourseNavPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // A minimized window reports a height of 0, which would give the view a negative height in
        // OnSize.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW)
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_MOUSEWHEEL:
        return OnMouseWheel(wParam, lParam);
    case UWM_COURSE_SELECTED:
        OnCourseSelected(wParam, lParam);
        return TRUE;
    default:
        return DialogProcDefault(message, wParam, lParam);
    }
}
