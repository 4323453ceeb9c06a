/*
 * Works out a date's weekday arithmetically, without asking the system, and uses it to word the
 * lesson window's caption. The day shown counts as today when year, month and day agree, whatever
 * the time of day.
 */
#include "workspace/DateCaption.h"

#include <cwchar>
#include <iterator>

namespace {

const wchar_t* const kWeekdayNames[] = {L"星期一", L"星期二", L"星期三", L"星期四", L"星期五", L"星期六", L"星期日"};

bool SameDay(const Utils::DateTime& a, const Utils::DateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

int IsoWeekday(const Utils::DateTime& date)
{
    // Sakamoto's method: 0 is Sunday.
    static const int kMonthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int month = date.month >= 1 && date.month <= 12 ? date.month : 1;
    const int year = month < 3 ? date.year - 1 : date.year;
    // January and February count as months of the year before. For 1 May 2024 the sum is 2024 +
    // 506 - 20 + 5 + 0 + 1 = 2516, and 2516 % 7 = 3, a Wednesday.
    const int sunday0 = (year + year / 4 - year / 100 + year / 400 + kMonthOffsets[month - 1] + date.day) % 7;
    return sunday0 == 0 ? 7 : sunday0;
}

std::wstring LessonDateCaption(const Utils::DateTime& shown, const Utils::DateTime& today)
{
    const wchar_t* format =
        SameDay(shown, today) ? L"今天：%d 年 %d 月 %d 日 %ls     " : L"日期：%d 年 %d 月 %d 日 %ls     ";
    wchar_t text[96] = {};
    std::swprintf(text, std::size(text), format, shown.year, shown.month, shown.day,
                  kWeekdayNames[IsoWeekday(shown) - 1]);
    return text;
}
