/*
 * Checks the addresses a browser is given for course materials. Two table tests pin the escaping
 * rules, one for paths in the cache and one for server addresses, which differ in how they treat a
 * percent sign. The fixture test then stores a material, puts a file, an error page or nothing at
 * its cache path, and follows MakeBrowserMaterialUrl to the cached file, the server file or a
 * player page that names one of the two. It relies on CacheTest for the temporary root, the store
 * and the local server.
 */
#include "datastore/BrowserMaterials.h"

#include "datastore/CachedFiles.h"
#include "foundation/StringUtils.h"
#include "tests/datastore/CacheFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using CacheTesting::CacheTest;
using TestSupport::TempFolder;

namespace {

TEST(BrowserMaterialsTest, ACachedFileUrlEncodesWhatTheBrowserWouldReadAsAddressSyntax)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* url;
    };
    // A path is plain text, so a percent sign in it is data: a file really named %20.txt comes out
    // as %2520.txt. Backslashes turn into slashes, while Chinese characters and = ; [ ] stay as
    // they are.
    const Case cases[] = {
        {L"C:\\课堂\\clip.mp4", L"file:///C:/课堂/clip.mp4"},
        {L"C:\\a b\\c.mp3", L"file:///C:/a%20b/c.mp3"},
        {L"C:\\SC\\7\\100% 真#1?.mp4", L"file:///C:/SC/7/100%25%20真%231%3F.mp4"},
        {L"C:\\x\\%20.txt", L"file:///C:/x/%2520.txt"},
        {L"C:\\x\\a&b+c=d;e.zip", L"file:///C:/x/a%26b%2Bc=d;e.zip"},
        {L"C:\\x\\[a]^{b}`c'd.zip", L"file:///C:/x/[a]%5E%7Bb%7D%60c'd.zip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.url, BuildCachedFileUrl(c.path)) << Utils::WideToUtf8(c.path);
}

TEST(BrowserMaterialsTest, AServerAddressEncodesWhatAnAddressMayNotHoldAndKeepsItsSyntaxAndEscapes)
{
    struct Case {
        const wchar_t* address;
        const wchar_t* url;
    };
    // Unlike in a path, a percent sign followed by two hex digits is an escape here and stays, so
    // %2f is not encoded twice. In %zz%4 neither sign qualifies, z being no hex digit and 4
    // standing alone, so each becomes %25.
    const Case cases[] = {
        // A quote would end the browser's quoted argument and make the rest switches of its own.
        {L"http://h/sc/a.zip\" --renderer-cmd-prefix=\"calc.exe",
         L"http://h/sc/a.zip%22%20--renderer-cmd-prefix=%22calc.exe"},
        {L"http://h/sc/a b<c>\\d^e`f{g}|h.mp4", L"http://h/sc/a%20b%3Cc%3E%5Cd%5Ee%60f%7Bg%7D%7Ch.mp4"},
        {L"http://h/sc/a\tb\r\nc\x7f.txt", L"http://h/sc/a%09b%0D%0Ac%7F.txt"},
        {L"http://h:80/d/f.php?x=1&y=[2]#top", L"http://h:80/d/f.php?x=1&y=[2]#top"},
        {L"http://h/sc/%E6%96%87%20a%2fb.ppt", L"http://h/sc/%E6%96%87%20a%2fb.ppt"},
        {L"http://h/sc/100%.zip", L"http://h/sc/100%25.zip"},
        {L"http://h/sc/%zz%4", L"http://h/sc/%25zz%254"},
        {L"http://h/sc/%", L"http://h/sc/%25"},
        {L"http://h/files/文件 一.ppt", L"http://h/files/文件%20一.ppt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.url, EscapeServerAddress(c.address)) << Utils::WideToUtf8(c.address);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // Binary mode writes line ends untranslated, so the file's length is that of `bytes`.
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

// Id, title and type must be those of the stored row, because the cache path is worked out from
// them.
CourseResPtr ResOf(const SCInfo& material)
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = material.id;
    res->zyqf = "1";
    res->title = Utils::Utf8ToWide(material.title).c_str();
    res->fileType = Utils::Utf8ToWide(material.filetype).c_str();
    res->fileSize = material.filesize;
    return res;
}

TEST_F(CacheTest, ABrowserMaterialOpensItsCachedFileOrTheServerFileAndAVideoThroughItsPlayerPage)
{
    struct Case {
        const char* id;
        const char* title;
        const char* type;
        // What the cache holds: nothing, the file, or an HTML error page in its place.
        enum { kNone, kFile, kErrorPage } cached;
        bool video;
    };
    const Case cases[] = {
        {"bm-video", "100% 真#1?", ".mp4", Case::kFile, true},
        {"bm-video-remote", "远程视频", ".wmv", Case::kNone, true},
        {"bm-audio", "朗读 第1段", ".mp3", Case::kFile, false},
        {"bm-zip", "资料包", ".zip", Case::kNone, false},
        {"bm-broken", "坏文件", ".txt", Case::kErrorPage, false},
    };
    for (const Case& c : cases) {
        const SCInfo material = StoreMaterial(c.id, c.title, c.type, 100);
        const CourseResPtr res = ResOf(material);
        const std::wstring path = GetCourseResCachePath(*res);
        ASSERT_FALSE(path.empty()) << c.id;
        if (c.cached == Case::kFile) {
            // 100 bytes match the size stored for the material, so this counts as the complete
            // file.
            ASSERT_TRUE(WriteBytes(path, std::string(100, 'v'))) << c.id;
        } else if (c.cached == Case::kErrorPage) {
            // 28 bytes of markup against a stored size of 100: the address must lead to the server
            // although a file lies at the cache path.
            ASSERT_TRUE(WriteBytes(path, "<!DOCTYPE html><html></html>")) << c.id;
        }
        const std::wstring target =
            c.cached == Case::kFile ? BuildCachedFileUrl(path) : Utils::Utf8ToWide(m_server.Url("/sc/") + c.id);

        std::wstring url;
        ASSERT_TRUE(MakeBrowserMaterialUrl(*res, url)) << c.id;
        if (!c.video) {
            EXPECT_EQ(target, url) << c.id;
            continue;
        }
        EXPECT_EQ(path + L".html", url) << c.id;
        const std::string page = TempFolder::Read(url);
        EXPECT_NE(std::string::npos, page.find("\"" + Utils::WideToUtf8(target) + "\"")) << c.id << page;
        // Stepping over the dot makes video/wmv out of .wmv.
        EXPECT_NE(std::string::npos, page.find(std::string("video/") + (c.type + 1))) << c.id;
    }
    // Paths are counted whole, so a request for bm-video-remote would not show up here.
    EXPECT_EQ(0u, RequestsFor("/sc/bm-video"));

    auto unknown = std::make_shared<CourseResInfo>();
    unknown->zyid = "bm-not-stored";
    unknown->fileType = L".mp4";
    // The leftover value shows that a failure empties the output instead of leaving it untouched.
    std::wstring url = L"stale";
    EXPECT_FALSE(MakeBrowserMaterialUrl(*unknown, url));
    EXPECT_TRUE(url.empty());
}

} // namespace
