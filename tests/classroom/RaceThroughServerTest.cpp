// The quick-answer race won by phones through the classroom server: the controller signed in to the
// stand-in with class 7001 and its Friday lesson's exercise open (tests/support/ClassroomHost.h), the
// exercise's window carrying a real overlay whose race popup reads the controller, as the program's
// overlays do. The race's record goes to the controller's store and from there to the stand-in.

#include "foundation/ThreadBase.h"
#include "interaction/AnswerContext.h"
#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractWnd.h"
#include "interaction/LayeredFrame.h"
#include "interaction/RaceContext.h"
#include "interaction/RacingDlg.h"
#include "interaction/RandomWidget.h"
#include "shell/GdiplusHold.h"
#include "tests/support/ClassroomHost.h"
#include "tests/support/OverlaidWindow.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using ServiceTesting::kClass60;
using ServiceTesting::StudentUid;

const char kWon[] = "{\"status\":\"1\"}";
const char kLost[] = "{\"status\":\"0\"}";
const char kRefused[] = "\"status\":\"-1\"";
// The Friday homework lesson, of another kind than the lesson whose exercise is open.
const char kHomeworkLesson[] = "7001202403159";
// The stand-in's replies and the upload's worker, on a busy machine.
const DWORD kWaitMs = 20000;

// The program's overlay frame, but for the controller it reads: the test's, not the process's.
class ControllerRaceFrame : public CLayeredFrame {
public:
    ControllerRaceFrame(CInteractWnd* host, CMainWnd* controller) : CLayeredFrame(host), m_controller(controller) { }

protected:
    std::shared_ptr<RaceContext> MakeRaceContext() const override { return MakeControllerRaceContext(m_controller); }

private:
    CMainWnd* m_controller;
};

// The USB card receiver: its thread runs from its start until the controller stops it, and says whether
// it runs.
class ReceiverStandIn : public Utils::CThreadBase {
public:
    explicit ReceiverStandIn(std::atomic<int>& running) : CThreadBase(THREAD_PRIORITY_NORMAL, false), m_running(running)
    {
    }
    ~ReceiverStandIn() override { Wait(kWaitMs); }
    unsigned Run() override
    {
        ++m_running;
        while (CheckRun())
            Sleep(5);
        --m_running;
        return 0;
    }

private:
    std::atomic<int>& m_running;
};

std::string QiangdaTarget(const std::string& uid)
{
    return "/qiangda?classid=" + std::string(kClass60) + "&xsid=" + uid;
}

class RaceThroughServerTest : public ServiceTesting::ClassroomHost {
protected:
    void SetUp() override
    {
        ClassroomHost::SetUp();
        if (HasFatalFailure())
            return;
        m_gdiplus = std::make_unique<GdiplusHold>();
        ASSERT_FALSE(m_open.opened.empty());
        m_exercise = m_open.opened.back();
        ASSERT_TRUE(m_exercise);
        m_overlay = MakeOverlay(m_exercise);
        ASSERT_TRUE(m_overlay->IsWindow());
        auto window = std::make_shared<ShellTest::OverlaidWindow>(m_overlay);
        window->res = m_exercise;
        window->exercise = true;
        m_open.window = window;
    }

    void TearDown() override
    {
        // The lesson's popups read the controller: they go, with the overlay, before it does.
        m_open.window = std::make_shared<ShellTest::FakeResourceWindow>();
        m_overlay.reset();
        if (m_exercise)
            ForgetCoursePopups(m_exercise->kcid);
        ClassroomHost::TearDown();
        m_gdiplus.reset();
    }

    // Serves only what other threads send to this thread's windows until `fn` ended on a thread of its
    // own: what is posted to the overlay waits, as it does while the UI thread is busy elsewhere.
    static bool RunWhileOverlayWaits(const std::function<void()>& fn)
    {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread worker([&] {
            fn();
            SetEvent(done);
        });
        const ULONGLONG deadline = GetTickCount64() + kWaitMs;
        bool ended = false;
        for (;;) {
            const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            if (woke == WAIT_OBJECT_0) {
                ended = GetTickCount64() <= deadline;
                break;
            }
        }
        worker.join();
        CloseHandle(done);
        return ended;
    }

    void AddNeighbours(ControllerNeighbours& neighbours) override
    {
        std::atomic<int>& running = m_receiversRunning;
        neighbours.usbReceiver = [&running](void (*)(unsigned, int, void*), void*) {
            return std::unique_ptr<Utils::CThreadBase>(new ReceiverStandIn(running));
        };
    }

    // A real overlay, as the program makes it, over `res`.
    std::shared_ptr<CInteractWnd> MakeOverlay(const CourseResPtr& res)
    {
        CMainWnd* controller = m_controller.get();
        CInteractWnd::SetOverlayFrameFactory([controller](CInteractWnd* host, int) {
            return std::unique_ptr<CLayeredFrame>(new ControllerRaceFrame(host, controller));
        });
        auto overlay = std::make_shared<CInteractWnd>(nullptr, CInteractWnd::kExercise, res);
        overlay->Create(nullptr);
        CInteractWnd::SetOverlayFrameFactory(nullptr);
        if (overlay->IsWindow())
            overlay->ShowWindow(SW_SHOWNOACTIVATE);
        return overlay;
    }

    Json::Value RaceUploads() { return ServiceTesting::Control("uploads", {{"kind", "race_results"}})["data"]; }

    std::unique_ptr<GdiplusHold> m_gdiplus;
    std::atomic<int> m_receiversRunning{0};
    CourseResPtr m_exercise;
    std::shared_ptr<CInteractWnd> m_overlay;
};

// Two phones buzz in at once: the first wins at once, before the window has shown anything, the
// second loses; the window then shows the winner, and the one record of the race reaches the service
// once.
TEST_F(RaceThroughServerTest, TheFirstOfTwoPhonesWinsIsShownAndItsRaceIsRecordedAndSentOnce)
{
    ASSERT_TRUE(m_overlay->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    CRacingDlg* race = m_overlay->GetRacingDlg();
    ASSERT_NE(nullptr, race);
    EXPECT_NE(std::string::npos, Fetch(QiangdaTarget(StudentUid(3))).body.find(kRefused)) << "not started";

    ASSERT_TRUE(race->ClickStart());
    ASSERT_TRUE(ShellTest::PumpFor([&] { return race->IsRunning(); }, kWaitMs));
    ServerTest::RawReply first, second;
    ASSERT_TRUE(RunWhileOverlayWaits([&] {
        first = ServerTest::Get(Port(), QiangdaTarget(StudentUid(3)), 30000);
        second = ServerTest::Get(Port(), QiangdaTarget(StudentUid(7)), 30000);
    }));
    EXPECT_EQ(kWon, first.body);
    EXPECT_EQ(kLost, second.body);
    // Decided under the popup's lock; the showing and the record wait for the overlay's message.
    EXPECT_FALSE(race->IsRunning());
    EXPECT_EQ(nullptr, race->GetDisplay()->m_student);

    ASSERT_TRUE(ShellTest::PumpFor([&] { return race->GetDisplay()->m_student != nullptr; }, kWaitMs));
    EXPECT_EQ(StudentUid(3), race->GetDisplay()->m_student->uid);
    EXPECT_TRUE(race->GetStartButton()->m_visible);
    EXPECT_FALSE(race->GetStopButton()->m_visible);
    EXPECT_NE(std::string::npos, Fetch(QiangdaTarget(StudentUid(9))).body.find(kRefused)) << "the race is over";

    // Sent once the service took it; sending removes it from the store.
    ASSERT_TRUE(ShellTest::PumpFor(
        [&] {
            RaceRandomList pending;
            m_store->LoadRaceRandomRecords(pending);
            return RaceUploads().size() == 1 && pending.empty();
        },
        kWaitMs));
    ShellTest::PumpFor([] { return false; }, 1000);
    const Json::Value uploads = RaceUploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(StudentUid(3), uploads[0]["uid"].asString());
    EXPECT_EQ("1", uploads[0]["type"].asString());
    EXPECT_EQ(kClass60, uploads[0]["classid"].asString());
    EXPECT_EQ(m_exercise->zyid, uploads[0]["zyid"].asString());
    EXPECT_EQ(m_exercise->kcid, uploads[0]["kcid"].asString());
    EXPECT_EQ("course-exercise", uploads[0]["zytype"].asString());
    EXPECT_EQ(m_controller->GetCurSchoolId(), uploads[0]["schoolid"].asString());
}

// The teacher opened the Friday lesson's exercise from its course tab, went back to the lesson window and
// chose another lesson (a homework lesson, of another kind) or a day without lessons, then came back to
// the exercise through its tab: a race or a pick run there names the exercise's own lesson and that
// lesson's kind, and an answering run's answers its section, never those of the lesson (or the lack of
// one) the lesson window shows.
TEST_F(RaceThroughServerTest, ARunsRecordsNameTheLessonOfItsResourceWhateverTheLessonWindowShowsSince)
{
    struct Case {
        const char* name;
        int button;
        bool homeworkShown; // the window went to the day's homework lesson; otherwise to an empty day
    };
    const Case cases[] = {
        {"race, another lesson shown", ID_BTN_RACE, true},
        {"pick, another lesson shown", ID_BTN_RANDOM, true},
        {"race, a day without lessons", ID_BTN_RACE, false},
        {"pick, a day without lessons", ID_BTN_RANDOM, false},
    };
    std::string section;
    for (const auto& lesson : m_controller->m_courseListCache.Get()) {
        if (lesson->id == ServiceTesting::kFridayLesson)
            section = lesson->jieid;
    }
    ASSERT_FALSE(section.empty());
    const std::shared_ptr<AnswerContext> answers = MakeControllerAnswerContext(m_controller.get());
    // The exercise's window shows: its lesson's course tab opens, as the open-resource list has it.
    m_controller->ActivateResourceTab(*m_open.window);
    m_controller->Lesson()->followsDays = true;
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_controller->PostSelectDate(ServiceTesting::kFriday);
        ASSERT_TRUE(ShellTest::PumpFor([&] { return m_controller->Lesson()->GetCurDate() == ServiceTesting::kFriday; },
                                       kWaitMs));
        if (c.homeworkShown) {
            m_controller->PostSelectCourse(kHomeworkLesson);
            ASSERT_TRUE(ShellTest::PumpFor([&] { return m_controller->GetCurCourseId() == kHomeworkLesson; }, kWaitMs));
        } else {
            m_controller->PostSelectDate(ServiceTesting::kSunday);
            ASSERT_TRUE(ShellTest::PumpFor(
                [&] {
                    return m_controller->Lesson()->GetCurDate() == ServiceTesting::kSunday &&
                        m_controller->GetCurCourseId().empty();
                },
                kWaitMs));
        }

        // The answers of a run on the exercise carry its lesson's section, a phone's written answer too.
        EXPECT_EQ(section, answers->GetLessonJieid(m_exercise.get()));
        const std::string uid = StudentUid(2);
        const std::string lessonId = ServiceTesting::kFridayLesson;
        const PostedParts written = {{"kcid", lessonId.data(), lessonId.size()},
                                     {"uid", uid.data(), uid.size()},
                                     {"xsbjid", kClass60, std::strlen(kClass60)},
                                     {"xtid", m_exercise->zyid.data(), m_exercise->zyid.size()}};
        AnswerInfo answer;
        EXPECT_TRUE(m_controller->OnWrittenAnswerPost(written, answer));
        EXPECT_EQ(section, answer.jieid);

        ASSERT_TRUE(m_overlay->GetFrame()->OnToolbarCommand(c.button));
        const std::shared_ptr<CRacingDlg> popup = std::dynamic_pointer_cast<CRacingDlg>(FindCoursePopup(
            m_overlay->GetFrame(), c.button == ID_BTN_RACE ? CoursePopupKind::kRace : CoursePopupKind::kRandom));
        ASSERT_NE(nullptr, popup);
        ASSERT_TRUE(popup->ClickStart());
        ASSERT_TRUE(ShellTest::PumpFor([&] { return popup->IsRunning(); }, kWaitMs));
        if (c.button == ID_BTN_RACE) {
            ServerTest::RawReply won;
            ASSERT_TRUE(
                RunWhileOverlayWaits([&] { won = ServerTest::Get(Port(), QiangdaTarget(StudentUid(5)), 30000); }));
            EXPECT_EQ(kWon, won.body);
        } else {
            ASSERT_TRUE(ShellTest::PumpFor([&] { return popup->GetDisplay()->m_student != nullptr; }, kWaitMs));
            ASSERT_TRUE(popup->ClickStop());
        }
        ++sent;
        ASSERT_TRUE(ShellTest::PumpFor([&] { return RaceUploads().size() == sent; }, kWaitMs));
        const Json::Value record = RaceUploads()[static_cast<Json::ArrayIndex>(sent - 1)];
        EXPECT_EQ(c.button == ID_BTN_RACE ? "1" : "2", record["type"].asString());
        EXPECT_EQ(m_exercise->zyid, record["zyid"].asString());
        EXPECT_EQ(ServiceTesting::kFridayLesson, record["kcid"].asString());
        EXPECT_EQ("course-exercise", record["zytype"].asString());
        ASSERT_TRUE(m_overlay->GetFrame()->HidePopup(popup->m_id));
    }
}

// Two lessons' races on at once in two windows share the controller's one receiver: the first race's end
// leaves it running for the second, whose end then stops it.
TEST_F(RaceThroughServerTest, TheReceiverStaysOnWhileAnyRaceStillNeedsIt)
{
    auto other = std::make_shared<CourseResInfo>(*m_exercise);
    other->kcid = kHomeworkLesson;
    std::shared_ptr<CInteractWnd> second = MakeOverlay(other);
    ASSERT_TRUE(second->IsWindow());
    const auto raceOf = [](const std::shared_ptr<CInteractWnd>& overlay) {
        EXPECT_TRUE(overlay->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
        return overlay->GetRacingDlg();
    };
    CRacingDlg* first = raceOf(m_overlay);
    CRacingDlg* next = raceOf(second);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, next);
    ASSERT_NE(first, next) << "a race popup per lesson";
    const auto receiverRuns = [&](bool runs) {
        return ShellTest::PumpFor([&] { return (m_receiversRunning > 0) == runs; }, kWaitMs);
    };

    ASSERT_TRUE(first->ClickStart());
    ASSERT_TRUE(ShellTest::PumpFor([&] { return first->IsRunning(); }, kWaitMs));
    EXPECT_TRUE(receiverRuns(true));
    ASSERT_TRUE(next->ClickStart());
    ASSERT_TRUE(ShellTest::PumpFor([&] { return next->IsRunning(); }, kWaitMs));
    ASSERT_TRUE(first->ClickStop());
    ASSERT_TRUE(ShellTest::PumpFor([&] { return !first->IsRunning(); }, kWaitMs));
    ShellTest::PumpFor([] { return false; }, 200);
    EXPECT_EQ(1, m_receiversRunning.load()) << "the second race's buzz-ins still come in";

    ASSERT_TRUE(next->ClickStop());
    ASSERT_TRUE(ShellTest::PumpFor([&] { return !next->IsRunning(); }, kWaitMs));
    EXPECT_TRUE(receiverRuns(false));

    second.reset();
    ForgetCoursePopups(kHomeworkLesson);
}

} // namespace
