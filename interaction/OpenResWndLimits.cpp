/*
 * Turns the free physical memory into a cap on open windows, measured once per process.
 */
#include "interaction/OpenResWndLimits.h"

#include <windows.h>

namespace {

const uint64_t kFloorMb = 200;
const uint64_t kReservedMb = 100;
const uint64_t kMbPerWindow = 100;
const int kMaxWindows = 30;

} // namespace

int MaxOpenResWndCountFor(uint64_t availableMb)
{
    if (availableMb < kFloorMb)
        return 1;
    // Only whole hundreds count: 1250 MB gives (1250 - 100) / 100 = 11, and from 3100 MB on the
    // result stays at 30.
    const uint64_t limit = (availableMb - kReservedMb) / kMbPerWindow;
    if (limit < 1)
        return 1;
    return limit > static_cast<uint64_t>(kMaxWindows) ? kMaxWindows : static_cast<int>(limit);
}

int GetMaxOpenResWndCount()
{
    static const int limit = [] {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof(status);
        if (!GlobalMemoryStatusEx(&status))
            return 1;
        return MaxOpenResWndCountFor(status.ullAvailPhys >> 20);
    }();
    return limit;
}
