// The whole class and the teacher's remote against the classroom while the teacher moves the lesson
// window between days and lessons again and again, and the UI thread is now and then busy for seconds:
// the server reads what the UI thread published, so no phone is refused while the lesson window is up,
// every answer is taken exactly once, and every reply is whole and of the one day or lesson it names.

#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "shell/MainWnd.h"
#include "tests/support/ClassroomHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <thread>
#include <vector>

namespace {

using ServiceTesting::ClassQuery;
using ServiceTesting::IsWholeReply;
using ServiceTesting::kClass60;
using ServiceTesting::kFriday;
using ServiceTesting::kFridayLesson;
using ServiceTesting::kMultipleChoice;
using ServiceTesting::kSunday;
using ServiceTesting::StudentUid;

// Another Friday lesson of the class.
const char kSecondLesson[] = "7001202403151";
const int kSwitches = 50;
const int kPulsesPerPhone = 10;
const DWORD kPulseGapMinMs = 300;
const DWORD kPulseGapMaxMs = 1000;
const DWORD kBusyMs = 3000;
const int kBusySpells = 3;
// Far beyond what the load takes on a machine twice as slow as a loaded CI machine.
const DWORD kRunLimitMs = 180000;
const DWORD kRequestLimitMs = 30000;

// Every value of `field` in the reply; a lesson's id carries its class and day, a row its lesson's id.
std::vector<std::string> ValuesOf(const std::string& body, const std::string& field)
{
    std::vector<std::string> values;
    const std::regex pattern("\"" + field + "\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    return values;
}

std::string DayDigits(const std::string& day)
{
    std::string digits;
    for (char c : day) {
        if (c != '-')
            digits += c;
    }
    return digits;
}

class SwitchingClassroomTest : public ServiceTesting::ClassroomHost { };

TEST_F(SwitchingClassroomTest, PhonesAndTheRemoteGetWholeRepliesOfOneLessonWhileTheTeacherSwitchesDaysAndLessons)
{
    m_controller->Lesson()->followsDays = true;
    StartAnswering();
    std::mutex lock;
    std::vector<std::string> faults;
    std::map<std::string, std::string> answerReplies;
    const auto note = [&](const std::string& fault) {
        std::lock_guard<std::mutex> guard(lock);
        faults.push_back(fault);
    };

    std::atomic<int> phonesLeft{ServiceTesting::kClassSize};
    std::vector<std::thread> phones;
    for (int i = 1; i <= ServiceTesting::kClassSize; ++i) {
        phones.emplace_back([&, i] {
            std::mt19937 random(i);
            const std::string uid = StudentUid(i);
            const int answerAt = static_cast<int>(random() % kPulsesPerPhone);
            for (int pulse = 0; pulse < kPulsesPerPhone; ++pulse) {
                const ServerTest::RawReply reply =
                    ServerTest::Get(Port(), ClassQuery("pulse", "&uid=" + uid), kRequestLimitMs);
                if (reply.status != 200 || reply.body != "{\"status\":\"1\"}")
                    note("pulse of " + uid + ": " + std::to_string(reply.status) + " " + reply.body);
                if (pulse == answerAt) {
                    const ServerTest::RawReply answer = ServerTest::Get(
                        Port(),
                        ClassQuery("myanswer",
                                   "&xsid=" + uid + "&xtid=" + kMultipleChoice + "&kcid=" + kFridayLesson + "&xsda=BA"),
                        kRequestLimitMs);
                    std::lock_guard<std::mutex> guard(lock);
                    answerReplies[uid] = std::to_string(answer.status) + " " + answer.body;
                }
                Sleep(kPulseGapMinMs + random() % (kPulseGapMaxMs - kPulseGapMinMs));
            }
            --phonesLeft;
        });
    }

    // The remote reads a day's lessons and a lesson's rows (each moves the lesson window there), and the
    // open exercise's answers and the group.
    std::atomic<int> remoteReplies{0};
    std::thread remote([&] {
        std::mt19937 random(7);
        const std::string days[] = {kFriday, kSunday};
        const std::string lessons[] = {kFridayLesson, kSecondLesson};
        while (phonesLeft > 0) {
            const std::string day = days[random() % 2];
            const std::string courses = ClassQuery("getcourse", "&date=" + day);
            ServerTest::RawReply reply = ServerTest::Get(Port(), courses, kRequestLimitMs);
            if (!IsWholeReply(reply))
                note(courses + ": " + std::to_string(reply.status) + " " + reply.body);
            for (const std::string& id : ValuesOf(reply.body, "id")) {
                if (id.rfind(std::string(kClass60) + DayDigits(day), 0) != 0)
                    note(courses + ": lesson " + id + " of another day");
            }
            const std::string lesson = lessons[random() % 2];
            const std::string rows = ClassQuery("kcdetail", "&kcid=" + lesson + "&date=" + kFriday);
            reply = ServerTest::Get(Port(), rows, kRequestLimitMs);
            if (!IsWholeReply(reply))
                note(rows + ": " + std::to_string(reply.status) + " " + reply.body);
            for (const std::string& kcid : ValuesOf(reply.body, "kcid")) {
                if (kcid != lesson)
                    note(rows + ": a row of lesson " + kcid);
            }
            for (const std::string& target :
                 {ClassQuery("interact", "&cmdname=xtinfo"), ClassQuery("interact", "&cmdname=dtinfo"),
                  ClassQuery("interact", "&cmdname=openxtgroup")}) {
                reply = ServerTest::Get(Port(), target, kRequestLimitMs);
                if (!IsWholeReply(reply))
                    note(target + ": " + std::to_string(reply.status) + " " + reply.body);
            }
            remoteReplies += 5;
        }
    });

    // The UI thread: the teacher moves between the days and the lessons as clicks on the lesson window
    // do, serving the messages between the moves; busy for seconds a few times at random.
    std::mt19937 random(2025);
    int switches = 0;
    int busy = 0;
    const ULONGLONG deadline = GetTickCount64() + kRunLimitMs;
    while ((switches < kSwitches || phonesLeft > 0) && GetTickCount64() < deadline) {
        if (busy < kBusySpells && random() % 8 == 0) {
            Sleep(kBusyMs);
            ++busy;
            continue;
        }
        if (switches < kSwitches) {
            switch (random() % 3) {
            case 0:
                m_controller->PostSelectDate(random() % 2 ? kFriday : kSunday);
                break;
            case 1:
                m_controller->PostSelectDate(kFriday);
                m_controller->PostSelectCourse(random() % 2 ? kFridayLesson : kSecondLesson);
                break;
            default:
                m_controller->PostSelectCourse(kFridayLesson);
                break;
            }
            ++switches;
        }
        ShellTest::PumpFor([] { return false; }, 100 + random() % 400);
    }
    ASSERT_TRUE(ShellTest::PumpFor([&] { return phonesLeft == 0; }, kRunLimitMs)) << "the phones did not end";
    ASSERT_TRUE(RunOffUiThread([&] {
        for (std::thread& phone : phones)
            phone.join();
        remote.join();
    }));

    EXPECT_EQ(kSwitches, switches);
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
