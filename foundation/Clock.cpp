/*
 * Gives the current UTC time shifted by a constant offset, or a fixed time while one is set. The
 * fixed time and its flag change together under one mutex, so a reader never sees the flag with a
 * half-written time.
 */
#include "foundation/Clock.h"

#include "foundation/PocoDateTime.h"

#include <Poco/Timespan.h>

#include <mutex>

namespace Utils {

namespace {

std::mutex g_clockLock;
bool g_fixed = false;
DateTime g_fixedNow;

} // namespace

DateTime Now()
{
    {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_fixed)
            return g_fixedNow;
    }
    return ClockTimeFromUtc(FromPocoDateTime(Poco::DateTime()));
}

DateTime ClockTimeFromUtc(const DateTime& utc)
{
    Poco::DateTime value;
    if (!ToPocoDateTime(utc, value))
        return utc;
    // Adding a time span carries into the date: 20:00 on 31 December becomes 04:00 on 1 January.
    return FromPocoDateTime(value + Poco::Timespan(kClockOffsetSeconds, 0));
}

DateTime Today()
{
    const DateTime now = Now();
    return DateTime{now.year, now.month, now.day};
}

void SetFixedNow(const DateTime& now)
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_fixedNow = now;
    g_fixed = true;
}

void ClearFixedNow()
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_fixed = false;
}

} // namespace Utils
