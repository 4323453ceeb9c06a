#pragma once

// The pace of the answer polls: one poll every `interval` ms, the time between two polls slept in
// 50 ms steps so that a stop is seen within one step.

#include "webclient/WebApiClient.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

const DWORD kPollSleepStepMs = 50;

// The number of 50 ms steps per poll: steps - 1 sleeps separate two polls (none below 100 ms).
inline int PollSteps(int intervalMs)
{
    return std::max(1, intervalMs / static_cast<int>(kPollSleepStepMs));
}

// Runs `work` unless the stop flag is set, with `idle` (a manual-reset event, or null) reset meanwhile.
// An owner that sets the stop flag and then sees `idle` set knows that the poll will call it no more
// and store nothing more: the event is reset before the flag is read.
template<typename Work> bool RunUnlessStopped(const std::atomic<int>& stop, HANDLE idle, Work work)
{
    if (idle)
        ::ResetEvent(idle);
    struct SetIdle {
        HANDLE idle;
        ~SetIdle()
        {
            if (idle)
                ::SetEvent(idle);
        }
    } setIdle{idle};
    if (stop.load() != 0)
        return false;
    work();
    return true;
}

// Runs `poll` on that pace until the stop flag is set, the client is stopping, or `poll` returns
// false. The first poll comes after steps - 1 sleeps. Each poll runs unless stopped, as above.
template<typename Poll>
void RunPollTicks(WebApiClient& client, const std::atomic<int>& stop, int intervalMs, Poll poll, HANDLE idle = nullptr)
{
    const int steps = PollSteps(intervalMs);
    int counter = 0;
    auto stopped = [&] { return stop.load() != 0 || client.IsStopping(); };
    while (!stopped()) {
        if (++counter >= steps) {
            counter = 0;
            bool goOn = true;
            if (!RunUnlessStopped(stop, idle, [&] { goOn = poll(); }) || !goOn)
                return;
        } else {
            Sleep(kPollSleepStepMs);
        }
    }
}
