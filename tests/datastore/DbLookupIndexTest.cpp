// The store finds a lesson's entries, a material, an exercise and an exercise's options through
// indexes, so that a list of tens of thousands of entries costs no more than its length; a data file
// written without them gains them when the store opens it, and keeps its rows, once each.

#include "tests/datastore/StoreFixture.h"

#include <string>

using namespace StoreTesting;

namespace {

const char* const kLookupIndexes[] = {"class_resourse_kcid", "class_resourse_zyid", "exercise_id",
                                      "exercise_option_xtid", "material_id"};

class DbLookupIndexTest : public StoreTest {
protected:
    // Today's lesson k1 with materials m1 and m2 and exercise x1 of three options, answered by one student.
    // The lesson's row comes first, as the lesson window stores it: a save's purge takes materials no row names.
    void StoreAnsweredLesson()
    {
        ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1")}));
        ClassResInfo lesson;
        lesson.id = "k1";
        lesson.uid = "t1";
        lesson.groups["jksc"] = {MakeEntry("e1", "k1", "m1", "1", "1"), MakeEntry("e2", "k1", "m2", "1", "2"),
                                 MakeEntry("e3", "k1", "x1", "2", "3")};
        ASSERT_TRUE(m_store->ReplaceClassRes(lesson, {MakeMaterial("m1", "1"), MakeMaterial("m2", "1")},
                                             {MakeExercise("x1", "1", 3)}));
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));
    }

    int FileCount(const std::string& from) { return FileScalar(("SELECT COUNT(*) FROM " + from + ";").c_str()); }
};

TEST_F(DbLookupIndexTest, AFileWrittenWithoutTheIndexesGainsThemAndKeepsItsRowsOnceEach)
{
    // An earlier build wrote the file of the same version without the indexes, or an older version
    // (migrated); with no lock, two of its writers could each store a material or an exercise anew.
    struct Case {
        const char* what;
        const char* version;
    } cases[] = {
        {"same version, an earlier build", ""},
        {"older version", "PRAGMA user_version=1027;"},
    };
    int fileNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseStore();
        m_dbPath = m_folder.File(L"case" + std::to_wstring(++fileNumber) + L".db");
        OpenStore();
        ASSERT_NO_FATAL_FAILURE(StoreAnsweredLesson());
        ChangeFileAndReopen(
            (std::string("DROP INDEX IF EXISTS [class_resourse_kcid]; DROP INDEX IF EXISTS [class_resourse_zyid];"
                         "DROP INDEX IF EXISTS [exercise_id];"
                         "DROP INDEX IF EXISTS [exercise_option_xtid]; DROP INDEX IF EXISTS [material_id];"
                         "INSERT INTO material SELECT * FROM material WHERE [id]='m1';"
                         "UPDATE material SET [title]='second' WHERE rowid=(SELECT MAX(rowid) "
                         "FROM material);"
                         "INSERT INTO exercise SELECT * FROM exercise WHERE [id]='x1';") +
             c.version)
                .c_str());
        EXPECT_TRUE(m_store->IsInMemory());
        ASSERT_TRUE(m_store->Save()) << Utils::WideToUtf8(m_store->GetLastErrorText());

        for (const char* index : kLookupIndexes) {
            EXPECT_EQ(1, FileCount("sqlite_master WHERE [type]='index' AND [name]='" + std::string(index) + "'"))
                << index;
        }
        EXPECT_EQ(1, FileCount("material WHERE [id]='m1'"));
        EXPECT_EQ(1, FileCount("material WHERE [id]='m1' AND [title]='课件 m1'")) << "the first row stays";
        EXPECT_EQ(1, FileCount("material WHERE [id]='m2'"));
        EXPECT_EQ(1, FileCount("exercise WHERE [id]='x1'"));
        EXPECT_EQ(3, FileCount("exercise_option WHERE [xtid]='x1'")) << "the options stay with the exercise";
        EXPECT_EQ(1, FileCount("exercise_answer WHERE [xtid]='x1'")) << "and so does its answer";
        EXPECT_EQ(3, FileCount("class_resourse WHERE [kcid]='k1'"));
        EXPECT_EQ(1, FileCount("sqlite_master WHERE [type]='trigger' AND [name]='syn_answer_optins'"));
    }
}

TEST_F(DbLookupIndexTest, EveryLookUpByIdSearchesAnIndex)
{
    ASSERT_NO_FATAL_FAILURE(StoreAnsweredLesson());
    CloseStore();
    // The store's own statements: a text id against the integer column `kcid` must still use its index.
    const char* const lookups[] = {
        "SELECT * FROM class_resourse WHERE [kcid]=('k1') ORDER BY CAST([sort] AS INT);",
        "SELECT * FROM class_resourse WHERE [kcid]=('7001') ORDER BY CAST([sort] AS INT);",
        "DELETE FROM class_resourse WHERE [kcid]=('7001') AND rowid<=3;",
        "SELECT [update_time] FROM material WHERE [id]=('m1') LIMIT 1;",
        "SELECT [serverpath],[savepath],[savename],[filetype],[filesize] FROM material WHERE [id] =('m1') LIMIT 1;",
        "SELECT * FROM exercise WHERE [id]=('x1') LIMIT 1;",
        "SELECT * FROM exercise_option WHERE [xtid]=('x1');",
        "DELETE FROM exercise_option WHERE [xtid]=('x1');",
    };
    auto file = OpenRaw(m_dbPath);
    for (const char* lookup : lookups) {
        SCOPED_TRACE(lookup);
        CppSQLite3Query plan = file->execQuery((std::string("EXPLAIN QUERY PLAN ") + lookup).c_str());
        ASSERT_FALSE(plan.eof());
        const std::string detail = plan.getStringField("detail");
        EXPECT_EQ(0u, detail.find("SEARCH")) << detail;
        EXPECT_NE(std::string::npos, detail.find(" INDEX ")) << detail;
    }
}

} // namespace
