/*
 * Shows one lesson in the send dialog's list and turns its time stamp into a readable day.
 * OnInitDialog attaches the two controls and fills them from the shared lesson, so the other
 * methods need the row's window to exist first. A click goes as a posted message to the root
 * window, which then asks the rows for their state. Layout gives the day the width its text needs
 * and leaves the rest to the check box.
 */
#include "workspace/PushOption.h"

#include "foundation/Clock.h"
#include "foundation/StringUtils.h"
#include "workspace/WorkspaceMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const long long kSecondsPerDay = 24 * 60 * 60;
// Far beyond any lesson; keeps the day arithmetic inside 64 bits whatever the service sends.
const size_t kMaxEpochDigits = 15;

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // Counts from 1 March of year 0, so a leap day falls at the end of the counted year. Day 0
    // becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year, month index 10,
    // which gives 1 January 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsEpochText(const std::string& text)
{
    return !text.empty() && text.size() <= kMaxEpochDigits &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::wstring LessonTimeText(const std::string& skrq)
{
    if (!IsEpochText(skrq))
        return L"上课时间：" + Utils::Utf8ToWide(skrq);
    // The offset is added before the division, so the day changes at midnight of the UTC+8 clock:
    // "57600" (16:00 UTC) already gives 1970-01-02.
    const long long seconds = std::atoll(skrq.c_str()) + Utils::kClockOffsetSeconds;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(seconds / kSecondsPerDay, year, month, day);
    wchar_t text[64] = {};
    std::swprintf(text, std::size(text), L"上课时间：%d-%02d-%02d", year, month, day);
    return text;
}

CPushOption::CPushOption(std::shared_ptr<LessonInfo> lesson) : CPanel(kPushOptionTemplate), m_lesson(std::move(lesson))
{
}

BOOL CPushOption::OnInitDialog()
{
    m_checkBox.AttachDlgItem(kPushOptionCheckId, GetHwnd());
    m_time.AttachDlgItem(kPushOptionTimeId, GetHwnd());
    m_checkBox.SetWindowText(Utils::Utf8ToWide(m_lesson->title).c_str());
    m_time.SetWindowText(LessonTimeText(m_lesson->skrq).c_str());
    return CPanel::OnInitDialog();
}

bool CPushOption::IsChecked() const
{
    return m_checkBox.SendMessage(BM_GETCHECK) == BST_CHECKED;
}

void CPushOption::SetChecked(bool checked)
{
    m_checkBox.SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CPushOption::OnCommand(WPARAM wParam, LPARAM)
{
    // BM_SETCHECK sends no BN_CLICKED, so SetChecked never posts the message below.
    if (LOWORD(wParam) != kPushOptionCheckId || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    ::PostMessageW(::GetAncestor(GetHwnd(), GA_ROOT), UWM_PUSH_OPTION_CHECKED, IsChecked() ? 1 : 0, 0);
    return TRUE;
}

int CPushOption::GetHeight()
{
    return GetClientRect().bottom;
}

int CPushOption::MeasureTimeWidth() const
{
    const Win32xx::CString text = m_time.GetWindowText();
    const HDC dc = ::GetDC(m_time.GetHwnd());
    // A fresh DC holds the system font; without the control's own font the width would be wrong.
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(m_time.SendMessage(WM_GETFONT)));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), text.GetLength(), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_time.GetHwnd(), dc);
    return size.cx;
}

BOOL CPushOption::Layout(UINT, int cx, int cy)
{
    // A resize can come before OnInitDialog has attached the controls.
    if (!m_checkBox.IsWindow())
        return FALSE;
    const int width = std::min(MeasureTimeWidth(), cx / 2);
    // With cx 300 and a text of 100 pixels the day spans 198 to 298 and the check box 2 to 196.
    m_time.MoveWindow(cx - width - 2, 4, width, cy - 10, TRUE);
    m_checkBox.MoveWindow(2, 2, cx - width - 6, cy - 6, TRUE);
    return TRUE;
}
