#pragma once

// The lesson window's caption for the day the week bar shows: "今天：" when it is the day the window
// was made, "日期：" otherwise, then the date and the weekday (Sunday is "星期日"). The trailing blanks
// keep the caption clear of the skinned title's buttons.

#include "foundation/DateTime.h"

#include <string>

// 1 Monday ... 7 Sunday.
int IsoWeekday(const Utils::DateTime& date);
std::wstring LessonDateCaption(const Utils::DateTime& shown, const Utils::DateTime& today);
