/*
 * Hands out ids by a lock-free compare-and-swap loop that steps over the command range: after 1999
 * comes 2052.
 */
#include "foundation/WidgetIdCounter.h"

#include <atomic>

namespace Utils {

namespace {

std::atomic<int> g_lastWidgetId{1000};

} // namespace

int WidgetIdCounter::Next()
{
    int current = g_lastWidgetId.load();
    int next = 0;
    do {
        // Recomputed on each pass, because a failed exchange reloads current.
        next = current + 1;
        if (next >= kFirstCommandId && next <= kLastCommandId)
            next = kLastCommandId + 1;
    } while (!g_lastWidgetId.compare_exchange_weak(current, next));
    return next;
}

} // namespace Utils
