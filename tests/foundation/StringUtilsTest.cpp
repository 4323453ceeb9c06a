/*
 * Checks the text helpers in Utils: printf-style formatting, conversion between UTF-8, UTF-16 and
 * the ANSI code page, replacing, URL coding, splitting and strict digit parsing. Larger groups of
 * cases sit in tables that a loop walks, usually streaming the input or a case name into the
 * failure message so that the failing row can be found. The Chinese constants hold the same two
 * characters in three encodings, so each conversion can be compared with an independent value. The
 * rows with GBK bytes hold only under ANSI code page 936, which the first test checks.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// "中文" in the three encodings the program meets.
const char kUtf8Chinese[] = "\xE4\xB8\xAD\xE6\x96\x87";
// Two bytes per character here against three in UTF-8, so a conversion that kept the byte count
// would show up.
const char kGbkChinese[] = "\xD6\xD0\xCE\xC4";
const wchar_t kWideChinese[] = L"\u4E2D\u6587";

TEST(CodePageTest, TestsRunUnderTheChineseAnsiCodePage)
{
    // If this fails, look at the process's code page first: the GBK bytes would stand for other
    // characters and the ANSI tests would fail with it.
    EXPECT_EQ(936u, GetACP());
}

TEST(FormatStringTest, EmptyResultIsEmptyNotTheFormat)
{
    // A result of length zero is valid and must not be taken for a failure that hands back the
    // format text.
    EXPECT_EQ("", Utils::FormatString("%s", ""));
    EXPECT_EQ(L"", Utils::FormatWString(L"%s", L""));
    EXPECT_EQ("", Utils::FormatString("%s%s", "", ""));

    // A null format is accepted and gives an empty string in both the narrow and the wide version.
    const char* noFormat = nullptr;
    const wchar_t* noWideFormat = nullptr;
    EXPECT_EQ("", Utils::FormatString(noFormat));
    EXPECT_EQ(L"", Utils::FormatWString(noWideFormat));
}

TEST(FormatStringTest, FillsArgumentsIntoTheText)
{
    EXPECT_EQ("page 12 of 30", Utils::FormatString("page %d of %d", 12, 30));
    EXPECT_EQ("no arguments", Utils::FormatString("no arguments"));
    EXPECT_EQ(std::string("id=") + kUtf8Chinese + "&n=007", Utils::FormatString("id=%s&n=%03d", kUtf8Chinese, 7));
    // Doubled percent signs shrink to one even when no arguments follow, so a lone text is still
    // read as a format and a literal '%' in it must be doubled.
    EXPECT_EQ("%d-%02d", Utils::FormatString("%%d-%%02d"));
    // -9000000000 does not fit in 32 bits, so it needs %lld together with a long long argument.
    EXPECT_EQ("4294967295 -9000000000", Utils::FormatString("%u %lld", 0xFFFFFFFFu, -9000000000LL));
}

TEST(FormatStringTest, WideFormatTakesWideStringsForPercentS)
{
    // In Microsoft's wide printf family %s takes a wchar_t string, where standard C would expect a
    // char string; passing narrow text here would be misread.
    EXPECT_EQ(std::wstring(L"3-") + kWideChinese, Utils::FormatWString(L"%d-%s", 3, kWideChinese));
    EXPECT_EQ(L"a\\b 1.50", Utils::FormatWString(L"%s\\%s %.2f", L"a", L"b", 1.5));
}

TEST(FormatStringTest, LongResultIsNotCut)
{
    // The result is 5000 + 5000 + 3 = 10003 characters long, so it has to be sized from the text
    // and not from a small fixed buffer.
    const std::string chunk(5000, 'x');
    const std::string result = Utils::FormatString("<%s|%s>", chunk.c_str(), chunk.c_str());
    EXPECT_EQ("<" + chunk + "|" + chunk + ">", result);
}

struct Utf8WideCase {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

TEST(ConversionTest, Utf8AndWideBothWays)
{
    // In the last row one character above U+FFFF takes four UTF-8 bytes but two wchar_t units, a
    // surrogate pair; the way back must join the pair into one sequence.
    const Utf8WideCase cases[] = {
        {"empty", "", L""},
        {"ascii", "abc 123", L"abc 123"},
        {"chinese", kUtf8Chinese, kWideChinese},
        {"mixed", std::string("x") + kUtf8Chinese + "y", std::wstring(L"x") + kWideChinese + L"y"},
        {"outside the BMP", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
    };
    for (const Utf8WideCase& c : cases) {
        EXPECT_EQ(c.wide, Utils::Utf8ToWide(c.utf8)) << c.name;
        EXPECT_EQ(c.utf8, Utils::WideToUtf8(c.wide)) << c.name;
    }
}

struct AnsiWideCase {
    const char* name;
    std::string ansi;
    std::wstring wide;
};

TEST(ConversionTest, AnsiCodePageAndWideBothWays)
{
    const AnsiWideCase cases[] = {
        {"empty", "", L""},
        {"ascii", "C:\\Data\\a.txt", L"C:\\Data\\a.txt"},
        {"chinese", kGbkChinese, kWideChinese},
        {"mixed", std::string("1") + kGbkChinese + ".doc", std::wstring(L"1") + kWideChinese + L".doc"},
    };
    for (const AnsiWideCase& c : cases) {
        EXPECT_EQ(c.wide, Utils::AnsiToWide(c.ansi)) << c.name;
        EXPECT_EQ(c.ansi, Utils::WideToAnsi(c.wide)) << c.name;
    }
}

TEST(ConversionTest, Utf8ToAnsiGoesThroughWide)
{
    EXPECT_EQ(kGbkChinese, Utils::Utf8ToAnsi(kUtf8Chinese));
    // ASCII bytes are the same in both encodings, so "ret=" stays while the six Chinese bytes
    // become four.
    EXPECT_EQ(std::string("ret=") + kGbkChinese, Utils::Utf8ToAnsi(std::string("ret=") + kUtf8Chinese));
    EXPECT_EQ("", Utils::Utf8ToAnsi(""));
}

TEST(ConversionTest, CharactersTheCodePageLacksBecomeItsReplacementCharacter)
{
    // Thai and Devanagari letters are not in code page 936.
    EXPECT_EQ("a?b", Utils::WideToAnsi(L"a\u0E01b"));
    // Two three-byte sequences give two question marks: replacement goes by character, not by
    // byte.
    EXPECT_EQ("??", Utils::Utf8ToAnsi("\xE0\xB8\x81\xE0\xA4\x95"));
}

TEST(ConversionTest, MalformedUtf8BecomesReplacementCharacters)
{
    // A lead byte without its continuation, and a lone continuation byte.
    const std::wstring truncated = Utils::Utf8ToWide("a\xE4\xB8"
                                                     "b");
    // The assertion stops the test before front() and back(), which are undefined on an empty
    // string. Only the ends and the presence of U+FFFD are checked, so the number of replacement
    // characters for the cut sequence is left open.
    ASSERT_FALSE(truncated.empty());
    EXPECT_EQ(L'a', truncated.front());
    EXPECT_EQ(L'b', truncated.back());
    EXPECT_NE(std::wstring::npos, truncated.find(L'\xFFFD'));

    EXPECT_EQ(L"x\xFFFDy", Utils::Utf8ToWide("x\x80y"));
}

TEST(ConversionTest, EmbeddedNulEndsTheText)
{
    // The explicit length 5 keeps the zero and "cd" in the input; built from the literal alone,
    // the string would already end at "ab" and prove nothing.
    EXPECT_EQ(L"ab", Utils::Utf8ToWide(std::string("ab\0cd", 5)));
    EXPECT_EQ(L"ab", Utils::AnsiToWide(std::string("ab\0cd", 5)));
    EXPECT_EQ("ab", Utils::WideToAnsi(std::wstring(L"ab\0cd", 5)));
}

struct ReplaceCase {
    std::string text;
    std::string search;
    std::string replacement;
    std::string expected;
};

TEST(ReplaceAllTest, Cases)
{
    // Matches are taken from left to right without overlap, and the scan goes on behind the
    // inserted text. "aaaa" with "aa" to "b" matches at 0 and 2 and gives "bb"; "aaa" with "a" to
    // "aa" gives six letters instead of growing forever.
    const ReplaceCase cases[] = {
        {"a.b.c", ".", "..", "a..b..c"}, // replacement holding the search text doubles once and ends
        {"aaa", "a", "aa", "aaaaaa"},
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"a--b--", "--", "", "ab"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"}, // empty search changes nothing
        {"", "a", "b", ""},
        {"Abc abc", "abc", "X", "Abc X"}, // byte-exact, case included
    };
    for (const ReplaceCase& c : cases) {
        // ReplaceAll edits its argument in place, so it works on a copy and the row stays intact
        // for the message.
        std::string text = c.text;
        Utils::ReplaceAll(text, c.search, c.replacement);
        EXPECT_EQ(c.expected, text) << "'" << c.text << "' '" << c.search << "' -> '" << c.replacement << "'";
    }
}

struct UrlCase {
    std::string input;
    std::string expected;
};

TEST(UrlEncodeTest, CodesSpacesAndHighBytesOnly)
{
    // A space becomes %20, not '+', and bytes from 0x80 up become upper-case escapes. Reserved
    // characters, '%' and control characters pass unchanged, so an escape already in the input is
    // not escaped again.
    const UrlCase cases[] = {
        {"a b  c", "a%20b%20%20c"}, {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"\x80\xFF", "%80%FF"},     {"a+b&c=d?e/f%g#h", "a+b&c=d?e/f%g#h"},
        {"\x01\t\n", "\x01\t\n"},   {"", ""},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(c.expected, Utils::UrlEncode(c.input, false)) << c.input;
}

TEST(UrlEncodeTest, KeepFlagLeavesHighBytes)
{
    // With the flag set the space is still coded; only the high bytes are left raw.
    EXPECT_EQ(std::string("C:/a%20") + kUtf8Chinese + "+b.doc",
              Utils::UrlEncode(std::string("C:/a ") + kUtf8Chinese + "+b.doc", true));
}

TEST(UrlDecodeTest, Cases)
{
    // "%%41" stays whole for two reasons: the first '%' is not followed by two hex digits, and %41
    // is a letter's escape, which is kept. Kept escapes also keep the case of their digits.
    const UrlCase cases[] = {
        {"a+b", "a b"},
        {"%20", " "},
        {"%25", "%"},
        {"%E4%B8%AD%E6%96%87", kUtf8Chinese},
        {"%e4%b8%ad%e6%96%87", kUtf8Chinese},
        {"%2B", "%2B"}, // escapes of reserved characters stay as written
        {"%2b", "%2b"},
        {"%3d", "%3d"},
        {"%3D", "%3D"},
        {"%2F%2f", "%2F%2f"},
        {"%41%7a%30", "%41%7a%30"}, // letters and digits too
        {"%22%3C%0A", "\"<\n"},
        {"%", "%"}, // '%' without two hex digits stays, with what follows
        {"%4", "%4"},
        {"100%", "100%"},
        {"%4g1", "%4g1"},
        {"%%41", "%%41"},
        {"a%2", "a%2"},
        {"", ""},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(c.expected, Utils::UrlDecode(c.input)) << c.input;
}

TEST(UrlDecodeTest, UndoesUrlEncodeOfSpacesAndHighBytes)
{
    const std::string text = std::string("path with ") + kUtf8Chinese + "/x.doc";
    // The round trip works because the text has no '+', which encoding leaves alone and decoding
    // turns into a space.
    EXPECT_EQ(text, Utils::UrlDecode(Utils::UrlEncode(text, false)));
}

struct SplitCase {
    std::string text;
    char separator;
    std::vector<std::string> items;
};

TEST(SplitTest, Cases)
{
    // N separators give N + 1 items, with empty and repeated ones kept, so an empty text gives one
    // empty item.
    const SplitCase cases[] = {
        {"a,b,c", ',', {"a", "b", "c"}}, {"a,,b", ',', {"a", "", "b"}}, {"", ',', {""}},
        {"a,", ',', {"a", ""}},          {",a", ',', {"", "a"}},        {"a,a", ',', {"a", "a"}},
        {"1|2,3", '|', {"1", "2,3"}},    {"abc", ',', {"abc"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> items;
        Utils::Split(c.text, c.separator, items);
        EXPECT_EQ(c.items, items) << "'" << c.text << "'";
    }
}

TEST(SplitTest, AppendsWithoutClearing)
{
    std::vector<std::string> items = {"old"};
    Utils::Split("x;y", ';', items);
    EXPECT_EQ((std::vector<std::string>{"old", "x", "y"}), items);
}

TEST(SplitWStringTest, PiecesBetweenSeparators)
{
    struct Case {
        const wchar_t* text;
        // Unlike Split, an empty text gives no pieces here, while a lone separator still gives two
        // empty ones.
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}}, {L"a", {L"a"}}, {L",", {L"", L""}}, {L"a,,b,", {L"a", L"", L"b", L""}}, {L",a", {L"", L"a"}},
    };
    // One vector serves all rows, so each call must clear it; the first row has no pieces and
    // still has to remove the leftover.
    std::vector<std::wstring> pieces = {L"left over"};
    for (const Case& c : cases) {
        Utils::SplitWString(pieces, c.text, L',');
        EXPECT_EQ(c.pieces, pieces);
    }
}

TEST(SplitToSetTest, SplitsAtCommasIntoTheCallersSet)
{
    std::set<std::string> items = {"old"};
    // The four pieces are b, a, b and an empty one after the last comma; the set merges the
    // repeated b and keeps "old".
    Utils::SplitToSet("b,a,b,", items);
    EXPECT_EQ((std::set<std::string>{"old", "a", "b", ""}), items);

    std::set<std::string> fromEmpty;
    Utils::SplitToSet("", fromEmpty);
    EXPECT_EQ((std::set<std::string>{""}), fromEmpty);
}

} // namespace

TEST(HexValueTest, DigitsOfEitherCaseAndNothingElse)
{
    // The refused characters include the direct neighbours of the digit ranges, such as ':' after
    // '9' and '@' before 'A', which catch a bound that is off by one. 0xB0 is negative where char
    // is signed.
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'g', -1}, {'G', -1},
        {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\0', -1}, {'x', -1}, {static_cast<char>(0xB0), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, Utils::HexValue(c.c)) << static_cast<int>(c.c);
}

TEST(ReadDecimalCountTest, TakesPlainDigitsUpToTheLargestIntAndNothingElse)
{
    // Leading zeros do not count towards the limit, so length alone cannot decide. 4294967297 is
    // 2^32 + 1 and would wrap to 1 in 32 bits, hence overflow must be noticed and not just a
    // negative result.
    const struct {
        const char* text;
        bool read;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"0003", true, 3},
        {"2147483647", true, 2147483647},
        {"000000000000000000002147483647", true, 2147483647},
        {"2147483648", false, -1},
        {"4294967297", false, -1},
        {"99999999999999999999999999999999", false, -1},
        {"", false, -1},
        {"-1", false, -1},
        {"+1", false, -1},
        {" 1", false, -1},
        {"1 ", false, -1},
        {"1a", false, -1},
        {"0x10", false, -1},
        {"1.5", false, -1},
    };
    for (const auto& c : cases) {
        // No accepted text can give -1, so finding it afterwards shows that a refused text
        // delivered no number.
        int value = -1;
        EXPECT_EQ(c.read, Utils::ReadDecimalCount(c.text, value)) << "'" << c.text << "'";
        EXPECT_EQ(c.value, value) << "'" << c.text << "'";
    }
}
