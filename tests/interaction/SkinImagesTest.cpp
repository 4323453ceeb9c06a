/*
 * Checks the shared set of skin pictures: that there is one instance, which indices answer, what
 * dimensions the pictures have, and that the default face reaches students loaded from a database.
 * The tests work on the same process-wide instance, and GDI+ is started once before the first of
 * them.
 */
#include "WidgetTestSupport.h"

#include "datastore/DbManager.h"
#include "interaction/InteractSkinImages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class SkinImagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WidgetTest::EnsureGdiplus(); }
};

TEST_F(SkinImagesTest, TwoThreadsAskingAtOnceShareOneInstance)
{
    InteractSkinImages* seen[2] = {nullptr, nullptr};
    // Each thread writes its own slot and the slots are read only after both joins, so the test
    // needs no lock. Creation itself is contended only if nothing in the process asked for the
    // instance earlier.
    std::thread first([&seen]() { seen[0] = InteractSkinImages::GetInstance(); });
    std::thread second([&seen]() { seen[1] = InteractSkinImages::GetInstance(); });
    first.join();
    second.join();
    EXPECT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], InteractSkinImages::GetInstance());
}

TEST_F(SkinImagesTest, EveryPictureLoadsFromTheGeneratedFolderAndOnlyIndicesInRangeAnswer)
{
    InteractSkinImages* images = InteractSkinImages::GetInstance();
    for (unsigned index = 0; index < InteractSkinImages::kCount; ++index)
        EXPECT_TRUE(images->Get(index)) << index;
    EXPECT_FALSE(images->Get(52));
    // Converted to unsigned, -1 is the largest value there is, so an upper bound check alone turns
    // it away.
    EXPECT_FALSE(images->Get(static_cast<unsigned>(-1)));
    // One file, two bitmaps.
    ASSERT_TRUE(images->Get(25) && images->Get(40));
    EXPECT_NE(images->Get(25), images->Get(40));
    EXPECT_EQ(images->Get(25)->GetWidth(), images->Get(40)->GetWidth());
}

TEST_F(SkinImagesTest, PicturesHaveTheShapesTheirUsersCutThemInto)
{
    InteractSkinImages* images = InteractSkinImages::GetInstance();
    // Tool-bar strips of four square-ish states, the hide-all toggle of eight.
    for (unsigned index : {1u, 2u, 3u, 8u, 9u, 24u, 27u, 28u, 30u, 31u, 37u, 38u}) {
        auto image = images->Get(index);
        ASSERT_TRUE(image) << index;
        EXPECT_EQ(0u, image->GetWidth() % 4) << index;
        // Each state is as wide as the strip is high: a strip 176 wide must be 44 high.
        EXPECT_EQ(image->GetHeight(), image->GetWidth() / 4) << index;
    }
    EXPECT_EQ(images->Get(36)->GetHeight(), images->Get(36)->GetWidth() / 8);
    EXPECT_GE(images->Get(39)->GetWidth(), 260u); // the clock's text columns reach 248
    EXPECT_EQ(0u, images->Get(42)->GetWidth() % 3); // nine-grid slices
}

TEST_F(SkinImagesTest, AStudentWithoutAPictureGetsTheDefaultFace)
{
    // Declared before the store, so it outlives the store whose file lies in it.
    TestSupport::TempFolder folder;
    CDbManager store(folder.File(L"Olvix.db"));
    ASSERT_TRUE(store.IsOpened());
    auto student = std::make_shared<StudentInfo>();
    student->uid = "s1";
    student->realname = "张三";
    student->classid = "c1";
    ASSERT_TRUE(store.ReplaceStudents(StudentList{student}, "c1", nullptr));

    InteractSkinImages::InstallDefaultStudentFace();
    StudentList loaded;
    const bool ok = store.LoadStudents("c1", loaded, true);
    // The provider is static and would stay in force for later tests. It is removed before the
    // load result is asserted, because a failed ASSERT leaves the test at once.
    CDbManager::SetDefaultFaceProvider(nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(1u, loaded.size());
    ASSERT_TRUE(loaded[0]->face_image);
    EXPECT_EQ(InteractSkinImages::GetInstance()->Get(InteractSkinImages::kDefaultFace), loaded[0]->face_image);
}

} // namespace
