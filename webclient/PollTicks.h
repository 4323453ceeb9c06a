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

// Runs `poll` on that pace until the stop flag is set, the client is stopping, or `poll` returns
// false. The first poll comes after steps - 1 sleeps.
template<typename Poll> void RunPollTicks(WebApiClient& client, const std::atomic<int>& stop, int intervalMs, Poll poll)
{
    const int steps = PollSteps(intervalMs);
    int counter = 0;
    auto stopped = [&] { return stop.load() != 0 || client.IsStopping(); };
    while (!stopped()) {
        if (++counter >= steps) {
            counter = 0;
            if (!poll())
                return;
        } else {
            Sleep(kPollSleepStepMs);
        }
    }
}
