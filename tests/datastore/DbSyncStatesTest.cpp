// Whether a day's lessons and a lesson's resources were fetched during this run.

#include "tests/datastore/StoreFixture.h"

using namespace StoreTesting;

namespace {

class DbSyncStatesTest : public StoreTest { };

TEST_F(DbSyncStatesTest, StatesAreWrittenReadAndResetAtTheNextStart)
{
    // A state that was never written reads as 0, the same value that a reset gives.
    EXPECT_EQ(0, m_store->GetCourseListSyncState("t1", "c1", DayKey(0)));
    EXPECT_EQ(0, m_store->GetClassResSyncState("t1", "c1", "k1", DayKey(0)));
    // The same key is written twice: 1 must replace -1, and the file must hold a single row for it
    // afterwards.
    ASSERT_TRUE(m_store->SetCourseListSyncState("t1", "c1", DayKey(0), -1));
    ASSERT_TRUE(m_store->SetCourseListSyncState("t1", "c1", DayKey(0), 1));
    ASSERT_TRUE(m_store->SetClassResSyncState("t1", "c1", "k1", DayKey(0), 1));
    ASSERT_TRUE(m_store->SetClassResSyncState("t1", "c1", "k2", DayKey(0), -1));
    EXPECT_EQ(1, m_store->GetCourseListSyncState("t1", "c1", DayKey(0)));
    // The day is part of the key, so a mark for one day says nothing about the next.
    EXPECT_EQ(0, m_store->GetCourseListSyncState("t1", "c1", DayKey(1)));
    EXPECT_EQ(1, m_store->GetClassResSyncState("t1", "c1", "k1", DayKey(0)));
    EXPECT_EQ(-1, m_store->GetClassResSyncState("t1", "c1", "k2", DayKey(0)));
    m_store->Save();
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM upd_courselist;"));

    // The marks were saved to the file, so the zeros below come from the reset when the store
    // opens, not from lost rows.
    ReopenStore();
    EXPECT_EQ(0, m_store->GetCourseListSyncState("t1", "c1", DayKey(0)));
    EXPECT_EQ(0, m_store->GetClassResSyncState("t1", "c1", "k1", DayKey(0)));
    EXPECT_EQ(0, m_store->GetClassResSyncState("t1", "c1", "k2", DayKey(0)));
}

TEST_F(DbSyncStatesTest, DuplicateRowsAreAllUpdated)
{
    // Two rows with the same key are written straight into the file, which the table allows.
    // Setting the state must reach both: if one kept another value, a later read could return
    // either.
    ChangeFileAndReopen("INSERT INTO upd_classres VALUES ('t1', 'c1', 'k1', 'd', 5);"
                        "INSERT INTO upd_classres VALUES ('t1', 'c1', 'k1', 'd', 6);");
    ASSERT_TRUE(m_store->SetClassResSyncState("t1", "c1", "k1", "d", 1));
    m_store->Save();
    EXPECT_EQ(2, FileScalar("SELECT COUNT(*) FROM upd_classres WHERE [state]=1;"));
    EXPECT_EQ(1, m_store->GetClassResSyncState("t1", "c1", "k1", "d"));
}

TEST_F(DbSyncStatesTest, DeletingListsRemovesTheirMarks)
{
    ASSERT_TRUE(m_store->SaveCourses({MakeCourse("k1", "c1", DayKey(0), "t1")}));
    ClassResInfo lesson;
    lesson.id = "k1";
    lesson.uid = "author";
    ASSERT_TRUE(m_store->SaveClassRes(lesson));
    ASSERT_TRUE(m_store->SetCourseListSyncState("t1", "c1", DayKey(0), 1));
    ASSERT_TRUE(m_store->SetClassResSyncState("t1", "c1", "k1", DayKey(0), 1));
    // A mark for the same lesson under another first key, class and day. Deleting the lesson's
    // resources must remove it too, as they are gone for everyone.
    ASSERT_TRUE(m_store->SetClassResSyncState("t2", "c9", "k1", DayKey(3), 1));

    ASSERT_TRUE(m_store->DeleteClassRes("k1", "author"));
    EXPECT_EQ(0, m_store->GetClassResSyncState("t1", "c1", "k1", DayKey(0)));
    EXPECT_EQ(0, m_store->GetClassResSyncState("t2", "c9", "k1", DayKey(3)));
    // The mark of the day's lesson list is separate: it outlives the deletion of one lesson's
    // resources and goes only with the list itself, deleted next.
    EXPECT_EQ(1, m_store->GetCourseListSyncState("t1", "c1", DayKey(0)));

    ASSERT_TRUE(m_store->DeleteCourses("c1", "t1", DayKey(0)));
    EXPECT_EQ(0, m_store->GetCourseListSyncState("t1", "c1", DayKey(0)));
}

} // namespace
