#include "ClassroomBusyUi.h"

#include <cstdio>
#include <thread>

namespace {

// The UI thread's cycle: serving, then away from its queue.
const DWORD kServeMs = 7000;
const DWORD kAwayMs = 3000;
const int kCycles = 2;
// Every phone pulses at once, then again after the gap: a few bursts a second, so that each 3 s away
// sees many of them.
const int kPulsingPhones = 60;
const int kPulseGapMs = 200;
const int kReadEveryMs = 600;
// The load stops after the schedule; its own requests give up after 30 s, so it ends well within this.
const DWORD kEndLimitMs = 60000;

// Bursts of every phone's pulse until `stop`.
void RunPulses(uint16_t port, const RequestMaker& pulse, const AddressMaker& source, const std::atomic<bool>& stop,
               LoadSamples& pulses)
{
    while (!stop)
        RunBursts(port, 1, kPulsingPhones, kPulseGapMs, pulse, pulses, source);
}

// The remote's read every 600 ms until `stop`.
void RunReads(uint16_t port, const std::string& read, uint32_t source, const std::atomic<bool>& stop,
              LoadSamples& reads)
{
    const double start = LoadNowMs();
    while (!stop) {
        const double tick = LoadNowMs();
        reads.Add(SendRequest(port, read, source));
        const double rest = kReadEveryMs - (LoadNowMs() - tick);
        if (rest > 0 && !stop)
            Sleep(static_cast<DWORD>(rest));
    }
    reads.wallMs += LoadNowMs() - start;
}

} // namespace

bool RunBusyUiRound(uint16_t port, const RequestMaker& pulse, const AddressMaker& pulseSource, const std::string& read,
                    uint32_t readSource, ServeWindow serve, BusyUiLoad& load)
{
    std::atomic<bool> stop{false}, ended{false};
    std::thread phones([&] {
        BusyUiLoad run;
        std::thread remote([&] { RunReads(port, read, readSource, stop, run.reads); });
        RunPulses(port, pulse, pulseSource, stop, run.pulses);
        remote.join();
        load.pulses.Merge(run.pulses);
        load.reads.Merge(run.reads);
        ended = true;
    });
    const std::atomic<bool> never{false};
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        serve(never, kServeMs);
        // Busy: the queue is not looked at, as in a long paint.
        Sleep(kAwayMs);
    }
    stop = true;
    const bool inTime = serve(ended, kEndLimitMs);
    // The load's own bounded requests end it in any case; serving the window until then lets it end.
    serve(ended, INFINITE);
    phones.join();
    return inTime;
}

void ReportBusyUi(const BusyUiLoad& ours, const BusyUiLoad& bare, int rounds, bool& goalMet, bool& faulty)
{
    std::printf("\nUI thread busy %d s in every %d s: %d rounds of %d cycles; latency in ms\n",
                static_cast<int>(kAwayMs / 1000), static_cast<int>((kServeMs + kAwayMs) / 1000), rounds, kCycles);
    ReportHeader();
    bool unanswered = false;
    ReportAgainstBare("busy UI: phones pulse", ours.pulses, bare.pulses, goalMet, unanswered);
    ReportAgainstBare("busy UI: tchinfo", ours.reads, bare.reads, goalMet, unanswered);
    const int oursRefused = ours.pulses.refused + ours.reads.refused;
    const int bareRefused = bare.pulses.refused + bare.reads.refused;
    const auto lost = [](const LoadSamples& samples) { return samples.sent - samples.ok - samples.refused; };
    std::printf("refused (406): ours %d, bare %d; lost otherwise: ours %d, bare %d\n", oursRefused, bareRefused,
                lost(ours.pulses) + lost(ours.reads), lost(bare.pulses) + lost(bare.reads));
    std::printf("goal with the UI thread busy (p99 within 2x of bare, none refused): %s\n",
                goalMet && oursRefused == 0 ? "met" : "NOT met");
    faulty = faulty || unanswered;
}
