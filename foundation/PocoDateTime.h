#pragma once

// Inside foundation only: our DateTime and the calendar arithmetic of Poco's, which the public headers
// keep to themselves.

#include "foundation/DateTime.h"

#include <Poco/DateTime.h>

namespace Utils {

// False, leaving `value` unchanged, when the fields do not name a valid date and time.
inline bool ToPocoDateTime(const DateTime& time, Poco::DateTime& value)
{
    if (time.microsecond < 0 || time.microsecond > 999999 ||
        !Poco::DateTime::isValid(time.year, time.month, time.day, time.hour, time.minute, time.second))
        return false;
    value.assign(time.year, time.month, time.day, time.hour, time.minute, time.second, time.microsecond / 1000,
                 time.microsecond % 1000);
    return true;
}

inline DateTime FromPocoDateTime(const Poco::DateTime& value)
{
    return DateTime{value.year(),
                    value.month(),
                    value.day(),
                    value.hour(),
                    value.minute(),
                    value.second(),
                    value.millisecond() * 1000 + value.microsecond()};
}

} // namespace Utils
