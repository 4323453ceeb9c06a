// Load benchmark of the classroom routes: the classroom server with its request router over a controller
// window (a teacher signed in, class 7001 of 60 students, a lesson window up, a choice exercise answering
// on the shell tests' recording overlay), against a bare libevent HTTP server with a trivial handler,
// measured in the same run on loopback, each phone (and the remote) from a loopback address of its own as
// on a school network. Each round: 60 phones answer within one second, then 1,000 "pulse" connections
// arrive in bursts of 50, while the teacher's remote sends "tchinfo", "getcourse" and "pagectrl" every
// 600 ms, reads the class's answers ("dtinfo" "tj", 60 rows) and the exercise with its
// option pictures ("xtinfo", the pictures fetched once from a local picture server before the rounds),
// switches the statistics popup ("showstat", on a shown overlay) and asks for the next resource
// ("navigate", which the router refuses while the run collects answers, as in class).
// Prints requests/s and p50/p99 of phones and remote against the bare server and their ratios; exits
// with 1 when a request was lost or an answer was not taken exactly once.
//
// Then the answering run on the program's own overlay, for a class of 60, 120 and 240 phones: runs in a
// row (about 600 answers at each size), each on an exercise of its own with the answer-state popup shown,
// while every phone sends a "pulse" and a "myanswer" within one second. Each run alternates with the same
// phones sending the same requests to the bare server. Prints "myanswer" and "pulse" against the bare
// server at each size, how the reply's p99 grows with the class, and the time from the last reply to the
// last tile drawn against one full repaint of the overlay; exits with 1 when an answer was not stored
// exactly once, a tile was missing, or a run was not kept for sending exactly once.
//
// Between the two, the phones pulse while the UI thread is busy 3 s in every 10 s (ClassroomBusyUi.h),
// against the bare server alike; exits with 1 when a request was refused or lost there. Before that, the
// class answers while an opening shows a box (ClassroomOpeningBox.h), against the bare server alike;
// exits with 1 when an answer was lost or not taken exactly once there.
//
// With the argument "answering", only the answering run is made and reported. With "answering-native
// <port>", the same with its phones sent by the native load generator (tools/bench/native/PhoneLoad.cpp)
// listening on that port: then both servers are measured as phones outside their process meet them, and
// the bare server is no longer queued behind the phones' own threads in this Wine process.

#include "BareHttpServer.h"
#include "ClassroomBusyUi.h"
#include "ClassroomOpeningBox.h"
#include "LoadClient.h"
#include "LoadShape.h"
#include "NativePhoneLoad.h"

#include "classroomserver/HttpServerThread.h"
#include "classroomserver/RequestRouter.h"
#include "datastore/DbManager.h"
#include "datastore/XtParser.h"
#include "foundation/DateUtils.h"
#include "interaction/AnswerContext.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/CoursePopups.h"
#include "interaction/InteractWnd.h"
#include "interaction/OpenXtFrame.h"
#include "shell/AppMessages.h"
#include "shell/GdiplusHold.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/OverlaidWindow.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TempFolder.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kBareReply[] = "{\"status\":\"1\"}";
const char kTeacher[] = "10086";
const char kClass[] = "7001";
const char kDay[] = "2024-03-15";
const int kPhones = 60;
const int kBursts = 20;
const int kBurstSize = 50;
const int kBurstGapMs = 20;
const int kRemoteEveryMs = 600;
const int kRounds = 4;
const int kBusyUiRounds = 2;
const int kOpeningBoxRounds = 2;
// Long enough for a round under Wine on a busy machine; the load's own requests give up after 30 s.
const DWORD kRoundLimitMs = 120000;

std::string AnswerGet(int phone)
{
    return LoadShape::Get("/myanswer?classid=7001&xsid=s" + std::to_string(phone + 1) + "&xsda=DBA&xtid=x1&kcid=k1");
}

std::string PulseGet(int phone)
{
    return LoadShape::Get("/pulse?classid=7001&uid=s" + std::to_string(phone % kPhones + 1));
}

// The i-th pulse comes from the phone PulseGet(i) names.
uint32_t PulseAddress(int index)
{
    return PhoneAddress(index % kPhones);
}

// The teacher's remote is a phone of its own, after those of the largest class.
const uint32_t kRemoteAddress = PhoneAddress(1000);

const std::string kRemoteRequests[] = {
    LoadShape::Get("/tchinfo?uid=10086&classid=7001"),
    LoadShape::Get("/getcourse?uid=10086&date=2024-03-15"),
    LoadShape::Get("/pagectrl?uid=10086&type=2"),
};

// The remote's actions on the exercise in front, each timed on its own. Each is sent once every 600 ms,
// more than the rate limit of any of them.
struct TimedAction {
    const char* name;
    std::string request;
};
const TimedAction kTimedActions[] = {
    {"remote: dtinfo tj (60)", LoadShape::Get("/interact?uid=10086&cmdname=dtinfo&type=tj")},
    {"remote: xtinfo", LoadShape::Get("/interact?uid=10086&cmdname=xtinfo")},
    {"remote: showstat", LoadShape::Get("/interact?uid=10086&cmdname=showstat&action=switch")},
    {"remote: navigate", LoadShape::Get("/interact?uid=10086&cmdname=navigate&prev=0")},
};
const size_t kTimedActionCount = sizeof(kTimedActions) / sizeof(kTimedActions[0]);
const int kOptionPictures = 4;
// Each option's picture: a PNG of one pixel.
const char kOptionPicture[] =
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xDE\x00\x00\x00\x0C\x49\x44\x41\x54\x78\x9C\x63"
    "\xF8\xCF\xC0\x00\x00\x03\x01\x01\x00\xC9\xFE\x92\xEF\x00\x00\x00\x00\x49\x45\x4E\x44"
    "\xAE\x42\x60\x82";

struct Load {
    LoadSamples answers, pulses, remote;
    LoadSamples actions[kTimedActionCount];
};

// Serves this thread's window as a message loop does, waking for each message, until `done` holds or
// `timeoutMs` passed (the server thread's calls onto the window wait for it).
bool ServeUntil(const std::atomic<bool>& done, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done) {
        if (timeoutMs != INFINITE && GetTickCount64() >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
        }
    }
    return true;
}

// The remote's requests every 600 ms until `stop`.
void RunRemote(uint16_t port, const std::atomic<bool>& stop, LoadSamples& remote, LoadSamples* actions)
{
    while (!stop) {
        const double tick = LoadNowMs();
        for (const std::string& request : kRemoteRequests)
            remote.Add(SendRequest(port, request, kRemoteAddress));
        for (size_t i = 0; i < kTimedActionCount; ++i)
            actions[i].Add(SendRequest(port, kTimedActions[i].request, kRemoteAddress));
        const double rest = kRemoteEveryMs - (LoadNowMs() - tick);
        if (rest > 0 && !stop)
            Sleep(static_cast<DWORD>(rest));
    }
}

// Every phone answers at its own moment within one second.
void RunAnswers(uint16_t port, LoadSamples& answers)
{
    std::vector<RequestResult> results(kPhones);
    const double wall = RunSpread(
        kPhones, 1000.0, [&](int phone) { results[phone] = SendRequest(port, AnswerGet(phone), PhoneAddress(phone)); });
    LoadSamples run;
    for (const RequestResult& result : results)
        run.Add(result);
    run.wallMs = wall;
    answers.Merge(run);
}

// One round against `port` on a thread of its own, while this thread serves the controller's window
// (paging is handed to it). False when the round did not end in time.
bool RunRound(uint16_t port, Load& load)
{
    std::atomic<bool> ended{false};
    std::thread round([&] {
        std::atomic<bool> stop{false};
        LoadSamples remote;
        LoadSamples actions[kTimedActionCount];
        const double start = LoadNowMs();
        std::thread remoteThread([&] { RunRemote(port, stop, remote, actions); });
        RunAnswers(port, load.answers);
        RunBursts(port, kBursts, kBurstSize, kBurstGapMs, PulseGet, load.pulses, PulseAddress);
        stop = true;
        remoteThread.join();
        remote.wallMs = LoadNowMs() - start;
        load.remote.Merge(remote);
        for (size_t i = 0; i < kTimedActionCount; ++i) {
            actions[i].wallMs = remote.wallMs;
            load.actions[i].Merge(actions[i]);
        }
        ended = true;
    });
    const bool inTime = ServeUntil(ended, kRoundLimitMs);
    // The load's own bounded requests end the round in any case; serving the window until then lets it end.
    ServeUntil(ended, INFINITE);
    round.join();
    return inTime;
}

// The controller of a signed-in teacher with class 7001, the day's lesson window up and exercise "x1"
// of lesson "k1" answering on the recording overlay.
struct Classroom {
    TestSupport::TempFolder folder;
    std::unique_ptr<ShellTest::CacheRootScope> root;
    std::unique_ptr<CDbManager> store;
    ShellTest::OpenRecord open;
    std::unique_ptr<ShellTest::FakedController> controller;
    // Serves the option pictures.
    TestSupport::HttpTestServer pictures;
    XTInfo exercise;
    // The overlay's window as the remote's popup switches see it: shown.
    HWND overlayWindow = nullptr;

    bool Set()
    {
        root = std::make_unique<ShellTest::CacheRootScope>(folder.Path());
        store = std::make_unique<CDbManager>(folder.File(L"Olvix.db"));
        if (!store->IsOpened())
            return false;
        ControllerNeighbours neighbours;
        neighbours.openResources = [this](CMainWnd&) {
            return std::unique_ptr<OpenResources>(new ShellTest::FakeOpenResources(open));
        };
        controller = std::make_unique<ShellTest::FakedController>(neighbours, store.get());
        if (!controller->Create(nullptr))
            return false;
        controller->m_loginDlg.reset();
        controller->m_teacher.uid = kTeacher;
        controller->m_teacher.realname = "\xE7\x8E\x8B\xE8\x80\x81\xE5\xB8\x88";
        controller->SetUserCache(std::make_shared<CCacheUtil>(kTeacher));
        controller->GetUserCache()->Init();
        controller->SetCurClassId(kClass);
        return SetClassSize(kPhones) && StoreDay() && StoreExercise() && ShowLesson();
    }

    // Class 7001 of students s1 ... s`size`, stored and loaded by the controller.
    bool SetClassSize(int size)
    {
        StudentList students;
        for (int i = 1; i <= size; ++i) {
            auto student = std::make_shared<StudentInfo>();
            student->uid = "s" + std::to_string(i);
            student->classid = kClass;
            student->realname = "student " + std::to_string(i);
            students.push_back(student);
        }
        if (!store->ReplaceStudents(students, kClass, nullptr) || !controller->LoadClassStudents())
            return false;
        controller->PublishClassroomView();
        return true;
    }

    bool StoreDay()
    {
        Utils::DateTime day;
        if (!Utils::ParseDateTime(kDay, day))
            return false;
        controller->SetCurDate(day);
        CourseList lessons;
        for (int i = 0; i < 6; ++i) {
            auto lesson = std::make_shared<CourseInfo>();
            lesson->lx = "1";
            lesson->id = "k" + std::to_string(i + 1);
            lesson->title = "\xE7\xAC\xAC" + std::to_string(i + 1) + "\xE8\xAF\xBE";
            lesson->bjid = kClass;
            lesson->uid = kTeacher;
            lesson->create_time = std::to_string(1710460800 + i * 3600);
            lesson->date = Utils::ToDayStartEpochString(day);
            lesson->teacher_id = kTeacher;
            lessons.push_back(lesson);
        }
        return store->ReplaceCourses(kClass, kTeacher, Utils::ToDayStartEpochString(day), lessons);
    }

    bool StoreExercise()
    {
        // The picture cache keeps only what starts as a picture does.
        pictures.SetHandler([](const TestSupport::HttpRequest&) {
            return TestSupport::HttpReply::Text(200, std::string(kOptionPicture, sizeof(kOptionPicture) - 1));
        });
        exercise.id = "x1";
        exercise.tx = "duoxt";
        exercise.tg = "\xE4\xB8\x8B\xE5\x88\x97\xE5\x93\xAA\xE4\xB8\xAA\xE6\x98\xAF\xE5\xAF\xB9\xE7\x9A\x84";
        exercise.dastr = "ABD";
        for (const char letter : std::string("ABCD")) {
            auto option = std::make_shared<XTOption>();
            option->id = std::string("x1") + letter;
            option->xtid = "x1";
            option->xx = std::string(1, letter);
            option->sort = option->xx;
            option->xxtpdz = pictures.Url(std::string("/img/") + letter + ".png");
            exercise.options.push_back(option);
        }
        return pictures.Port() != 0 && static_cast<int>(exercise.options.size()) == kOptionPictures &&
            store->SaveExercise(exercise);
    }

    bool ShowLesson()
    {
        ShellTest::FakeLessonWindow* lesson = controller->GiveLessonWindow();
        lesson->date = kDay;
        lesson->SetOwner(controller.get());
        if (!lesson->DoModeless(controller->GetHwnd()))
            return false;
        SendMessageW(controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
        auto res = std::make_shared<CourseResInfo>();
        res->zyid = "x1";
        res->kcid = "k1";
        res->zyqf = "2";
        controller->SetCurRes(res);
        open.window->exercise = true;
        open.window->xtParser = std::make_shared<CXtParser>(*res, &exercise);
        open.window->overlay.answering = true;
        overlayWindow = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr,
                                        nullptr, nullptr, nullptr);
        open.window->overlay.hwnd = overlayWindow;
        controller->m_serverRunning = 1;
        controller->PublishClassroomView();
        return overlayWindow != nullptr;
    }

    void Close()
    {
        if (controller && controller->IsWindow())
            controller->Destroy();
        controller.reset();
        if (overlayWindow)
            DestroyWindow(overlayWindow);
        store.reset();
        root.reset();
    }
};

// Every phone's answer was taken exactly `rounds` times, as the overlay recorded it.
bool EachAnswerTakenOnce(const std::vector<std::string>& submitted, int rounds)
{
    std::map<std::string, int> counts;
    for (const std::string& entry : submitted)
        ++counts[entry];
    if (static_cast<int>(counts.size()) != kPhones)
        return false;
    for (int phone = 1; phone <= kPhones; ++phone) {
        if (counts["s" + std::to_string(phone) + " ABD k1 x1"] != rounds)
            return false;
    }
    return true;
}

// One request through the router on a thread of its own, while this thread serves the window.
std::string Dispatch(RequestRouter& router, const std::string& path, QueryMap query)
{
    std::string reply;
    std::atomic<bool> ended{false};
    std::thread remote([&] {
        router.DispatchGet(path, query, reply);
        ended = true;
    });
    ServeUntil(ended, INFINITE);
    remote.join();
    return reply;
}

bool RemoteSeesTheDay(RequestRouter& router)
{
    const std::string reply = Dispatch(router, "getcourse", {{"uid", kTeacher}, {"date", kDay}});
    return reply.find("\"id\":\"k6\"") != std::string::npos && reply.find("\"status\":\"1\"}") != std::string::npos;
}

// The first "xtinfo" of a page model fetches its pictures; the rounds measure the ones after it.
bool RemoteSeesTheExercise(RequestRouter& router, const TestSupport::HttpTestServer& pictures)
{
    const double start = LoadNowMs();
    const std::string reply = Dispatch(router, "interact", {{"uid", kTeacher}, {"cmdname", "xtinfo"}});
    std::printf("first \"xtinfo\" (fetches %d option pictures): %.1f ms\n", kOptionPictures, LoadNowMs() - start);
    return static_cast<int>(pictures.RequestCount()) == kOptionPictures &&
        reply.find("%2Ffile%3Fpath") == std::string::npos && reply.find("/file?path=") != std::string::npos &&
        reply.find("\"status\":\"1\"}") != std::string::npos;
}

// --- The answering run on the program's overlay ---------------------------------------------------

// The class sizes of the answering run, each with its runs: about 600 answers at each size.
struct AnsweringSize {
    int phones;
    int runs;
};
const AnsweringSize kAnsweringSizes[] = {{60, 10}, {120, 5}, {240, 3}};
// The classes whose answers' p50 has a goal as well as their p99.
const int kMedianGoalPhones = 120;
// The lesson's own exercises may start a run; its usage.
const char kLessonGroupKind[] = "1";
const char kUsage[] = "1";
// The group of lesson "k1"'s list that names the runs' exercises.
const char kExerciseGroupKey[] = "jksc";
// A run's tiles come within a second of its last reply (the goal); this bounds a lost one.
const DWORD kTilesLimitMs = 30000;

// The exercise overlay's frame as the program makes it, reading the bench's controller and store.
class BenchXtFrame : public COpenXtFrame {
public:
    BenchXtFrame(CInteractWnd* host, CMainWnd* controller, CDbManager* store)
        : COpenXtFrame(host, false, false), m_controller(controller), m_store(store)
    {
    }

protected:
    bool IsPreviewOnly() const override { return false; }
    std::string GetClassId() const override { return kClass; }
    CDbManager* GetStore() const override { return m_store; }
    std::shared_ptr<AnswerContext> MakeAnswerContext() const override
    {
        return MakeControllerAnswerContext(m_controller);
    }

private:
    CMainWnd* m_controller;
    CDbManager* m_store;
};

struct AnsweringLoad {
    int phones = 0, runs = 0;
    LoadSamples answers, pulses;
    // The same phones' same requests to the bare server, a run of its own beside each of ours.
    LoadSamples bareAnswers, barePulses;
    // Per run: from the last "myanswer" reply to the last tile drawn, and one full repaint.
    std::vector<double> lastTileMs, repaintMs;
    // Per run: the stop on the UI thread, and then the store's save alone, which the stop owes the run.
    std::vector<double> stopMs, saveMs;
    int storedOnce = 0, tilesShown = 0, keptOnce = 0, started = 0;
};

// The letter phone `phone` answers in run `run`: every letter of a single choice comes up.
char AnswerLetter(int run, int phone)
{
    return static_cast<char>('A' + (run + phone) % 4);
}

std::string RunExerciseId(int run)
{
    return "a" + std::to_string(run + 1);
}

// The exercises of runs 0 to `run` listed as lesson "k1"'s resources, as every exercise a run starts on
// is one of its lesson's: a store's save purges the exercises no lesson lists, and an exercise stored
// alone went with the first save that purged a lesson (the bench's day is long past), its run then
// refusing every answer.
bool StoreRunExercise(CDbManager& store, int run)
{
    ClassResInfo lesson;
    lesson.id = "k1";
    lesson.uid = kTeacher;
    MaterialList& entries = lesson.groups[kExerciseGroupKey];
    XTInfoList exercises;
    for (int listed = 0; listed <= run; ++listed) {
        const std::string xtid = RunExerciseId(listed);
        auto exercise = std::make_shared<XTInfo>();
        exercise->id = xtid;
        exercise->tx = "danxt";
        exercise->tg = "\xE9\x80\x89\xE5\x87\xBA\xE6\xAD\xA3\xE7\xA1\xAE\xE7\x9A\x84\xE4\xB8\x80\xE9\xA1\xB9";
        exercise->da = xtid + "A";
        for (const char letter : std::string("ABCD")) {
            auto option = std::make_shared<XTOption>();
            option->id = xtid + letter;
            option->xtid = xtid;
            option->xx = std::string(1, letter);
            option->sort = option->xx;
            exercise->options.push_back(option);
        }
        exercises.push_back(exercise);
        auto entry = std::make_shared<MaterialInfo>();
        entry->id = "e" + xtid;
        entry->kcid = lesson.id;
        entry->zyid = xtid;
        entry->zyqf = "2";
        entry->tx = exercise->tx;
        entry->ytlx = kUsage;
        entry->sort = std::to_string(listed + 1);
        entries.push_back(entry);
    }
    return store.ReplaceClassRes(lesson, {}, exercises);
}

std::string AnsweringPulsePath(int phone)
{
    return "/pulse?classid=7001&uid=s" + std::to_string(phone + 1);
}

std::string AnsweringAnswerPath(int run, int phone)
{
    return "/myanswer?classid=7001&xsid=s" + std::to_string(phone + 1) + "&xsda=" + AnswerLetter(run, phone) +
        "&xtid=" + RunExerciseId(run) + "&kcid=k1";
}

// Every one of `phones` phones sends a "pulse" and then its "myanswer" at its own moment within one
// second, from threads of this process or, given `native`, of the native load generator; the time of
// the last reply is kept, as the client that sent it saw it end (the generator's figure brought onto
// this process's clock).
void RunAnsweringPhones(uint16_t port, int run, int phones, LoadSamples& answers, LoadSamples& pulses,
                        double& lastReplyMs, NativePhoneLoad* native)
{
    std::vector<RequestResult> pulseResults(phones), answerResults(phones);
    double wall = 0;
    if (native) {
        std::vector<PhoneRequests> requests(phones);
        for (int phone = 0; phone < phones; ++phone)
            requests[phone] = {PhoneAddress(phone), {AnsweringPulsePath(phone), AnsweringAnswerPath(run, phone)}};
        std::vector<std::vector<RequestResult>> results;
        const double start = LoadNowMs();
        // A generator that did not answer leaves every request unanswered: counted as lost below.
        lastReplyMs = start;
        if (native->Spread(port, 1000.0, requests, results, lastReplyMs)) {
            for (int phone = 0; phone < phones; ++phone) {
                pulseResults[phone] = results[phone][0];
                answerResults[phone] = results[phone][1];
            }
        }
        wall = lastReplyMs - start;
    } else {
        std::vector<double> replied(phones, 0);
        wall = RunSpread(phones, 1000.0, [&](int phone) {
            const uint32_t address = PhoneAddress(phone);
            pulseResults[phone] = SendRequest(port, LoadShape::Get(AnsweringPulsePath(phone)), address);
            answerResults[phone] = SendRequest(port, LoadShape::Get(AnsweringAnswerPath(run, phone)), address);
            replied[phone] = LoadNowMs();
        });
        lastReplyMs = *std::max_element(replied.begin(), replied.end());
    }
    LoadSamples pulseRun, answerRun;
    for (int phone = 0; phone < phones; ++phone) {
        pulseRun.Add(pulseResults[phone]);
        answerRun.Add(answerResults[phone]);
    }
    pulseRun.wallMs = answerRun.wallMs = wall;
    pulses.Merge(pulseRun);
    answers.Merge(answerRun);
}

// The same phones' run against the bare server, while this thread serves its (idle) windows as the
// program's loop does.
void RunBareAnswering(uint16_t port, int run, AnsweringLoad& load, NativePhoneLoad* native)
{
    std::atomic<bool> ended{false};
    double lastReplyMs = 0;
    std::thread phones([&] {
        RunAnsweringPhones(port, run, load.phones, load.bareAnswers, load.barePulses, lastReplyMs, native);
        ended = true;
    });
    ServeUntil(ended, INFINITE);
    phones.join();
}

// Each phone's answer of the run is stored once, with its letter.
bool RunAnswersStored(CDbManager& store, int run, int phones)
{
    int correct = 0, total = 0;
    const std::string xtid = RunExerciseId(run);
    if (!store.CountCorrectAnswers(xtid, kClass, "k1", kUsage, correct, total) || total != phones)
        return false;
    for (int phone = 0; phone < phones; ++phone) {
        AnswerInfo key;
        key.uid = "s" + std::to_string(phone + 1);
        key.xtid = xtid;
        key.bjid = kClass;
        key.kcid = "k1";
        key.sksylx = kUsage;
        if (!store.LoadStudentAnswer(key) || key.sxda != std::string(1, AnswerLetter(run, phone)))
            return false;
    }
    return true;
}

// The popup shows one tile per phone.
bool AllTilesShown(const CAnswerStatePopup& popup, int phones)
{
    std::set<std::string> uids;
    for (const StudentInfo& student : popup.GetTileStudents())
        uids.insert(student.uid);
    return static_cast<int>(uids.size()) == phones && static_cast<int>(popup.GetTileStudents().size()) == phones;
}

// The stopped run is kept for sending exactly once (the bench's controller is offline: its state "1").
bool KeptForSendingOnce(CDbManager& store, const std::string& xtid)
{
    XtAnswerStateList states;
    store.LoadAnswerUploadStates(states);
    int kept = 0;
    for (const auto& state : states)
        kept += state->xtid == xtid && state->status == "1" ? 1 : 0;
    return kept == 1;
}

// One run: the overlay over the run's exercise, its answering started with the answer-state popup shown,
// the phones, the tiles, the stop. The classroom's recording window is put back afterwards.
bool RunAnswering(Classroom& classroom, uint16_t port, int run, AnsweringLoad& load, NativePhoneLoad* native)
{
    const std::string xtid = RunExerciseId(run);
    if (!StoreRunExercise(*classroom.store, run))
        return false;
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = xtid;
    res->kcid = "k1";
    res->zyqf = "2";
    res->ytlx = kUsage;
    res->groupKind = kLessonGroupKind;
    res->tx = "danxt";
    classroom.controller->SetCurRes(res);
    CMainWnd* controller = classroom.controller.get();
    CDbManager* store = classroom.store.get();
    CInteractWnd::SetOverlayFrameFactory([controller, store](CInteractWnd* host, int) {
        return std::unique_ptr<CLayeredFrame>(new BenchXtFrame(host, controller, store));
    });
    auto overlay = std::make_shared<CInteractWnd>(nullptr, CInteractWnd::kExercise, res);
    overlay->Create(nullptr);
    CInteractWnd::SetOverlayFrameFactory(nullptr);
    overlay->ShowWindow(SW_SHOWNOACTIVATE);
    overlay->Redraw();
    const std::shared_ptr<ShellTest::FakeResourceWindow> recording = classroom.open.window;
    auto window = std::make_shared<ShellTest::OverlaidWindow>(overlay);
    window->res = res;
    window->exercise = true;
    classroom.open.window = window;

    auto* frame = dynamic_cast<COpenXtFrame*>(overlay->GetFrame());
    CAnswerStatePopup* popup = frame ? frame->GetAnswerStatePopup() : nullptr;
    bool ok = popup && overlay->StartAnswering();
    if (ok && !popup->m_visible)
        overlay->ToggleAnswerStatePopup();
    std::atomic<bool> none{false};
    ServeUntil(none, 100);
    ok = ok && popup->m_visible && popup->IsRunning();
    if (ok) {
        ++load.started;
        std::atomic<bool> ended{false};
        double lastReplyMs = 0;
        std::thread phones([&] {
            RunAnsweringPhones(port, run, load.phones, load.answers, load.pulses, lastReplyMs, native);
            ended = true;
        });
        // Served as the program's loop does; the moment the last tile was drawn is noted (the tiles of a
        // frame are drawn together at its end).
        double tilesMs = 0;
        const ULONGLONG deadline = GetTickCount64() + kTilesLimitMs;
        while ((!ended || tilesMs == 0) && GetTickCount64() < deadline) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT)
                    DispatchMessageW(&msg);
                if (tilesMs == 0 && static_cast<int>(popup->GetTileStudents().size()) >= load.phones &&
                    !popup->IsRepaintPending())
                    tilesMs = LoadNowMs();
            }
        }
        ServeUntil(ended, INFINITE);
        phones.join();
        if (tilesMs > 0)
            load.lastTileMs.push_back(tilesMs - lastReplyMs);
        const double repaint = LoadNowMs();
        overlay->Redraw();
        load.repaintMs.push_back(LoadNowMs() - repaint);
        load.tilesShown += AllTilesShown(*popup, load.phones) ? 1 : 0;
        const double stop = LoadNowMs();
        overlay->StopAnswering();
        load.stopMs.push_back(LoadNowMs() - stop);
        ServeUntil(none, 200);
        load.storedOnce += RunAnswersStored(*classroom.store, run, load.phones) ? 1 : 0;
        load.keptOnce += KeptForSendingOnce(*classroom.store, xtid) ? 1 : 0;
        const double save = LoadNowMs();
        classroom.store->Save();
        load.saveMs.push_back(LoadNowMs() - save);
    }
    classroom.open.window = recording;
    window.reset();
    overlay.reset();
    ForgetCoursePopups("k1");
    return ok;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints one class size's answering figures against the bare server; true when every check held.
// `goalMet` turns false when a p99 is above twice the bare one, the last tile came later than 1 s, or,
// for a class of up to 120, the answers' p50 is above twice the bare one.
bool ReportAnsweringSize(const AnsweringLoad& load, bool& goalMet)
{
    std::printf("\n%d phones: %d runs, answer-state popup shown; latency in ms\n", load.phones, load.runs);
    ReportHeader();
    bool lost = false;
    ReportAgainstBare("myanswer", load.answers, load.bareAnswers, goalMet, lost);
    // A p99 within 2x can hide a typical answer five times the bare one's.
    const double bareP50 = load.bareAnswers.Percentile(0.5);
    if (load.phones <= kMedianGoalPhones)
        goalMet = goalMet && bareP50 > 0 && load.answers.Percentile(0.5) <= 2 * bareP50;
    ReportAgainstBare("pulse, same phones", load.pulses, load.barePulses, goalMet, lost);
    const double tile = Median(load.lastTileMs);
    const double worstTile =
        load.lastTileMs.empty() ? 0 : *std::max_element(load.lastTileMs.begin(), load.lastTileMs.end());
    const double repaint = Median(load.repaintMs);
    std::printf("  last reply to last tile     median %8.2f  worst %8.2f  (%u runs)\n", tile, worstTile,
                static_cast<unsigned>(load.lastTileMs.size()));
    std::printf("  one full repaint            median %8.2f  ratio %7.2fx\n", repaint,
                repaint > 0 ? tile / repaint : 0);
    // The stop is what the teacher waits for to see the run end: the save of the run to the file bounds it.
    const double stop = Median(load.stopMs), save = Median(load.saveMs);
    const double worstStop = load.stopMs.empty() ? 0 : *std::max_element(load.stopMs.begin(), load.stopMs.end());
    std::printf("  stop of the run (UI thread) median %8.2f  worst %8.2f  the store's save alone %8.2f  ratio %7.2fx\n",
                stop, worstStop, save, save > 0 ? stop / save : 0);
    std::printf("  runs started %d, answers stored once %d, all tiles shown %d, kept for sending once %d (of %d)\n",
                load.started, load.storedOnce, load.tilesShown, load.keptOnce, load.runs);
    goalMet = goalMet && worstTile <= 1000 && worstStop <= 1000;
    return !lost && load.started == load.runs && load.storedOnce == load.runs && load.tilesShown == load.runs &&
        load.keptOnce == load.runs && static_cast<int>(load.lastTileMs.size()) == load.runs;
}

// Prints the answering run's figures at each class size and how the reply's p99 grows with the class;
// true when every check held.
bool ReportAnswering(const std::vector<AnsweringLoad>& loads, bool nativePhones)
{
    std::printf("\nanswering run on the program's overlay, against the bare server answering the same requests\n");
    std::printf("phones sent %s\n",
                nativePhones ? "by the native load generator, outside this Wine process"
                             : "from threads of this process, beside both servers");
    bool goalMet = true;
    bool checks = true;
    for (const AnsweringLoad& load : loads)
        checks = ReportAnsweringSize(load, goalMet) && checks;
    // Against the first size: a reply that grows faster than the class does waits on the others' work.
    std::printf("\ngrowth of \"myanswer\" p99 with the class (against %d phones)\n", loads.front().phones);
    std::printf("%-8s %10s %10s %8s %12s %12s\n", "phones", "bare p99", "ours p99", "ratio", "class grew", "ours grew");
    const double first = loads.front().answers.Percentile(0.99);
    for (const AnsweringLoad& load : loads) {
        const double bare = load.bareAnswers.Percentile(0.99), ours = load.answers.Percentile(0.99);
        std::printf("%-8d %10.2f %10.2f %7.2fx %11.2fx %11.2fx\n", load.phones, bare, ours, bare > 0 ? ours / bare : 0,
                    static_cast<double>(load.phones) / loads.front().phones, first > 0 ? ours / first : 0);
    }
    std::printf("goal (at each size p99 within 2x of the bare server, \"myanswer\" p50 too up to %d phones, last tile "
                "within 1 s of the last reply, a stop within 1 s): %s\n",
                kMedianGoalPhones, goalMet ? "met" : "NOT met");
    std::printf("answering checks (every answer stored once, every tile shown, each run kept once, none lost): %s\n",
                checks ? "passed" : "FAILED");
    return checks;
}

} // namespace

int main(int argc, char** argv)
{
    // "answering-native <port>": the answering run alone, its phones sent by the native load generator
    // listening on that port (tools/bench/run_answering_native.sh).
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool nativePhones = mode == "answering-native" && argc > 2;
    const bool answeringOnly = mode == "answering" || nativePhones;
    // Each figure reaches the log as it is printed, also from a run cut short.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    std::unique_ptr<NativePhoneLoad> native;
    if (nativePhones) {
        native = std::make_unique<NativePhoneLoad>();
        if (!native->Connect(static_cast<uint16_t>(std::atoi(argv[2])))) {
            std::printf("the native load generator does not answer on port %s\n", argv[2]);
            return 2;
        }
    }

    Classroom classroom;
    if (!classroom.Set()) {
        std::printf("the classroom could not be set up\n");
        return 2;
    }
    RequestRouter router(*classroom.controller);
    // The remote's day is the one shown: its lessons come from the cache, as in class.
    if (!RemoteSeesTheDay(router)) {
        std::printf("the remote's \"getcourse\" does not list the day\n");
        return 2;
    }
    if (!RemoteSeesTheExercise(router, classroom.pictures)) {
        std::printf("the remote's \"xtinfo\" does not show the option pictures\n");
        return 2;
    }
    HttpServerThreadParam ours;
    ours.onGet = &HttpGetCallback;
    ours.onPost = &HttpPostCallback;
    ours.user = &router;
    ours.port = TestSupport::FreeLoopbackPort();
    if (!StartHttpServerThread(ours)) {
        std::printf("the classroom server thread did not start\n");
        return 2;
    }
    ShellTest::PumpFor([] { return CHttpServer::Instance().IsListening(); }, 10000);
    BareHttpServer bare(TestSupport::FreeLoopbackPort(), kBareReply);
    if (!CHttpServer::Instance().IsListening() || !bare.Start()) {
        std::printf("a server did not start: %s\n", CHttpServer::Instance().LastError().c_str());
        StopHttpServerThread(&ours, 2000);
        return 2;
    }

    // Alternating which server goes first spreads warm-up and background noise over both.
    Load oursLoad, bareLoad;
    bool inTime = true;
    for (int round = 0; round < (answeringOnly ? 0 : kRounds); ++round) {
        const bool oursFirst = round % 2 == 1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            inTime = RunRound(isOurs ? static_cast<uint16_t>(ours.port) : bare.Port(), isOurs ? oursLoad : bareLoad) &&
                inTime;
        }
    }

    // The load rounds' answers, before the box rounds add theirs.
    const std::vector<std::string> loadSubmitted = classroom.open.window->overlay.submitted;
    // The rounds with an opening's box, alternating as above. The resource opened is one of the lesson's.
    auto unopenable = std::make_shared<CourseResInfo>();
    unopenable->zyid = "x9";
    unopenable->kcid = "k1";
    unopenable->zyqf = "2";
    LoadSamples oursBox, bareBox;
    bool boxInTime = true;
    for (int round = 0; round < (answeringOnly ? 0 : kOpeningBoxRounds); ++round) {
        const bool oursFirst = round % 2 == 1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            boxInTime = RunOpeningBoxRound(isOurs ? static_cast<uint16_t>(ours.port) : bare.Port(),
                                           *classroom.controller, classroom.open, unopenable, kPhones, AnswerGet,
                                           PhoneAddress, ServeUntil, isOurs ? oursBox : bareBox) &&
                boxInTime;
        }
    }
    const std::vector<std::string>& allSubmitted = classroom.open.window->overlay.submitted;
    const bool boxAnswersOnce = EachAnswerTakenOnce(
        std::vector<std::string>(allSubmitted.begin() + static_cast<long>(loadSubmitted.size()), allSubmitted.end()),
        kOpeningBoxRounds);

    // The busy UI thread's rounds, alternating as above; the remote's read stores nothing.
    BusyUiLoad oursBusy, bareBusy;
    bool busyInTime = true;
    for (int round = 0; round < (answeringOnly ? 0 : kBusyUiRounds); ++round) {
        const bool oursFirst = round % 2 == 1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            busyInTime = RunBusyUiRound(isOurs ? static_cast<uint16_t>(ours.port) : bare.Port(), PulseGet, PulseAddress,
                                        LoadShape::Get("/tchinfo?uid=10086&classid=7001"), kRemoteAddress, ServeUntil,
                                        isOurs ? oursBusy : bareBusy) &&
                busyInTime;
        }
    }

    // The answering run after the load rounds, on the same server; each run beside one against the bare
    // server, alternating which goes first. Every run has an exercise of its own.
    std::vector<AnsweringLoad> answering;
    {
        GdiplusHold gdiplus;
        int exercise = 0;
        for (const AnsweringSize& size : kAnsweringSizes) {
            answering.emplace_back();
            AnsweringLoad& load = answering.back();
            load.phones = size.phones;
            load.runs = size.runs;
            // A class that could not be stored starts no run: its checks fail below.
            if (!classroom.SetClassSize(size.phones)) {
                std::printf("the class of %d could not be stored\n", size.phones);
                break;
            }
            for (int run = 0; run < size.runs; ++run, ++exercise) {
                if (run % 2 == 0)
                    RunBareAnswering(bare.Port(), exercise, load, native.get());
                RunAnswering(classroom, static_cast<uint16_t>(ours.port), exercise, load, native.get());
                if (run % 2 == 1)
                    RunBareAnswering(bare.Port(), exercise, load, native.get());
            }
        }
    }

    bare.Stop();
    StopHttpServerThread(&ours, 2000);
    const bool answersOnce = EachAnswerTakenOnce(loadSubmitted, kRounds);
    const size_t submitted = loadSubmitted.size();
    classroom.Close();
    if (answeringOnly) {
        const bool answeringChecked = ReportAnswering(answering, nativePhones);
        WSACleanup();
        return answeringChecked ? 0 : 1;
    }

    std::printf("%d rounds; latency from connect to the server's close, in ms\n", kRounds);
    ReportHeader();
    bool goalMet = true;
    bool lost = !inTime;
    ReportAgainstBare("phones: answers", oursLoad.answers, bareLoad.answers, goalMet, lost);
    ReportAgainstBare("phones: pulse bursts", oursLoad.pulses, bareLoad.pulses, goalMet, lost);
    ReportAgainstBare("remote every 600 ms", oursLoad.remote, bareLoad.remote, goalMet, lost);
    // The remote's actions build JSON from the store and the page model or ask the overlay: their goal is
    // 3x of bare.
    bool actionsWithin2x = true;
    bool actionsWithin3x = true;
    for (size_t i = 0; i < kTimedActionCount; ++i) {
        ReportAgainstBare(kTimedActions[i].name, oursLoad.actions[i], bareLoad.actions[i], actionsWithin2x, lost);
        actionsWithin3x =
            actionsWithin3x && oursLoad.actions[i].Percentile(0.99) <= 3 * bareLoad.actions[i].Percentile(0.99);
    }
    std::printf("answers taken: %u of %d, each exactly once: %s\n", static_cast<unsigned>(submitted), kPhones * kRounds,
                answersOnce ? "yes" : "NO");
    std::printf("goal (p99 within 2x of bare, no request lost, each answer taken once): %s\n",
                goalMet && !lost && answersOnce ? "met" : "NOT met");
    std::printf("goal of the remote's actions (p99 within 3x of bare): %s\n", actionsWithin3x ? "met" : "NOT met");
    bool boxGoalMet = true;
    bool boxLost = !boxInTime;
    ReportOpeningBox(oursBox, bareBox, kOpeningBoxRounds, boxGoalMet, boxLost);
    std::printf("answers behind a box taken each exactly once: %s\n", boxAnswersOnce ? "yes" : "NO");
    bool busyGoalMet = true;
    bool busyFaulty = !busyInTime;
    ReportBusyUi(oursBusy, bareBusy, kBusyUiRounds, busyGoalMet, busyFaulty);
    const bool answeringChecked = ReportAnswering(answering, false);
    WSACleanup();
    return lost || boxLost || !boxAnswersOnce || busyFaulty || !answersOnce || !answeringChecked ? 1 : 0;
}
