// The whole class and the teacher's remote against the classroom while the program's UI thread is now
// and then busy for seconds (a long repaint on a loaded machine) and meanwhile opens the lesson's
// exercise again: the server reads what the UI thread published and never waits on it, so no phone is
// refused, every answer is taken exactly once and every reply is whole.

#include "shell/MainWnd.h"
#include "tests/support/ClassroomHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using ServiceTesting::ClassQuery;
using ServiceTesting::IsWholeReply;
using ServiceTesting::kClass60;
using ServiceTesting::kFriday;
using ServiceTesting::kFridayLesson;
using ServiceTesting::kMultipleChoice;
using ServiceTesting::StudentUid;

const int kPulsesPerPhone = 8;
// How long the UI thread is busy at a time, and how often.
const DWORD kBusyMs = 3000;
const int kBusySpells = 3;
// Far beyond what the load takes on a machine twice as slow as a loaded CI machine.
const DWORD kRunLimitMs = 120000;

class BusyClassroomTest : public ServiceTesting::ClassroomHost { };

TEST_F(BusyClassroomTest, SixtyPhonesAndTheRemoteAreAnsweredWholeWhileTheUiThreadIsBusyAtRandom)
{
    StartAnswering();
    std::mutex lock;
    std::vector<std::string> faults;
    std::map<std::string, std::string> answerReplies;
    const auto note = [&](const std::string& fault) {
        std::lock_guard<std::mutex> guard(lock);
        faults.push_back(fault);
    };

    ServiceTesting::ClassPhones phones([&](const std::string& uid, std::mt19937& random) {
        ServiceTesting::PulseAndAnswerOnce(Port(), uid, random, kPulsesPerPhone, 30000, note,
                                           [&](const std::string& reply) {
                                               std::lock_guard<std::mutex> guard(lock);
                                               answerReplies[uid] = reply;
                                           });
    });
    std::atomic<int> remoteReplies{0};
    std::thread remote([&] {
        const std::string reads[] = {
            ClassQuery("tchinfo", ""),
            ClassQuery("kcdetail", "&kcid=" + std::string(kFridayLesson) + "&date=" + kFriday),
            ClassQuery("interact", "&cmdname=xtinfo"),
            ClassQuery("interact", "&cmdname=dtinfo"),
        };
        while (phones.Left() > 0) {
            for (const std::string& target : reads) {
                const ServerTest::RawReply reply = ServerTest::Get(Port(), target, 30000);
                if (!IsWholeReply(reply))
                    note(target + ": " + std::to_string(reply.status) + " " + reply.body);
                ++remoteReplies;
            }
        }
    });

    // The UI thread: busy first, while the class starts, then at random points; between its busy spells
    // it serves its messages and opens the exercise again (which publishes a new view each time).
    std::mt19937 random(2024);
    int busy = 0;
    const ULONGLONG deadline = GetTickCount64() + kRunLimitMs;
    while (phones.Left() > 0 && GetTickCount64() < deadline) {
        if (busy < kBusySpells && (busy == 0 || random() % 3 == 0)) {
            Sleep(kBusyMs);
            ++busy;
        } else {
            ShellTest::PumpFor([&] { return phones.Left() == 0; }, 200 + random() % 800);
            if (phones.Left() > 0)
                OpenExercise(kMultipleChoice);
        }
    }
    ASSERT_TRUE(ShellTest::PumpFor([&] { return phones.Left() == 0; }, kRunLimitMs)) << "the phones did not end";
    ASSERT_TRUE(RunOffUiThread([&] {
        phones.Join();
        remote.join();
    }));

    EXPECT_GE(busy, 1);
    EXPECT_GT(remoteReplies.load(), 0);
    EXPECT_EQ(std::vector<std::string>(), faults);
    std::map<std::string, int> taken;
    for (const std::string& entry : Overlay().submitted)
        ++taken[entry];
    for (int i = 1; i <= ServiceTesting::kClassSize; ++i) {
        EXPECT_EQ("200 {\"status\":\"1\"}", answerReplies[StudentUid(i)]) << StudentUid(i);
        EXPECT_EQ(1, taken[StudentUid(i) + " AB " + kFridayLesson + " " + kMultipleChoice]) << StudentUid(i);
    }
    EXPECT_EQ(static_cast<size_t>(ServiceTesting::kClassSize), Overlay().submitted.size());
}

} // namespace
