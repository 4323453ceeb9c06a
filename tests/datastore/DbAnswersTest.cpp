// Students' answers and the upload states of answer sets.

#include "tests/datastore/StoreFixture.h"

#include "datastore/CourseResInfo.h"

using namespace StoreTesting;

namespace {

// Saves students' answers through m_store and checks what its load, count, delete and upload-state
// calls then return. One answer is found by uid, xtid, bjid, kcid and sksylx together, and Stored
// reloads it by exactly these; the counts and lists leave out uid and cover a whole set. Answers
// and upload states are separate records: saving a state adds no answer, and marking an open
// answer changes only its is_true. GoogleTest builds a new fixture object for each test, and the
// expected counts rely on starting without answers.
class DbAnswersTest : public StoreTest {
protected:
    // Copies only the five key fields into a blank answer, so whatever else a test compares was
    // filled in by the load and not carried over from the caller's object. It uses EXPECT_TRUE
    // because ASSERT_TRUE cannot be used in a function that returns a value; after a failed load
    // the test goes on with the blank fields.
    AnswerInfo Stored(const AnswerInfo& key)
    {
        AnswerInfo answer;
        answer.uid = key.uid;
        answer.xtid = key.xtid;
        answer.bjid = key.bjid;
        answer.kcid = key.kcid;
        answer.sksylx = key.sksylx;
        EXPECT_TRUE(m_store->LoadStudentAnswer(answer));
        return answer;
    }
};

TEST_F(DbAnswersTest, SaveInsertsAndReplacesOnlyWhenAsked)
{
    AnswerInfo first = MakeAnswer("s1", "x1", "k1", "1", "A");
    // Text beyond ASCII and single quotes must come back unchanged; a quote pasted raw into an SQL
    // literal would end it early.
    first.realname = "李 'Lee'";
    AnswerInfo second = first;
    second.sxda = "BD";
    second.is_true = "0";
    // The steps build on one another: A is inserted, BD without replace is refused with false and
    // leaves A, BD with replace overwrites it, and A with replace puts the first answer back.
    struct Step {
        const AnswerInfo* answer;
        bool replace;
        bool result;
        const char* storedSxda;
    } steps[] = {
        {&first, false, true, "A"},
        {&second, false, false, "A"},
        {&second, true, true, "BD"},
        {&first, true, true, "A"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.result, m_store->SaveAnswer(*step.answer, step.replace));
        // The second answer is a copy with the same key fields, so looking up the first finds
        // whichever of the two was written last.
        AnswerInfo stored = Stored(first);
        EXPECT_EQ(step.storedSxda, stored.sxda);
        EXPECT_EQ("李 'Lee'", stored.realname);
        // A replacement must overwrite the row; adding one beside it would make this count 2.
        EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1"));
    }
}

// The same student answering one exercise of one lesson under two usage types has two answers.
TEST_F(DbAnswersTest, ReplacingOneUsageTypeLeavesTheOther)
{
    // Both have the same student, exercise, class and lesson and differ in sksylx, 1 against 2, so
    // a replacement that ignored sksylx would hit the homework row too.
    AnswerInfo inClass = MakeAnswer("s1", "x1", "k1", "1", "A");
    AnswerInfo homework = MakeAnswer("s1", "x1", "k1", "2", "C");
    ASSERT_TRUE(m_store->SaveAnswer(inClass, false));
    ASSERT_TRUE(m_store->SaveAnswer(homework, false));

    inClass.sxda = "B";
    inClass.is_true = "0";
    ASSERT_TRUE(m_store->SaveAnswer(inClass, true));

    EXPECT_EQ("B", Stored(inClass).sxda);
    AnswerInfo stillHomework = Stored(homework);
    EXPECT_EQ("C", stillHomework.sxda);
    EXPECT_EQ("1", stillHomework.is_true);
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1"));
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "2"));
    EXPECT_TRUE(m_store->HasStudentAnswer("s1", "x1", "c1", "k1", "2"));
    EXPECT_FALSE(m_store->HasStudentAnswer("s1", "x1", "c1", "k1", "3"));
}

TEST_F(DbAnswersTest, CountsOfASet)
{
    // Starting at 99 shows that both outputs are written even when the set has no answers.
    int correct = 99, total = 99;
    ASSERT_TRUE(m_store->CountCorrectAnswers("x1", "c1", "k1", "1", correct, total));
    EXPECT_EQ(0, total);
    // An empty set gives -1 and not 0, which lets a caller tell "nobody answered" from "nobody was
    // right"; the single wrong answer saved next gives 0 of 1.
    EXPECT_EQ(-1, correct);

    AnswerInfo wrong = MakeAnswer("s1", "x1", "k1", "1", "B");
    wrong.is_true = "0";
    ASSERT_TRUE(m_store->SaveAnswer(wrong, false));
    ASSERT_TRUE(m_store->CountCorrectAnswers("x1", "c1", "k1", "1", correct, total));
    EXPECT_EQ(1, total);
    EXPECT_EQ(0, correct);

    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s2", "x1", "k1", "1", "A"), false));
    AnswerInfo flagged = MakeAnswer("s3", "x1", "k1", "1", "A");
    flagged.flag = "1";
    ASSERT_TRUE(m_store->SaveAnswer(flagged, false));
    ASSERT_TRUE(m_store->CountCorrectAnswers("x1", "c1", "k1", "1", correct, total));
    EXPECT_EQ(3, total);
    // s2 and s3 are right and s1 is wrong, hence 2 of 3. The flag on s3 has no influence on this
    // count.
    EXPECT_EQ(2, correct);
    int marked = 0;
    ASSERT_TRUE(m_store->CountFlaggedAnswers("x1", "c1", "k1", "1", marked, total));
    EXPECT_EQ(1, marked);
    // No answer exists for x9, so the flag count follows the same rule as the correct count and
    // gives -1.
    ASSERT_TRUE(m_store->CountFlaggedAnswers("x9", "c1", "k1", "1", marked, total));
    EXPECT_EQ(-1, marked);
}

TEST_F(DbAnswersTest, OpenQuestionMarksFoldOnlyForASingleAnswer)
{
    // For open questions is_true holds two facts: 0 and 1 are wrong and right before marking, 2
    // and 3 the same after it. Loading a single answer folds 2 to 0 and 3 to 1, so its caller sees
    // only right or wrong.
    struct Case {
        const char* stored;
        const char* single;
        bool unmarked;
    } cases[] = {
        {"0", "0", true},
        {"1", "1", true},
        {"2", "0", false},
        {"3", "1", false},
    };
    for (const Case& c : cases) {
        AnswerInfo answer = MakeAnswer(std::string("s") + c.stored, "x1", "k1", "1", "a.png;b.png");
        answer.xtlx = "wendt";
        answer.is_true = c.stored;
        ASSERT_TRUE(m_store->SaveAnswer(answer, false));
        EXPECT_EQ(c.single, Stored(answer).is_true) << c.stored;
    }
    AnswerList all;
    ASSERT_TRUE(m_store->LoadAnswersByIds("x1", "c1", "k1", "1", all));
    ASSERT_EQ(4u, all.size());
    // The students are s0 to s3, saved in that order, so index 3 is the answer stored with 3. Code
    // that must know whether an answer was marked has to use the list, since the single load hides
    // it.
    EXPECT_EQ("3", all[3]->is_true) << "a list shows the stored mark";
    EXPECT_EQ("x1", all[3]->xtid);
    EXPECT_EQ("1710469700", all[3]->start_time);

    AnswerList unmarked;
    ASSERT_TRUE(m_store->LoadUnmarkedOpenAnswers(unmarked));
    // Only the answers stored with 0 and 1 qualify; 2 and 3 are already marked.
    ASSERT_EQ(2u, unmarked.size());
    for (const auto& answer : unmarked) {
        EXPECT_EQ("1", answer->submitted);
        // This load leaves start_time empty although the set's list above returns it for a stored
        // answer, so its results cannot serve where the start time is compared.
        EXPECT_EQ("", answer->start_time);
    }
}

TEST_F(DbAnswersTest, UnmarkedOpenAnswersComeInNumericLessonOrder)
{
    // Saved as 10, 9, 100 so that no other order passes by chance: sorting as text would give 10,
    // 100, 9, and the order of saving 10, 9, 100.
    for (const char* kcid : {"10", "9", "100"}) {
        AnswerInfo answer = MakeAnswer("s1", "x1", kcid, "1", "p.png");
        answer.xtlx = "wendt";
        answer.is_true = "0";
        ASSERT_TRUE(m_store->SaveAnswer(answer, false));
    }
    AnswerList unmarked;
    ASSERT_TRUE(m_store->LoadUnmarkedOpenAnswers(unmarked));
    ASSERT_EQ(3u, unmarked.size());
    EXPECT_EQ("9", unmarked[0]->kcid);
    EXPECT_EQ("10", unmarked[1]->kcid);
    EXPECT_EQ("100", unmarked[2]->kcid);
}

TEST_F(DbAnswersTest, MarkingAndFlagging)
{
    AnswerInfo wrong = MakeAnswer("s1", "x1", "k1", "1", "p.png");
    wrong.xtlx = "wendt";
    wrong.is_true = "0";
    AnswerInfo right = MakeAnswer("s2", "x1", "k1", "1", "q.png");
    right.xtlx = "wendt";
    ASSERT_TRUE(m_store->SaveAnswer(wrong, false));
    ASSERT_TRUE(m_store->SaveAnswer(right, false));

    EXPECT_TRUE(m_store->SetAnswerMarked(wrong));
    EXPECT_TRUE(m_store->SetAnswerMarked(right));
    // No row matches this student, and the result says so; marking does not create an answer.
    EXPECT_FALSE(m_store->SetAnswerMarked(MakeAnswer("nobody", "x1", "k1", "1", "")));
    AnswerList all;
    ASSERT_TRUE(m_store->LoadAnswersByIds("x1", "c1", "k1", "1", all));
    ASSERT_EQ(2u, all.size());
    // Marking adds 2 to the stored value, 0 to 2 and 1 to 3, so the judgement survives.
    EXPECT_EQ("2", all[0]->is_true);
    EXPECT_EQ("3", all[1]->is_true);

    // The new flag value travels in the answer itself, next to the key fields that select the row.
    wrong.flag = "1";
    EXPECT_TRUE(m_store->SetAnswerFlag(wrong));
    EXPECT_FALSE(m_store->SetAnswerFlag(MakeAnswer("nobody", "x1", "k1", "1", "")));
    int flagged = 0, total = 0;
    ASSERT_TRUE(m_store->CountFlaggedAnswers("x1", "c1", "k1", "1", flagged, total));
    EXPECT_EQ(1, flagged);
}

TEST_F(DbAnswersTest, DeletingSetsOfSeveralExercises)
{
    // One answer is stored under an empty exercise id, to see what the empty part of the list
    // below does.
    for (const char* xtid : {"x1", "x2", "", "x3"})
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", xtid, "k1", "1", "A"), false));
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "2", "A"), false));
    // The list splits into x1, an empty id and x2. The empty part counts as an id of its own, so
    // that answer goes too, while x3 and the answer of x1 under usage type 2 stay.
    ASSERT_TRUE(m_store->DeleteAnswersOfExercises("x1,,x2", "c1", "k1", "1"));
    EXPECT_EQ(0, m_store->CountAnswers("x1", "c1", "k1", "1"));
    EXPECT_EQ(0, m_store->CountAnswers("x2", "c1", "k1", "1"));
    EXPECT_EQ(0, m_store->CountAnswers("", "c1", "k1", "1"));
    EXPECT_EQ(1, m_store->CountAnswers("x3", "c1", "k1", "1"));
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "2"));
    // Only the set's fields count here: the uid "any" never answered, yet the answer of s1 is
    // removed.
    ASSERT_TRUE(m_store->DeleteAnswers(MakeAnswer("any", "x3", "k1", "1", "")));
    EXPECT_EQ(0, m_store->CountAnswers("x3", "c1", "k1", "1"));
}

TEST_F(DbAnswersTest, OptionIdsBecomeLettersInOptionOrder)
{
    ASSERT_TRUE(m_store->SaveExercise(*MakeExercise("x1", "1", 4)));
    // A letter is the option's place in the exercise, and letters come out in option order
    // whatever the order of the ids: o3,o1 gives AC. An unknown id is dropped without an error, so
    // o4,unknown,o2 gives BD.
    struct Case {
        const char* ids;
        const char* letters;
    } cases[] = {
        {"x1-o3,x1-o1", "AC"},
        {"x1-o2", "B"},
        {"x1-o4,unknown,x1-o2", "BD"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The old text must be replaced, also by an empty result when no ids are given.
        std::string letters = "old";
        ASSERT_TRUE(m_store->GetOptionTextsInAnswer(letters, "x1", c.ids));
        EXPECT_EQ(c.letters, letters) << c.ids;
    }
}

TEST_F(DbAnswersTest, UploadStates)
{
    XtAnswerState state;
    state.xtid = "x1";
    state.bjid = "c1";
    state.kcid = "k1";
    state.sksylx = "1";
    state.date = DayKey(0);
    // Status 1 is a set still to be sent; a row with status 2 is no longer returned by
    // LoadAnswerUploadStates.
    state.status = "1";
    ASSERT_TRUE(m_store->SaveAnswerUploadState(state, false));
    XtAnswerState sent = state;
    sent.status = "2";
    EXPECT_TRUE(m_store->SaveAnswerUploadState(sent, false)) << "an existing row left alone is no failure";

    // Two loads into one list give 2 entries for the one stored row. That the row is returned at
    // all also shows that the save without replace did not change its status to 2.
    XtAnswerStateList pending;
    ASSERT_TRUE(m_store->LoadAnswerUploadStates(pending));
    ASSERT_TRUE(m_store->LoadAnswerUploadStates(pending));
    ASSERT_EQ(2u, pending.size()) << "the list is appended to";
    EXPECT_EQ(DayKey(0), pending[0]->date);

    ASSERT_TRUE(m_store->SaveAnswerUploadState(sent, true));
    // Without this the entries of the earlier loads would still be in the list and hide that
    // nothing is pending.
    pending.clear();
    ASSERT_TRUE(m_store->LoadAnswerUploadStates(pending));
    EXPECT_TRUE(pending.empty());

    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));
    AnswerList answers;
    // The state serves only as the set's key: its status still reads 1 here while the stored row
    // has 2, and the answer is found all the same.
    ASSERT_TRUE(m_store->LoadAnswersForState(state, answers));
    EXPECT_EQ(1u, answers.size());
}

// A set is marked sent from the answers as they were posted; a later run that changed the set while the
// post was on its way leaves it pending, so that the later run is sent too.
TEST_F(DbAnswersTest, SetIsMarkedSentOnlyWhileItHoldsWhatWasPosted)
{
    XtAnswerState state;
    state.xtid = "x1";
    state.bjid = "c1";
    state.kcid = "k1";
    state.sksylx = "1";
    state.date = DayKey(0);
    state.status = "1";
    const AnswerInfo first = MakeAnswer("s1", "x1", "k1", "1", "A");
    AnswerInfo second = MakeAnswer("s2", "x1", "k1", "1", "");
    second.date = "1710469805";
    AnswerInfo otherLetters = second;
    otherLetters.sxda = "B";
    AnswerInfo otherTime = second;
    otherTime.date = "1710469900";
    // Letters and answer time equal the posted ones; the different start_time alone must be enough
    // to keep the set pending.
    AnswerInfo otherRun = second;
    otherRun.start_time = "1710469850";
    const AnswerInfo newcomer = MakeAnswer("s3", "x1", "k1", "1", "C");

    struct Case {
        const char* what;
        std::vector<AnswerInfo> stored;
        bool sent;
    };
    const Case cases[] = {
        {"the set as posted", {first, second}, true},
        {"a student's other letters", {first, otherLetters}, false},
        {"a student's later answer", {first, otherTime}, false},
        {"an answer of a later run", {first, otherRun}, false},
        {"a student more", {first, second, newcomer}, false},
        {"a student less", {first}, false},
    };
    // The same two answers are posted in each case; only what the store holds at marking time
    // varies.
    const AnswerList posted = {std::make_shared<AnswerInfo>(first), std::make_shared<AnswerInfo>(second)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answers of the case before must go, or s3 from "a student more" would still be there
        // for "a student less". The state is likewise saved again with status 1, because a case
        // that marked it sent would leave it so.
        ASSERT_TRUE(m_store->DeleteAnswersByIds("x1", "c1", "k1", "1"));
        for (const AnswerInfo& answer : c.stored)
            ASSERT_TRUE(m_store->SaveAnswer(answer, true));
        ASSERT_TRUE(m_store->SaveAnswerUploadState(state, true));

        // The call succeeds whether or not it marks the set, so the outcome shows only in the
        // pending list. The day passed differs from the state's DayKey(0), and the state is
        // matched nevertheless.
        ASSERT_TRUE(m_store->MarkAnswerSetSent(posted, DayKey(1)));
        XtAnswerStateList pending;
        ASSERT_TRUE(m_store->LoadAnswerUploadStates(pending));
        EXPECT_EQ(c.sent ? 0u : 1u, pending.size());
    }
}

// An open-question answer is marked uploaded from the answer whose pictures were posted: a newer one
// the student sent meanwhile keeps its own pictures pending.
TEST_F(DbAnswersTest, OpenAnswerIsMarkedOnlyWhileItHoldsThePostedPictures)
{
    AnswerInfo posted = MakeAnswer("s1", "x1", "k1", "1", "p1.png");
    posted.xtlx = "wendt";
    posted.is_true = "0";
    AnswerInfo clearer = posted;
    clearer.sxda = "p2.png";
    clearer.date = "1710469830";
    // Nothing but the date differs, so comparing picture names alone would wrongly take this for
    // the posted answer.
    AnswerInfo sameAgainLater = posted;
    sameAgainLater.date = "1710469830";

    struct Case {
        const char* what;
        const AnswerInfo* stored;
        bool marked;
    };
    const Case cases[] = {
        {"the posted answer", &posted, true},
        {"another picture", &clearer, false},
        {"the same picture sent again later", &sameAgainLater, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing also puts is_true back to 0, which undoes the marking done in the first case.
        ASSERT_TRUE(m_store->SaveAnswer(*c.stored, true));
        // A row that holds a newer answer gives false, the same result as no row at all.
        EXPECT_EQ(c.marked, m_store->SetAnswerMarked(posted));
        AnswerList unmarked;
        ASSERT_TRUE(m_store->LoadUnmarkedOpenAnswers(unmarked));
        EXPECT_EQ(c.marked ? 0u : 1u, unmarked.size());
    }
}

TEST_F(DbAnswersTest, AnswersOfOneStudentToTheExerciseGroup)
{
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x2", "k2", "2", "B"), false));

    auto inLesson = std::make_shared<XtGroupInfo>();
    inLesson->res = std::make_shared<CourseResInfo>();
    inLesson->res->zyid = "x1";
    inLesson->res->kcid = "k1";
    inLesson->res->ytlx = "1";
    auto moved = std::make_shared<XtGroupInfo>();
    moved->res = std::make_shared<CourseResInfo>();
    moved->res->zyid = "x2";
    // With the group type in kcid the entry no longer names its lesson there, so the answer has to
    // be looked up under savedKcid, k2.
    moved->res->kcid = ExerciseGroupType();
    moved->res->savedKcid = "k2";
    moved->res->ytlx = "2";
    auto unanswered = std::make_shared<XtGroupInfo>();
    unanswered->res = std::make_shared<CourseResInfo>();
    unanswered->res->zyid = "x3";
    unanswered->res->kcid = "k1";
    auto pseudo = std::make_shared<XtGroupInfo>();
    pseudo->res = MakeXtGroupResInfo();
    // The only owner dies at the end of the block below, so this reference can no longer be locked
    // when the call receives it.
    std::weak_ptr<XtGroupInfo> expired;
    {
        auto gone = std::make_shared<XtGroupInfo>();
        expired = gone;
    }

    StudentInfo student;
    student.uid = "s1";
    student.classid = "c1";
    AnswerList answers;
    ASSERT_TRUE(
        m_store->LoadStudentAnswersForResources(student, {inLesson, pseudo, expired, moved, unanswered}, answers));
    // Five entries give three answers in the order passed: the pseudo entry and the expired one
    // are skipped, while the unanswered x3 keeps its place with an answer that has no letters and
    // counts as wrong.
    ASSERT_EQ(3u, answers.size());
    EXPECT_EQ("A", answers[0]->sxda);
    EXPECT_EQ("B", answers[1]->sxda);
    EXPECT_EQ("k2", answers[1]->kcid);
    EXPECT_EQ("", answers[2]->sxda);
    EXPECT_EQ("0", answers[2]->is_true);

    // No entries is reported as false, and the three answers of the previous call are cleared.
    EXPECT_FALSE(m_store->LoadStudentAnswersForResources(student, {}, answers));
    EXPECT_TRUE(answers.empty());
}

// Four answer operations hand a wrapper failure on to their caller after recording it.
TEST_F(DbAnswersTest, RaisingOperationsPassFailuresOn)
{
    // The triggers make SQLite itself refuse chosen rows: an insert for uid "bad" and an update
    // that sets flag "x". Other answers pass, so the same store can be used before and after a
    // failure.
    ChangeFileAndReopen("CREATE TRIGGER refuse_answer BEFORE INSERT ON exercise_answer WHEN new.uid='bad'"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                        "CREATE TRIGGER refuse_flag BEFORE UPDATE ON exercise_answer WHEN new.flag='x'"
                        " BEGIN SELECT RAISE(ABORT, 'no flag'); END;");
    EXPECT_THROW(m_store->SaveAnswer(MakeAnswer("bad", "x1", "k1", "1", "A"), false), CppSQLite3Exception);
    // The exception does not replace the error record; the trigger's message can be read from the
    // store as well.
    EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(L"refused"));

    AnswerInfo answer = MakeAnswer("s1", "x1", "k1", "1", "A");
    ASSERT_TRUE(m_store->SaveAnswer(answer, false));
    answer.flag = "x";
    EXPECT_THROW(m_store->SetAnswerFlag(answer), CppSQLite3Exception);
    EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(L"no flag"));
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1")) << "the store stays usable";
}

} // namespace
