// The quick-answer race won by phones through the classroom server: the controller signed in to the
// stand-in with class 7001 and its Friday lesson's exercise open (tests/support/ClassroomHost.h), the
// exercise's window carrying a real overlay whose race popup reads the controller, as the program's
// overlays do. The race's record goes to the controller's store and from there to the stand-in.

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

#include <memory>
#include <string>
#include <thread>

namespace {

using ServiceTesting::kClass60;
using ServiceTesting::StudentUid;

const char kWon[] = "{\"status\":\"1\"}";
const char kLost[] = "{\"status\":\"0\"}";
const char kRefused[] = "\"status\":\"-1\"";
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
        CMainWnd* controller = m_controller.get();
        CInteractWnd::SetOverlayFrameFactory([controller](CInteractWnd* host, int) {
            return std::unique_ptr<CLayeredFrame>(new ControllerRaceFrame(host, controller));
        });
        ASSERT_FALSE(m_open.opened.empty());
        m_exercise = m_open.opened.back();
        ASSERT_TRUE(m_exercise);
        m_overlay = std::make_shared<CInteractWnd>(nullptr, CInteractWnd::kExercise, m_exercise);
        m_overlay->Create(nullptr);
        CInteractWnd::SetOverlayFrameFactory(nullptr);
        ASSERT_TRUE(m_overlay->IsWindow());
        m_overlay->ShowWindow(SW_SHOWNOACTIVATE);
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

    Json::Value RaceUploads() { return ServiceTesting::Control("uploads", {{"kind", "race_results"}})["data"]; }

    std::unique_ptr<GdiplusHold> m_gdiplus;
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

} // namespace
