// A school day is many runs without a restart. Each run here is one as a lesson has it: the last run's
// answers cleared, the exercise's overlay opened, answering started, the class of 60 answering from phones
// and some of them again from an answer device, answering stopped, the statistics, the students' answers
// and the chart shown, the overlay closed and the run sent to the stand-in service. Once the first runs
// have loaded what a day keeps (every exercise of the series run, its rows and its set stored), what the
// process holds between runs stays where it was.

#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "interaction/AnswerStatePopup.h"
#include "interaction/LayeredFrame.h"
#include "interaction/OpenXtFrame.h"
#include "tests/support/AnswerContexts.h"
#include "tests/support/AnswerFixture.h"
#include "tests/support/ProcessMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Enough runs after the warm ones for the slope's error to sit well under the bound: each run of the
// popup takes seconds, and the suite runs on two cores.
const int kRuns = 50;
// Runs before the first measurement: twice through the longest series.
const int kWarmRuns = 20;
// A day's goal: under 1 MB over 200 runs.
const double kMostBytesPerRun = 5 * 1024;
const int kDeviceAnswers = 10;
// Looks at the process's memory after each run, a moment apart.
const int kLooksAfterARun = 5;
const DWORD kLookIntervalMs = 100;

struct RunOf {
    std::string lesson;
    std::string xtid;
};

// The class of the stand-in's lesson, whose stored answers the result popups show, as the controller
// collects them.
class StoredAnswersContext : public AnswerTesting::OnlineClassContext {
public:
    using OnlineClassContext::OnlineClassContext;
    bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                int& answered) override
    {
        answers.clear();
        GetStore()->LoadAnswersByIds(exerciseId, GetClassId(), lessonId, ServiceTesting::kUsage, answers);
        for (const auto& answer : answers)
            answer->submitted = "1";
        answered = static_cast<int>(answers.size());
        return !answers.empty();
    }
};

std::string StudentUid(int n)
{
    char uid[16];
    std::snprintf(uid, sizeof(uid), "7001%03d", n);
    return uid;
}

class AnswerRunMemoryTest : public ServiceTesting::AnswerServiceTest {
protected:
    void SetUp() override
    {
        AnswerServiceTest::SetUp();
        for (const char* lesson : {kSecondLesson, kThirdLesson})
            ASSERT_TRUE(m_client->QueryClassRes("0", lesson)) << m_client->GetLastErrorText();
    }

    // The runs of the series one after the other, kRuns in all; what the process holds after each run
    // from kWarmRuns on.
    void RunDay(const std::vector<RunOf>& series)
    {
        for (int run = 0; run < kRuns; ++run) {
            ASSERT_NO_FATAL_FAILURE(Run(series[run % series.size()])) << "run " << run;
            if (run >= kWarmRuns)
                m_between.push_back(LeastHeldAfterTheRun());
        }
    }

    // What the process holds once the run is over, the least of a few looks a moment apart: work the run
    // handed to other threads (the store's save of a copy, an upload's reply) may still hold its memory
    // at one look, the more often the busier the machine; what the run kept is there at every look.
    static TestSupport::MemoryUse LeastHeldAfterTheRun()
    {
        TestSupport::MemoryUse least = TestSupport::MeasureMemory();
        for (int look = 1; look < kLooksAfterARun; ++look) {
            InteractionTest::PumpFor(kLookIntervalMs);
            const TestSupport::MemoryUse use = TestSupport::MeasureMemory();
            least.heapBytes = std::min(least.heapBytes, use.heapBytes);
            least.privateBytes = std::min(least.privateBytes, use.privateBytes);
        }
        return least;
    }

    void Run(const RunOf& of)
    {
        // An exercise that has answers does not start again: the teacher clears them first.
        m_store->DeleteAnswersByIds(of.xtid, ServiceTesting::kClass60, of.lesson, ServiceTesting::kUsage);
        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = of.xtid;
        resource->kcid = of.lesson;
        resource->ytlx = ServiceTesting::kUsage;
        resource->groupKind = "1";
        std::shared_ptr<AnswerContext> context = std::make_shared<StoredAnswersContext>(m_store.get(), m_client.get());
        std::unique_ptr<CInteractWnd> wnd = WidgetTest::MakeOverlay(
            [context](CInteractWnd* host, int) {
                return std::unique_ptr<CLayeredFrame>(new AnswerTesting::ContextXtFrame(host, false, context));
            },
            resource);
        auto* frame = static_cast<COpenXtFrame*>(wnd->GetFrame());
        CAnswerStatePopup* popup = frame->GetAnswerStatePopup();
        ASSERT_NE(nullptr, popup);
        ASSERT_TRUE(wnd->StartAnswering());
        for (int n = 1; n <= 60; ++n)
            ASSERT_TRUE(frame->SubmitStudentAnswer(StudentUid(n), "A", of.lesson, of.xtid)) << n;
        for (int n = 1; n <= kDeviceAnswers; ++n)
            popup->OnDeviceAnswer(StudentUid(n), {"B"});
        ASSERT_TRUE(InteractionTest::PumpUntil([&] { return popup->GetTiles().size() == 60u; },
                                               InteractionTest::kServiceReplyWaitMs));
        ASSERT_TRUE(wnd->StopAnswering());
        // Each tab's popup is drawn as it shows; the overlay's whole redraw, once a run, draws the last one
        // again through the window's own buffer.
        for (int tab : {ID_BTN_ANSWER_STAT, ID_BTN_STUDENT_ANSWERS, ID_BTN_ANSWER_CHART})
            EXPECT_TRUE(frame->OnToolbarCommand(tab)) << tab;
        wnd->Redraw();
        wnd.reset();
        // The set's state goes once the service took it.
        ASSERT_TRUE(InteractionTest::PumpUntil(
            [&] {
                const std::vector<std::string> pending = PendingSets();
                return std::find(pending.begin(), pending.end(), SetKey(of)) == pending.end();
            },
            InteractionTest::kServiceReplyWaitMs))
            << SetKey(of);
        InteractionTest::PumpMessages();
    }

    // "xtid/bjid/kcid/sksylx" of the run's set, as the fixture lists the pending ones.
    static std::string SetKey(const RunOf& of)
    {
        return of.xtid + "/" + ServiceTesting::kClass60 + "/" + of.lesson + "/" + ServiceTesting::kUsage;
    }

    void ExpectFlat()
    {
        std::vector<double> heap, owned;
        for (const TestSupport::MemoryUse& use : m_between) {
            heap.push_back(static_cast<double>(use.heapBytes));
            owned.push_back(static_cast<double>(use.privateBytes));
        }
        const TestSupport::Slope heapSlope = TestSupport::FitSlope(heap);
        const TestSupport::Slope privateSlope = TestSupport::FitSlope(owned);
        std::printf("between runs: heap %.0f -> %.0f bytes, %.0f (se %.0f) a run; private %.0f -> %.0f bytes, "
                    "%.0f (se %.0f) a run\n",
                    heap.front(), heap.back(), heapSlope.perStep, heapSlope.standardError, owned.front(), owned.back(),
                    privateSlope.perStep, privateSlope.standardError);
        EXPECT_LT(heapSlope.perStep, kMostBytesPerRun) << "the heaps' busy bytes";
        // Committed in steps of pages: a step or two over the runs stays well under the bound.
        EXPECT_LT(privateSlope.perStep, kMostBytesPerRun) << "the committed private bytes";
    }

    static const char kSecondLesson[];
    static const char kThirdLesson[];
    std::vector<TestSupport::MemoryUse> m_between;
};

const char AnswerRunMemoryTest::kSecondLesson[] = "7001202403151";
const char AnswerRunMemoryTest::kThirdLesson[] = "7001202403152";

TEST_F(AnswerRunMemoryTest, RunsOfOneExerciseKeepNothingBetweenRuns)
{
    ASSERT_NO_FATAL_FAILURE(RunDay({{ServiceTesting::kFridayLesson, ServiceTesting::kSingleChoice}}));
    ExpectFlat();
}

// Every run of a new exercise adds its rows and its set to the store: the series goes round the single,
// multiple and true-or-false choices of three lessons, so that the runs measured replace rows.
TEST_F(AnswerRunMemoryTest, RunsThroughTheExercisesOfThreeLessonsKeepNothingBetweenRuns)
{
    std::vector<RunOf> series;
    for (const char* lesson : {ServiceTesting::kFridayLesson, kSecondLesson, kThirdLesson}) {
        for (int k = 0; k < 3; ++k)
            series.push_back({lesson, "x" + std::string(lesson) + std::to_string(k)});
    }
    ASSERT_NO_FATAL_FAILURE(RunDay(series));
    ExpectFlat();
}

} // namespace
