// Stopping an answering run against the stand-in web service (tools/service): the exercise overlay's
// run is started, a student answers, its phone and card polls run for a while, and the time the stop
// takes on the UI thread until the run has ended is measured against the bare round trip of the card
// poll's end command to the same service (Utils::HttpGet with the client's headers), in the same run,
// the two alternating; medians of three.
//
//   tools/service/service.sh start /tmp/olvix-service     (prints the port)
//   answer_stop_bench.exe http://127.0.0.1:<port>

#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "foundation/FormEncoding.h"
#include "foundation/HttpTransfer.h"
#include "interaction/AnswerContext.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/InteractWnd.h"
#include "interaction/OpenXtFrame.h"
#include "webclient/WebApiClient.h"

#include "tests/support/AnswerContexts.h"
#include "tools/bench/BenchServiceSession.h"
#include "tools/bench/BenchTiming.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRuns = 3;
// Three poll intervals, so that both polls are under way when the stop comes.
const double kRunningMs = 1500.0;
const char kClass[] = "7001";
const char kLesson[] = "7001202403150";
const char kExercise[] = "x70012024031500";
const char kUsage[] = "2";

void PumpFor(double milliseconds)
{
    Bench::Stopwatch watch;
    while (watch.ElapsedMs() < milliseconds) {
        MSG msg;
        for (int i = 0; i < 1000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

std::unique_ptr<CInteractWnd> OpenExercise(std::shared_ptr<AnswerContext> context)
{
    auto resource = std::make_shared<CourseResInfo>();
    resource->zyid = kExercise;
    resource->kcid = kLesson;
    resource->ytlx = kUsage;
    resource->groupKind = "1";
    CInteractWnd::SetOverlayFrameFactory([context](CInteractWnd* host, int) {
        return std::unique_ptr<CLayeredFrame>(new AnswerTesting::ContextXtFrame(host, false, context));
    });
    std::unique_ptr<CInteractWnd> wnd(new CInteractWnd(nullptr, CInteractWnd::kDocument, resource));
    wnd->Create(nullptr);
    CInteractWnd::SetOverlayFrameFactory(nullptr);
    wnd->ShowWindow(SW_SHOWNOACTIVATE);
    wnd->Redraw();
    PumpFor(100.0);
    return wnd;
}

// Each run: started, one student answers, the polls run, then the stop is timed until it returns with
// the run ended; the bare end command follows.
int RunFigures(const std::string& base, CDbManager& store, WebApiClient& client)
{
    std::unique_ptr<CInteractWnd> wnd =
        OpenExercise(std::make_shared<AnswerTesting::OnlineClassContext>(&store, &client));
    auto* frame = static_cast<COpenXtFrame*>(wnd->GetFrame());
    CAnswerStatePopup* popup = frame ? frame->GetAnswerStatePopup() : nullptr;
    if (!popup) {
        std::fprintf(stderr, "answer_stop_bench: the overlay has no answer popup\n");
        return 1;
    }
    const Utils::HeaderMap headers = client.GetHeaders();
    const std::string end =
        Utils::AppendQuery(client.GetApiBase() + "/Card/lists", {{"classid", kClass}, {"method", "end"}});
    std::vector<double> stopMs, bareMs;
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        store.DeleteAnswersByIds(kExercise, kClass, kLesson, kUsage);
        ok = wnd->StartAnswering() && ok;
        ok = frame->SubmitStudentAnswer("7001001", "A", kLesson, kExercise) && ok;
        PumpFor(kRunningMs);
        Bench::Stopwatch watch;
        ok = wnd->StopAnswering() && !popup->IsRunning() && ok;
        stopMs.push_back(watch.ElapsedMs());
        PumpFor(500.0);
        std::string response;
        watch.Restart();
        ok = Utils::HttpGet(std::string(), end, response, &headers) == 0 && ok;
        bareMs.push_back(watch.ElapsedMs());
    }
    Bench::Stopwatch closing;
    wnd.reset();
    const double closeMs = closing.ElapsedMs();
    const double stop = Bench::Median(stopMs);
    const double bare = Bench::Median(bareMs);
    std::printf("answering run against the stand-in service, median of %d:\n", kRuns);
    std::printf("  bare end command round trip:  %8.1f ms\n", bare);
    std::printf("  stop until the run has ended: %8.1f ms  (%.1f x the bare end command)\n", stop, stop / bare);
    std::printf("  runs' stops: %.1f %.1f %.1f ms; the overlay closed after the last in %.1f ms\n", stopMs[0],
                stopMs[1], stopMs[2], closeMs);
    if (!ok)
        std::fprintf(stderr, "a start, answer, stop or end command did not go through\n");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: answer_stop_bench <stand-in service address, e.g. http://127.0.0.1:8600>\n");
        return 2;
    }
    const std::string base = argv[1];
    if (!Bench::Control(base, "reset")) {
        std::fprintf(stderr, "the stand-in service does not answer at %s\n", base.c_str());
        return 1;
    }
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);
    // The service's fixture lesson is on this morning.
    Utils::FixedNowScope now(Utils::DateTime{2024, 3, 15, 10, 30, 0});

    int result = 1;
    {
        Bench::ServiceSession session(base, L"olvix_answer_stop_bench_", kLesson);
        if (!session.Ready())
            std::fprintf(stderr, "setting up failed: %s\n", session.Error().c_str());
        else
            result = RunFigures(base, session.Store(), session.Client());
    }
    Gdiplus::GdiplusShutdown(gdiplus);
    return result;
}
