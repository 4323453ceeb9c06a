// Answers the web service does not hold yet stay in the store, with their exercise, lesson and upload
// state, whatever else replaces or purges the rows around them: a fetched list that drops their lesson
// or exercise, the purge of old lessons, another class's row of a shared lesson, the answer fetch. Each
// case is read back from the data file after the store saved and opened it again.

#include "tests/datastore/StoreFixture.h"

#include "datastore/QuestionTypes.h"

#include <algorithm>
#include <functional>

using namespace StoreTesting;

namespace {

// How the one answer of a case stands with the web service.
enum class Sent {
    Yes, // its run was posted (state "2")
    Run, // its run ended and was not posted (state "1")
    Pictures, // an open answer whose set was posted but whose pictures were not (scored below "2")
};

struct SentCase {
    const char* what;
    Sent sent;
    bool kept;
};

// Sent answers go with what is deleted; the rest stay.
const SentCase kSentCases[] = {
    {"sent", Sent::Yes, false},
    {"run not sent", Sent::Run, true},
    {"pictures not sent", Sent::Pictures, true},
};

class DbUnsentAnswersTest : public StoreTest {
protected:
    // Lesson `lesson` of class c1 on `day` with one exercise `exercise`, answered by student s1 as `sent`.
    void StoreAnsweredLesson(const std::string& lesson, const std::string& exercise, int day, Sent sent,
                             const std::string& classId = "c1")
    {
        ASSERT_TRUE(m_store->SaveCourses({MakeCourse(lesson, classId, DayKey(day), "t1")}));
        ASSERT_TRUE(m_store->ReplaceClassRes(LessonWith(lesson, {exercise}), {}, {MakeExercise(exercise, "1", 2)}));
        AnswerAs(lesson, exercise, sent, classId);
    }

    void AnswerAs(const std::string& lesson, const std::string& exercise, Sent sent, const std::string& classId)
    {
        AnswerInfo answer = MakeAnswer("s1", exercise, lesson, "1", "A");
        answer.bjid = classId;
        if (sent == Sent::Pictures) {
            answer.xtlx = QuestionType::kOpen;
            answer.is_true = "0";
        }
        ASSERT_TRUE(m_store->SaveTakenAnswer(answer));
        XtAnswerState state;
        state.xtid = exercise;
        state.bjid = classId;
        state.kcid = lesson;
        state.sksylx = "1";
        state.status = sent == Sent::Run ? "1" : "2";
        ASSERT_TRUE(m_store->SaveAnswerUploadState(state, true));
    }

    static ClassResInfo LessonWith(const std::string& lesson, const std::vector<std::string>& exercises)
    {
        ClassResInfo resources;
        resources.id = lesson;
        resources.uid = "author";
        int sort = 1;
        for (const std::string& exercise : exercises) {
            resources.groups["jksc"].push_back(
                MakeEntry("e-" + lesson + "-" + exercise, lesson, exercise, "2", std::to_string(sort++)));
        }
        return resources;
    }

    // What the data file holds of an answered exercise after a save and a new start.
    struct Kept {
        int answers;
        int exercises;
        int pendingStates;
    };

    Kept KeptInFile(const std::string& exercise, const std::string& classId = "c1")
    {
        ReopenStore();
        const std::string xt = "'" + exercise + "'";
        Kept kept;
        kept.answers = FileScalar(
            ("SELECT COUNT(*) FROM exercise_answer WHERE [xtid]=" + xt + " AND [bjid]='" + classId + "';").c_str());
        kept.exercises = FileScalar(("SELECT COUNT(*) FROM exercise WHERE [id]=" + xt + ";").c_str());
        kept.pendingStates = FileScalar(
            ("SELECT COUNT(*) FROM upd_answer WHERE [status]='1' AND [xtid]=" + xt + " AND [bjid]='" + classId + "';")
                .c_str());
        return kept;
    }

    bool Listed(const std::string& lesson, const std::string& classId, int day)
    {
        CourseList lessons;
        EXPECT_TRUE(m_store->LoadCourses(classId, "t1", DayKey(day), lessons));
        return std::any_of(lessons.begin(), lessons.end(),
                           [&](const std::shared_ptr<CourseInfo>& course) { return course->id == lesson; });
    }

    // The answer, its exercise and its run's pending state all stay, or all go (a sent run's state was "2").
    void ExpectKept(const SentCase& c, const Kept& kept)
    {
        EXPECT_EQ(c.kept ? 1 : 0, kept.answers) << "answer";
        EXPECT_EQ(c.kept ? 1 : 0, kept.exercises) << "exercise";
        EXPECT_EQ(c.sent == Sent::Run ? 1 : 0, kept.pendingStates) << "the run's pending state";
    }
};

TEST_F(DbUnsentAnswersTest, ADayListThatDropsALessonKeepsItWhileItsAnswersAreNotSent)
{
    for (const SentCase& c : kSentCases) {
        SCOPED_TRACE(c.what);
        const std::string lesson = std::string("k-") + c.what;
        const std::string exercise = std::string("x-") + c.what;
        StoreAnsweredLesson(lesson, exercise, 0, c.sent);
        // The service moved the lesson to another day: today's list comes without it.
        ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {MakeCourse("k-other", "c1", DayKey(0), "t1")}));
        ExpectKept(c, KeptInFile(exercise));
        EXPECT_EQ(c.kept, Listed(lesson, "c1", 0)) << "the lesson row its answers are sent from";
        ClassResInfo resources;
        ASSERT_TRUE(m_store->LoadClassRes(lesson, "author", resources));
        EXPECT_EQ(c.kept ? 1u : 0u, resources.groups["jksc"].size()) << "the lesson still opens offline";
    }
}

TEST_F(DbUnsentAnswersTest, AResourceListThatDropsAnExerciseKeepsItWhileItsAnswersAreNotSent)
{
    for (const SentCase& c : kSentCases) {
        SCOPED_TRACE(c.what);
        const std::string lesson = std::string("k-") + c.what;
        const std::string exercise = std::string("x-") + c.what;
        StoreAnsweredLesson(lesson, exercise, 0, c.sent);
        ASSERT_TRUE(m_store->ReplaceClassRes(LessonWith(lesson, {"x-new"}), {}, {MakeExercise("x-new", "1", 2)}));
        const Kept kept = KeptInFile(exercise);
        ExpectKept(c, kept);
        EXPECT_EQ(c.kept ? 2 : 0,
                  FileScalar(("SELECT COUNT(*) FROM exercise_option WHERE [xtid]='" + exercise + "';").c_str()))
            << "its options";
    }
}

// Once its answers are sent, an exercise that stayed for them goes, with its options and answers, when
// a list is stored again, though that list's entries never named it; the exercises the list names stay.
TEST_F(DbUnsentAnswersTest, AnExerciseKeptForItsAnswersGoesWithTheNextListStoredAfterTheyAreSent)
{
    for (const Sent sent : {Sent::Run, Sent::Pictures}) {
        const std::string lesson = "k-" + std::to_string(static_cast<int>(sent));
        const std::string exercise = "x-" + std::to_string(static_cast<int>(sent));
        StoreAnsweredLesson(lesson, exercise, 0, sent);
        ASSERT_TRUE(m_store->ReplaceClassRes(LessonWith(lesson, {"x-new"}), {}, {MakeExercise("x-new", "1", 2)}));
        ASSERT_EQ(1, KeptInFile(exercise).exercises);

        AnswerAs(lesson, exercise, Sent::Yes, "c1");
        ASSERT_EQ(1, KeptInFile(exercise).exercises) << "nothing was deleted yet";
        ASSERT_TRUE(m_store->ReplaceClassRes(LessonWith(lesson, {"x-new"}), {}, {MakeExercise("x-new", "1", 2)}));
        ExpectKept({"sent since", Sent::Yes, false}, KeptInFile(exercise));
        EXPECT_EQ(0, FileScalar(("SELECT COUNT(*) FROM exercise_option WHERE [xtid]='" + exercise + "';").c_str()));
        EXPECT_EQ(1, KeptInFile("x-new").exercises);
    }
}

TEST_F(DbUnsentAnswersTest, ThePurgeKeepsAnOldLessonWhileItsAnswersAreNotSent)
{
    for (const SentCase& c : kSentCases) {
        SCOPED_TRACE(c.what);
        StoreAnsweredLesson(std::string("k-") + c.what, std::string("x-") + c.what, -40, c.sent);
    }
    ASSERT_TRUE(m_store->Save());
    for (const SentCase& c : kSentCases) {
        SCOPED_TRACE(c.what);
        ExpectKept(c, KeptInFile(std::string("x-") + c.what));
        EXPECT_EQ(c.kept, Listed(std::string("k-") + c.what, "c1", -40));
    }
}

// One lesson stands in the lists of two classes. Class c1's row goes (purged as 40 days old, or dropped
// from c1's fetched list); class c2's lesson of today keeps its resource list, exercise and answers.
TEST_F(DbUnsentAnswersTest, AnotherClassesRowOfASharedLessonTakesNothingOfItAlong)
{
    const struct {
        const char* what;
        std::function<bool(CDbManager&)> dropFirstClassRow;
    } cases[] = {
        {"purge", [](CDbManager& store) { return store.Save(); }},
        {"list replaced", [](CDbManager& store) { return store.ReplaceCourses("c1", "t1", DayKey(-40), {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lesson = std::string("k-shared-") + c.what;
        const std::string exercise = std::string("x-shared-") + c.what;
        StoreAnsweredLesson(lesson, exercise, -40, Sent::Yes, "c1");
        ASSERT_TRUE(m_store->SaveCourses({MakeCourse(lesson, "c2", DayKey(0), "t1")}));
        AnswerAs(lesson, exercise, Sent::Yes, "c2");
        ASSERT_TRUE(c.dropFirstClassRow(*m_store));

        const Kept kept = KeptInFile(exercise, "c2");
        EXPECT_FALSE(Listed(lesson, "c1", -40)) << "class c1's own row goes";
        EXPECT_TRUE(Listed(lesson, "c2", 0));
        EXPECT_EQ(1, kept.answers) << "class c2's answer";
        EXPECT_EQ(1, kept.exercises);
        ClassResInfo resources;
        ASSERT_TRUE(m_store->LoadClassRes(lesson, "author", resources));
        EXPECT_EQ(1u, resources.groups["jksc"].size()) << "class c2's lesson opens offline";
    }
}

// Fetched answers replace a set the service holds all of; a set it does not (a run not sent, an open
// answer whose pictures were not sent) keeps the stored answers, which are newer than the service's.
TEST_F(DbUnsentAnswersTest, TheAnswerFetchReplacesOnlySetsTheServiceHoldsAllOf)
{
    for (const SentCase& c : kSentCases) {
        SCOPED_TRACE(c.what);
        const std::string lesson = std::string("k-") + c.what;
        const std::string exercise = std::string("x-") + c.what;
        StoreAnsweredLesson(lesson, exercise, 0, c.sent);
        AnswerInfo set = MakeAnswer("", exercise, lesson, "1", "");
        set.xtlx = c.sent == Sent::Pictures ? QuestionType::kOpen : "danxt";
        auto fetched = std::make_shared<AnswerInfo>(MakeAnswer("s2", exercise, lesson, "1", "B"));
        fetched->xtlx = set.xtlx;
        fetched->is_true = "3";
        ASSERT_TRUE(m_store->ReplaceFetchedAnswerSet(set, {fetched}));

        ReopenStore();
        AnswerList stored;
        ASSERT_TRUE(m_store->LoadAnswersByIds(exercise, "c1", lesson, "1", stored));
        ASSERT_EQ(1u, stored.size());
        EXPECT_EQ(c.kept ? "s1" : "s2", stored[0]->uid) << "the stored answer, else the service's";
        XtAnswerStateList pending;
        ASSERT_TRUE(m_store->LoadAnswerUploadStates(pending));
        const auto ofExercise =
            std::count_if(pending.begin(), pending.end(),
                          [&](const std::shared_ptr<XtAnswerState>& s) { return s->xtid == exercise; });
        EXPECT_EQ(c.sent == Sent::Run ? 1 : 0, ofExercise) << "the run is still to be sent";
    }
}

// The fetched set goes in whole or not at all: a failure part-way keeps the stored set.
TEST_F(DbUnsentAnswersTest, AnAnswerFetchThatFailsPartWayKeepsTheStoredSet)
{
    StoreAnsweredLesson("k1", "x1", 0, Sent::Yes);
    ChangeFileAndReopen("CREATE TRIGGER refuse_answer BEFORE INSERT ON exercise_answer WHEN new.uid='bad'"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    AnswerInfo set = MakeAnswer("", "x1", "k1", "1", "");
    EXPECT_FALSE(
        m_store->ReplaceFetchedAnswerSet(set,
                                         {std::make_shared<AnswerInfo>(MakeAnswer("s2", "x1", "k1", "1", "B")),
                                          std::make_shared<AnswerInfo>(MakeAnswer("bad", "x1", "k1", "1", "C"))}));
    AnswerList stored;
    ASSERT_TRUE(m_store->LoadAnswersByIds("x1", "c1", "k1", "1", stored));
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ("s1", stored[0]->uid);
}

// An answer a phone was told was taken marks its set as not sent at once, also a set sent before: a
// copy of the store saved during the run (the saver's) holds the answer with the state that the resend
// after a crash looks for.
TEST_F(DbUnsentAnswersTest, ATakenAnswerMarksItsSetNotSentInTheSameWrite)
{
    StoreAnsweredLesson("k1", "x1", 0, Sent::Yes);
    AnswerInfo later = MakeAnswer("s2", "x1", "k1", "1", "C");
    ASSERT_TRUE(m_store->SaveTakenAnswer(later));
    ASSERT_TRUE(m_store->SaveTakenAnswer(MakeAnswer("s3", "x2", "k1", "1", "D")));
    const Kept kept = KeptInFile("x1");
    EXPECT_EQ(2, kept.answers);
    EXPECT_EQ(1, kept.pendingStates) << "the set sent before is pending again";
    XtAnswerStateList pending;
    ASSERT_TRUE(m_store->LoadAnswerUploadStates(pending));
    ASSERT_EQ(2u, pending.size());
    for (const auto& state : pending)
        EXPECT_EQ(DayKey(0), state->date) << state->xtid << ": dated by the day, as the run's end dates it";
}

// A data file of the current version written by an earlier build keeps that build's triggers; the store
// makes them again from its script when it opens the file, and the next save writes them into it.
TEST_F(DbUnsentAnswersTest, AnEarlierBuildsTriggersAreMadeAgainWhenTheFileIsOpened)
{
    StoreAnsweredLesson("k1", "x1", 0, Sent::Yes, "c1");
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c2", DayKey(0), "t1")}));
    ChangeFileAndReopen("DROP TRIGGER [courses_delete_trigger];"
                        "CREATE TRIGGER [courses_delete_trigger] AFTER DELETE ON [class] FOR EACH ROW BEGIN "
                        "DELETE FROM [class_attach] WHERE [id] = old.[id]; END;"
                        "DROP VIEW [unsent_answer_sets];");
    ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {}));
    ASSERT_TRUE(m_store->Save());
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM class_attach WHERE [id]='k1';")) << "class c2 keeps the lesson";
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM sqlite_master WHERE [name]='unsent_answer_sets';"));
    EXPECT_EQ(1,
              FileScalar("SELECT COUNT(*) FROM sqlite_master WHERE [name]='courses_delete_trigger' AND [sql] "
                         "LIKE '%NOT EXISTS%';"));
}

} // namespace
