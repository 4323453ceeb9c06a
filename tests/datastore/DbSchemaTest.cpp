// The schema's delete triggers on a small fixture: two lessons of a class that share one material; the
// run of lesson k1's exercise is not sent yet, lesson k2's answer is.

#include "tests/datastore/StoreFixture.h"

using namespace StoreTesting;

namespace {

class DbCascadeTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Lesson k1: material m-shared, exercise x1. Lesson k2: material m-shared, exercise x2.
        ASSERT_TRUE(
            m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1"), MakeCourse("k2", "c1", DayKey(0), "t1")}));
        ASSERT_TRUE(m_store->SaveMaterials({MakeMaterial("m-shared", "1")}));
        ASSERT_TRUE(m_store->SaveExercises({MakeExercise("x1", "1", 3), MakeExercise("x2", "1", 2)}));
        ASSERT_TRUE(m_store->SaveClassRes(Lesson("k1", "x1")));
        ASSERT_TRUE(m_store->SaveClassRes(Lesson("k2", "x2")));
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x2", "k2", "1", "B"), false));
        XtAnswerState state;
        state.xtid = "x1";
        state.bjid = "c1";
        state.kcid = "k1";
        state.sksylx = "1";
        state.status = "1";
        ASSERT_TRUE(m_store->SaveAnswerUploadState(state, false));
        ASSERT_TRUE(m_store->SetCourseListSyncState("t1", "c1", DayKey(0), 1));
        ASSERT_TRUE(m_store->SetClassResSyncState("t1", "c1", "k1", DayKey(0), 1));
    }

    static ClassResInfo Lesson(const std::string& lessonId, const std::string& exerciseId)
    {
        ClassResInfo lesson;
        lesson.id = lessonId;
        lesson.uid = "author-" + lessonId;
        lesson.title = "课 " + lessonId;
        lesson.groups["jksc"] = {MakeEntry(lessonId + "-e1", lessonId, "m-shared", "1", "1"),
                                 MakeEntry(lessonId + "-e2", lessonId, exerciseId, "2", "2")};
        return lesson;
    }

    int Count(const char* table, const char* condition)
    {
        m_store->Save();
        return FileScalar((std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + condition + ";").c_str());
    }
};

// An exercise whose answers the web service does not hold yet stays with its options, answers and
// upload state until they are sent.
TEST_F(DbCascadeTest, DeletingALessonRemovesWhatHangsOffItButUnsentAnswers)
{
    ASSERT_TRUE(m_store->DeleteCourses("c1", "t1", DayKey(0)));

    EXPECT_EQ(0, Count("class_attach", "1"));
    EXPECT_EQ(0, Count("class_resourse", "1"));
    EXPECT_EQ(0, Count("upd_courselist", "1"));
    EXPECT_EQ(0, Count("upd_classres", "1"));
    EXPECT_EQ(0, Count("material", "1"));
    EXPECT_EQ(0, Count("exercise", "[id]='x2'"));
    EXPECT_EQ(0, Count("exercise_option", "[xtid]='x2'"));
    EXPECT_EQ(0, Count("exercise_answer", "[xtid]='x2'"));
    EXPECT_EQ(1, Count("exercise", "[id]='x1'"));
    EXPECT_EQ(3, Count("exercise_option", "[xtid]='x1'"));
    EXPECT_EQ(1, Count("exercise_answer", "[xtid]='x1'"));
    EXPECT_EQ(1, Count("upd_answer", "[xtid]='x1'"));
}

TEST_F(DbCascadeTest, SharedMaterialGoesWithTheLastLessonThatNamesIt)
{
    ASSERT_TRUE(m_store->DeleteClassRes("k1", "author-k1"));

    EXPECT_EQ(0, Count("class_resourse", "[kcid]='k1'"));
    EXPECT_EQ(2, Count("class_resourse", "[kcid]='k2'"));
    EXPECT_EQ(1, Count("material", "[id]='m-shared'"));
    // Not sent yet: kept.
    EXPECT_EQ(1, Count("exercise", "[id]='x1'"));
    EXPECT_EQ(1, Count("exercise_answer", "[xtid]='x1'"));
    EXPECT_EQ(1, Count("upd_answer", "[xtid]='x1'"));
    EXPECT_EQ(0, Count("upd_classres", "[kcid]='k1'"));
    EXPECT_EQ(1, Count("exercise", "[id]='x2'"));
    EXPECT_EQ(2, Count("exercise_option", "[xtid]='x2'"));
    EXPECT_EQ(1, Count("exercise_answer", "[xtid]='x2'"));

    ASSERT_TRUE(m_store->DeleteClassRes("k2", "author-k2"));
    EXPECT_EQ(0, Count("material", "1"));
    EXPECT_EQ(0, Count("exercise", "[id]='x2'"));
}

// One lesson may stand in the lists of several days or classes: its resource list goes with the last.
TEST_F(DbCascadeTest, ALessonRowOfAnotherDayKeepsTheSharedResourceList)
{
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(1), "t1")}));
    ASSERT_TRUE(m_store->DeleteCourses("c1", "t1", DayKey(0)));
    EXPECT_EQ(1, Count("class", "[id]='k1'"));
    EXPECT_EQ(1, Count("class_attach", "[id]='k1'"));
    EXPECT_EQ(2, Count("class_resourse", "[kcid]='k1'"));
    EXPECT_EQ(0, Count("class_attach", "[id]='k2'"));
}

TEST_F(DbCascadeTest, TextDefaultsOfZeroAreStoredAsText)
{
    ASSERT_TRUE(m_store->SaveOptions(0, 0, 0));
    m_store->Save();
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM class WHERE [tjrs]='0' AND [id]='k1';"));
    EXPECT_EQ(2, FileScalar("SELECT COUNT(*) FROM exercise_answer WHERE [flag]='0';"));
    auto file = OpenRaw(m_dbPath);
    file->execDML("INSERT INTO option DEFAULT VALUES;");
    EXPECT_EQ(1, file->execScalar("SELECT COUNT(*) FROM option WHERE [daylower]='0' AND typeof([daylower])='text';"));
}

} // namespace
