#pragma once

// Date texts and epoch values of the program's UTC+8 clock (see Clock.h). Epoch values count the
// seconds from 1970-01-01 00:00:00 to the wall-clock time read as if it were UTC.

#include "foundation/DateTime.h"

#include <string>

namespace Utils {

// Reads "year-month-day hour:minute:second": the text is cut at every '-', ' ' and ':' (empty parts
// kept, so two blanks in a row give an empty field) and the first six parts are read as decimal
// numbers the way atoi does; a missing or empty field is 0. Returns false, leaving `value` unchanged,
// when the fields do not name a valid date and time (empty text, month 0, 31 February, hour 24,
// second 60...).
bool ParseDateTime(const std::string& text, DateTime& value);

// "%d-%02d-%02d" of year, month and day.
std::string FormatDate(const DateTime& value);

// "%d-%02d-%02d %02d:%02d:%02d".
std::string FormatDateTime(const DateTime& value);

// Moves the date by a signed number of days. Returns false, leaving `value` unchanged, when the result
// would fall outside the years 0 to 9999 or `value` is not a valid date.
bool AddDays(DateTime& value, int days);

// Whole seconds since 1970-01-01 as "%u"; "0" for a time outside what that text can hold or one that is
// not a valid date.
std::string ToEpochSecondsString(const DateTime& value);

// ToEpochSecondsString of 00:00:00 of the value's day.
std::string ToDayStartEpochString(const DateTime& value);

} // namespace Utils
