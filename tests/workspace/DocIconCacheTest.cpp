/*
 * Checks how document pictures are found, by a text with an extension and by table index. The
 * first two tests read the shared instance and compare pointers, so a text passes only when it
 * yields the very picture of the expected index. The last builds its own cache over a temporary
 * folder with two real pictures and one junk file, which shows that entries load independently and
 * that a missing picture gives null.
 */
#include "shell/DocIconCache.h"

#include "foundation/AppInfo.h"

#include <windows.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kDocsFolder = L"Skins\\Lesson\\Docs\\";

struct IconCase {
    const wchar_t* text;
    int index; // -1: no picture
};

TEST(DocIconCacheTest, TextFindsThePictureOfItsTableEntry)
{
    const IconCase cases[] = {
        {L".PPTX", 18}, // the whole text is an extension: the map, any case
        {L".pptx", 18},     {L"a.PPTX", 17}, // lower-cased substring search meets ".ppt" first
        {L"x.docx", 26}, // ".doc" comes before ".docx"
        {L"film.rmvb", 20}, // ".rm" comes before ".rmvb"
        {L"DEF", -1}, // no dot, no extension
        {L"readme", -1},    {L"", -1},       {L".def", 32},
    };
    const DocIconCache& cache = DocIconCache::Instance();
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.index < 0) {
            EXPECT_EQ(nullptr, cache.GetIcon(c.text));
        } else {
            // Checked before the comparison: if the picture had not loaded, both sides could be
            // null and would compare equal.
            ASSERT_NE(nullptr, cache.GetIconAt(c.index));
            EXPECT_EQ(cache.GetIconAt(c.index), cache.GetIcon(c.text));
        }
    }
}

TEST(DocIconCacheTest, EveryTableEntryHasItsPictureAndIndicesWrap)
{
    const DocIconCache& cache = DocIconCache::Instance();
    for (int index = 0; index < kDocExtCount; ++index) {
        SCOPED_TRACE(index);
        ASSERT_NE(nullptr, cache.GetIconAt(index));
        EXPECT_GT(cache.GetIconAt(index)->GetWidth(), 0u);
        EXPECT_EQ(cache.GetIconAt(index), cache.GetIconAt(index + kDocExtCount));
    }
    // Were these two the same picture, the first test could not tell ".pptx" (18) from "a.PPTX"
    // (17).
    EXPECT_NE(cache.GetIconAt(17), cache.GetIconAt(18));
    // Only indices past the end wrap; a negative one gives null.
    EXPECT_EQ(nullptr, cache.GetIconAt(-1));
}

TEST(DocIconCacheTest, AMissingPictureLeavesOnlyItsEntryEmpty)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::wstring folder =
        std::wstring(temp) + L"olvix-docicons-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring source = Utils::GetAppFolder() + kDocsFolder;
    for (const wchar_t* name : {L"doc.png", L"docx.png"})
        ASSERT_TRUE(CopyFileW((source + name).c_str(), (folder + name).c_str(), FALSE));
    // Not a picture at all: it must not load either.
    HANDLE junk = CreateFileW((folder + L"pdf.png").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, junk);
    DWORD written = 0;
    WriteFile(junk, "no picture", 10, &written, nullptr);
    CloseHandle(junk);
    {
        DocIconCache cache(folder);
        EXPECT_NE(nullptr, cache.GetIcon(L".doc"));
        EXPECT_NE(nullptr, cache.GetIcon(L".DOCX"));
        EXPECT_EQ(nullptr, cache.GetIcon(L"a.pdf"));
        EXPECT_EQ(nullptr, cache.GetIcon(L"a.pptx"));
        // Entry 32 is the one ".def" finds in the first test; this folder has no file for it.
        EXPECT_EQ(nullptr, cache.GetIconAt(32));
    }
    for (const wchar_t* name : {L"doc.png", L"docx.png", L"pdf.png"})
        DeleteFileW((folder + name).c_str());
    // Removes only an empty folder, so the three files have to go first.
    RemoveDirectoryW(folder.c_str());
}

} // namespace
