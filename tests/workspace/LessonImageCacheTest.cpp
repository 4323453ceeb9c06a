// The lesson pictures by name: ".jpg" before ".png", a file that is no picture falls back to the other
// extension, and only the names the cache knows are loaded.

#include "shell/LessonImageCache.h"

#include "foundation/AppInfo.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <string>

namespace {

TEST(LessonImageCacheTest, JpgFirstThenPngAndOnlyKnownNames)
{
    DrawingTest::EnsureGdiplus();
    const std::wstring skins = Utils::GetAppFolder() + L"Skins\\Lesson\\";
    TestSupport::TempFolder folder;
    // The assertion returns from the lambda only, which must therefore return void: a failed copy
    // is reported with its target name and the test runs on.
    auto copy = [&](const wchar_t* from, const wchar_t* to) {
        ASSERT_TRUE(CopyFileW((skins + from).c_str(), folder.File(to).c_str(), FALSE)) << to;
    };
    // "语文" gets a narrow picture as .jpg and the wide strip as .png, so the width alone tells
    // which file was loaded. The .jpg holds a PNG's bytes: the extension sets the order of the
    // search, not the format.
    copy(L"语文.png", L"语文.jpg");
    copy(L"翻课程上.png", L"语文.png");
    copy(L"英语.png", L"英语.png");
    copy(L"翻课程上.png", L"地理.png");
    ASSERT_TRUE(folder.Write(L"地理.jpg", "no picture"));
    // A good picture under a name the cache does not know, so that the null expected below comes
    // from the name and not from a missing file.
    copy(L"语文.png", L"数学.png");

    const LessonImageCache cache(folder.Path() + L"\\");
    const auto chinese = cache.Find(L"语文");
    ASSERT_TRUE(chinese);
    EXPECT_LT(chinese->GetWidth(), 400u) << "the .jpg, not the page-button strip";
    EXPECT_TRUE(cache.Find(L"英语"));
    const auto geography = cache.Find(L"地理");
    ASSERT_TRUE(geography);
    EXPECT_GT(geography->GetWidth(), 400u) << "the .png behind a broken .jpg";
    EXPECT_FALSE(cache.Find(L"数学")) << "not a name of the cache";
    EXPECT_FALSE(cache.Find(L"历史"));
    EXPECT_FALSE(cache.Find(L""));
}

TEST(LessonImageCacheTest, ProgramFolderHoldsTheCardAndColumnPictures)
{
    DrawingTest::EnsureGdiplus();
    const LessonImageCache& cache = LessonImageCache::Instance();
    for (const wchar_t* name :
         {L"所有课程", L"翻课程上", L"翻课程下", L"讲课背景", L"课程", L"作业", L"语文", L"英语"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_TRUE(cache.Find(name));
    }
    const auto frame = cache.Find(L"讲课背景");
    ASSERT_TRUE(frame);
    // An odd width could not be cut into two frames of equal whole pixels.
    EXPECT_EQ(0u, frame->GetWidth() % 2) << "two frames side by side";
    EXPECT_EQ(cache.Find(L"翻课程上")->GetHeight(), cache.Find(L"翻课程下")->GetHeight());
}

} // namespace
