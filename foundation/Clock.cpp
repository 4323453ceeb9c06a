#include "foundation/Clock.h"

#include <Poco/Timespan.h>

#include <mutex>

namespace Utils {

namespace {

std::mutex g_clockLock;
bool g_fixed = false;
Poco::DateTime g_fixedNow;

} // namespace

Poco::DateTime Now()
{
    {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_fixed)
            return g_fixedNow;
    }
    return ClockTimeFromUtc(Poco::DateTime());
}

Poco::DateTime ClockTimeFromUtc(const Poco::DateTime& utc)
{
    return utc + Poco::Timespan(kClockOffsetSeconds, 0);
}

Poco::DateTime Today()
{
    const Poco::DateTime now = Now();
    return Poco::DateTime(now.year(), now.month(), now.day());
}

void SetFixedNow(const Poco::DateTime& now)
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
