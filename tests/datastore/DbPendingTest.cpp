// Class card-receiver settings, projected photos and race results waiting for upload.

#include "tests/datastore/StoreFixture.h"

using namespace StoreTesting;

namespace {

// Checks three kinds of rows that the store keeps: card-receiver settings, projected photos and
// race records. Settings are replaced per class, photos are filtered and deleted by status, and
// race records may repeat until a delete removes them. Where rows are counted in the data file,
// the test calls Save first so that the count sees the latest changes.
class DbPendingTest : public StoreTest { };

TEST_F(DbPendingTest, ClassSettingsKeepOneRowPerClass)
{
    ClassSettings settings;
    settings.cardip = "old";
    // A class without a row makes the load return false and leaves the caller's settings as they
    // were.
    EXPECT_FALSE(m_store->LoadClassSettings("c1", settings));
    EXPECT_EQ("old", settings.cardip);

    settings.cardip = "192.168.1.20";
    settings.cardport = 1231;
    // The quote in the class id must survive saving, replacing and loading alike.
    ASSERT_TRUE(m_store->SaveClassSettings(settings, "c'1"));
    settings.cardip = "10.0.0.2";
    settings.cardport = 4000;
    ASSERT_TRUE(m_store->SaveClassSettings(settings, "c'1"));

    ClassSettings loaded;
    ASSERT_TRUE(m_store->LoadClassSettings("c'1", loaded));
    EXPECT_EQ("10.0.0.2", loaded.cardip);
    EXPECT_EQ(4000, loaded.cardport);
    m_store->Save();
    EXPECT_EQ(1, FileScalar("SELECT COUNT(*) FROM class_settings;"));

    // A row whose columns are NULL still counts as found; the load must overwrite "x" with an
    // empty text and 4000 with 0.
    ChangeFileAndReopen("UPDATE class_settings SET [cardip]=NULL, [cardport]=NULL;");
    loaded.cardip = "x";
    ASSERT_TRUE(m_store->LoadClassSettings("c'1", loaded));
    EXPECT_EQ("", loaded.cardip);
    EXPECT_EQ(0, loaded.cardport);
}

TEST_F(DbPendingTest, ProjectedPhotosUntilUploaded)
{
    // Status 1 means uploaded, so of these four photos 0, 2 and 3 are pending.
    const int statuses[] = {0, 1, 2, 3};
    for (int status : statuses) {
        ImgUploadInfo image;
        image.uid = "t1";
        image.classid = "c1";
        image.file = "photo" + std::to_string(status) + ".jpg";
        image.savepath = "D:\\照片\\";
        image.status = status;
        ASSERT_TRUE(m_store->SaveProjectedImage(image));
    }
    // An uploaded photo of another class: it must not appear in the pending list of "c1", yet the
    // later delete must take it too.
    ImgUploadInfo otherClass;
    otherClass.uid = "t1";
    otherClass.classid = "c2";
    otherClass.file = "x.jpg";
    otherClass.status = 1;
    ASSERT_TRUE(m_store->SaveProjectedImage(otherClass));

    ImgUploadList pending;
    ASSERT_TRUE(m_store->LoadPendingProjectedImages("t1", "c1", pending));
    ASSERT_EQ(3u, pending.size());
    EXPECT_EQ("photo0.jpg", pending[0]->file);
    EXPECT_EQ("D:\\照片\\", pending[0]->savepath);
    EXPECT_EQ(3, pending[2]->status);
    EXPECT_EQ("c1", pending[2]->classid);

    EXPECT_TRUE(m_store->SetProjectedImageStatus("t1", "c1", "photo0.jpg", 1));
    EXPECT_FALSE(m_store->SetProjectedImageStatus("t1", "c1", "none.jpg", 1));
    // The list still holds three entries from the first load; a size of 2 shows that loading
    // replaces its contents.
    ASSERT_TRUE(m_store->LoadPendingProjectedImages("t1", "c1", pending));
    EXPECT_EQ(2u, pending.size());

    // Five rows exist by now. Photos 0 and 1 of "c1" and the one of "c2" have status 1 and go,
    // leaving 2.
    ASSERT_TRUE(m_store->DeleteUploadedProjectedImages());
    m_store->Save();
    EXPECT_EQ(2, FileScalar("SELECT COUNT(*) FROM proj_imgs;")) << "uploaded photos of every class go";
}

TEST_F(DbPendingTest, RaceRecordsAreDeletedByAllTheirColumns)
{
    RaceRandomInfo race;
    race.uid = "s1";
    race.zyid = "x1";
    race.zytype = "2";
    race.classid = "c1";
    race.schoolid = "sc";
    race.kcid = "k1";
    race.type = "1";
    race.create_time = "1710469800";
    RaceRandomInfo pick = race;
    pick.type = "2";
    pick.uid = "O'Neil";
    ASSERT_TRUE(m_store->AddRaceRandomRecord(race));
    // The same record is stored twice on purpose: adding does not merge duplicates, and one delete
    // later removes both, taking the list from 3 to 1.
    ASSERT_TRUE(m_store->AddRaceRandomRecord(race));
    ASSERT_TRUE(m_store->AddRaceRandomRecord(pick));

    RaceRandomList records;
    ASSERT_TRUE(m_store->LoadRaceRandomRecords(records));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("x1", records[0]->zyid);
    EXPECT_EQ("1710469800", records[0]->create_time);
    EXPECT_EQ("O'Neil", records[2]->uid);

    ASSERT_TRUE(m_store->DeleteRaceRandomRecord(race));
    ASSERT_TRUE(m_store->LoadRaceRandomRecords(records));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("2", records[0]->type);
}

} // namespace
