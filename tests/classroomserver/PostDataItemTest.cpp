/*
 * Checks that a part of a posted form writes its bytes to disk unchanged, refuses to save when it
 * is text or the path is unusable, and is found by name among its siblings. Parts are built in
 * memory by one helper, and saved files are read back from a temporary folder.
 */
#include "classroomserver/PostDataItem.h"

#include "tests/support/TempFolder.h"
#include "foundation/StringUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The part only points into `data`, so the caller's string must outlive it; hence the named
// strings in the tests.
std::shared_ptr<PostDataItem> Item(const std::string& name, const std::string& data, bool isText)
{
    auto item = std::make_shared<PostDataItem>();
    item->name = name;
    item->data = data.data();
    item->length = data.size();
    item->isText = isText;
    return item;
}

TEST(PostDataItem, SavesFilePartsByteForByte)
{
    TestSupport::TempFolder folder;
    // The explicit length keeps the bytes after the embedded zero: without it the string would end
    // after 6 bytes instead of 13.
    const std::string data("\xFF\xD8\r\n\n\r\0\x1A--end", 13);
    const auto part = Item("img", data, false);
    // A Chinese file name arrives from the phone in UTF-8.
    const std::wstring target = folder.File(L"\u7B54\u6848.jpg");
    const std::string utf8Target = Utils::WideToUtf8(target);
    ASSERT_TRUE(part->SaveToFile(utf8Target));
    EXPECT_EQ(data, TestSupport::TempFolder::Read(target));

    // Saving again truncates.
    const std::string shorter = "ab";
    ASSERT_TRUE(Item("img", shorter, false)->SaveToFile(utf8Target));
    EXPECT_EQ(shorter, TestSupport::TempFolder::Read(target));
}

TEST(PostDataItem, RefusesTextPartsAndMissingFolders)
{
    TestSupport::TempFolder folder;
    const std::string data = "hello";
    const std::string path = Utils::WideToUtf8(folder.File(L"t.txt"));
    EXPECT_FALSE(Item("t", data, true)->SaveToFile(path));
    // A refused save must not leave an empty file behind either.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.File(L"t.txt").c_str()));

    const std::string missing = Utils::WideToUtf8(folder.File(L"no-such-folder\\x.jpg"));
    EXPECT_FALSE(Item("f", data, false)->SaveToFile(missing));
    EXPECT_FALSE(Item("f", data, false)->SaveToFile(""));
}

TEST(PostDataItem, LookupsTakeTheFirstMatchingPart)
{
    const std::string a = "first", b = "second", c = "file-bytes", empty;
    // "cmd" is a file part at index 0 and a text part at index 3, so the two lookups below give
    // different answers.
    const PostPartList parts = {Item("cmd", c, false), Item("uid", a, true), Item("uid", b, true), Item("cmd", b, true),
                                Item("note", empty, true)};
    EXPECT_EQ("first", FindPostPartText("uid", parts));
    EXPECT_EQ("", FindPostPartText("cmd", parts)); // the first "cmd" is a file part
    EXPECT_EQ("second", FindCmdPart(parts)); // the first text part named "cmd"
    EXPECT_EQ("", FindPostPartText("note", parts));
    // Names match case-sensitively, and a missing name gives the same empty string as an empty
    // part.
    EXPECT_EQ("", FindPostPartText("UID", parts));
    EXPECT_EQ("", FindCmdPart({}));
    EXPECT_EQ("file-bytes", std::string(parts[0]->data, parts[0]->length));
    EXPECT_EQ("", parts[0]->GetText());
}

} // namespace
