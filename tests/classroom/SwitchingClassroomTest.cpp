// The whole class and the teacher's remote against the classroom while the teacher moves the lesson
// window between days and lessons again and again, and the UI thread is now and then busy for seconds:
// the server reads what the UI thread published, so no phone is refused while the lesson window is up,
// every answer is taken exactly once, and every reply is whole and of the one day or lesson it names.
// The teacher also leaves the class for another and comes back: each request gets what the classroom
// it was answered in gives, and no answer is taken but by the class's own answering run.

#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "shell/MainWnd.h"
#include "tests/support/ClassroomHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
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

    ServiceTesting::ClassPhones phones([&](const std::string& uid, std::mt19937& random) {
        ServiceTesting::PulseAndAnswerOnce(Port(), uid, random, kPulsesPerPhone, kRequestLimitMs, note,
                                           [&](const std::string& reply) {
                                               std::lock_guard<std::mutex> guard(lock);
                                               answerReplies[uid] = reply;
                                           });
    });

    // The remote reads a day's lessons and a lesson's rows (each moves the lesson window there), and the
    // open exercise's answers and the group.
    std::atomic<int> remoteReplies{0};
    std::thread remote([&] {
        std::mt19937 random(7);
        const std::string days[] = {kFriday, kSunday};
        const std::string lessons[] = {kFridayLesson, kSecondLesson};
        while (phones.Left() > 0) {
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
    while ((switches < kSwitches || phones.Left() > 0) && GetTickCount64() < deadline) {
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
    ASSERT_TRUE(ShellTest::PumpFor([&] { return phones.Left() == 0; }, kRunLimitMs)) << "the phones did not end";
    ASSERT_TRUE(RunOffUiThread([&] {
        phones.Join();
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

// The other class of the teacher's first school, with its own lessons on the same days.
const char kOtherClass[] = "7002";
// Regular switches between two class switches.
const int kClassSwitchEvery = 8;
// The pulse at which a phone answers is one of these, spread over the teacher's switching.
const int kAnswerPulses = 40;

// Where the teacher's UI thread has left the classroom. `kMoving` stands for the time a change takes.
enum class Moment : uint32_t { kMoving, kAnswering, kClassWithoutRun, kOtherClass, kNoLessonWindow };

// The UI thread enters each moment as a new stage: a request that saw the same stage when it was sent
// and when its reply had come was answered in that moment throughout.
class Stages {
public:
    uint32_t Now() const { return m_stage; }
    // UI thread only.
    void Enter(Moment moment) { m_stage = (((m_stage >> 3) + 1) << 3) | static_cast<uint32_t>(moment); }
    static Moment Throughout(uint32_t before, uint32_t after)
    {
        return before == after ? static_cast<Moment>(before & 7) : Moment::kMoving;
    }

private:
    std::atomic<uint32_t> m_stage{0};
};

// A reply as the checks compare it: "406" for a refused request, else its status and body.
std::string Outcome(const ServerTest::RawReply& reply)
{
    if (!reply.replied)
        return "no reply";
    return reply.status == 406 ? "406" : std::to_string(reply.status) + " " + reply.body;
}

// What a phone of class 7001 gets in each moment: the answering run takes its answer, a class without
// one takes none, another class's lesson refuses the class's requests, and without a lesson window the
// server refuses every request.
struct PhoneReplies {
    Moment moment;
    const char* pulse;
    const char* answer;
};
const PhoneReplies kPhoneReplies[] = {
    {Moment::kAnswering, "200 {\"status\":\"1\"}", "200 {\"status\":\"1\"}"},
    {Moment::kClassWithoutRun, "200 {\"status\":\"1\"}", "200 {\"status\":\"0\"}"},
    {Moment::kOtherClass, "200 {\"status\":\"-1\"}", "200 {\"status\":\"-1\"}"},
    {Moment::kNoLessonWindow, "406", "406"},
};
const char kTaken[] = "200 {\"status\":\"1\"}";

// `outcome` is what `route` gives in `moment`, or, while moving, in any moment.
bool Fits(const std::string& outcome, Moment moment, const char* PhoneReplies::*route)
{
    for (const PhoneReplies& row : kPhoneReplies) {
        if ((moment == Moment::kMoving || row.moment == moment) && outcome == row.*route)
            return true;
    }
    return false;
}

// A lesson's id ("7001" "20240315" "0") in an "id" or "kcid" of the reply that is not of class `classId`.
std::string LessonOfAnotherClass(const std::string& body, const std::string& classId)
{
    const std::regex pattern("\"(id|kcid)\":\"([0-9]{13})\"");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pattern); it != std::sregex_iterator(); ++it) {
        if ((*it)[2].str().rfind(classId, 0) != 0)
            return (*it)[2];
    }
    return std::string();
}

class ClassSwitchingClassroomTest : public SwitchingClassroomTest {
protected:
    ClassSwitchingClassroomTest() { m_lessonWindowsFollowDays = true; }
};

TEST_F(ClassSwitchingClassroomTest, EveryRequestGetsTheReplyOfTheClassroomItWasAnsweredInWhileTheTeacherSwitchesClasses)
{
    StartAnswering();
    const CourseResPtr exercise = m_open.opened.back();
    Stages stages;
    stages.Enter(Moment::kAnswering);
    std::mutex lock;
    std::vector<std::string> faults;
    // Each phone's answer: what it got, and the moment it was answered in.
    std::map<std::string, std::pair<std::string, Moment>> answers;
    const auto note = [&](const std::string& fault) {
        std::lock_guard<std::mutex> guard(lock);
        faults.push_back(fault);
    };

    std::atomic<bool> teacherDone{false};
    ServiceTesting::ClassPhones phones([&](const std::string& uid, std::mt19937& random) {
        const int answerAt = static_cast<int>(random() % kAnswerPulses);
        bool answered = false;
        for (int pulse = 0;; ++pulse) {
            uint32_t before = stages.Now();
            ServerTest::RawReply reply = ServerTest::Get(Port(), ClassQuery("pulse", "&uid=" + uid), kRequestLimitMs);
            Moment moment = Stages::Throughout(before, stages.Now());
            if (!Fits(Outcome(reply), moment, &PhoneReplies::pulse))
                note("pulse of " + uid + " in moment " + std::to_string(static_cast<int>(moment)) + ": " +
                     Outcome(reply));
            if (!answered && (pulse >= answerAt || teacherDone)) {
                before = stages.Now();
                reply = ServerTest::Get(
                    Port(),
                    ClassQuery("myanswer",
                               "&xsid=" + uid + "&xtid=" + kMultipleChoice + "&kcid=" + kFridayLesson + "&xsda=BA"),
                    kRequestLimitMs);
                moment = Stages::Throughout(before, stages.Now());
                answered = true;
                std::lock_guard<std::mutex> guard(lock);
                answers[uid] = {Outcome(reply), moment};
            }
            if (answered && teacherDone)
                break;
            Sleep(ServiceTesting::kPulseGapMinMs +
                  random() % (ServiceTesting::kPulseGapMaxMs - ServiceTesting::kPulseGapMinMs));
        }
    });

    // The remote follows the teacher to the class chosen, and reads there as in the case above.
    std::atomic<bool> remoteInOtherClass{false};
    std::atomic<int> remoteReplies{0};
    std::thread remote([&] {
        std::mt19937 random(7);
        const std::string days[] = {kFriday, kSunday};
        while (phones.Left() > 0) {
            const std::string classId = remoteInOtherClass ? kOtherClass : kClass60;
            const auto ask = [&](const std::string& path, const std::string& rest) {
                const std::string target = "/" + path + "?classid=" + classId + rest;
                const uint32_t before = stages.Now();
                const ServerTest::RawReply reply = ServerTest::Get(Port(), target, kRequestLimitMs);
                const Moment moment = Stages::Throughout(before, stages.Now());
                const bool refused =
                    reply.status == 406 && (moment == Moment::kMoving || moment == Moment::kNoLessonWindow);
                if (!refused && !IsWholeReply(reply))
                    note(target + " in moment " + std::to_string(static_cast<int>(moment)) + ": " + Outcome(reply));
                const std::string stranger = LessonOfAnotherClass(reply.body, classId);
                if (!stranger.empty())
                    note(target + ": lesson " + stranger + " of another class");
                ++remoteReplies;
                return reply;
            };
            const std::string day = days[random() % 2];
            for (const std::string& id : ValuesOf(ask("getcourse", "&date=" + day).body, "id")) {
                if (id.rfind(classId + DayDigits(day), 0) != 0)
                    note("getcourse of " + classId + " " + day + ": lesson " + id + " of another day");
            }
            const std::string lesson = classId + DayDigits(kFriday) + (random() % 2 ? "1" : "0");
            for (const std::string& kcid :
                 ValuesOf(ask("kcdetail", "&kcid=" + lesson + "&date=" + kFriday).body, "kcid")) {
                if (kcid != lesson)
                    note("kcdetail of " + lesson + ": a row of lesson " + kcid);
            }
            for (const char* command : {"xtinfo", "dtinfo", "openxtgroup"})
                ask("interact", std::string("&cmdname=") + command);
        }
    });

    // The UI thread: the teacher moves between days and lessons as clicks on the lesson window do, and
    // every few moves leaves the class for the other one and back, the exercise opened and answering again
    // on coming back; busy for seconds a few times at random, once perhaps while no lesson window is up.
    std::mt19937 random(2025);
    int busy = 0;
    const auto busyAtRandom = [&] {
        if (busy < kBusySpells && random() % 8 == 0) {
            Sleep(kBusyMs);
            ++busy;
        }
    };
    const auto rest = [&] { ShellTest::PumpFor([] { return false; }, 100 + random() % 200); };
    const auto switchClass = [&](const std::string& next) {
        stages.Enter(Moment::kMoving);
        LeaveLessonWindow();
        if (HasFatalFailure())
            return;
        stages.Enter(Moment::kNoLessonWindow);
        busyAtRandom();
        rest();
        stages.Enter(Moment::kMoving);
        ChooseClass(next);
        if (HasFatalFailure())
            return;
        remoteInOtherClass = next != kClass60;
        if (next != kClass60) {
            stages.Enter(Moment::kOtherClass);
            return;
        }
        stages.Enter(Moment::kClassWithoutRun);
        rest();
        stages.Enter(Moment::kMoving);
        const size_t opened = m_open.opened.size();
        m_open.noWindow = false;
        Utils::PostOwned(m_controller->GetHwnd(), UWM_OPEN_RESOURCE, 0,
                         std::make_unique<CourseResPtr>(std::make_shared<CourseResInfo>(*exercise)));
        EXPECT_TRUE(ShellTest::PumpFor([&] { return m_open.opened.size() > opened; }, kRequestLimitMs))
            << "the exercise opened again";
        stages.Enter(Moment::kAnswering);
    };
    std::string classId = kClass60;
    int switches = 0;
    const ULONGLONG start = GetTickCount64();
    while (switches < kSwitches && GetTickCount64() < start + kRunLimitMs && !HasFailure()) {
        busyAtRandom();
        if (switches % kClassSwitchEvery == kClassSwitchEvery / 2) {
            classId = classId == kClass60 ? kOtherClass : kClass60;
            switchClass(classId);
        } else {
            const std::string firstLesson = classId + DayDigits(kFriday) + "0";
            switch (random() % 3) {
            case 0:
                m_controller->PostSelectDate(random() % 2 ? kFriday : kSunday);
                break;
            case 1:
                m_controller->PostSelectDate(kFriday);
                m_controller->PostSelectCourse(classId + DayDigits(kFriday) + (random() % 2 ? "1" : "0"));
                break;
            default:
                m_controller->PostSelectCourse(firstLesson);
                break;
            }
        }
        ++switches;
        rest();
    }
    const ULONGLONG switching = GetTickCount64() - start;
    teacherDone = true;
    // The phones end (each answers first if it has not yet), however the switching went.
    EXPECT_TRUE(ShellTest::PumpFor([&] { return phones.Left() == 0; }, kRunLimitMs)) << "the phones did not end";
    ASSERT_TRUE(RunOffUiThread(
        [&] {
            phones.Join();
            remote.join();
        },
        kRunLimitMs));

    EXPECT_EQ(kSwitches, switches);
    EXPECT_EQ(kClass60, classId) << "the teacher ends in the class the phones are of";
    EXPECT_LT(switching, static_cast<ULONGLONG>(kRunLimitMs));
    EXPECT_GT(remoteReplies.load(), 0);
    EXPECT_EQ(std::vector<std::string>(), faults);
    std::map<std::string, int> taken;
    for (const std::string& entry : Overlay().submitted)
        ++taken[entry];
    std::map<Moment, int> byMoment;
    size_t accepted = 0;
    for (int i = 1; i <= ServiceTesting::kClassSize; ++i) {
        const std::string uid = StudentUid(i);
        const std::pair<std::string, Moment>& answer = answers[uid];
        ++byMoment[answer.second];
        EXPECT_TRUE(Fits(answer.first, answer.second, &PhoneReplies::answer))
            << uid << " in moment " << static_cast<int>(answer.second) << ": " << answer.first;
        const bool wasTaken = answer.first == kTaken;
        accepted += wasTaken ? 1 : 0;
        EXPECT_EQ(wasTaken ? 1 : 0, taken[uid + " AB " + kFridayLesson + " " + kMultipleChoice]) << uid;
    }
    EXPECT_EQ(accepted, Overlay().submitted.size()) << "an answer taken that the phone was not told of";
    EXPECT_GT(byMoment[Moment::kAnswering], 0) << "no answer came while the answering run was settled";
    const std::string figures = "switching took " + std::to_string(switching) + " ms; answers while answering " +
        std::to_string(byMoment[Moment::kAnswering]) + ", without a run " +
        std::to_string(byMoment[Moment::kClassWithoutRun]) + ", in the other class " +
        std::to_string(byMoment[Moment::kOtherClass]) + ", without a lesson window " +
        std::to_string(byMoment[Moment::kNoLessonWindow]) + ", while moving " +
        std::to_string(byMoment[Moment::kMoving]) + "; " + std::to_string(remoteReplies.load()) + " remote replies";
    std::printf("%s\n", figures.c_str());
}

} // namespace
