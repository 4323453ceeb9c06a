#pragma once

// The classroom benchmark's phase with a busy UI thread: the phones pulse while the thread that serves the
// controller's window serves its messages for 7 s and then does not look at its queue for 3 s (a long
// repaint on a loaded machine), over two such 10 s cycles; the teacher's remote reads "tchinfo" meanwhile.
// Nothing in it stores an answer. The classroom server reads what it needs of the controller without the
// UI thread, so it should answer alike whether the UI thread is busy or not: p99 within 2x of the bare
// server under the same load, and no phone refused.

#include "LoadClient.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

struct BusyUiLoad {
    LoadSamples pulses, reads;
};

// Serves this thread's window as the bench's message loop does, until `done` holds or `timeoutMs` passed;
// false when the time ran out.
using ServeWindow = bool (*)(const std::atomic<bool>& done, DWORD timeoutMs);

// One run of the phase against `port`: the phones' bursts of `pulse(i)` from `pulseSource(i)` and the
// remote's `read` from `readSource` on threads of their own while this thread keeps the busy schedule
// through `serve`. False when the load did not end in time after the schedule.
bool RunBusyUiRound(uint16_t port, const RequestMaker& pulse, const AddressMaker& pulseSource, const std::string& read,
                    uint32_t readSource, ServeWindow serve, BusyUiLoad& load);

// Prints the phase's figures against the bare server's. `goalMet` turns false when a p99 is above twice
// the bare one; `faulty` turns true when a request of either was refused or went unanswered.
void ReportBusyUi(const BusyUiLoad& ours, const BusyUiLoad& bare, int rounds, bool& goalMet, bool& faulty);
