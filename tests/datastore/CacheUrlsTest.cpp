/*
 * Checks the address scanner and the path and address helpers that work with it, without files or
 * a server. The scanner is held to a regular expression: both are run over the same text and their
 * lists of start and end offsets must be equal, first for chosen texts, whose addresses are
 * spelled out, then for random ones. The remaining tests give fixed inputs to the extension, file
 * name and address builders. Those for file addresses also decode what was built, so that escaping
 * and unescaping have to agree.
 */
#include "datastore/CacheUrls.h"
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <utility>

namespace {

using Spans = std::vector<std::pair<size_t, size_t>>;

// The expression exactly as the exercise texts are scanned with it.
const char kUrlExpression[] = "\\b(([\\w-]+://?|www[.])[^\\s()<>\"']+(?:\\([\\w\\d]+\\)|([^[:punct:]\\s]|/)))";

Spans WithRegex(const std::string& text)
{
    // Static, so the expression is compiled once and not again for each of the thousands of random
    // texts.
    static const std::regex expression(kUrlExpression);
    Spans spans;
    // Group 1 is the whole address. The spans are byte offsets with the end exclusive, the same
    // form the scanner reports.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        spans.emplace_back(it->position(1), it->position(1) + it->length(1));
    return spans;
}

Spans WithScanner(const std::string& text)
{
    Spans spans;
    size_t start = 0;
    size_t end = 0;
    // Resuming at the end of the last address keeps matches from overlapping, as the regex
    // iterator does. The whole text is passed each time, not its remainder, so offsets stay
    // relative to its start.
    for (size_t from = 0; FindNextUrl(text, from, start, end); from = end)
        spans.emplace_back(start, end);
    return spans;
}

std::vector<std::string> Found(const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& span : WithScanner(text))
        found.push_back(text.substr(span.first, span.second - span.first));
    return found;
}

TEST(UrlScannerTest, FindsAddressesInExerciseTexts)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"<img src=\"http://h.cn/a/图.png\"/>", {"http://h.cn/a/图.png"}},
        {"<img src='https://h/x.jpg'>和<img src=http://h/y.png>", {"https://h/x.jpg", "http://h/y.png"}},
        {"see www.example.com.", {"www.example.com"}},
        {"(http://h/wiki/A_(b)) done", {"http://h/wiki/A_(b)"}},
        {"http://h/path/ end", {"http://h/path/"}},
        {"http://a b", {"http://a"}},
        {"http:// nothing", {}},
        {"file:/c/x.png", {"file:/c/x.png"}},
        {"mailto:someone", {}},
        {"ab-http://x.y", {"ab-http://x.y"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Found(c.first)) << c.first;
}

// The hand-written scanner agrees with the expression on every text, including random mixes of the
// characters that decide where an address starts and ends.
TEST(UrlScannerTest, AgreesWithTheExpression)
{
    const std::vector<std::string> pieces = {
        "h", "t", "p",  "s", ":", "/", "//",           "w", "www.", ".", "-", "_", "(",  ")",       "a",
        "1", " ", "\"", "'", "<", ">", "\xe5\x9b\xbe", "?", "=",    "#", "%", "!", "\t", "http://", "(x)"};
    // A fixed seed repeats the same texts on each run, so a mismatch can be reproduced.
    std::mt19937 random(20240315);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        ASSERT_EQ(WithRegex(text), WithScanner(text)) << "[" << text << "]";
    }
}

TEST(UrlScannerTest, LongAddressesNeedNoDeepRecursion)
{
    // Only the scanner is run here: a regex engine that recurses for each character could exhaust
    // the stack on 200000 of them.
    const std::string text = "<img src=\"http://h/" + std::string(200000, 'a') + ".png\">";
    const auto spans = WithScanner(text);
    ASSERT_EQ(1u, spans.size());
    // The text ends in a quote and ">", so the address must stop two bytes before its end.
    EXPECT_EQ(text.size() - 2, spans[0].second);
}

TEST(UrlScannerTest, ExtractedAddressesArePercentDecoded)
{
    // The entry already present shows that found addresses are appended and the list is not
    // cleared.
    std::vector<std::string> urls{"kept"};
    ExtractUrls("<img src=\"http://h/%E5%9B%BE%20a.png\"> http://h/b.jpg", urls);
    EXPECT_EQ((std::vector<std::string>{"kept", "http://h/图 a.png", "http://h/b.jpg"}), urls);
}

TEST(CacheUrlsTest, PathAndNameHelpers)
{
    EXPECT_EQ("a", FirstHtmlLine("a<br>b<br/>c"));
    EXPECT_EQ("a<br/>b", FirstHtmlLine("a<br/>b<br>c")); // "<br>" first, wherever "<br/>" is
    EXPECT_EQ("a", FirstHtmlLine("a<br/>b"));
    EXPECT_EQ("abc", FirstHtmlLine("abc"));

    EXPECT_EQ(L"f.png", FileNameFromPathW(L"C:\\a/b\\f.png"));
    EXPECT_EQ(L"f.png", FileNameFromPathW(L"http://h/f.png"));
    EXPECT_EQ(L"", FileNameFromPathW(L"f.png"));
    EXPECT_EQ("x.jpg", FileNameFromPathA("a/x.jpg"));

    EXPECT_EQ(".jpeg", GetUrlExtension("http://h/a.b/c.jpeg"));
    EXPECT_EQ(".png", GetUrlExtension("http://h/c.png?v=2#top"));
    EXPECT_EQ("", GetUrlExtension("http://h.cn/picture"));
    EXPECT_EQ("", GetUrlExtension("noext"));

    // The dot in the folder name must not be taken for the start of an extension. False means
    // nothing was changed: the extension already matches, ignoring case, or there is none to
    // replace.
    std::wstring path = L"C:\\x.y\\pic.JPEG";
    EXPECT_TRUE(ChangeExtension(L".png", path));
    EXPECT_EQ(L"C:\\x.y\\pic.png", path);
    EXPECT_FALSE(ChangeExtension(L".PNG", path));
    std::wstring bare = L"C:\\x.y\\pic";
    EXPECT_FALSE(ChangeExtension(L".png", bare));
    EXPECT_EQ(L"C:\\x.y\\pic", bare);
    EXPECT_TRUE(HasExtension(L"a.PnG", L".png"));
    EXPECT_FALSE(HasExtension(L"a.png.bak", L".png"));
}

TEST(CacheUrlsTest, FileAddresses)
{
    EXPECT_EQ(L"file:///C:/a b/图.png", BuildFileUrl(L"C:\\a b\\图.png", L"file:///"));
    EXPECT_EQ("p:C:/x/y", BuildFileUrlA("C:\\x\\y", "p:"));

    EXPECT_EQ(L"C:\\a b\\c+d.png", FileUrlToPath(std::string("file:///C:/a%20b/c+d.png")));
    EXPECT_EQ(L"C:\\图.png", FileUrlToPath(L"file:///C:/%E5%9B%BE.png"));
    // Without the file scheme the address comes back as it was, its escapes still encoded.
    EXPECT_EQ(L"http://h/a%20b", FileUrlToPath(std::string("http://h/a%20b")));

    const std::wstring prefix = GetFileServerUrlPrefix();
    EXPECT_EQ(0u, prefix.find(L"http://"));
    // The searched text is 16 characters long, so this requires the prefix to end with it,
    // whatever host stands before.
    EXPECT_EQ(prefix.size() - 16, prefix.find(L":8888/file?path="));
    const std::string narrowPrefix = Utils::WideToUtf8(prefix);
    // Entries are separated by ";" and empty ones are dropped. Local paths gain the prefix, while
    // an http address passes through unchanged.
    EXPECT_EQ(narrowPrefix + "C:/a%20b/1.png;" + narrowPrefix + "C:/图.png;http://h/x.png",
              MakeFileServerUrls("C:\\a b\\1.png;;C:\\图.png;http://h/x.png;"));
    EXPECT_EQ("", MakeFileServerUrls(""));
}

// A Windows account or data folder named "R&D" or "C#Dev", or a picture named "a+b.png": the classroom
// server splits its query at '&' and reads '+' as a blank, and '#', '?' and '%' are address syntax, so
// each is escaped in the address and comes back once decoded.
TEST(CacheUrlsTest, AddressSyntaxInAPathIsEscaped)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* address;
    };
    // A literal "%" has to become "%25": "%41.png" is written "%2541.png", and decoding it once
    // gives "%41.png" again instead of "A.png".
    const Case cases[] = {
        {L"C:\\Users\\R&D\\XT\\1\\images\\a+b.png", L"C:/Users/R%26D/XT/1/images/a%2Bb.png"},
        {L"D:\\C#Dev\\OlvixDocs\\x.png", L"D:/C%23Dev/OlvixDocs/x.png"},
        {L"C:\\100%\\%41.png", L"C:/100%25/%2541.png"},
        {L"C:\\what?\\1.png", L"C:/what%3F/1.png"},
        {L"C:\\a b\\图.png", L"C:/a b/图.png"}, // blanks and letters are the caller's to encode
    };
    const std::string serverPrefix = Utils::WideToUtf8(GetFileServerUrlPrefix());
    for (const Case& c : cases) {
        SCOPED_TRACE(Utils::WideToUtf8(c.path));
        EXPECT_EQ(std::wstring(L"file:///") + c.address, BuildFileUrl(c.path, L"file:///"));
        EXPECT_EQ("p:" + Utils::WideToUtf8(c.address), BuildFileUrlA(Utils::WideToUtf8(c.path), "p:"));
        EXPECT_EQ(c.path, FileUrlToPath(Utils::UrlEncode(Utils::WideToUtf8(BuildFileUrl(c.path, L"file:///")), true)));

        const std::string served = MakeFileServerUrls(Utils::WideToUtf8(c.path));
        ASSERT_EQ(0u, served.find(serverPrefix));
        // The prefix is cut off first because its own "?" would trip the search for unescaped
        // characters.
        const std::string value = served.substr(serverPrefix.size());
        EXPECT_EQ(std::string::npos, value.find_first_of("&+#? ")) << value;
        std::wstring forward = c.path;
        std::replace(forward.begin(), forward.end(), L'\\', L'/');
        EXPECT_EQ(forward, Utils::Utf8ToWide(DecodePercentEscapes(value)));
    }
}

} // namespace
