// The store frame: creating and migrating the data file, the in-memory copy and its saves, the option
// row, the purge of old lessons, and what happens when the data file or folder is unusable.

#include "tests/datastore/StoreFixture.h"

#include "datastore/DataRoot.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace StoreTesting;
using TestSupport::TempFolder;

namespace {

// Lets wide paths and error texts go into gtest's narrow message streams as UTF-8, so a failure
// that names a non-ASCII path still reads correctly.
std::string Narrow(const std::wstring& text)
{
    return Utils::WideToUtf8(text);
}

// Reads the data file through a connection of its own, so it counts only the answers a save has
// written, not those the store under test still holds in memory.
int CountAnswersInFile(const std::wstring& path)
{
    return OpenRaw(path)->execScalar("SELECT COUNT(*) FROM exercise_answer;");
}

TEST(DbFileTest, FreshDataFolderGetsADatabaseBuiltFromTheScript)
{
    Utils::FixedNowScope now(FixedNow());
    TempFolder folder;
    const std::wstring path = folder.File(L"Olvix.db");
    {
        // The inner scope bounds the store's life. The option row is written when the store is
        // destroyed, so the checks after the closing brace need the store gone, while those inside
        // need it alive and the row still absent.
        CDbManager store(path);
        ASSERT_TRUE(store.IsOpened()) << Narrow(store.GetLastErrorText());
        EXPECT_TRUE(store.IsInMemory());
        ASSERT_TRUE(Utils::FileExists(path));

        // A second connection looks at the file while the store is still open: tables, triggers
        // and version are already on disk before any explicit save.
        auto file = OpenRaw(path);
        EXPECT_EQ(1028, file->execScalar("PRAGMA user_version;"));
        EXPECT_EQ(21, file->execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table';"));
        EXPECT_EQ(6, file->execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger';"));
        EXPECT_EQ(0, file->execScalar("SELECT COUNT(*) FROM option;"));

        int dayLower = 0, dayUpper = 0, interval = 0;
        // With no option row the call returns false but still fills all three outputs. They start
        // at 0 here, so the 30, 30 and 300000 checked below can only come from the call.
        EXPECT_FALSE(store.LoadOptions(dayLower, dayUpper, interval));
        EXPECT_EQ(30, dayLower);
        EXPECT_EQ(30, dayUpper);
        EXPECT_EQ(300000, interval);
    }
    // Leaving writes the option row for the first time.
    CppSQLite3Query row = OpenRaw(path)->execQuery("SELECT * FROM option;");
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(30, row.getIntField(0));
    EXPECT_EQ(30, row.getIntField(1));
    EXPECT_EQ(300000, row.getIntField(2));
}

// CreateFromScript yields a database that IsCurrentSchema accepts. The version is then set to 0 by
// hand, and the same tables are refused, so the check depends on user_version and not only on
// which tables exist.
TEST(DbFileTest, ScriptAloneLeavesTheVersionAtZero)
{
    CppSQLite3DB db;
    ASSERT_TRUE(CDbManager::CreateFromScript(db, ":memory:"));
    EXPECT_TRUE(CDbManager::IsCurrentSchema(db));
    db.execDML("PRAGMA user_version=0;");
    EXPECT_FALSE(CDbManager::IsCurrentSchema(db));
    // The first and last names pin the order of the list as well as its length, so a change of
    // order fails here even with 21 tables.
    const std::vector<std::string> tables = CDbManager::ListTables(db);
    ASSERT_EQ(21u, tables.size());
    EXPECT_EQ("class", tables.front());
    EXPECT_EQ("user_school", tables.back());
}

// Adds two helpers for the purge and day-list tests: one marks a lesson as in use, the other gives
// it an exercise, an answer and optionally an upload state. Both write to the store currently
// open, so they must run before the Save or ReplaceCourses whose effect is being tested.
class DbSaveTest : public StoreTest {
protected:
    // A lesson's exercise "x-<lesson>" with one student's answer and, unless `uploadStatus` is "", its
    // upload's state of that day.
    // The lesson shown when `shown`, then held and released as many times as given.
    void PutInUse(const std::string& lesson, bool shown, int holds, int releases)
    {
        if (shown)
            m_store->SetShownLesson(lesson);
        // Holds are counted, not flagged: 2 holds and 1 release leave the lesson held, while 1 and
        // 1 leave it free.
        for (int i = 0; i < holds; ++i)
            m_store->HoldLesson(lesson);
        for (int i = 0; i < releases; ++i)
            m_store->ReleaseLesson(lesson);
    }

    // Links an entry, an exercise, an answer and an upload state through the same lesson id. The
    // ASSERT macros return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void StoreAnsweredExercise(const std::string& lesson, const std::string& day, const char* uploadStatus)
    {
        // The tests rebuild this id to count the answers, so the prefix must match theirs: lesson
        // "sent" gets exercise "x-sent" and entry "e-sent".
        const std::string exercise = "x-" + lesson;
        ClassResInfo resources;
        resources.id = lesson;
        // The tests load the resources back under this same uid.
        resources.uid = "author";
        resources.groups["jksc"] = {MakeEntry("e-" + lesson, lesson, exercise, "2", "1")};
        ASSERT_TRUE(m_store->ReplaceClassRes(resources, {}, {MakeExercise(exercise, "1", 2)}));
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", exercise, lesson, "1", "A"), false));
        // The answer above is stored either way; only the upload state is left out. A lesson with
        // an answer but no such state does not count as having unsent answers, which is why the
        // "untouched" cases are purged. The pointer is dereferenced, so it must not be null.
        if (*uploadStatus == '\0')
            return;
        XtAnswerState upload;
        upload.xtid = exercise;
        upload.bjid = "c1";
        upload.kcid = lesson;
        upload.sksylx = "1";
        upload.date = day;
        // In the purge cases "1" keeps an otherwise removable lesson, because its answers still
        // wait to be sent, and "2" lets it go.
        upload.status = uploadStatus;
        ASSERT_TRUE(m_store->SaveAnswerUploadState(upload, true));
    }
};

TEST_F(DbSaveTest, SavedCopySurvivesAReopen)
{
    ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s1", "x1", "k1", "1", "A"), false));
    EXPECT_EQ(0, CountAnswersInFile(m_dbPath)) << "rows live in memory until a save";
    ASSERT_TRUE(m_store->Save()) << Narrow(m_store->GetLastErrorText());
    EXPECT_EQ(1, CountAnswersInFile(m_dbPath));

    // The new store object has to get its rows from the file, so the count below proves the whole
    // way out to disk and back into memory.
    ReopenStore();
    EXPECT_EQ(1, m_store->CountAnswers("x1", "c1", "k1", "1"));
}

TEST_F(DbSaveTest, WhatWasWrittenJustBeforeLeavingIsInTheFile)
{
    // Each pass uses another student id, s0 to s4, so the five answers are separate rows and not
    // five versions of one.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_store->SaveAnswer(MakeAnswer("s" + std::to_string(i), "x1", "k1", "1", "B"), false));
    // No Save is called before this: closing the store must write the pending rows by itself.
    CloseStore();
    EXPECT_EQ(5, CountAnswersInFile(m_dbPath));
}

TEST_F(DbSaveTest, OptionRowIsReadOnceAndWrittenBackWithDefaultsForZeros)
{
    struct Case {
        const char* row;
        int dayLower, dayUpper, interval;
    } cases[] = {
        {"INSERT INTO option VALUES (0, 0, 0);", 30, 30, 300000},
        {"INSERT INTO option VALUES (5, 7, 1000);", 5, 7, 1000},
        {"INSERT INTO option VALUES (NULL, 12, NULL);", 30, 12, 300000},
    };
    // Each value is defaulted on its own. The third row (NULL, 12, NULL) keeps its 12 and gets 30
    // and 300000 for the other two, and closing the store writes exactly those numbers back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The store must be closed before the row is planted. It works on a copy in memory and
        // writes its options on closing, so a row changed underneath an open store would be
        // neither read nor kept.
        CloseStore();
        // The old row is deleted first because closing the store has just written one, and the
        // test reads only the first row it finds.
        OpenRaw(m_dbPath)->execDML((std::string("DELETE FROM option;") + c.row).c_str());
        OpenStore();
        int dayLower = 0, dayUpper = 0, interval = 0;
        // True here means that a row exists, even one holding only zeros; compare the false that a
        // fresh file gives.
        EXPECT_TRUE(m_store->LoadOptions(dayLower, dayUpper, interval));
        EXPECT_EQ(c.dayLower, dayLower);
        EXPECT_EQ(c.dayUpper, dayUpper);
        EXPECT_EQ(c.interval, interval);
        CloseStore();
        CppSQLite3Query row = OpenRaw(m_dbPath)->execQuery("SELECT * FROM option;");
        ASSERT_FALSE(row.eof());
        EXPECT_EQ(c.dayLower, row.getIntField(0));
        EXPECT_EQ(c.dayUpper, row.getIntField(1));
        EXPECT_EQ(c.interval, row.getIntField(2));
        // Each pass begins by closing the store, so it is opened again here for the next one.
        OpenStore();
    }
}

TEST_F(DbSaveTest, PurgeKeepsLessonsInsideTheWindowOfDays)
{
    // Both ends of the window are inclusive. The day key 30 days back stays, while that number
    // minus 1 goes; the key 30 days ahead stays, and that number plus 1 goes. The conversion
    // relies on DayKey giving a plain number, as std::stoll throws otherwise.
    const long long lower = std::stoll(DayKey(-30));
    const long long upper = std::stoll(DayKey(30));
    struct Case {
        // Text that is not a day key counts as outside the window, even a readable date written
        // with dashes, so such lessons are removed and do not linger.
        std::string date;
        bool stays;
    } cases[] = {
        {DayKey(-30), true},
        {std::to_string(lower - 1), false},
        {DayKey(0), true},
        {DayKey(30), true},
        {std::to_string(upper + 1), false},
        {"not a date", false},
        {"", false},
        {"2024-03-15", false},
    };
    CourseList courses;
    // The date is part of the id, which keeps the eight lessons distinct although they share class
    // and teacher.
    for (const Case& c : cases)
        courses.push_back(MakeCourse("lesson-" + c.date, "c1", c.date, "t1"));
    ASSERT_TRUE(m_store->SaveCourses(courses));
    ASSERT_TRUE(m_store->PurgeOldCourses(30, 30));
    for (const Case& c : cases) {
        CourseList loaded;
        // The load succeeds even when it finds nothing, so the size of the list, not the return
        // value, tells whether the lesson survived.
        ASSERT_TRUE(m_store->LoadCourses("c1", "t1", c.date, loaded));
        EXPECT_EQ(c.stays ? 1u : 0u, loaded.size()) << "date '" << c.date << "'";
    }
}

// An old lesson stays while it holds answers that the web service has not received yet, while the
// teacher has it open, or while it is held (an answering run's lesson, which another tab than the one
// shown may have started): the purge would take its exercises and answers along. Sent, it goes.
TEST_F(DbSaveTest, PurgeKeepsOldLessonsWithUnsentAnswersTheLessonShownAndTheLessonsHeld)
{
    // Each row differs in what could keep the lesson. "sent" and "held" both have their answers
    // sent, so the hold alone explains why only the second stays; "held and released" shows that a
    // finished hold leaves no trace.
    struct Case {
        const char* lesson;
        const char* uploadStatus; // "" for a lesson with no answer set
        bool shown;
        int holds;
        int releases;
        bool stays;
    } cases[] = {
        {"unsent", "1", false, 0, 0, true},
        {"sent", "2", false, 0, 0, false},
        {"shown", "", true, 0, 0, true},
        {"untouched", "", false, 0, 0, false},
        {"held", "2", false, 1, 0, true},
        {"held twice, released once", "", false, 2, 1, true},
        {"held and released", "", false, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Forty days back is outside the default window of 30, so the date alone would remove
        // every one of these lessons.
        ASSERT_TRUE(m_store->SaveCourses({MakeCourse(c.lesson, "c1", DayKey(-40), "t1")}));
        ASSERT_NO_FATAL_FAILURE(StoreAnsweredExercise(c.lesson, DayKey(-40), c.uploadStatus));
        // The marks must be set before Save below, because Save runs the purge and decides then
        // which lessons are in use.
        PutInUse(c.lesson, c.shown, c.holds, c.releases);
    }
    ASSERT_TRUE(m_store->Save());
    // Reopening makes the checks read what reached the file and not what the old copy in memory
    // held.
    ReopenStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        CourseList lessons;
        ASSERT_TRUE(m_store->LoadCourses("c1", "t1", DayKey(-40), lessons));
        // The surviving lessons share class, teacher and day, so the list holds several and each
        // one is looked up by its id.
        const bool listed = std::any_of(lessons.begin(), lessons.end(), [&](const std::shared_ptr<CourseInfo>& lesson) {
            return lesson->id == c.lesson;
        });
        EXPECT_EQ(c.stays, listed);
        const std::string exercise = std::string("x-") + c.lesson;
        EXPECT_EQ(c.stays ? 1 : 0, m_store->CountAnswers(exercise, "c1", c.lesson, "1"));
        ClassResInfo resources;
        // The return value is left unchecked because a purged lesson has nothing to load. The size
        // of the group decides: indexing a missing group creates an empty one, which gives the 0
        // expected for a purged lesson.
        m_store->LoadClassRes(c.lesson, "author", resources);
        EXPECT_EQ(c.stays ? 1u : 0u, resources.groups["jksc"].size()) << "the lesson's exercises open";
    }
}

// Materials whose lesson no row names (its row purged while the lesson window still listed its day, and
// the materials fetched again) would stay for good with their exercises and answers: they go as an old
// lesson goes, on the same terms.
TEST_F(DbSaveTest, PurgeTakesTheMaterialsOfLessonsNoRowNames)
{
    // The "gone-" lessons get materials but no class row, while "listed" gets a row dated today.
    // Its answers are sent and nobody uses it, so only that row keeps it; the others need an
    // unsent answer, the shown mark or a hold.
    struct Case {
        const char* lesson;
        bool listed;
        const char* uploadStatus;
        bool shown;
        bool held;
        bool stays;
    } cases[] = {
        {"gone-sent", false, "2", false, false, false},  {"gone-untouched", false, "", false, false, false},
        {"gone-unsent", false, "1", false, false, true}, {"gone-shown", false, "", true, false, true},
        {"gone-held", false, "2", false, true, true},    {"listed", true, "2", false, false, true},
    };
    for (const Case& c : cases) {
        if (c.listed)
            ASSERT_TRUE(m_store->SaveCourses({MakeCourse(c.lesson, "c1", DayKey(0), "t1")}));
        // The materials are dated today as well, so a recent date alone does not save materials
        // that no class row names.
        ASSERT_NO_FATAL_FAILURE(StoreAnsweredExercise(c.lesson, DayKey(0), c.uploadStatus));
        if (c.shown)
            m_store->SetShownLesson(c.lesson);
        if (c.held)
            m_store->HoldLesson(c.lesson);
    }
    ASSERT_TRUE(m_store->Save());
    ReopenStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        const std::string exercise = std::string("x-") + c.lesson;
        EXPECT_EQ(c.stays ? 1 : 0, m_store->CountAnswers(exercise, "c1", c.lesson, "1"));
        ClassResInfo resources;
        m_store->LoadClassRes(c.lesson, "author", resources);
        EXPECT_EQ(c.stays ? 1u : 0u, resources.groups["jksc"].size()) << "the lesson's exercises open";
    }
    // Six exercises went in and two go, those of "gone-sent" and "gone-untouched". The total also
    // catches leftover rows that the lookups by lesson above would miss.
    EXPECT_EQ(4, FileScalar("SELECT COUNT(*) FROM exercise;"));
}

// The service's list of a day may drop a lesson the teacher still has open in a tab or runs an answering
// run on before its first answer: the lesson keeps its row, its list and its exercises until it is no longer
// in use, as through a purge, and goes with the next list after that.
TEST_F(DbSaveTest, AFetchedDayListThatDropsALessonInUseKeepsItUntilItIsReleased)
{
    // These cases have no upload state, so unsent answers play no part and only the shown mark or
    // an open hold can keep a lesson.
    const struct {
        const char* lesson;
        bool shown;
        int holds;
        int releases;
        bool stays;
    } cases[] = {
        {"shown", true, 0, 0, true},
        {"held", false, 1, 0, true},
        {"held twice, released once", false, 2, 1, true},
        {"held and released", false, 1, 1, false},
        {"untouched", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_store->SaveCourses({MakeCourse(c.lesson, "c1", DayKey(0), "t1")}));
        ASSERT_NO_FATAL_FAILURE(StoreAnsweredExercise(c.lesson, DayKey(0), ""));
        PutInUse(c.lesson, c.shown, c.holds, c.releases);
    }
    // The new list covers the same class, teacher and day but names only "other", so each lesson
    // stored above is one the service has dropped.
    ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {MakeCourse("other", "c1", DayKey(0), "t1")}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lesson);
        CourseList lessons;
        ASSERT_TRUE(m_store->LoadCourses("c1", "t1", DayKey(0), lessons));
        const bool listed = std::any_of(lessons.begin(), lessons.end(), [&](const std::shared_ptr<CourseInfo>& lesson) {
            return lesson->id == c.lesson;
        });
        EXPECT_EQ(c.stays, listed);
        ClassResInfo resources;
        m_store->LoadClassRes(c.lesson, "author", resources);
        EXPECT_EQ(c.stays ? 1u : 0u, resources.groups["jksc"].size()) << "the lesson's exercises open";
    }

    // Once nothing uses them, the next list of the day takes them.
    m_store->SetShownLesson("");
    // One release each is enough: "held" goes from 1 to 0, and "held twice, released once" had one
    // hold left.
    m_store->ReleaseLesson("held");
    m_store->ReleaseLesson("held twice, released once");
    ASSERT_TRUE(m_store->ReplaceCourses("c1", "t1", DayKey(0), {MakeCourse("other", "c1", DayKey(0), "t1")}));
    CourseList lessons;
    ASSERT_TRUE(m_store->LoadCourses("c1", "t1", DayKey(0), lessons));
    // Just "other" remains, so the lessons kept the first time were only postponed, not exempted
    // for good.
    ASSERT_EQ(1u, lessons.size());
    EXPECT_EQ("other", lessons.front()->id);
}

TEST_F(DbSaveTest, SaveRunsThePurgeFirst)
{
    // The two lessons lie on either side of the default window: 40 days back is outside it,
    // tomorrow inside. No purge is called here, so the missing row must be the work of Save.
    ASSERT_TRUE(
        m_store->SaveCourses({MakeCourse("old", "c1", DayKey(-40), "t1"), MakeCourse("new", "c1", DayKey(1), "t1")}));
    ASSERT_TRUE(m_store->Save());
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM class;"));
    // The total alone would also pass if the wrong lesson had been removed, hence the second count
    // by id.
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM class WHERE [id]='new';"));
}

// An older file is read into a database built from the current script, by column name.
TEST(DbMigrationTest, OlderFilesAreMigratedAndKeepTheirRows)
{
    // None of the three equals the current 1028: one is lower, one is higher, and the one without
    // a statement leaves SQLite's default of 0. All go through the same migration.
    const char* const versions[] = {"PRAGMA user_version=1027;", "", "PRAGMA user_version=2000;"};
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        Utils::FixedNowScope now(FixedNow());
        TempFolder folder;
        const std::wstring path = folder.File(L"Olvix.db");
        {
            // The scope ends this connection's life before the store opens the same file.
            auto old = OpenRaw(path);
            old->execDML(
                // Columns in another order, one column the new schema dropped, two it added (`localurl`,
                // and `xd`, which is NOT NULL without a default).
                "CREATE TABLE student ([card] CHAR(30), [nickname] CHAR(10), [uid] CHAR(30) NOT NULL,"
                " [classid] CHAR(30), [realname] CHAR(255), [username] CHAR(255), [gradeid] CHAR(10),"
                " [face] CHAR(255), [face_md5] CHAR(255), [verification] CHAR(10));"
                "INSERT INTO student VALUES ('123', 'nick', 's1', 'c1', '李雷', 'lilei', '7', NULL, '', '1');"
                "INSERT INTO student VALUES ('456', 'x', 's2', 'c1', 'O''Neil', 'oneil', '7', 'f', 'm', '1');"
                "CREATE TABLE legacy_notes ([text] CHAR(20));"
                "INSERT INTO legacy_notes VALUES ('gone');"
                "CREATE TABLE login_log ([email] CHAR(255), [username] CHAR(255), [realname] CHAR(255),"
                " [password] CHAR(255), [is_record] TINYINT(1), [is_autologin] TINYINT(1));"
                "INSERT INTO login_log VALUES ('a@b.c', 'teacher', '老师', 'pw', 1, 0);"
                "CREATE TABLE option ([daylower] CHAR, [dayupper] CHAR, [save_interval] CHAR);");
            if (*version != '\0')
                old->execDML(version);
        }

        // The constructor does the migration, so the loads below already read the new schema
        // without any further call.
        CDbManager store(path);
        ASSERT_TRUE(store.IsOpened()) << Narrow(store.GetLastErrorText());
        EXPECT_TRUE(store.IsInMemory());

        StudentList students;
        ASSERT_TRUE(store.LoadStudents("c1", students, false));
        ASSERT_EQ(2u, students.size());
        EXPECT_EQ("s1", students[0]->uid);
        EXPECT_EQ("李雷", students[0]->realname);
        EXPECT_EQ("lilei", students[0]->username);
        EXPECT_EQ("123", students[0]->card);
        EXPECT_EQ("", students[0]->xd);
        EXPECT_EQ("", students[0]->face) << "a NULL is copied as the empty text";
        // The old row holds an apostrophe, written as '' in the SQL above. It must come through as
        // one character, which a copy that pasted values unescaped into SQL would break.
        EXPECT_EQ("O'Neil", students[1]->realname);
        EXPECT_EQ("s2", store.FindStudentByCard("c1", "456"));

        LoginLogList logs;
        ASSERT_TRUE(store.LoadLoginLogs(logs));
        ASSERT_EQ(1u, logs.size());
        EXPECT_EQ("pw", logs[0]->password);
        EXPECT_TRUE(logs[0]->is_record);
        EXPECT_FALSE(logs[0]->is_curuser) << "a column the old file lacks holds the empty text";

        // Tables the old file lacked are there and empty.
        ImgUploadList images;
        EXPECT_TRUE(store.LoadPendingProjectedImages("u", "c", images));
        EXPECT_TRUE(images.empty());

        // The file itself is untouched until the first save.
        EXPECT_EQ(1, OpenRaw(path)->execScalar("SELECT COUNT(*) FROM legacy_notes;"));
        // This save replaces the old content as a whole: the file takes on version 1028, and the
        // table unknown to the new schema disappears with its row.
        ASSERT_TRUE(store.Save());
        auto saved = OpenRaw(path);
        EXPECT_EQ(1028, saved->execScalar("PRAGMA user_version;"));
        EXPECT_EQ(0, saved->execScalar("SELECT COUNT(*) FROM sqlite_master WHERE name='legacy_notes';"));
        EXPECT_EQ(2, saved->execScalar("SELECT COUNT(*) FROM student;"));
    }
}

TEST(DbMigrationTest, CopyTableSkipsTablesTheNewSchemaLacksAndEmptyTables)
{
    CppSQLite3DB target;
    ASSERT_TRUE(CDbManager::CreateFromScript(target, ":memory:"));
    CppSQLite3DB source;
    source.open(":memory:");
    // Two different reasons to skip: "gone" has a row but no counterpart in the target, while
    // "upd_stulist" has a counterpart but no rows.
    source.execDML("CREATE TABLE gone ([a] INT); INSERT INTO gone VALUES (1);"
                   "CREATE TABLE upd_stulist ([uid] CHAR(30));");
    EXPECT_FALSE(CDbManager::CopyTable(target, source, "gone"));
    EXPECT_FALSE(CDbManager::CopyTable(target, source, "upd_stulist"));
    // A skipped table is not a failed migration: the whole still succeeds although CopyTable
    // returned false for both tables.
    EXPECT_TRUE(CDbManager::MigrateDatabase(target, source));
}

// A data file that is not a sound database is kept whole under a time-stamped name beside itself, the
// user is told once, and a fresh database keeps the session's work.
TEST(DbUnusableFileTest, DamagedFilesAreKeptAsideAndAFreshDatabaseServesTheSession)
{
    std::string validDatabase;
    {
        TempFolder folder;
        const std::wstring path = folder.File(L"full.db");
        auto db = OpenRaw(path);
        db->execDML("CREATE TABLE t ([text] CHAR(200)); CREATE INDEX ti ON t ([text]);");
        // 3000 rows of 200 characters make about 600,000 bytes in the table, and the index holds
        // the text again. The file thus spans many pages, and cutting it in half really loses
        // some.
        db->execDML("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                    " INSERT INTO t SELECT printf('%0200d', i) FROM n;");
        // Closed before the bytes are read, so that the file is complete and no longer in use.
        db->close();
        validDatabase = TempFolder::Read(path);
        ASSERT_GT(validDatabase.size(), 100000u);
    }
    // The bytes come from a formula, so they look random but are the same in each run: index 0
    // gives 13, index 1 gives 7932 % 251 = 151.
    std::string garbage(8192, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    struct Case {
        const char* name;
        // The last two cases begin with a genuine SQLite header, which is 100 bytes long, so a
        // check of the file's first bytes alone would take them for sound databases.
        std::string contents;
    } cases[] = {
        {"text file", std::string(5000, 'x')},
        {"garbage", garbage},
        {"truncated database", validDatabase.substr(0, validDatabase.size() / 2)},
        {"header only", validDatabase.substr(0, 100)},
    };
    // The frozen clock makes the name of the kept file predictable: its suffix is this moment
    // written as date and time.
    Utils::FixedNowScope now(FixedNow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_TRUE(folder.Write(L"Olvix.db", c.contents));
        const std::wstring path = folder.File(L"Olvix.db");
        const std::wstring kept = path + L".damaged-20240315-103000";
        // Created before the store, because the notice is raised while the store's constructor
        // runs.
        NoticeRecorder notices;
        {
            CDbManager store(path);
            ASSERT_TRUE(store.IsOpened()) << Narrow(store.GetLastErrorText());
            EXPECT_TRUE(store.IsInMemory());
            // The store is open and usable, yet its error text is set: it carries the name of the
            // kept file, so success must not be judged by an empty text.
            const std::wstring error = store.GetLastErrorText();
            EXPECT_NE(std::wstring::npos, error.find(kept)) << Narrow(error);
            EXPECT_EQ(c.contents, TempFolder::Read(kept)) << "the damaged bytes are kept as they were";
            ASSERT_EQ(1u, notices.Notices().size());
            EXPECT_NE(std::wstring::npos, notices.Notices()[0].find(path));
            EXPECT_NE(std::wstring::npos, notices.Notices()[0].find(kept));
            EXPECT_TRUE(store.SaveAnswer(MakeAnswer("s", "x", "k", "1", "A"), true));
        }
        EXPECT_EQ(1, CountAnswersInFile(path)) << "the session's answers reach the fresh file";
        EXPECT_EQ(c.contents, TempFolder::Read(kept));
        // Counted again after the store has closed: the final save raises no second notice.
        EXPECT_EQ(1u, notices.Notices().size());
    }
}

// Damage found twice within a second keeps both files; one that cannot be moved stays where it is.
TEST(DbUnusableFileTest, EveryDamagedFileIsKept)
{
    // With the clock frozen both damaged files ask for the same name, so the second has to take
    // the "-2" ending and must not overwrite the first.
    Utils::FixedNowScope now(FixedNow());
    TempFolder folder;
    const std::wstring path = folder.File(L"Olvix.db");
    NoticeRecorder notices;
    const std::string damaged[] = {std::string(3000, 'a'), std::string(3000, 'b')};
    for (const std::string& contents : damaged) {
        ASSERT_TRUE(folder.Write(L"Olvix.db", contents));
        // The store is destroyed at the end of each pass, which frees the path so the next damaged
        // content can replace the fresh database left there.
        CDbManager store(path);
        EXPECT_TRUE(store.IsOpened());
    }
    EXPECT_EQ(damaged[0], TempFolder::Read(path + L".damaged-20240315-103000"));
    EXPECT_EQ(damaged[1], TempFolder::Read(path + L".damaged-20240315-103000-2"));
    EXPECT_EQ(2u, notices.Notices().size());

    ASSERT_TRUE(folder.Write(L"Olvix.db", damaged[0]));
    // The handle shares reading and writing but not deletion. Windows therefore lets the store
    // read the file and find the damage but refuses to rename it, which is the case wanted here.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    {
        CDbManager store(path);
        // When the damaged file cannot be moved, the store stays closed and does not build a fresh
        // database over it.
        EXPECT_FALSE(store.IsOpened());
        EXPECT_NE(std::wstring::npos, store.GetLastErrorText().find(L"left unchanged"));
    }
    CloseHandle(held);
    EXPECT_EQ(damaged[0], TempFolder::Read(path));
    EXPECT_FALSE(Utils::FileExists(path + L".damaged-20240315-103000-3"));
    // The third notice shows that the user is told even when nothing could be moved.
    EXPECT_EQ(3u, notices.Notices().size());
}

TEST(DbUnusableFileTest, NoUsableDataFolderMeansNoDatabaseAnywhere)
{
    TempFolder folder;
    // A plain file stands where the third path expects a folder, so that folder can neither be
    // found nor created.
    ASSERT_TRUE(folder.Write(L"plainfile", "not a folder"));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring inCurrentFolder = std::wstring(current) + L"\\Olvix.db";
    // A file already there would make the last check of this test meaningless. A bare file name
    // must not end up in the current folder.
    ASSERT_FALSE(Utils::FileExists(inCurrentFolder));

    const std::wstring paths[] = {L"", L"Olvix.db", folder.File(L"plainfile\\Olvix.db")};
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(Narrow(path));
        CDbManager store(path);
        EXPECT_FALSE(store.IsOpened());
        EXPECT_FALSE(store.GetLastErrorText().empty());
        UserInfo user;
        EXPECT_FALSE(store.FindUser(user, "anyone"));
        // The failed call replaces the text left by the constructor with the general one for a
        // closed store.
        EXPECT_EQ(L"Not opened.", store.GetLastErrorText());
    }
    EXPECT_FALSE(Utils::FileExists(inCurrentFolder));
}

TEST(DbUnusableFileTest, EveryOperationOfAClosedStoreFailsWithNotOpened)
{
    CDbManager store(L"");
    AnswerInfo answer = MakeAnswer("s", "x", "k", "1", "A");
    StudentList students;
    CourseList courses;
    ClassResInfo res;
    res.tjrs = "7";
    XTInfo exercise;
    ClassSettings settings;
    // These values, like tjrs above, are planted so that a failed call that cleared or overwrote
    // its outputs would show.
    int a = 5, b = 5;
    // The lambdas capture by reference, so all of them run against the same closed store and the
    // same output objects, which are inspected after the loop.
    const std::vector<std::pair<const char*, std::function<bool()>>> failures = {
        {"SaveAnswer", [&] { return store.SaveAnswer(answer, true); }},
        {"LoadStudents", [&] { return store.LoadStudents("c1", students, true); }},
        {"ReplaceStudents", [&] { return store.ReplaceStudents({MakeStudent("s", "c", "1")}, "c", nullptr); }},
        {"LoadCourses", [&] { return store.LoadCourses("c", "t", "d", courses); }},
        {"LoadClassRes", [&] { return store.LoadClassRes("k", "u", res); }},
        {"SaveExercise", [&] { return store.SaveExercise(exercise); }},
        {"CountCorrectAnswers", [&] { return store.CountCorrectAnswers("x", "c", "k", "1", a, b); }},
        {"SaveClassSettings", [&] { return store.SaveClassSettings(settings, "c"); }},
        {"SetCourseListSyncState", [&] { return store.SetCourseListSyncState("u", "c", "d", 1); }},
        {"PurgeOldCourses", [&] { return store.PurgeOldCourses(30, 30); }},
        {"Save", [&] { return store.Save(); }},
    };
    for (const auto& failure : failures) {
        EXPECT_FALSE(failure.second()) << failure.first;
        EXPECT_EQ(L"Not opened.", store.GetLastErrorText()) << failure.first;
    }
    // These calls return a value and no success flag, so on a closed store they give the same 0 or
    // empty text as a search without a match.
    EXPECT_EQ(0, store.CountAnswers("x", "c", "k", "1"));
    EXPECT_EQ("", store.FindStudentByCardNumber("c", 1));
    EXPECT_EQ(0, store.GetCourseListSyncState("u", "c", "d"));
    EXPECT_EQ("7", res.tjrs) << "LoadClassRes leaves tjrs as it was";
    EXPECT_EQ(5, a) << "outputs stay untouched";
}

// The process's store: one instance however many threads ask first, on the data root's "Olvix.db". Only
// a process of its own (the death test's child) is sure that no earlier case made the store already; the
// child exits with the count of checks that failed, each told on stderr.
int CheckTheFirstStoreOfAProcess()
{
    int failed = 0;
    // Counts failures and carries on, so one run reports all of them; the count becomes the exit
    // code that the death test compares with 0.
    auto check = [&failed](bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failed;
        }
    };
    // The test changes a real value of the current user's registry, so the old one is read first
    // and put back at the end.
    const wchar_t key[] = L"software\\Olvix\\";
    wchar_t saved[1024] = {};
    // The size is in bytes. It leaves out the last wchar_t of the zeroed buffer, 2046 of 2048
    // bytes, so the text always ends with a terminator.
    DWORD savedSize = sizeof(saved) - sizeof(wchar_t);
    const bool hadValue =
        RegGetValueW(HKEY_CURRENT_USER, key, L"CacheRoot", RRF_RT_REG_SZ, nullptr, saved, &savedSize) == ERROR_SUCCESS;

    {
        TempFolder folder;
        // A root without a final backslash still gives one separator before the file name.
        check(WriteCacheRootValue(folder.Path()), "the data root is written");
        const std::wstring expected = folder.Path() + L"\\Olvix.db";
        check(expected == GetDbFilePathNoCreate(), "the file path, not created");
        check(expected == GetDbFilePath(), "the file path");

        std::vector<CDbManager*> seen(8, nullptr);
        std::vector<std::thread> threads;
        // Each thread writes only its own element of a vector that no longer changes size, so no
        // lock is needed. The index is captured by value because the loop goes on changing it.
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = CDbManager::GetInstance(); });
        // All threads are joined before any pointer is read.
        for (std::thread& thread : threads)
            thread.join();
        for (CDbManager* instance : seen)
            check(seen[0] == instance, "every thread gets the one instance");
        // Eight null pointers would also be equal to each other, so this is checked separately,
        // and the checks that follow dereference the pointer only when it is set.
        check(seen[0] != nullptr, "there is an instance");
        if (seen[0]) {
            check(seen[0] == CDbManager::GetInstanceLocked(), "the locked accessor gives the same instance");
            check(expected == seen[0]->GetDbPath(), "the instance is on the data root's file");
            check(seen[0]->IsOpened(), "the instance is open");
        }
        check(Utils::FileExists(expected), "the file exists");
    }

    // A value that was not there before is deleted, not left pointing at the temporary folder.
    if (hadValue)
        WriteCacheRootValue(saved);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"CacheRoot");
    return failed;
}

TEST(DbSingletonDeathTest, OneInstanceOnTheDataRootFile)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The checks run in the child, which exits with the number that failed, so only 0 passes.
    EXPECT_EXIT(std::exit(CheckTheFirstStoreOfAProcess()), ::testing::ExitedWithCode(0), "");
}

} // namespace
