#include "classroomserver/MultipartParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Search(const std::string& text, const std::string& pattern)
{
    return QuickSearch(text.data(), static_cast<int>(text.size()), pattern.data(), static_cast<int>(pattern.size()));
}

// Plain scan to compare against.
int NaiveSearch(const std::string& text, const std::string& pattern)
{
    const size_t at = pattern.empty() ? std::string::npos : text.find(pattern);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

TEST(QuickSearch, FindsTheFirstOccurrenceOrNone)
{
    struct Case {
        std::string text;
        std::string pattern;
        int expected;
    };
    const Case cases[] = {
        {"--b\r\nx--b", "--b", 0},
        {"xx--b", "--b", 2},
        {"abcabd", "abd", 3},
        {"--b", "--b", 0},
        {"--", "--b", -1}, // pattern longer than the text
        {"", "--b", -1},
        {"abc", "", -1}, // an empty pattern is never found
        {"aaaaab", "aab", 3},
        {"xyz--bound", "--bound", 3}, // match at the very end
        {"xyz--boun", "--bound", -1}, // cut one byte short of the end
        {std::string("a\0--b", 5), "--b", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Search(c.text, c.pattern)) << "text '" << c.text << "' pattern '" << c.pattern << "'";
}

TEST(QuickSearch, MinusOneLengthsReadUpToTheTerminatingZero)
{
    EXPECT_EQ(4, QuickSearch("abc-xyz", -1, "xyz", -1));
    EXPECT_EQ(-1, QuickSearch("abc\0xyz", -1, "xyz", -1));
}

// The shift after a failed window looks at the byte just past it; with a range cut from a longer
// buffer, a match that starts inside the range but ends beyond it must not be reported.
TEST(QuickSearch, NeverMatchesAcrossTheEndOfTheRange)
{
    const std::string buffer = "0123456789--boundary";
    EXPECT_EQ(-1, QuickSearch(buffer.data(), 15, "--boundary", 10));
    EXPECT_EQ(10, QuickSearch(buffer.data(), 20, "--boundary", 10));
}

TEST(QuickSearch, AgreesWithAPlainScanOnRandomBinaryText)
{
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text(next() % 64, '\0');
        for (char& c : text)
            c = static_cast<char>("ab\r\n-"[next() % 5]);
        std::string pattern(1 + next() % 6, '\0');
        for (char& c : pattern)
            c = static_cast<char>("ab\r\n-"[next() % 5]);
        ASSERT_EQ(NaiveSearch(text, pattern), Search(text, pattern)) << "round " << round;
    }
}

} // namespace
