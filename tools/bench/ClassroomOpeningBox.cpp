#include "ClassroomOpeningBox.h"

#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "tests/shell/ShellTestSupport.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const DWORD kBoxMs = 3000;
// The phones start once the box is up, which the posted open brings about at once.
const DWORD kBoxUpLimitMs = 10000;
// The load's own requests give up after 30 s, so it ends well within this.
const DWORD kBoxEndLimitMs = 60000;

} // namespace

bool RunOpeningBoxRound(uint16_t port, CMainWnd& controller, ShellTest::OpenRecord& open, const CourseResPtr& opened,
                        int phones, const RequestMaker& answer, const AddressMaker& source, ServeWindow serve,
                        LoadSamples& answers)
{
    std::atomic<bool> boxUp{false}, boxDown{false}, ended{false};
    // The stand-in keeps the running exercise's window, and none of the opened resource: the open fails
    // after its box, as for an exercise the store lacks, so that every round answers the same run.
    {
        std::lock_guard<std::mutex> guard(open.window->resLock);
        open.window->res = controller.m_curRes;
    }
    {
        std::lock_guard<std::mutex> guard(open.listLock);
        open.listed = {open.window};
    }
    open.windowPerResource = true;
    open.failOpens = true;
    open.duringOpen = [&] {
        boxUp = true;
        ShellTest::PumpFor([] { return false; }, kBoxMs);
        boxDown = true;
    };
    std::thread phonesThread([&] {
        const double start = LoadNowMs();
        while (!boxUp && LoadNowMs() - start < kBoxUpLimitMs)
            Sleep(5);
        std::vector<RequestResult> results(phones);
        LoadSamples run;
        run.wallMs = RunSpread(phones, 1000.0,
                               [&](int phone) { results[phone] = SendRequest(port, answer(phone), source(phone)); });
        for (const RequestResult& result : results)
            run.Add(result);
        answers.Merge(run);
        ended = true;
    });
    Utils::PostOwned(controller.GetHwnd(), UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(opened));
    const bool inTime = serve(ended, kBoxEndLimitMs);
    serve(ended, INFINITE);
    phonesThread.join();
    serve(boxDown, kBoxEndLimitMs);
    open.duringOpen = nullptr;
    open.failOpens = false;
    open.windowPerResource = false;
    std::lock_guard<std::mutex> guard(open.listLock);
    open.listed.clear();
    return inTime;
}

void ReportOpeningBox(const LoadSamples& ours, const LoadSamples& bare, int rounds, bool& goalMet, bool& lost)
{
    std::printf("\nan opening shows a box for %d s while the class answers: %d rounds; latency in ms\n",
                static_cast<int>(kBoxMs / 1000), rounds);
    ReportHeader();
    ReportAgainstBare("answers behind a box", ours, bare, goalMet, lost);
    std::printf("goal (p99 within 2x of bare, none lost): %s\n", goalMet && !lost ? "met" : "NOT met");
}
