// The teacher's waits, timed from outside the real program: OlvixClient.exe run as a process of its own
// against the stand-in web service and driven as the end-to-end tests drive it (tests/e2e), each run on a
// fresh data root. For each wait the medians of the runs (OLVIX_BENCH_RUNS, 3 by default), beside its goal
// or a plain baseline timed in the same run:
// - the first class choice of a process: the class's button clicked to a window of the program drawn
//   whole (the client dialog aside), and to the lesson window drawn whole, its loading mark gone, its rows
//   shown and its thread answering (goal 3 s);
// - the settings dialog: the button clicked to the dialog shown, and shown to drawn whole (goal: drawn
//   whole when shown);
// - the remote's open of a one-page PDF and of an 8x8 picture, each fetched by an earlier open, to the
//   resource window drawn whole, against the remote's "dtstate" round trip (a request the UI thread
//   answers at once);
// - the remote's stop of an answering run (twelve phones answered) to "dtstate" no longer collecting
//   (goal 1 s), against the same round trip;
// - the remote's stop of an open question's run (twelve phones posted pictures) to "dtstate" no longer
//   collecting, and to the grid of the students' answers, which the stop opens, showing every tile with
//   its student's face (goal 1 s);
// - the exit after that lesson (the controller's exit request to the process's end), against the same
//   request in the client dialog of a process that taught nothing, and against a bare dialog program
//   (bare_dialog.exe) closed to its end.
// With OLVIX_BENCH_SHOTS naming a folder, the first run keeps the screen as the first window after the
// class choice is drawn (class-choice.bmp), and as the open question's tiles show their faces
// (open-question-tiles.bmp).
//
// Run through the sandbox with the stand-in service, in a network namespace of its own, since the
// program's classroom server takes port 8888: tools/bench/run_waits_bench.sh.

#include "BenchTiming.h"

#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/PhoneClient.h"
#include "tests/e2e/ScreenCapture.h"
#include "tests/e2e/ScreenColours.h"
#include "tests/e2e/WindowDrawing.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/windriver/WinDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using E2E::kStepMs;

// Often enough that a figure is not rounded up by its poll, seldom enough that the poll does not slow
// what it watches.
const DWORD kPollMs = 5;
const UINT kAnswerLimitMs = 1000;
const DWORD kExitLimitMs = 60000;
const int kClientSettingsButtonId = 1034;
const int kRowCheckBoxId = 1058;
const wchar_t kResourceWindowClass[] = L"VqOpenResWnd";
const int kRoundTrips = 5;
// How long an untimed first open is given before the remote asks again.
const DWORD kFirstOpenTryMs = 10000;
const int kAnsweringPhones = 12;
const char kCollecting[] = "{\"status\":\"1\"}";
const char kTaken[] = "{\"status\":\"1\"}";
// The stand-in's Friday: its first lesson's second material is a one-page PDF, its second lesson's last
// material an 8x8 JPEG; the first lesson's first exercise a single choice.
const std::string kDay = ServiceTesting::kFriday;
const std::string kPdfLesson = ServiceTesting::kFridayLesson;
const std::string kPdf = "m" + kPdfLesson + "1";
const std::string kPictureLesson = kPdfLesson.substr(0, kPdfLesson.size() - 1) + "1";
const std::string kPicture = "m" + kPictureLesson + "4";
const std::string kChoice = "x" + kPdfLesson + "0";
// Its fourth exercise is an open question.
const std::string kOpenQuestion = "x" + kPdfLesson + "3";
// A written answer's picture, which the tiles do not show: small, so that twelve posts are quick.
const COLORREF kWrittenAnswerColour = RGB(201, 37, 163);
const int kWrittenAnswerWidth = 320;
const int kWrittenAnswerHeight = 240;
// A tile draws its student's 64 x 64 face in a circle, half of it in the face's own colour; an edge or a
// stray pixel of that colour elsewhere is far less.
const int kLeastFacePixels = 400;
// The screen is captured and searched between two looks: a look takes tens of milliseconds itself.
const DWORD kScreenPollMs = 20;
// Far past the seconds a loaded machine took; a program that never shows the faces is reported so.
const DWORD kTilesLimitMs = 60000;

int Runs()
{
    const char* runs = std::getenv("OLVIX_BENCH_RUNS");
    return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 3;
}

// Each figure's samples over the runs, printed with their medians once every run is over.
class Figures : public ::testing::Environment {
public:
    // Registered before the runs start, so that the figures are printed after the last of them.
    static Figures& Get() { return *s_figures; }

    void Add(const std::string& name, double ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_samples.find(name) == m_samples.end())
            m_order.push_back(name);
        m_samples[name].push_back(ms);
        std::printf("  %s: %.0f ms\n", name.c_str(), ms);
        std::fflush(stdout);
    }

    double MedianOf(const std::string& name) const
    {
        const auto found = m_samples.find(name);
        return found == m_samples.end() ? 0.0 : Bench::Median(found->second);
    }

    void TearDown() override
    {
        std::printf("\nThe teacher's waits, medians of %d runs (ms):\n", Runs());
        for (const std::string& name : m_order) {
            std::string samples;
            for (double ms : m_samples[name])
                samples += Utils::FormatString(" %.0f", ms);
            std::printf("  %-58s %8.0f   (%s )\n", name.c_str(), MedianOf(name), samples.c_str());
        }
        const auto ratio = [this](const char* what, const std::string& timed, const std::string& baseline) {
            const double base = MedianOf(baseline);
            if (base > 0.0 && MedianOf(timed) > 0.0)
                std::printf("  %-58s %8.2fx\n", what, MedianOf(timed) / base);
        };
        ratio("PDF open against the dtstate round trip", "remote open of a one-page PDF to drawn",
              "remote dtstate round trip");
        ratio("picture open against the dtstate round trip", "remote open of an 8x8 picture to drawn",
              "remote dtstate round trip");
        ratio("stop against the dtstate round trip", "remote stop to no longer collecting",
              "remote dtstate round trip");
        ratio("exit after a run against the client dialog's exit", "exit after a lesson with a run",
              "exit from the client dialog");
        ratio("exit after a run against a bare dialog's", "exit after a lesson with a run", "bare dialog's exit");
        std::printf("Goals: class choice to the lesson window drawn and answering within 3000 ms; the stop within "
                    "1000 ms; the settings dialog drawn whole when shown.\n");
    }

private:
    static Figures* const s_figures;
    std::mutex m_lock;
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_samples;
};

Figures* const Figures::s_figures = static_cast<Figures*>(::testing::AddGlobalTestEnvironment(new Figures));

// Polls `done` until it holds: the milliseconds since `watch` started, or -1 after `limitMs`.
double TimeUntil(const Bench::Stopwatch& watch, const std::function<bool()>& done, DWORD limitMs = kStepMs)
{
    while (!done()) {
        if (watch.ElapsedMs() > limitMs)
            return -1.0;
        Sleep(kPollMs);
    }
    return watch.ElapsedMs();
}

std::string Teacher()
{
    return std::string("&uid=") + ServiceTesting::kTeacherUid;
}

std::string Act(const std::string& query)
{
    return E2E::AskServed("/interact?cmdname=" + query + Teacher()).body;
}

std::string Described(HWND wnd)
{
    RECT box = {};
    GetWindowRect(wnd, &box);
    return Utils::WideToUtf8(WinDriver::ClassOf(wnd)) + " \"" + Utils::WideToUtf8(WinDriver::ReadText(wnd)) +
        Utils::FormatString("\" id %d at %ld,%ld-%ld,%ld", GetDlgCtrlID(wnd), box.left, box.top, box.right, box.bottom);
}

class WaitsBench : public E2E::LessonSession, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LessonSession::SetUp();
        ASSERT_TRUE(m_winsock.Started());
    }

    // The controller's exit request, as "-exit" posts it, to the process's end.
    void TimeExit(const std::string& name)
    {
        const HWND controller = WaitForController(kStepMs);
        ASSERT_NE(nullptr, controller);
        const Bench::Stopwatch watch;
        ASSERT_TRUE(PostMessageW(controller, UWM_EXIT_REQUEST, 0, 0));
        ASSERT_NE(E2E::kNoExitCode, WaitExit(kExitLimitMs)) << "the program did not end";
        Figures::Get().Add(name, watch.ElapsedMs());
    }

    // The remote opens an exercise of the PDF's lesson, waits until its overlay takes a start and starts a
    // run of a minute.
    void StartRemoteRun(const std::string& xtid)
    {
        ASSERT_GE(TimeRemoteOpen(kPdfLesson, xtid), 0.0) << "the exercise's window";
        const Bench::Stopwatch ready;
        ASSERT_GE(TimeUntil(ready, [] { return Act("dtstate&stu=0") == "{\"status\":\"2\"}"; }), 0.0);
        ASSERT_EQ(kTaken, E2E::Ask("/startset?time=1" + Teacher()).body);
    }

    // The remote stops the run: its stop taken to "dtstate" no longer collecting, or -1. The switch is
    // refused while it comes too soon after the start: `watch` starts again at each ask, so that it runs
    // from the one taken.
    static double TimeRemoteStop(Bench::Stopwatch& watch)
    {
        for (const Bench::Stopwatch tries; tries.ElapsedMs() < kStepMs;) {
            watch.Restart();
            if (E2E::Ask("/startset?stop=1" + Teacher()).body == kTaken)
                return TimeUntil(watch, [] { return Act("dtstate&stu=0") != kCollecting; });
            Sleep(100);
        }
        return -1.0;
    }

    // The remote moves the lesson window to the Friday lesson `kcid`.
    static void ShowFridayLesson(const std::string& kcid)
    {
        const std::string target = "/kcdetail?kcid=" + kcid + "&date=" + kDay + Teacher();
        std::string detail;
        for (int ask = 0; ask < 3 && detail.find("\"status\":\"1\"}") == std::string::npos; ++ask)
            detail = E2E::Ask(target, E2E::kLoadReplyWaitMs).body;
    }

    HWND ShownResourceWindow() const
    {
        WinDriver::WindowQuery query;
        query.className = kResourceWindowClass;
        query.processId = ProcessId();
        query.visibleOnly = true;
        const std::vector<HWND> shown = WinDriver::FindWindows(query);
        return shown.empty() ? nullptr : shown.front();
    }

    // The remote opens the resource `zyid` of lesson `kcid`; the open to its window drawn whole, or -1.
    double TimeRemoteOpen(const std::string& kcid, const std::string& zyid)
    {
        const Bench::Stopwatch watch;
        if (Act("open&date=" + kDay + "&kcid=" + kcid + "&zyid=" + zyid) != kTaken)
            return -1.0;
        const double drawn = TimeUntil(watch, [&] {
            const HWND window = ShownResourceWindow();
            return window != nullptr && E2E::DrawnWhole(window);
        });
        if (drawn < 0) {
            const HWND window = ShownResourceWindow();
            const HWND unpainted = window != nullptr ? E2E::FirstUnpainted(window) : nullptr;
            ADD_FAILURE() << (window == nullptr ? std::string("no resource window")
                                                : "unpainted: " + Described(unpainted));
        }
        return drawn;
    }

    // The remote closes the lesson's tab, and with it the lesson's resource windows.
    void CloseResourceWindow(const std::string& kcid)
    {
        const HWND window = ShownResourceWindow();
        if (window == nullptr)
            return;
        EXPECT_EQ(kTaken, Act("close&kcid=" + kcid));
        const Bench::Stopwatch watch;
        EXPECT_GE(TimeUntil(watch, [&] { return ShownResourceWindow() == nullptr; }), 0.0) << "closed";
    }

    // The remote opens a resource until its window comes (the lesson's rows may not be shown yet, and
    // its file is fetched first), closes it and opens it again: that second open.
    void TimeSecondOpen(const std::string& kcid, const std::string& zyid, const std::string& name)
    {
        ShowFridayLesson(kcid);
        const Bench::Stopwatch tries;
        while (ShownResourceWindow() == nullptr && tries.ElapsedMs() < kStepMs) {
            Act("open&date=" + kDay + "&kcid=" + kcid + "&zyid=" + zyid);
            const Bench::Stopwatch watch;
            TimeUntil(
                watch, [&] { return ShownResourceWindow() != nullptr; }, kFirstOpenTryMs);
        }
        ASSERT_NE(nullptr, ShownResourceWindow()) << "the first open of " << zyid;
        CloseResourceWindow(kcid);
        const double opened = TimeRemoteOpen(kcid, zyid);
        ASSERT_GE(opened, 0.0) << zyid;
        Figures::Get().Add(name, opened);
        CloseResourceWindow(kcid);
    }

    // What a lesson window that did not come whole lacked.
    std::string WhatIsMissing(HWND lesson) const
    {
        if (lesson == nullptr)
            return "no lesson window";
        std::string missing;
        if (const HWND unpainted = E2E::FirstUnpainted(lesson))
            missing += "unpainted: " + Described(unpainted) + "; ";
        if (E2E::ShownLoadingMark(ProcessId(), lesson) != nullptr)
            missing += "the loading mark shown; ";
        if (E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId).empty())
            missing += "no rows; ";
        if (!E2E::Answers(lesson, kAnswerLimitMs))
            missing += "not answering";
        return missing;
    }

    E2E::WinsockScope m_winsock;
};

TEST_P(WaitsBench, FirstClassChoice)
{
    const HWND client = ReachTheClientDialog();
    ASSERT_NE(nullptr, client);
    const HWND button = ShowTheClassButton(client);
    ASSERT_NE(nullptr, button);
    const Bench::Stopwatch watch;
    ASSERT_TRUE(PostMessageW(button, BM_CLICK, 0, 0));
    // A dialog: the layered shadows and tool windows around the client dialog do not count.
    const double firstDrawn = TimeUntil(watch, [&] {
        return E2E::FindDialog(ProcessId(), [&](HWND wnd) { return wnd != client && E2E::DrawnWhole(wnd); }) != nullptr;
    });
    ASSERT_GE(firstDrawn, 0.0) << "no window came";
    wchar_t shots[MAX_PATH] = {};
    if (GetParam() == 0 && GetEnvironmentVariableW(L"OLVIX_BENCH_SHOTS", shots, MAX_PATH) != 0)
        E2E::SaveScreen(std::wstring(shots) + L"\\class-choice.bmp");
    HWND lesson = nullptr;
    const double lessonDrawn = TimeUntil(watch, [&] {
        lesson = E2E::FindDialog(ProcessId(), E2E::IsLessonWindow);
        return lesson != nullptr && E2E::DrawnWhole(lesson) && E2E::ShownLoadingMark(ProcessId(), lesson) == nullptr &&
            !E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId).empty() && E2E::Answers(lesson, kAnswerLimitMs);
    });
    ASSERT_GE(lessonDrawn, 0.0) << "the lesson window did not come whole: " << WhatIsMissing(lesson);
    Figures::Get().Add("class choice to a window drawn", firstDrawn);
    Figures::Get().Add("class choice to the lesson window drawn and answering", lessonDrawn);
}

TEST_P(WaitsBench, SettingsDialogAndTheClientDialogsExit)
{
    const HWND client = ReachTheClientDialog();
    ASSERT_NE(nullptr, client);
    const HWND button = E2E::DescendantById(client, kClientSettingsButtonId);
    ASSERT_NE(nullptr, button);
    const Bench::Stopwatch watch;
    // Posted to the dialog as its button's click tells it.
    ASSERT_TRUE(PostMessageW(client, WM_COMMAND, MAKEWPARAM(kClientSettingsButtonId, BN_CLICKED),
                             reinterpret_cast<LPARAM>(button)));
    HWND settings = nullptr;
    const double shown = TimeUntil(watch, [&] {
        settings = E2E::FindDialog(ProcessId(), [&](HWND wnd) { return wnd != client; });
        return settings != nullptr;
    });
    ASSERT_GE(shown, 0.0) << "no settings dialog";
    const double drawn = TimeUntil(watch, [&] { return E2E::DrawnWhole(settings); });
    ASSERT_GE(drawn, 0.0) << "the settings dialog was not drawn whole";
    Figures::Get().Add("settings: click to shown", shown);
    Figures::Get().Add("settings: shown to drawn whole", drawn - shown);
    PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WinDriver::WaitGone(settings, kStepMs));
    TimeExit("exit from the client dialog");
}

TEST_P(WaitsBench, RemoteOpensAndStopAndTheExitAfterARun)
{
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    ASSERT_EQ(E2E::kOkStatusLine, E2E::AskUntilTaken("/tchinfo?classid=7001" + Teacher(), kStepMs).status);
    ASSERT_EQ(E2E::kOkStatusLine, E2E::Ask("/getcourse?date=" + kDay + Teacher(), E2E::kLoadReplyWaitMs).status);
    std::vector<double> trips;
    for (int trip = 0; trip < kRoundTrips; ++trip) {
        const Bench::Stopwatch watch;
        E2E::Ask("/interact?cmdname=dtstate&stu=0" + Teacher());
        trips.push_back(watch.ElapsedMs());
    }
    Figures::Get().Add("remote dtstate round trip", Bench::Median(trips));

    TimeSecondOpen(kPictureLesson, kPicture, "remote open of an 8x8 picture to drawn");
    TimeSecondOpen(kPdfLesson, kPdf, "remote open of a one-page PDF to drawn");

    // A run of the single choice, answered by a few phones, stopped by the remote.
    StartRemoteRun(kChoice);
    if (HasFatalFailure())
        return;
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + kChoice + "&kcid=" + kPdfLesson;
    for (int n = 1; n <= kAnsweringPhones; ++n) {
        const std::string phone =
            answerRoute + Utils::FormatString("&xsid=70010%02d&xsda=", n) + std::string(1, "ABCD"[n % 4]);
        const Bench::Stopwatch asked;
        ASSERT_GE(TimeUntil(asked, [&] { return E2E::Ask(phone).body == kTaken; }), 0.0) << n;
    }
    Bench::Stopwatch watch;
    const double stopped = TimeRemoteStop(watch);
    ASSERT_GE(stopped, 0.0) << "the run did not stop";
    Figures::Get().Add("remote stop to no longer collecting", stopped);
    TimeExit("exit after a lesson with a run");
}

TEST_P(WaitsBench, RemoteStopOfAnOpenQuestionsRunToItsTiles)
{
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    ASSERT_EQ(E2E::kOkStatusLine, E2E::AskUntilTaken("/tchinfo?classid=7001" + Teacher(), kStepMs).status);
    ASSERT_EQ(E2E::kOkStatusLine, E2E::Ask("/getcourse?date=" + kDay + Teacher(), E2E::kLoadReplyWaitMs).status);
    StartRemoteRun(kOpenQuestion);
    if (HasFatalFailure())
        return;
    // Each phone posts the picture of its written answer until it is taken.
    TestSupport::TempFolder phones;
    ASSERT_TRUE(
        phones.Write(L"answer.bmp", E2E::FlatBmp(kWrittenAnswerWidth, kWrittenAnswerHeight, kWrittenAnswerColour)));
    std::vector<COLORREF> faces;
    for (int n = 1; n <= kAnsweringPhones; ++n) {
        const std::string uid = Utils::FormatString("70010%02d", n);
        faces.push_back(E2E::StandInFaceColour(uid));
        ASSERT_EQ(kTaken,
                  E2E::PostFormUntil({{"cmd", "wdtda"},
                                      {"xsbjid", "7001"},
                                      {"uid", uid},
                                      {"xtid", kOpenQuestion},
                                      {"kcid", kPdfLesson},
                                      {"sksylx", "2"}},
                                     {{"img1", phones.File(L"answer.bmp")}}, kTaken, kStepMs))
            << uid;
    }
    Bench::Stopwatch watch;
    const double stopped = TimeRemoteStop(watch);
    ASSERT_GE(stopped, 0.0) << "the run did not stop";
    std::vector<E2E::ColourSpot> spots;
    const double tiles = TimeUntil(
        watch,
        [&] {
            Sleep(kScreenPollMs);
            spots = E2E::FindScreenColours(faces);
            return std::all_of(spots.begin(), spots.end(),
                               [](const E2E::ColourSpot& spot) { return spot.count >= kLeastFacePixels; });
        },
        kTilesLimitMs);
    Figures::Get().Add("open question's stop to no longer collecting", stopped);
    if (tiles < 0) {
        std::string shown;
        for (size_t i = 0; i < spots.size(); ++i)
            shown += Utils::FormatString(" 70010%02d:%d", static_cast<int>(i + 1), spots[i].count);
        ADD_FAILURE() << "not every tile showed its face within " << kTilesLimitMs << " ms; face pixels:" << shown;
        return;
    }
    Figures::Get().Add("open question's stop to its tiles shown with faces", tiles);
    wchar_t shots[MAX_PATH] = {};
    if (GetParam() == 0 && GetEnvironmentVariableW(L"OLVIX_BENCH_SHOTS", shots, MAX_PATH) != 0)
        E2E::SaveScreen(std::wstring(shots) + L"\\open-question-tiles.bmp");
}

TEST_P(WaitsBench, BareDialogsExit)
{
    DWORD processId = 0;
    const HANDLE process = WinDriver::StartProcess(
        ProgramPath().substr(0, ProgramPath().rfind(L'\\') + 1) + L"bare_dialog.exe", L"", &processId);
    ASSERT_NE(nullptr, process);
    const HWND dialog = E2E::WaitForDialog(processId, E2E::DrawnWhole, kStepMs);
    EXPECT_NE(nullptr, dialog);
    const Bench::Stopwatch watch;
    if (dialog != nullptr)
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process, kExitLimitMs) == WAIT_OBJECT_0;
    const double exited = watch.ElapsedMs();
    if (!ended)
        TerminateProcess(process, 1);
    CloseHandle(process);
    ASSERT_TRUE(ended);
    Figures::Get().Add("bare dialog's exit", exited);
}

INSTANTIATE_TEST_SUITE_P(Runs, WaitsBench, ::testing::Range(0, Runs()));

} // namespace
