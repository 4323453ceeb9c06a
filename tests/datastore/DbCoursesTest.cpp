// A day's lessons, a lesson's resource list and the homework submission counts.

#include "tests/datastore/StoreFixture.h"

#include <algorithm>
#include <map>

using namespace StoreTesting;

namespace {

// Stores lessons, their resource lists and submission counts through m_store and checks what loads
// back. A day's list is selected by class, teacher and day, while a resource list and its count go
// by lesson id and author, so the author in a lesson must match the one used to load it.
// ReplaceCourses and ReplaceClassRes swap a stored list for a new one as a unit: what stays keeps
// its answers, what left is removed with them, and a failure changes nothing. Several tests force
// that failure with an SQLite trigger.
class DbCoursesTest : public StoreTest {
protected:
    // Class c1 and teacher t1 are fixed, so lessons saved for another teacher do not appear. A
    // failed load is recorded and the test goes on with the list as it is.
    CourseList Load(const std::string& date)
    {
        CourseList courses;
        EXPECT_TRUE(m_store->LoadCourses("c1", "t1", date, courses));
        return courses;
    }

    // The uid "author" is half of the key: LoadClassRes finds this list only when given the same
    // author. The groups are left empty for the test to fill.
    static ClassResInfo Lesson(const std::string& lessonId)
    {
        ClassResInfo lesson;
        lesson.id = lessonId;
        lesson.uid = "author";
        lesson.title = "第二课";
        lesson.content = "预习 'chapter 2'";
        return lesson;
    }
};

TEST_F(DbCoursesTest, LessonsLoadBackFieldByFieldNewestFirst)
{
    auto a = MakeCourse("k1", "c1", DayKey(0), "t1");
    // The creation times 9, 100 and 10 tell numeric from text order: newest first gives 100, 10, 9
    // and so k2, k3, k1, while descending text order would put 9 and with it k1 first.
    a->create_time = "9";
    a->finish_time = "2024-03-15 11:40:00";
    a->order = 3;
    auto b = MakeCourse("k2", "c1", DayKey(0), "t1");
    b->create_time = "100";
    b->title = "";
    auto c = MakeCourse("k3", "c1", DayKey(0), "t1");
    c->create_time = "10";
    // Same class and day but another teacher, so four lessons are saved and three load.
    auto otherTeacher = MakeCourse("k4", "c1", DayKey(0), "t2");
    ASSERT_TRUE(m_store->SaveCourses({a, b, c, otherTeacher}));

    CourseList loaded = Load(DayKey(0));
    ASSERT_EQ(3u, loaded.size());
    EXPECT_EQ("k2", loaded[0]->id);
    EXPECT_EQ("k3", loaded[1]->id);
    EXPECT_EQ("k1", loaded[2]->id);
    const CourseInfo& k1 = *loaded[2];
    EXPECT_EQ("2024-03-15 11:40:00", k1.finish_time);
    EXPECT_EQ(DayKey(0), k1.date);
    EXPECT_EQ("t1", k1.teacher_id);
    EXPECT_EQ("第一课 'quoted'", k1.title);
    EXPECT_EQ("有理数", k1.jiename);
    EXPECT_EQ(3, k1.order);
    EXPECT_EQ("", loaded[0]->title);
}

TEST_F(DbCoursesTest, NullOrderLoadsAsZero)
{
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1")}));
    // The UPDATE below works on the database file, so the lesson has to be written there first.
    m_store->Save();
    // ORDER is an SQL keyword, so the column name needs the brackets.
    ChangeFileAndReopen("UPDATE class SET [order]=NULL;");
    CourseList loaded = Load(DayKey(0));
    ASSERT_EQ(1u, loaded.size());
    EXPECT_EQ(0, loaded[0]->order);
}

TEST_F(DbCoursesTest, EmptyListWritesNothing)
{
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1")}));
    // An empty list is refused with false and does not clear the day; the lesson saved before is
    // still there.
    EXPECT_FALSE(m_store->SaveCourses({}));
    EXPECT_EQ(1u, Load(DayKey(0)).size());
}

TEST_F(DbCoursesTest, ResourceListComesBackGroupedAndSorted)
{
    auto course = MakeCourse("k1", "c1", DayKey(0), "t1");
    // Gives the lesson the author that SetSubmitCount is called with below; the count is written
    // only if a lesson with that id and author exists.
    course->uid = "author";
    ASSERT_TRUE(m_store->SaveCourses({course}));
    // Only m1 is stored as a material. The entry for m-missing therefore has nothing to take file
    // fields from, yet it must still load.
    ASSERT_TRUE(m_store->SaveMaterials({MakeMaterial("m1", "1")}));
    ClassResInfo lesson = Lesson("k1");
    // The last argument is the sort order, here 10, 9, 2. Sorted as numbers it gives e2, e9, e10;
    // as text, e10 would come first.
    lesson.groups["b"] = {MakeEntry("e10", "k1", "m1", "1", "10"), MakeEntry("e9", "k1", "x9", "2", "9"),
                          MakeEntry("e2", "k1", "m-missing", "1", "2")};
    // Names the stored material m1 but with zyqf 3, so its file fields must stay empty even though
    // a matching material exists.
    lesson.groups["a"] = {MakeEntry("e1", "k1", "m1", "3", "1")};
    ASSERT_TRUE(m_store->SaveClassRes(lesson));
    ASSERT_TRUE(m_store->SetSubmitCount("k1", "author", "12"));

    ClassResInfo loaded;
    // A stored count has to overwrite what the caller's object held before.
    loaded.tjrs = "stale";
    ASSERT_TRUE(m_store->LoadClassRes("k1", "author", loaded));
    EXPECT_EQ("k1", loaded.id);
    EXPECT_EQ("预习 'chapter 2'", loaded.content);
    EXPECT_EQ("12", loaded.tjrs);
    ASSERT_EQ(2u, loaded.groups.size());
    EXPECT_EQ("a", loaded.groups.begin()->first);
    const MaterialList& b = loaded.groups["b"];
    ASSERT_EQ(3u, b.size());
    EXPECT_EQ("e2", b[0]->id);
    EXPECT_EQ("e9", b[1]->id);
    EXPECT_EQ("e10", b[2]->id);
    EXPECT_EQ("", b[0]->serverpath) << "a material that is not stored has no file fields";
    EXPECT_EQ("", b[1]->savename) << "an exercise has no file fields";
    EXPECT_EQ("m1.ppt", b[2]->savename);
    EXPECT_EQ("1024", b[2]->filesize);
    EXPECT_EQ("资源 e10", b[2]->title);
    EXPECT_EQ("", loaded.groups["a"][0]->savename) << "only zyqf 1 names a material";
}

TEST_F(DbCoursesTest, MissingResourceListIsEmptyAndKeepsTheCount)
{
    // The object is filled with another lesson's data to show that a load which finds nothing
    // clears it. The call still returns true, so callers recognise a missing list by the empty id;
    // tjrs alone keeps its old value.
    ClassResInfo loaded = Lesson("old");
    loaded.groups["x"] = {MakeEntry("e", "old", "z", "2", "1")};
    loaded.tjrs = "5";
    ASSERT_TRUE(m_store->LoadClassRes("none", "author", loaded));
    EXPECT_EQ("", loaded.id);
    EXPECT_EQ("", loaded.content);
    EXPECT_TRUE(loaded.groups.empty());
    EXPECT_EQ("5", loaded.tjrs);
}

TEST_F(DbCoursesTest, SubmitCounts)
{
    // k1 is in one day's list and k2 in two, which gives SetSubmitCount one match, two matches
    // and, with k9, none. Only the single match returns true.
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1"), MakeCourse("k2", "c1", DayKey(0), "t1"),
                                      MakeCourse("k2", "c1", DayKey(1), "t1")}));
    // MakeCourse gives lesson kN the author "author-kN".
    EXPECT_TRUE(m_store->SetSubmitCount("k1", "author-k1", "3"));
    EXPECT_FALSE(m_store->SetSubmitCount("k2", "author-k2", "4")) << "two day lists hold the lesson";
    EXPECT_FALSE(m_store->SetSubmitCount("k9", "author-k9", "1")) << "no lesson, nothing written";
    EXPECT_EQ("3", m_store->GetSubmitCount("k1", "author-k1"));
    // A count that is not known reads as empty text, which is distinct from a count of "0".
    EXPECT_EQ("", m_store->GetSubmitCount("k9", "author-k9"));

    std::map<std::string, std::string> counts = {{"k0", "kept"}};
    ASSERT_TRUE(m_store->LoadSubmitCounts("author-k1", {"k1", "k9"}, counts));
    // The load adds to the caller's map: k0 stays, k1 is added, and k9 gets no entry at all
    // instead of an empty one.
    EXPECT_EQ((std::map<std::string, std::string>{{"k0", "kept"}, {"k1", "3"}}), counts);

    // Unlike SetSubmitCount, the call for several lessons succeeds although k9 names no stored
    // lesson.
    ASSERT_TRUE(m_store->SaveSubmitCounts("author-k1", {{"k1", "0"}, {"k9", "2"}}));
    counts.clear();
    ASSERT_TRUE(m_store->LoadSubmitCounts("author-k1", {"k1"}, counts));
    // If the load had skipped k1, the lookup would create an empty string here and the comparison
    // would fail.
    EXPECT_EQ("0", counts["k1"]) << "the text 0 is a count";
}

TEST_F(DbCoursesTest, ReplacedResourceListKeepsAnswersOfExercisesThatStay)
{
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1")}));
    ClassResInfo lesson = Lesson("k1");
    // The fourth argument tells what the third one names: 2 an exercise, 1 a material. This list
    // holds the exercises x1 and x2 and the material m1.
    lesson.groups["jksc"] = {MakeEntry("e1", "k1", "x1", "2", "1"), MakeEntry("e2", "k1", "x2", "2", "2"),
                             MakeEntry("e3", "k1", "m1", "1", "3")};
    ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {MakeMaterial("m1", "1")},
                                         {MakeExercise("x1", "1", 2), MakeExercise("x2", "1", 2)}));
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x2", "k1", "1", "B"), false));

    lesson.title = "第二课（修订）";
    // e1 with x1 stays, e4 with x3 is new, and x2 and m1 are no longer named by any entry.
    lesson.groups["jksc"] = {MakeEntry("e1", "k1", "x1", "2", "1"), MakeEntry("e4", "k1", "x3", "2", "2")};
    ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {}, {MakeExercise("x1", "1", 2), MakeExercise("x3", "1", 1)}));

    ClassResInfo loaded;
    ASSERT_TRUE(m_store->LoadClassRes("k1", "author", loaded));
    EXPECT_EQ("第二课（修订）", loaded.title);
    ASSERT_EQ(2u, loaded.groups["jksc"].size());
    EXPECT_EQ("e4", loaded.groups["jksc"][1]->id);
    // x1 is written again by the replacement, and its answer must survive that; deleting all
    // exercises first and inserting the new ones would lose it.
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1"));
    EXPECT_EQ(0, m_store->CountAnswers("x2", "c1", "k1", "1")) << "the exercise left the lesson";
    XTInfo gone;
    EXPECT_FALSE(m_store->LoadExercise("x2", gone));
    // The material goes because no entry names it any more.
    SCInfo material;
    EXPECT_FALSE(m_store->LoadMaterial("m1", material));
    XTInfo added;
    EXPECT_TRUE(m_store->LoadExercise("x3", added));
}

// A resource list that cannot be written leaves the stored list, its exercises and answers as they were.
TEST_F(DbCoursesTest, FailedReplacementKeepsTheStoredList)
{
    // Refuses one entry by its id and lets others through, so the failure comes from the database
    // in the middle of an otherwise valid replacement.
    ChangeFileAndReopen("CREATE TRIGGER refuse_entry BEFORE INSERT ON class_resourse WHEN new.id='bad'"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ClassResInfo lesson = Lesson("k1");
    lesson.groups["jksc"] = {MakeEntry("e1", "k1", "x1", "2", "1")};
    ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {}, {MakeExercise("x1", "1", 2)}));
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));

    ClassResInfo broken = Lesson("k1");
    broken.title = "changed";
    // The refused entry follows an acceptable one in the list, so work already done for e5 has to
    // be undone as well.
    broken.groups["jksc"] = {MakeEntry("e5", "k1", "x5", "2", "1"), MakeEntry("bad", "k1", "x6", "2", "2")};
    // The failure arrives as false and an error text, not as the exception that SaveAnswer lets
    // through.
    EXPECT_FALSE(m_store->ReplaceClassRes(broken, {}, {MakeExercise("x5", "1", 1)}));
    EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(L"refused"));

    ClassResInfo loaded;
    ASSERT_TRUE(m_store->LoadClassRes("k1", "author", loaded));
    EXPECT_EQ("第二课", loaded.title);
    ASSERT_EQ(1u, loaded.groups["jksc"].size());
    EXPECT_EQ("e1", loaded.groups["jksc"][0]->id);
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1"));
    XTInfo notKept;
    // x5 could be written without trouble, but it belongs to the failed list and must not remain.
    EXPECT_FALSE(m_store->LoadExercise("x5", notKept));
}

// An exercise of the new list that cannot be written fails the replacement as a whole.
TEST_F(DbCoursesTest, ExerciseThatCannotBeWrittenKeepsTheStoredList)
{
    // Here the entries themselves are acceptable and the refusal comes from the exercise table, so
    // the replacement must cover both tables in one unit.
    ChangeFileAndReopen("CREATE TRIGGER refuse_exercise BEFORE INSERT ON exercise WHEN new.id='x9'"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ClassResInfo lesson = Lesson("k1");
    lesson.groups["jksc"] = {MakeEntry("e1", "k1", "x1", "2", "1")};
    ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {}, {MakeExercise("x1", "1", 2)}));

    ClassResInfo changed = Lesson("k1");
    changed.title = "changed";
    changed.groups["jksc"] = {MakeEntry("e8", "k1", "x8", "2", "1"), MakeEntry("e9", "k1", "x9", "2", "2")};
    // The material m8 and the exercise x8 can both be written; only x9 is refused, and neither of
    // the others may be kept.
    EXPECT_FALSE(m_store->ReplaceClassRes(changed, {MakeMaterial("m8", "1")},
                                          {MakeExercise("x8", "1", 1), MakeExercise("x9", "1", 1)}));
    EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(L"refused"));

    ClassResInfo loaded;
    ASSERT_TRUE(m_store->LoadClassRes("k1", "author", loaded));
    EXPECT_EQ("第二课", loaded.title);
    ASSERT_EQ(1u, loaded.groups["jksc"].size());
    EXPECT_EQ("e1", loaded.groups["jksc"][0]->id);
    XTInfo notKept;
    EXPECT_FALSE(m_store->LoadExercise("x8", notKept));
    SCInfo material;
    EXPECT_FALSE(m_store->LoadMaterial("m8", material));
}

// A day's list fetched again writes over the stored lessons: what hangs off a lesson that stays (its
// resource list, exercises, answers and pending answer uploads) stays with it; a lesson that left the
// list takes its own rows along once its answers were sent, and the lessons of other days are not
// touched.
TEST_F(DbCoursesTest, RefetchedDayKeepsWhatHangsOffTheLessonsThatStay)
{
    // Gives a lesson one exercise, one answer and one upload state with status 1. The uid follows
    // MakeCourse's "author-kN" pattern so that the list belongs to the stored lesson. A failed
    // ASSERT_TRUE leaves only the lambda, not the test.
    const auto lessonWithAnAnswer = [this](const std::string& lessonId, const std::string& exerciseId) {
        ClassResInfo lesson = Lesson(lessonId);
        lesson.uid = "author-" + lessonId;
        lesson.groups["jksc"] = {MakeEntry("e-" + exerciseId, lessonId, exerciseId, "2", "1")};
        ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {}, {MakeExercise(exerciseId, "1", 2)}));
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", exerciseId, lessonId, "1", "A"), false));
        XtAnswerState upload;
        upload.xtid = exerciseId;
        upload.bjid = "c1";
        upload.kcid = lessonId;
        upload.sksylx = "1";
        upload.date = DayKey(0);
        upload.status = "1";
        ASSERT_TRUE(m_store->SaveAnswerUploadState(upload, true));
    };
    // Returns the exercise ids of the pending uploads, sorted so that the comparison does not
    // depend on the order in which the states load.
    const auto pendingUploads = [this]() {
        XtAnswerStateList states;
        EXPECT_TRUE(m_store->LoadAnswerUploadStates(states));
        std::vector<std::string> exercises;
        for (const auto& state : states)
            exercises.push_back(state->xtid);
        std::sort(exercises.begin(), exercises.end());
        return exercises;
    };
    ASSERT_TRUE(m_store->ReplaceCourses(
        "c1", "t1", DayKey(0), {MakeCourse("k1", "c1", DayKey(0), "t1"), MakeCourse("k2", "c1", DayKey(0), "t1")}));
    // k3 belongs to the next day key and is saved apart from the replaced day, as the witness that
    // a replacement reaches only its own day.
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k3", "c1", DayKey(1), "t1")}));
    lessonWithAnAnswer("k1", "x1");
    lessonWithAnAnswer("k2", "x2");
    lessonWithAnAnswer("k3", "x3");
    // The count is set before the day is fetched again, so the check for 7 below shows that it
    // outlives the replacement.
    ASSERT_TRUE(m_store->SetSubmitCount("k1", "author-k1", "7"));

    auto renamed = MakeCourse("k1", "c1", DayKey(0), "t1");
    renamed->title = "第一课（修订）";
    // Both lessons are listed again, one with a new title: nothing may be deleted, only the texts
    // updated.
    ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {renamed, MakeCourse("k2", "c1", DayKey(0), "t1")}));
    CourseList reloaded = Load(DayKey(0));
    ASSERT_EQ(2u, reloaded.size());
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1"));
    EXPECT_EQ(1, m_store->CountAnswers("x2", "c1", "k2", "1"));
    EXPECT_EQ((std::vector<std::string>{"x1", "x2", "x3"}), pendingUploads());
    ClassResInfo kept;
    ASSERT_TRUE(m_store->LoadClassRes("k1", "author-k1", kept));
    EXPECT_EQ(1u, kept.groups["jksc"].size());
    EXPECT_EQ("7", kept.tjrs) << "the submission count is not part of the list";
    // Looked up by id because this test says nothing about the order in which the two lessons
    // load.
    const auto k1 = std::find_if(reloaded.begin(), reloaded.end(), [](const auto& c) { return c->id == "k1"; });
    ASSERT_NE(reloaded.end(), k1);
    EXPECT_EQ("第一课（修订）", (*k1)->title) << "a lesson that stays takes the fetched texts";

    // Takes x1 off the pending uploads before k1 leaves the list, so that nothing of k1 is still
    // waiting to be sent when its rows are removed.
    XtAnswerState sent;
    sent.xtid = "x1";
    sent.bjid = "c1";
    sent.kcid = "k1";
    sent.sksylx = "1";
    sent.date = DayKey(0);
    sent.status = "2";
    ASSERT_TRUE(m_store->SaveAnswerUploadState(sent, true));
    // k2 stays, k4 is new and k1 is gone: the answers and exercise of x1 must disappear, while x2
    // and, on the other day, x3 keep their answers and pending uploads.
    ASSERT_TRUE(m_store->ReplaceCourses(
        "c1", "t1", DayKey(0), {MakeCourse("k2", "c1", DayKey(0), "t1"), MakeCourse("k4", "c1", DayKey(0), "t1")}));
    CourseList after = Load(DayKey(0));
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(0, m_store->CountAnswers("x1", "c1", "k1", "1")) << "k1 left the list";
    EXPECT_EQ(1, m_store->CountAnswers("x2", "c1", "k2", "1"));
    EXPECT_EQ(1, m_store->CountAnswers("x3", "c1", "k3", "1")) << "another day";
    EXPECT_EQ((std::vector<std::string>{"x2", "x3"}), pendingUploads());
    ClassResInfo gone;
    ASSERT_TRUE(m_store->LoadClassRes("k1", "author-k1", gone));
    // The load returns true for a missing list too, so the empty id is what shows the removal.
    EXPECT_EQ("", gone.id);
    XTInfo exercise;
    EXPECT_FALSE(m_store->LoadExercise("x1", exercise));
}

// A day's list that cannot be written whole leaves the stored one as it was.
TEST_F(DbCoursesTest, FailedDayReplacementKeepsTheStoredDay)
{
    ChangeFileAndReopen("CREATE TRIGGER refuse_lesson BEFORE INSERT ON class WHEN new.id='bad'"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_TRUE(m_store->ReplaceCourses(
        "c1", "t1", DayKey(0), {MakeCourse("k1", "c1", DayKey(0), "t1"), MakeCourse("k2", "c1", DayKey(0), "t1")}));
    auto renamed = MakeCourse("k1", "c1", DayKey(0), "t1");
    renamed->title = "changed";
    // The renamed k1 is acceptable and listed before the refused lesson, so its new title would
    // show if the replacement were not undone as a whole.
    EXPECT_FALSE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {renamed, MakeCourse("bad", "c1", DayKey(0), "t1")}));
    EXPECT_NE(std::wstring::npos, m_store->GetLastErrorText().find(L"refused"));

    CourseList loaded = Load(DayKey(0));
    ASSERT_EQ(2u, loaded.size());
    // This is the title MakeCourse gives; finding it on both lessons means that neither the rename
    // nor the removal of k2 took effect.
    for (const auto& course : loaded)
        EXPECT_EQ("第一课 'quoted'", course->title) << course->id;
}

// A lesson named more than once in a day's list is one row, whether it is new or already stored, and
// holds its last listing's texts.
TEST_F(DbCoursesTest, LessonListedRepeatedlyIsStoredOnce)
{
    const auto titled = [](const std::string& id, const std::string& title) {
        auto course = MakeCourse(id, "c1", DayKey(0), "t1");
        course->title = title;
        return course;
    };
    struct Case {
        const char* what;
        CourseList listed;
        std::map<std::string, std::string> stored;
    };
    // 200 rounds of 4 lessons make 800 listings that must end as 4 rows, each with the title of
    // the last round, 199.
    CourseList repeatedDay;
    for (int round = 0; round < 200; ++round) {
        for (const char* id : {"k1", "k2", "k3", "k4"})
            repeatedDay.push_back(titled(id, "round " + std::to_string(round)));
    }
    const Case cases[] = {
        {"a new lesson twice", {titled("k5", "first"), titled("k5", "second")}, {{"k5", "second"}}},
        {"a stored lesson twice",
         {titled("k1", "first"), titled("k2", "b"), titled("k1", "second")},
         {{"k1", "second"}, {"k2", "b"}}},
        {"the day two hundred times",
         repeatedDay,
         {{"k1", "round 199"}, {"k2", "round 199"}, {"k3", "round 199"}, {"k4", "round 199"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the day back to k1 and k2 before each case, so that k1 is already stored when the
        // case lists it and k5 is not.
        ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {titled("k1", "stored"), titled("k2", "b")}));
        ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), c.listed));
        std::map<std::string, std::string> stored;
        const CourseList loaded = Load(DayKey(0));
        for (const auto& course : loaded)
            stored[course->id] = course->title;
        // The map folds rows with the same id into one, so a lesson stored twice would show only
        // in this count.
        EXPECT_EQ(c.stored.size(), loaded.size());
        EXPECT_EQ(c.stored, stored);
    }
}

// An entry named more than once in a lesson's resource list, in one group or in two, is one row: at the
// place of its first listing, with the texts and group of its last. Entries without an id name nothing
// to merge and all stay.
TEST_F(DbCoursesTest, ResourceEntryListedRepeatedlyIsStoredOnce)
{
    // Each entry gets the same sort order, 1, so the order in which they load back must come from
    // their places in the list.
    const auto entry = [](const std::string& id, const std::string& zyid, const std::string& title) {
        auto made = MakeEntry(id, "k1", zyid, "2", "1");
        made->title = title;
        return made;
    };
    // For example, e1 "first", e2, e1 "second" becomes e1 "second", e2: the place comes from the
    // first listing and the text from the last. Listed in group a and then in b, e1 ends in b
    // ahead of e2, and group a is left without rows.
    struct Case {
        const char* what;
        std::map<std::string, MaterialList> listed;
        std::map<std::string, std::vector<std::string>> stored; // group -> "id zyid title", in order
    };
    // 600 listings of three ids, which must end as three rows in the order e1, e2, e3 with the
    // texts of round 199.
    MaterialList repeated;
    for (int round = 0; round < 200; ++round) {
        for (const char* id : {"e1", "e2", "e3"})
            repeated.push_back(entry(id, std::string("x") + id, "round " + std::to_string(round)));
    }
    const Case cases[] = {
        {"an entry twice in its group",
         {{"b", {entry("e1", "x1", "first"), entry("e2", "x2", "b"), entry("e1", "x1", "second")}}},
         {{"b", {"e1 x1 second", "e2 x2 b"}}}},
        {"an entry in two groups",
         {{"a", {entry("e1", "x1", "first")}}, {"b", {entry("e1", "x1", "second"), entry("e2", "x2", "b")}}},
         {{"b", {"e1 x1 second", "e2 x2 b"}}}},
        {"the list two hundred times",
         {{"b", repeated}},
         {{"b", {"e1 xe1 round 199", "e2 xe2 round 199", "e3 xe3 round 199"}}}},
        {"entries without an id",
         {{"b", {entry("", "x1", "one"), entry("", "x2", "two")}}},
         {{"b", {" x1 one", " x2 two"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClassResInfo lesson = Lesson("k1");
        lesson.groups = c.listed;
        // Replaces the list left by the case before. No exercises are passed, and the entries are
        // stored all the same, although their zyid then names nothing supplied here.
        ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {}, {}));
        ClassResInfo loaded;
        ASSERT_TRUE(m_store->LoadClassRes("k1", "author", loaded));
        // Rows are collected in vectors, so a doubled entry or a wrong order makes the comparison
        // fail; a group without rows adds no key.
        std::map<std::string, std::vector<std::string>> stored;
        for (const auto& group : loaded.groups) {
            for (const auto& row : group.second)
                stored[group.first].push_back(row->id + " " + row->zyid + " " + row->title);
        }
        EXPECT_EQ(c.stored, stored);
    }
}

} // namespace
