// The class answering while the teacher opens another resource: the open-window stand-in keeps a window
// per resource, listed once its open ends, as the program's manager does. An opening may hold the UI
// thread for as long as one of its boxes stays up, and may fail: the phones are answered meanwhile
// against the window in front, and a failed open leaves that window in front.

#include "shell/MainWnd.h"
#include "tests/support/ClassroomHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ServiceTesting::ClassQuery;
using ServiceTesting::kFridayLesson;
using ServiceTesting::kMultipleChoice;
using ServiceTesting::kSingleChoice;
using ServiceTesting::StudentUid;

// How long the opening's box stays up: the answers sent meanwhile are replied well before it closes.
const DWORD kBoxMs = 8000;
// Far beyond the phones' start on a loaded machine.
const DWORD kPhonesStartMs = 30000;

std::string RunningAnswerTarget(const std::string& uid)
{
    return ClassQuery("myanswer", "&xsid=" + uid + "&xtid=" + kMultipleChoice + "&kcid=" + kFridayLesson + "&xsda=BA");
}

class OpeningClassroomTest : public ServiceTesting::ClassroomHost {
protected:
    void SetUp() override
    {
        m_open.windowPerResource = true;
        ClassroomHost::SetUp();
    }
};

TEST_F(OpeningClassroomTest, AnswersWhileAnOpeningShowsABoxAreRepliedBeforeItCloses)
{
    StartAnswering();
    std::atomic<bool> boxUp{false};
    std::atomic<ULONGLONG> boxClosedAt{0};
    m_open.duringOpen = [&] {
        boxUp = true;
        ShellTest::PumpFor([] { return false; }, kBoxMs);
        boxClosedAt = GetTickCount64();
    };
    std::mutex lock;
    std::map<std::string, std::string> replies;
    std::map<std::string, ULONGLONG> repliedAt;
    ServiceTesting::ClassPhones phones([&](const std::string& uid, std::mt19937&) {
        const ULONGLONG start = GetTickCount64();
        while (!boxUp && GetTickCount64() - start < kPhonesStartMs)
            Sleep(10);
        const ServerTest::RawReply reply = ServerTest::Get(Port(), RunningAnswerTarget(uid), 30000);
        std::lock_guard<std::mutex> guard(lock);
        replies[uid] = std::to_string(reply.status) + " " + reply.body;
        repliedAt[uid] = GetTickCount64();
    });
    ASSERT_TRUE(OpenExercise(kSingleChoice));
    ASSERT_TRUE(ShellTest::PumpFor([&] { return phones.Left() == 0; }, 60000)) << "the phones did not end";
    ASSERT_TRUE(RunOffUiThread([&] { phones.Join(); }));

    ASSERT_NE(0u, boxClosedAt.load());
    for (int i = 1; i <= ServiceTesting::kClassSize; ++i) {
        EXPECT_EQ("200 {\"status\":\"1\"}", replies[StudentUid(i)]) << StudentUid(i);
        EXPECT_LT(repliedAt[StudentUid(i)], boxClosedAt.load()) << StudentUid(i) << " waited for the opening";
    }
    EXPECT_EQ(static_cast<size_t>(ServiceTesting::kClassSize), Overlay().submitted.size());
    // The opening's end made its window the one in front.
    const std::shared_ptr<ResourceWindow> front = m_controller->FindCurrentWindow();
    ASSERT_TRUE(front);
    EXPECT_EQ(kSingleChoice, front->GetResource()->zyid);
}

TEST_F(OpeningClassroomTest, AFailedOpenLeavesTheRunningExerciseInFront)
{
    StartAnswering();
    m_open.failOpens = true;
    ASSERT_TRUE(OpenExercise(kSingleChoice));
    EXPECT_EQ("{\"status\":\"1\"}", Fetch(RunningAnswerTarget(StudentUid(1))).body);
    EXPECT_EQ(kMultipleChoice, m_controller->ReadClassroomView()->curRes->zyid);
    EXPECT_EQ(kMultipleChoice, m_controller->m_curRes->zyid) << "the card keys' window";
}

} // namespace
