#pragma once

// The program's clock: the current UTC time plus 8 hours, whatever the machine's time zone. Date texts
// and epoch seconds sent to the web service or stored are taken from it.

#include "foundation/DateTime.h"

namespace Utils {

constexpr int kClockOffsetSeconds = 8 * 60 * 60;

// The current UTC+8 wall-clock time, or the fixed time while one is set.
DateTime Now();

// The program's wall-clock time at a UTC time (a time that is not a valid date is returned as it is).
DateTime ClockTimeFromUtc(const DateTime& utc);

// 00:00:00 of Now()'s day.
DateTime Today();

// Makes Now() return `now` (a UTC+8 wall-clock time) until ClearFixedNow, so that tests of lesson
// days, purges and week bars do not depend on the day they run.
void SetFixedNow(const DateTime& now);
void ClearFixedNow();

// Holds a fixed time for the rest of a scope.
class FixedNowScope {
public:
    explicit FixedNowScope(const DateTime& now) { SetFixedNow(now); }
    ~FixedNowScope() { ClearFixedNow(); }
    FixedNowScope(const FixedNowScope&) = delete;
    FixedNowScope& operator=(const FixedNowScope&) = delete;
};

} // namespace Utils
