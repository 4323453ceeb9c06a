/*
 * Builds student answers and upload states for one lesson and puts them in the test's store. SetUp
 * signs in and fetches the lessons, then the resources, and the other helpers rely on what that
 * stored: Answer looks up its exercise's type there, RecordPendingSet writes answers with their
 * state, and PendingSets reads the states back as keys that are easy to compare.
 */
#include "tests/support/AnswerFixture.h"

namespace ServiceTesting {

const char kSingleChoice[] = "x70012024031500";
const char kMultipleChoice[] = "x70012024031501";
const char kTrueFalse[] = "x70012024031502";
const char kOpenQuestion[] = "x70012024031503";
const char kUsage[] = "2";

std::string OptionId(const std::string& xtid, char letter)
{
    // 'A' gives 1 and 'D' gives 4, so the id of option D ends in "o4". Letters are expected in
    // upper case.
    return xtid + "o" + std::to_string(letter - 'A' + 1);
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    // Adds up the sleeps, not the time spent in done, so a slow check stretches the wait. With 0
    // ms there is still one check, one sleep and the last check below.
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        if (done())
            return true;
        Sleep(20);
    }
    return done();
}

void AnswerServiceTest::SetUp()
{
    ServiceTest::SetUp();
    SignInTeacher();
    // As the lesson window does: the day's lessons first, then the resources of the one chosen, which the
    // store keeps only with its lesson.
    ASSERT_TRUE(
        m_client->QueryCourseList(kClass60, std::string(kFriday) + " 00:00:00", std::string(kFriday) + " 23:59:59"))
        << m_client->GetLastErrorText();
    ASSERT_TRUE(m_client->QueryClassRes("0", kFridayLesson)) << m_client->GetLastErrorText();
}

std::shared_ptr<AnswerInfo> AnswerServiceTest::Answer(const std::string& xtid, const std::string& uid,
                                                      const std::string& letters, int second)
{
    auto answer = std::make_shared<AnswerInfo>();
    answer->uid = uid;
    answer->xtid = xtid;
    answer->bjid = kClass60;
    answer->kcid = kFridayLesson;
    answer->sksylx = kUsage;
    answer->jieid = "330";
    answer->sxda = letters;
    answer->xtlx = Exercise(xtid).tx;
    answer->is_true = "0";
    answer->start_time = "1710469800";
    // One minute after start_time; a second of 5 gives 1710469865.
    answer->date = std::to_string(1710469860 + second);
    answer->realname = "沈天佑";
    answer->submitted = "1";
    return answer;
}

void AnswerServiceTest::RecordPendingSet(const AnswerList& answers)
{
    for (const auto& answer : answers)
        ASSERT_TRUE(m_store->SaveAnswer(*answer, true));
    XtAnswerState state;
    // The whole list is filed under the first answer's key, so it must not be empty and its
    // answers must share exercise, class, lesson and usage.
    state.xtid = answers.front()->xtid;
    state.bjid = answers.front()->bjid;
    state.kcid = answers.front()->kcid;
    state.sksylx = answers.front()->sksylx;
    state.date = "1710432000";
    state.status = "1";
    ASSERT_TRUE(m_store->SaveAnswerUploadState(state, true));
}

std::vector<std::string> AnswerServiceTest::PendingSets()
{
    XtAnswerStateList states;
    EXPECT_TRUE(m_store->LoadAnswerUploadStates(states));
    std::vector<std::string> keys;
    for (const auto& s : states)
        keys.push_back(s->xtid + "/" + s->bjid + "/" + s->kcid + "/" + s->sksylx);
    return keys;
}

XTInfo AnswerServiceTest::Exercise(const std::string& xtid)
{
    XTInfo exercise;
    EXPECT_TRUE(m_store->LoadExercise(xtid, exercise)) << xtid;
    return exercise;
}

} // namespace ServiceTesting
