#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encode(const std::string& bytes, bool urlSafe = false)
{
    return Base64(urlSafe).Encode(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(Base64Test, KnownVectors)
{
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "5Lit5paH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Encode(c.input)) << c.input;
}

TEST(Base64Test, UrlSafeAlphabetDiffersOnlyInTheLastTwoCharacters)
{
    const std::string bytes = "\xFB\xFF\xBF\xFB\xFF";
    EXPECT_EQ("+/+/+/8=", Encode(bytes));
    EXPECT_EQ("-_-_-_8=", Encode(bytes, true));
    EXPECT_EQ("Zg==", Encode("f", true));
}

TEST(Base64Test, NoInputGivesNoText)
{
    Base64 codec(false);
    EXPECT_EQ("", codec.Encode(nullptr, 5));
    EXPECT_EQ("", codec.Encode("abc", 0));
    EXPECT_EQ("", codec.Encode("abc", -1));
}

TEST(Base64Test, BreaksLinesAfterEveryNineteenCompleteGroups)
{
    // Each group "aaa" encodes to "YWFh"; a line holds 19 of them (76 characters).
    std::string expectedLine;
    for (int i = 0; i < 19; ++i)
        expectedLine += "YWFh";

    // Exactly one full line: the break follows the last complete group.
    EXPECT_EQ(expectedLine + "\r\n", Encode(std::string(57, 'a')));
    // One byte more: the tail starts the next line.
    EXPECT_EQ(expectedLine + "\r\nYQ==", Encode(std::string(58, 'a')));
    // Two bytes more.
    EXPECT_EQ(expectedLine + "\r\nYWE=", Encode(std::string(59, 'a')));
    // Two full lines and a short one.
    EXPECT_EQ(expectedLine + "\r\n" + expectedLine + "\r\nYWFh", Encode(std::string(117, 'a')));
    // One group short of a line: no break at all.
    EXPECT_EQ(expectedLine.substr(0, 72) + "YWE=", Encode(std::string(56, 'a')));
}

TEST(Base64Test, OneCodecEncodesSeveralInputs)
{
    Base64 codec(false);
    EXPECT_EQ("Zm9v", codec.Encode("foo", 3));
    EXPECT_EQ("YmFy", codec.Encode("bar", 3));
}

} // namespace
