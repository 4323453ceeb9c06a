// The teacher's remote choosing a day through the classroom server while the lesson window still waits
// for a lesson's resources: the controller signed in to the stand-in with class 7001 and its Friday
// lesson shown, its server on 127.0.0.1.

#include "classroomserver/RequestRouter.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "shell/MainWnd.h"
#include "tests/support/ClassroomHost.h"

#include <gtest/gtest.h>

namespace {

using ServiceTesting::Control;
using ServiceTesting::Requests;

// Each step comes from the stand-in; under a loaded Wine it may take seconds.
const DWORD kStepWaitMs = 20000;
// The Friday lesson after the one the host shows, whose resources are not fetched yet.
const char kSecondLesson[] = "7001202403151";

class RemoteDayChoiceTest : public ServiceTesting::ClassroomHost { };

// The teacher chose a lesson whose resources were still coming and then, from the remote, a day without
// lessons: the empty day is listed at once, and the lesson's late resources change nothing on screen.
TEST_F(RemoteDayChoiceTest, AnEmptyDayChosenWhileALessonStillLoadsIsListedAtOnce)
{
    ShellTest::FakeLessonWindow& lesson = *m_controller->Lesson();
    lesson.followsDays = true;
    std::shared_ptr<CourseInfo> second;
    for (const auto& course : m_controller->m_courseListCache.Get()) {
        if (course->id == kSecondLesson)
            second = course;
    }
    ASSERT_TRUE(second);
    const size_t asked = Requests("/Course/lecturesList").size();
    // The resources' request is held until the test lets it go.
    Control("gate", {{"route", "/Course/lecturesList"}, {"hold", "60"}});
    ASSERT_TRUE(Utils::PostOwned(m_controller->GetHwnd(), UWM_COURSE_SELECTED, 0,
                                 std::make_unique<std::shared_ptr<CourseInfo>>(second)));
    ASSERT_TRUE(ShellTest::PumpFor([&] { return Requests("/Course/lecturesList").size() > asked; }, kStepWaitMs))
        << "the lesson's resources are on their way";

    const ULONGLONG start = GetTickCount64();
    const ServerTest::RawReply reply =
        Fetch("/getcourse?classid=" + std::string(ServiceTesting::kClass60) + "&date=" + ServiceTesting::kSunday);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ("{\"dataList\":[],\"status\":\"1\"}", reply.body);
    // Answered before the route's own wait would have given up, while the resources were still held.
    EXPECT_LT(took, RequestRouter::kCourseDataWaitMs) << "the server's thread was held";
    EXPECT_GE(Control("open", {{"route", "/Course/lecturesList"}})["data"].asInt(), 1);

    lesson.calls.clear();
    ASSERT_TRUE(ShellTest::PumpFor([&] { return m_controller->GetWebClient().WaitForWorkers(0); }, kStepWaitMs))
        << "the lesson's late resources";
    ShellTest::PumpFor([] { return false; }, 50);
    EXPECT_EQ(std::vector<std::string>(), lesson.calls) << "nothing shown, no loading ended";
    EXPECT_EQ(std::string(), m_controller->GetCurCourseId());
    EXPECT_TRUE(m_controller->m_classResCache.Wait(0));
    EXPECT_EQ(std::string(), m_controller->m_classResCache.Get().id);
}

} // namespace
