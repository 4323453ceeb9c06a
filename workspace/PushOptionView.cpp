/*
 * Builds the rows of unsent lessons and stacks them inside a scrolling panel. Creating the panel
 * creates the view, whose OnInitDialog makes the rows, so the lesson list must be set before that.
 * The wheel travels from the view to the panel, which does the scrolling.
 */
#include "workspace/PushOptionView.h"

#include "foundation/StringUtils.h"

BOOL CPushOptionView::OnInitDialog()
{
    // A second run of the dialog starts from fresh rows.
    for (const auto& row : m_rows)
        row->Destroy();
    m_rows.clear();
    if (m_toolTips.IsWindow())
        m_toolTips.Destroy();
    m_toolTips.Create(GetHwnd());
    m_toolTips.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_lessons != nullptr) {
        for (const auto& lesson : *m_lessons) {
            if (!lesson || lesson->is_push != kLessonNotSent)
                continue;
            auto row = std::make_shared<CPushOption>(lesson);
            // A row without a window is dropped, so GetRows holds created rows alone.
            if (row->Create(GetHwnd()) == nullptr)
                continue;
            m_toolTips.AddTool(row->GetCheckBox(), Utils::Utf8ToWide(lesson->title).c_str());
            m_rows.push_back(std::move(row));
        }
    }
    return CViewPanel::OnInitDialog();
}

INT_PTR CPushOptionView::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL)
        return ::SendMessageW(GetParent(), message, wParam, lParam);
    return CViewPanel::DialogProc(message, wParam, lParam);
}

int CPushOptionView::GetScrollUnit()
{
    // The first row's height stands for all: five rows of 24 pixels make a view height of 120.
    return m_rows.empty() ? 0 : m_rows.front()->GetHeight();
}

int CPushOptionView::GetHeight()
{
    return static_cast<int>(m_rows.size()) * GetScrollUnit();
}

BOOL CPushOptionView::Layout(UINT, int cx, int)
{
    int y = 0;
    for (const auto& row : m_rows) {
        const int height = row->GetHeight();
        row->MoveWindow(0, y, cx, height, TRUE);
        y += height;
    }
    return TRUE;
}

BOOL CPushOptionPanel::OnInitDialog()
{
    m_view.Create(GetHwnd());
    SetActiveView(&m_view);
    return CScrollPanel::OnInitDialog();
}
