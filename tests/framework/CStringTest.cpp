/*
 * Pins down how Win32xx::CString formats, cuts, searches, trims, compares and converts text, lends
 * out its buffer, and reads string resources and window titles. Formatting and substrings run
 * through tables of cases, while the other tests call the methods directly, often on a string that
 * earlier lines have changed. Positions and lengths count wchar_t units, so each Chinese character
 * used here counts as one.
 */
#include "framework/CString.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using Win32xx::CString;

namespace {

struct FormatCase {
    const char* name;
    // Called from the loop, not while the table is built, so each case formats its string just
    // before it is compared.
    std::function<CString()> make;
    const wchar_t* expected;
};

TEST(CStringTest, FormatsWithTheMicrosoftConventions)
{
    const FormatCase cases[] = {
        {"empty format",
         [] {
             // Starts with text to show that Format replaces the content even when the result is
             // empty.
             CString s(L"old");
             s.Format(L"");
             return s;
         },
         L""},
        {"numbers padded",
         [] {
             CString s;
             s.Format(L"%d-%02d-%02d %02d:%02d", 2024, 3, 5, 7, 9);
             return s;
         },
         L"2024-03-05 07:09"},
        {"%s takes wide Chinese text",
         [] {
             CString s;
             // In a wide format the Microsoft runtime reads %s as wide text, where standard C
             // would expect narrow text.
             s.Format(L"当前 %s 老师正在上课", L"王老师");
             return s;
         },
         L"当前 王老师 老师正在上课"},
        {"%S takes narrow text",
         [] {
             CString s;
             // %S means the opposite width of the format string, hence char text here.
             s.Format(L"[%S]", "abc");
             return s;
         },
         L"[abc]"},
        {"%hs takes narrow text",
         [] {
             CString s;
             s.Format(L"%hs=%ls", "key", L"值");
             return s;
         },
         L"key=值"},
        {"%u and a literal percent",
         [] {
             CString s;
             s.Format(L"%u%%", 7u);
             return s;
         },
         L"7%"},
        {"a CString argument",
         [] {
             CString name(L"资源");
             CString s;
             // A variadic call converts nothing to the type that %s expects, so the text is passed
             // as a pointer.
             s.Format(L"%s 不可用！", name.c_str());
             return s;
         },
         L"资源 不可用！"},
        {"AppendFormat keeps the text",
         [] {
             CString s(L"a");
             s.AppendFormat(L"%d%s", 1, L"b");
             return s;
         },
         L"a1b"},
        {"long output",
         [] {
             CString s;
             // Gives 299 zeros and a 1, so the output has to grow well past a short buffer without
             // losing its end.
             s.Format(L"%0300d", 1);
             return s.Right(3);
         },
         L"001"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.make(), c.expected) << c.name;
}

TEST(CStringTest, SubstringsAreClampedToTheText)
{
    const CString text(L"中文abc");
    // The text has five units. Mid(1, 2) starts at the second and gives two, a negative start
    // counts as 0, a negative length gives nothing, and a start or length past the end is cut to
    // the text.
    struct Case {
        CString actual;
        const wchar_t* expected;
    } cases[] = {
        {text.Left(2), L"中文"},      {text.Left(-1), L""},    {text.Left(99), L"中文abc"}, {text.Right(3), L"abc"},
        {text.Right(99), L"中文abc"}, {text.Mid(1), L"文abc"}, {text.Mid(1, 2), L"文a"},    {text.Mid(4, 99), L"c"},
        {text.Mid(5), L""},           {text.Mid(99, 2), L""},  {text.Mid(-3, 1), L"中"},    {CString().Mid(0, 1), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(CStringTest, FindsAndReplaces)
{
    const CString text(L"课程/课程/a");
    EXPECT_EQ(text.Find(L'课'), 0);
    // Starting at 1 skips the match at 0, so the second one at 3 is found.
    EXPECT_EQ(text.Find(L"课程", 1), 3);
    EXPECT_EQ(text.Find(L"没有"), -1);
    EXPECT_EQ(text.Find(L"a", 99), -1);
    EXPECT_EQ(text.ReverseFind(L'/'), 5);
    EXPECT_EQ(text.ReverseFind(L"课程"), 3);
    // The earliest position in the text wins, not the order of the set: the slash at 2 comes
    // before the a at 6.
    EXPECT_EQ(text.FindOneOf(L"xa/"), 2);

    CString repeated(L"aaa");
    EXPECT_EQ(repeated.Replace(L"a", L"aa"), 3); // replaced text is not searched again
    EXPECT_EQ(repeated, L"aaaaaa");
    // An empty search text matches nothing and leaves the string alone.
    EXPECT_EQ(repeated.Replace(L"", L"x"), 0);
    CString path(L"C:\\数据\\a.png");
    EXPECT_EQ(path.Replace(L'\\', L'/'), 2);
    EXPECT_EQ(path, L"C:/数据/a.png");
    EXPECT_EQ(path.Remove(L'/'), 2);
    EXPECT_EQ(path, L"C:数据a.png");
    // Inserting after the colon and then deleting the first two characters leaves the backslash in
    // front.
    path.Insert(2, L"\\");
    path.Delete(0, 2);
    EXPECT_EQ(path, L"\\数据a.png");
}

TEST(CStringTest, TrimsWhiteSpaceOrTheGivenCharacters)
{
    CString blank(L" \t\r\n ");
    EXPECT_TRUE(blank.Trim().IsEmpty());
    CString padded(L"  两边  ");
    // Trimming changes the string itself, so copies keep padded whole for the next checks.
    EXPECT_EQ(CString(padded).TrimLeft(), L"两边  ");
    EXPECT_EQ(CString(padded).TrimRight(), L"  两边");
    EXPECT_EQ(padded.Trim(), L"两边");
    CString quoted(L"\"\"x\"");
    EXPECT_EQ(quoted.Trim(L"\""), L"x");
}

TEST(CStringTest, ComparesOrdinallyAndWithoutCase)
{
    EXPECT_EQ(CString(L"abc"), CString(L"abc"));
    EXPECT_NE(CString(L"abc"), L"ABC");
    EXPECT_EQ(CString(L"Button").CompareNoCase(L"BUTTON"), 0);
    EXPECT_LT(CString(L"a").Compare(L"b"), 0);
    EXPECT_TRUE(CString() == L"");
    EXPECT_TRUE(CString(L"a") < CString(L"b"));

    // The second a is dropped as a duplicate, leaving three names sorted by character code.
    const std::set<CString> names = {L"b", L"a", L"中", L"a"};
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(*names.begin(), L"a");
    EXPECT_EQ(CString(L"Ab").MakeLower(), L"ab");
    EXPECT_EQ(CString(L"ab").MakeUpper(), L"AB");
}

TEST(CStringTest, ConvertsAtTheAnsiBoundary)
{
    EXPECT_EQ(CString("plain"), L"plain");
    // The casts choose the overload; a null pointer of either width gives an empty string.
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
    // Chinese text survives the round trip through the ANSI code page of the Chinese locale.
    const CString chinese(L"客户端");
    EXPECT_EQ(CString(chinese.ToAnsi().c_str()), chinese);
    EXPECT_EQ(CString(L"x") + L"y" + L'z' + CString(L"!"), L"xyz!");
}

TEST(CStringTest, WritesThroughItsBuffer)
{
    CString text(L"ab");
    // Room for 10 characters plus the terminator, which is why wcscpy_s is told 11.
    wchar_t* buffer = text.GetBuffer(10);
    wcscpy_s(buffer, 11, L"长一些的文本");
    // Without a length, the new one is taken from the terminator.
    text.ReleaseBuffer();
    EXPECT_EQ(text, L"长一些的文本");
    text.GetBuffer(0);
    // An explicit length cuts the text to its first character.
    text.ReleaseBuffer(1);
    EXPECT_EQ(text, L"长");
}

TEST(CStringTest, ReadsResourcesAndWindowText)
{
    CString loaded;
    // Needs string 201 in the resources linked into the test program.
    EXPECT_TRUE(loaded.LoadString(201));
    EXPECT_EQ(loaded, L"Loaded from the string table");
    EXPECT_FALSE(loaded.LoadString(9999));
    // A failed load clears the text that the earlier load left.
    EXPECT_TRUE(loaded.IsEmpty());

    HWND wnd = ::CreateWindowExW(0, L"Static", L"窗口文字", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    CString text;
    text.GetWindowText(wnd);
    EXPECT_EQ(text, L"窗口文字");
    ::DestroyWindow(wnd);
}

} // namespace
