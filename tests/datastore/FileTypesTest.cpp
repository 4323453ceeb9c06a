/*
 * Checks how file names are sorted into kinds by extension: whether a name holds an extension of a
 * group, which table entry it matches first, and whether the file can be viewed or fetched ahead.
 * Matching ignores case and looks anywhere in the text, which explains several results that seem
 * odd for an extension test. The expected indices are positions in DocExtTable, so reordering that
 * table breaks these tests.
 */
#include "datastore/CachedFiles.h"
#include "datastore/FileTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTypesTest, GroupsSelectTheirExtensions)
{
    struct Case {
        DocExtGroup group;
        const wchar_t* text;
        bool expected;
    };
    const Case cases[] = {
        {kVideoExtGroup, L"课堂实录.MP4", true},      {kVideoExtGroup, L"clip.rmvb", true}, // through ".rm" already
        {kVideoExtGroup, L"song.mp3", false},         {kAudioExtGroup, L"song.MP3", true},
        {kAudioExtGroup, L"film.mp4", true}, // ".mp4" is in both groups
        {kNotPreCachedExtGroup, L"anim.gif", true},   {kNotPreCachedExtGroup, L"anim.swf", true},
        {kImageExtGroup, L"photo.JPEG", true},        {kImageExtGroup, L"photo.jpg", true},
        {kImageExtGroup, L"photo.gif", false},        {kOfficeExtGroup, L".PPTX", true},
        {kOfficeExtGroup, L"report.docx", true},      {kOfficeExtGroup, L"sheet.xlsx", true},
        {kOfficeExtGroup, L"paper.pdf", false},       {kPdfExtGroup, L"paper.pdf", true},
        {kPresentationExtGroup, L"slides.ppt", true}, {kPresentationExtGroup, L"report.doc", false},
        {kSpreadsheetExtGroup, L"marks.XLS", true},   {kOfficeExtGroup, L"", false},
        {kOfficeExtGroup, L"no extension", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FileNameHasExt(c.group, c.text)) << std::string(c.text, c.text + wcslen(c.text));
        // A group is a start and a count; passing the two separately must give the same answer as
        // passing the group.
        EXPECT_EQ(c.expected, FileNameHasExt(c.group.start, c.text, c.group.count));
    }
}

// A substring test, anywhere in the text: the extension need not end the name.
TEST(FileTypesTest, MatchIsASubstringTest)
{
    EXPECT_TRUE(FileNameHasExt(kOfficeExtGroup, L"notes.doc.bak"));
    EXPECT_TRUE(FileNameHasExt(kImageExtGroup, L"http://host/a.png?size=2"));
    // The three escaped bytes are one UTF-8 character, so the narrow overload is tried on a name
    // that is not plain ASCII.
    EXPECT_TRUE(FileNameHasExtUtf8(kImageExtGroup, "\xe5\x9b\xbe.PNG"));
}

// The range is judged by start and count together: 38 + 2 = 40 still fits, while 38 + 3 = 41
// matches nothing. A negative start or a zero count matches nothing either.
TEST(FileTypesTest, GroupsOutsideTheArrayMatchNothing)
{
    EXPECT_FALSE(FileNameHasExt(-1, L"a.avi", 3));
    EXPECT_FALSE(FileNameHasExt(38, L"a.xls", 3));
    EXPECT_FALSE(FileNameHasExt(0, L"a.avi", 0));
    EXPECT_TRUE(FileNameHasExt(38, L"a.xlsx", 2));
}

// The lowest table index wins, not the leftmost or longest match. ".pptx" is entry 18, yet the
// answer is 17 because ".ppt" is found inside it. Text without a known extension gives -1.
TEST(FileTypesTest, TheFirstTableExtensionInTheTextIsFound)
{
    struct Case {
        const wchar_t* text;
        int expected;
    };
    const Case cases[] = {
        {L".pptx", 17}, // ".ppt" comes first in the table
        {L"课件.PPTX", 17}, {L"report.docx", 26},  {L"clip.rmvb", 20}, {L"x.lesson", 29},
        {L"a.avi.zip", 0},  {L"no extension", -1}, {L"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FindDocExt(c.text)) << std::string(c.text, c.text + wcslen(c.text));
}

TEST(FileTypesTest, TableAndGroupsAgree)
{
    EXPECT_STREQ(L".pptx", DocExtTable[18]);
    EXPECT_STREQ(L".def", DocExtTable[32]);
    // The values in DocExtGroups are used as table indices, so each must lie from 0 to
    // kDocExtCount - 1.
    for (int index : DocExtGroups) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, kDocExtCount);
    }
}

TEST(FileTypesTest, UnviewableFilesAreAllButOfficePdfAndImages)
{
    EXPECT_FALSE(IsUnviewableFile(L"课件.pptx"));
    EXPECT_FALSE(IsUnviewableFile(L"paper.PDF"));
    EXPECT_FALSE(IsUnviewableFile(L"photo.bmp"));
    EXPECT_TRUE(IsUnviewableFile(L"clip.mp4"));
    EXPECT_TRUE(IsUnviewableFile(L"archive.zip"));
    EXPECT_TRUE(IsUnviewableFile(L"notes.txt"));
    // An empty name matches no viewable group and so counts as unviewable.
    EXPECT_TRUE(IsUnviewableFile(L""));
}

TEST(FileTypesTest, VideoAudioAndStreamedTypesAreNotFetchedAhead)
{
    EXPECT_FALSE(IsCacheableFileType(L"a.flv"));
    EXPECT_FALSE(IsCacheableFileType(L"a.gif"));
    EXPECT_FALSE(IsCacheableFileType(L"a.swf"));
    EXPECT_FALSE(IsCacheableFileType(L"a.wma"));
    EXPECT_FALSE(IsCacheableFileType(L"a.3GP"));
    EXPECT_TRUE(IsCacheableFileType(L"a.ppt"));
    EXPECT_TRUE(IsCacheableFileType(L"a.png"));
    // Whatever is not refused may be fetched, even a file that IsUnviewableFile reports as
    // unviewable, such as a zip.
    EXPECT_TRUE(IsCacheableFileType(L"a.zip"));
}

} // namespace
