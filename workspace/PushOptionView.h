#pragma once

// The send dialog's list of unsent lessons: CPushOptionView holds one CPushOption row per lesson of the
// controller's list that is not yet marked for sending, stacked top to bottom; CPushOptionPanel is the
// scrolling frame around it. The rows are made each time the view's window is created.

#include "datastore/DbRecords.h"
#include "skin/Panel.h"
#include "skin/ToolTips.h"
#include "workspace/PushOption.h"

#include <memory>
#include <vector>

// A lesson's `is_push` while it is not yet sent to the class.
constexpr char kLessonNotSent[] = "0";

// The empty child panel both are made from.
constexpr UINT kPushOptionPanelTemplate = 136;

class CPushOptionView : public SkinLib::CViewPanel {
public:
    CPushOptionView() : CViewPanel(kPushOptionPanelTemplate) { }

    // The controller's unsent-lesson list; it outlives the view's window.
    void SetLessons(const LessonList* lessons) { m_lessons = lessons; }
    const std::vector<std::shared_ptr<CPushOption>>& GetRows() const { return m_rows; }
    HWND GetToolTipWnd() const { return m_toolTips.GetHwnd(); }

    int GetHeight() override;
    BOOL Layout(UINT type, int cx, int cy) override;
    // The height of one row; 0 without rows.
    int GetScrollUnit() override;

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    const LessonList* m_lessons = nullptr;
    std::vector<std::shared_ptr<CPushOption>> m_rows;
    SkinLib::CToolTips m_toolTips;
};

class CPushOptionPanel : public SkinLib::CScrollPanel {
public:
    CPushOptionPanel() : CScrollPanel(kPushOptionPanelTemplate) { }

    CPushOptionView& GetView() { return m_view; }

protected:
    BOOL OnInitDialog() override;

private:
    CPushOptionView m_view;
};
