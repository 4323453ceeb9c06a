#pragma once

// CourseNavPanel: the lesson window's left column, a page-up button, the card view and a page-down button,
// as wide as the buttons' pictures. The view's selections go on to the panel's parent as
// UWM_COURSE_SELECTED (wParam as the view sent it; lParam a heap std::shared_ptr<CourseInfo> that the
// receiver frees, or 0 when no lesson is selected). UI thread only.

#include "framework/Button.h"
#include "framework/Dialog.h"
#include "workspace/CourseInfoView.h"

#include <memory>
#include <string>

constexpr UINT kCourseNavTemplate = 141;
constexpr int kPageUpButtonId = 1025;
constexpr int kPageDownButtonId = 1026;

class CourseNavPanel : public Win32xx::CDialog {
public:
    CourseNavPanel();
    // With a view of a derived class (the tests' menus).
    explicit CourseNavPanel(std::unique_ptr<CourseInfoView> view);
    ~CourseNavPanel() override;

    CourseInfoView& GetView() { return *m_view; }
    // The day's lessons: new cards, laid out and announced; the page buttons follow.
    void SetCourseList(const CourseList& courses);
    // The remote control's choice: the view selects and scrolls to its card; the page buttons follow.
    void SelectCourseById(const std::string& courseId);
    // The column's width (one frame of the page buttons' pictures).
    int GetButtonWidth() const { return m_buttonWidth; }
    int GetButtonHeight() const { return m_buttonHeight; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    virtual void OnCourseSelected(WPARAM wParam, LPARAM lParam);
    virtual void OnSize(UINT type, int cx, int cy);
    // One step per message while the wheel's point (screen, in lParam) is inside the panel.
    virtual BOOL OnMouseWheel(WPARAM wParam, LPARAM lParam);

private:
    void UpdateButtons();

    Win32xx::CButton m_pageUp;
    Win32xx::CButton m_pageDown;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    std::unique_ptr<CourseInfoView> m_view;
};
