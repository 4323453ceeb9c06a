/*
 * Checks the type number GetDocType gives for a path or bare extension; 14 is the answer expected
 * when nothing matches, and also for htm and mp4.
 */
#include "interaction/DocType.h"

#include <gtest/gtest.h>

namespace {

struct TypeCase {
    const wchar_t* path;
    int type;
};

TEST(DocTypeTest, EveryTypeIsChosenByTheLastExtensionWithoutRegardToCase)
{
    // The last dot counts wherever it stands: in C:\v1.2\notes it belongs to a folder, and the
    // expected answer is 14.
    const TypeCase cases[] = {
        {L"C:\\lesson\\a.doc", 1},
        {L"C:\\lesson\\A.DOCX", 1},
        {L"x.ppt", 2},
        {L"x.PptX", 2},
        {L"x.xls", 3},
        {L"x.xlsx", 3},
        {L"x.csv", 3},
        {L"x.txt", 4},
        {L"x.html", 5},
        {L"x.pdf", 6},
        {L"x.chm", 7},
        {L"x.rtf", 8},
        {L"x.epub", 9},
        {L"x.xps", 10},
        {L"x.djvu", 11},
        {L"x.mobi", 12},
        {L"x.bmp", 13},
        {L"x.JPEG", 13},
        {L"x.jpg", 13},
        {L"x.gif", 13},
        {L"x.png", 13},
        {L"x.tiff", 13},
        {L"x.mng", 13},
        {L"x.ico", 13},
        {L"x.pcx", 13},
        {L"x.tga", 13},
        {L"x.wmf", 13},
        {L"x.wbmp", 13},
        {L"x.jbg", 13},
        {L"x.j2k", 13},
        {L"x.htm", 14},
        {L"x.mp4", 14},
        {L"x.", 14},
        {L"report.pdf.docx", 1},
        {L"C:\\v1.2\\notes", 14},
        {L"\u8bfe\u4ef6.PPTX", 2},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(GetDocType(c.path), c.type) << std::string(c.path, c.path + wcslen(c.path));
}

TEST(DocTypeTest, APathWithoutADotIsComparedWhole)
{
    // With no dot there is nothing to cut off, so the full string is matched: "pdf" gives 6, an
    // empty string 14.
    EXPECT_EQ(GetDocType(L"pdf"), 6);
    EXPECT_EQ(GetDocType(L"DOCX"), 1);
    EXPECT_EQ(GetDocType(L"C:\\lesson\\readme"), 14);
    EXPECT_EQ(GetDocType(L""), 14);
}

} // namespace
