#pragma once

// Waiting for a window to be drawn, for figures that run until what a user sees is on the screen.

#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace Bench {

// Handles the messages already in this thread's queue, at most 1,000: a window that posts to itself as
// it handles a message would keep the queue from emptying.
inline void PumpPending()
{
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Handles this thread's messages until neither the window nor any other window of this thread has a
// paint pending (at most 10 s), then flushes GDI's batch. Timers are handled meanwhile but not waited for:
// an overlay's clock would never let the queue empty.
inline void PumpUntilDrawn(HWND wnd)
{
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!GetUpdateRect(wnd, nullptr, FALSE) && !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT))
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    GdiFlush();
}

// The sum of `paints` paints timed one at a time, what comes before each (`prepare`, a change that makes
// the paint draw afresh) untimed, in milliseconds. GDI's batch is flushed inside each paint's time.
template<typename Prepare, typename Paint> double TimedPaintRun(int paints, Prepare&& prepare, Paint&& paint)
{
    double sum = 0.0;
    for (int i = 0; i < paints; ++i) {
        prepare();
        Stopwatch watch;
        paint();
        GdiFlush();
        sum += watch.ElapsedMs();
    }
    return sum;
}

// The median over `runs` of TimedPaintRun's sums.
template<typename Prepare, typename Paint> double TimedPaints(int runs, int paints, Prepare&& prepare, Paint&& paint)
{
    std::vector<double> sums;
    for (int run = 0; run < runs; ++run)
        sums.push_back(TimedPaintRun(paints, prepare, paint));
    return Median(sums);
}

// One side of a comparison of paints: what comes before each paint (untimed), and the paint.
struct PaintSide {
    std::function<void()> prepare;
    std::function<void()> paint;
};

// The sides timed taking turns, a run of `paints` paints of each in order, `runs` times over, so that a
// load that comes and goes on a shared machine meets every side alike: per side, the median of its runs'
// sums in milliseconds. A side starts its turn from the state the side before left.
inline std::vector<double> TimedPaintsInTurns(int runs, int paints, const std::vector<PaintSide>& sides)
{
    std::vector<std::vector<double>> sums(sides.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t side = 0; side < sides.size(); ++side)
            sums[side].push_back(TimedPaintRun(paints, sides[side].prepare, sides[side].paint));
    }
    std::vector<double> medians;
    for (const std::vector<double>& side : sums)
        medians.push_back(Median(side));
    return medians;
}

// A resource's window of type `Window` opened as the open-resource list opens it, until drawn;
// milliseconds, negative when it did not open. The window is closed untimed.
template<class Window, class Resource> double OpenUntilDrawn(const Resource& res)
{
    Stopwatch watch;
    Window wnd(res, nullptr);
    if (!wnd.OpenShow())
        return -1.0;
    PumpUntilDrawn(wnd.GetHwnd());
    const double ms = watch.ElapsedMs();
    wnd.Close();
    PumpPending();
    return ms;
}

} // namespace Bench
