/*
 * Pins down how answer letters are compared, how the correctness mark of open questions is
 * rewritten, and how the parts of a multipart post are described. The first two are plain value
 * checks; the last also checks that the parts refer to the caller's strings.
 */
#include "webclient/AnswerChecks.h"
#include "webclient/MultipartParts.h"

#include <gtest/gtest.h>

TEST(AnswerChecksTest, ContainsAllCharsComparesLettersIgnoringBlanks)
{
    EXPECT_TRUE(ContainsAllChars("ABC", "B A"));
    EXPECT_FALSE(ContainsAllChars("AB", "ABD"));
    EXPECT_TRUE(ContainsAllChars("", ""));
    // Repeats need no second match: one B in the first text covers both.
    EXPECT_TRUE(ContainsAllChars("AB", "BBA\t"));
    EXPECT_FALSE(ContainsAllChars("", "A"));
}

TEST(AnswerChecksTest, OpenQuestionMarksMoveToUploaded)
{
    struct Case {
        const char* type;
        const char* before;
        const char* after;
    };
    // For "wendt", "0" or an empty mark becomes "2" and "1" becomes "3"; marks already moved stay,
    // so a second pass changes nothing. Other types are left alone.
    const Case cases[] = {
        {"wendt", "1", "3"}, {"wendt", "0", "2"}, {"wendt", "", "2"},
        {"wendt", "2", "2"}, {"wendt", "3", "3"}, {"danxt", "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.before);
        AnswerInfo answer;
        answer.xtlx = c.type;
        answer.is_true = c.before;
        NormalizeWendtCorrectness(answer);
        EXPECT_EQ(c.after, answer.is_true);
    }
}

TEST(MultipartPartsTest, PartsPointIntoTheCallersTexts)
{
    // Named variables, because the parts keep pointers into these strings, which must outlive
    // them.
    const std::string text = "一段文字";
    const std::string picture = "C:\\answers\\p1.png";
    const std::string noExtension = "C:\\answers\\raw";
    PostDataList parts;
    AddTextPart(text, parts, "xtid");
    AddFilePart(parts, "Filedata", picture);
    AddFilePart(parts, "Filedata", noExtension);
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ("xtid", parts[0]->name);
    EXPECT_EQ("text/plain; charset=UTF-8", parts[0]->contentType);
    EXPECT_EQ(Utils::PostData::KindData, parts[0]->kind);
    EXPECT_EQ(text.c_str(), parts[0]->data);
    EXPECT_EQ(static_cast<int>(text.size()), parts[0]->length);
    EXPECT_EQ("image/png", parts[1]->contentType);
    EXPECT_EQ(Utils::PostData::KindFile, parts[1]->kind);
    EXPECT_EQ(picture.c_str(), parts[1]->data);
    EXPECT_EQ("application/misc", parts[2]->contentType);
}
