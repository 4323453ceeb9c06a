#pragma once

// CPushOption: one row of the send dialog's list: a check box with the lesson's title and, at the right,
// the lesson's day. Checking or unchecking it posts UWM_PUSH_OPTION_CHECKED (wParam the new state) to
// the send dialog. The row shares its lesson with the controller's unsent-lesson list.

#include "datastore/DbRecords.h"
#include "framework/Button.h"
#include "skin/Panel.h"

#include <memory>
#include <string>

constexpr UINT kPushOptionTemplate = 184;
constexpr int kPushOptionCheckId = 1052;
constexpr int kPushOptionTimeId = 1053;

// "上课时间：" and the day of `skrq` (seconds since 1970, decimal) on the UTC+8 clock as
// "year-month-day"; a value that is not such a number is shown as it came.
std::wstring LessonTimeText(const std::string& skrq);

class CPushOption : public SkinLib::CPanel {
public:
    explicit CPushOption(std::shared_ptr<LessonInfo> lesson);

    const std::shared_ptr<LessonInfo>& GetLesson() const { return m_lesson; }
    HWND GetCheckBox() const { return m_checkBox.GetHwnd(); }
    HWND GetTimeStatic() const { return m_time.GetHwnd(); }
    bool IsChecked() const;
    void SetChecked(bool checked);

    int GetHeight() override;
    BOOL Layout(UINT type, int cx, int cy) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    int MeasureTimeWidth() const;

    std::shared_ptr<LessonInfo> m_lesson;
    Win32xx::CButton m_checkBox;
    Win32xx::CWnd m_time;
};
