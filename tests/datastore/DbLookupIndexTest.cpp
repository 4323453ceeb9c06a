// The store finds a lesson's row, its list and the list's entries, a material, an exercise and an
// exercise's options through indexes, so that a list of tens of thousands of entries, or a day of
// thousands of lessons, costs no more than its length; a data file written without them gains them when
// the store opens it, and keeps its rows, once each.

#include "tests/datastore/StoreFixture.h"

#include <sstream>
#include <string>

using namespace StoreTesting;

namespace {

const char* const kLookupIndexes[] = {
    "class_id",    "class_attach_id",      "class_resourse_kcid", "class_resourse_zyid",
    "exercise_id", "exercise_option_xtid", "material_id"};

// How a row of a query plan reads `table`: "SEARCH" or "SCAN"; empty when the row is about something else.
std::string HowPlanReads(const std::string& detail, const std::string& table)
{
    std::istringstream words(detail);
    std::string how;
    std::string name;
    words >> how >> name;
    // Older libraries write "SEARCH TABLE name".
    if (name == "TABLE")
        words >> name;
    return name == table ? how : std::string();
}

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
        lesson.title = "第一课";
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
                         "DROP INDEX IF EXISTS [class_id]; DROP INDEX IF EXISTS [class_attach_id];"
                         "INSERT INTO class_attach SELECT * FROM class_attach WHERE [id]='k1';"
                         "UPDATE class_attach SET [title]='second' WHERE rowid=(SELECT MAX(rowid) FROM class_attach);"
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
        EXPECT_EQ(1, FileCount("class_attach WHERE [id]='k1'"));
        EXPECT_EQ(1, FileCount("class_attach WHERE [id]='k1' AND [title]='第一课'")) << "the first list stays";
        EXPECT_EQ(3, FileCount("class_resourse WHERE [kcid]='k1'")) << "with its entries";
        EXPECT_EQ(1, FileCount("sqlite_master WHERE [type]='trigger' AND [name]='sync_resourses'"));
        EXPECT_EQ(1, FileCount("sqlite_master WHERE [type]='trigger' AND [name]='syn_answer_optins'"));
    }
}

TEST_F(DbLookupIndexTest, EveryLookUpByIdSearchesAnIndex)
{
    ASSERT_NO_FATAL_FAILURE(StoreAnsweredLesson());
    CloseStore();
    // The store's own statements, and what a lesson row's deletion runs for it: the table each looks up by
    // an id is searched by index. A text id against the integer column `kcid` must still use its index.
    struct Lookup {
        const char* statement;
        const char* table;
    } lookups[] = {
        {"SELECT * FROM class_resourse WHERE [kcid]=('k1') ORDER BY CAST([sort] AS INT);", "class_resourse"},
        {"SELECT * FROM class_resourse WHERE [kcid]=('7001') ORDER BY CAST([sort] AS INT);", "class_resourse"},
        {"DELETE FROM class_resourse WHERE [kcid]=('7001') AND rowid<=3;", "class_resourse"},
        {"SELECT [update_time] FROM material WHERE [id]=('m1') LIMIT 1;", "material"},
        {"SELECT [serverpath],[savepath],[savename],[filetype],[filesize] FROM material WHERE [id] =('m1') LIMIT 1;",
         "material"},
        {"SELECT * FROM exercise WHERE [id]=('x1') LIMIT 1;", "exercise"},
        {"SELECT * FROM exercise_option WHERE [xtid]=('x1');", "exercise_option"},
        {"DELETE FROM exercise_option WHERE [xtid]=('x1');", "exercise_option"},
        {"SELECT [tjrs] FROM class  WHERE [id]=('k1') AND [uid]=('author-k1');", "class"},
        {"UPDATE class SET [tjrs]=('3') WHERE [id]=('k1') AND [uid]=('author-k1');", "class"},
        {"SELECT COUNT(*) FROM class_attach WHERE [id]=('k1') AND [uid]=('t1');", "class_attach"},
        {"SELECT * FROM class_attach WHERE [id]=('k1') AND [uid]=('t1');", "class_attach"},
        {"DELETE FROM class_attach WHERE [id]=('k1') AND [uid]=('t1');", "class_attach"},
        {"DELETE FROM [class_attach] WHERE [id] = 'k1' AND NOT EXISTS (SELECT 1 FROM [class] WHERE [id] = 'k1');",
         "class_attach"},
        {"DELETE FROM [class_attach] WHERE [id] = 'k1' AND NOT EXISTS (SELECT 1 FROM [class] WHERE [id] = 'k1');",
         "class"},
        {"DELETE FROM class_attach WHERE NOT EXISTS (SELECT 1 FROM class WHERE [id]=class_attach.[id]);", "class"},
    };
    auto file = OpenRaw(m_dbPath);
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(std::string(lookup.statement) + " on " + lookup.table);
        CppSQLite3Query plan = file->execQuery((std::string("EXPLAIN QUERY PLAN ") + lookup.statement).c_str());
        bool searched = false;
        for (; !plan.eof(); plan.nextRow()) {
            const std::string detail = plan.getStringField("detail");
            const std::string how = HowPlanReads(detail, lookup.table);
            EXPECT_NE("SCAN", how) << detail;
            searched = searched || (how == "SEARCH" && detail.find(" INDEX ") != std::string::npos);
        }
        EXPECT_TRUE(searched);
    }
}

// A list stored as the lesson window stores it is written over; one stored again beside it would show
// each entry twice.
TEST_F(DbLookupIndexTest, ALessonsListIsHeldOnceHoweverItIsStoredAgain)
{
    ASSERT_NO_FATAL_FAILURE(StoreAnsweredLesson());
    ClassResInfo again;
    again.id = "k1";
    again.uid = "t1";
    again.groups["jksc"] = {MakeEntry("e1", "k1", "m1", "1", "1")};
    EXPECT_FALSE(m_store->SaveClassRes(again));
    ClassResInfo loaded;
    ASSERT_TRUE(m_store->LoadClassRes("k1", "t1", loaded));
    EXPECT_EQ("第一课", loaded.title);
    EXPECT_EQ(3u, loaded.groups["jksc"].size());
    CloseStore();
    EXPECT_EQ(1, FileCount("class_attach WHERE [id]='k1'"));
}

} // namespace
