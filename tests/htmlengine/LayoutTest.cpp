// Block and inline flow, line breaking, tables, images and sub/sup.
#include "tests/htmlengine/HtmlTestSupport.h"

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/HtmlParser.h"

#include <gtest/gtest.h>

using HtmlTest::LaidOut;

namespace {

// Lays out small pages and checks where boxes and text end up. page() wraps a body in fixed
// margins and a fixed font so that many expected positions can be worked out by hand, and LaidOut
// does the parsing and layout. Box checks read x, y, width and height from nodes found by id,
// while text checks read the display list, often grouped into lines by lines(). Checks that depend
// on glyph widths use tolerances or comparisons instead of exact numbers.
const char* kFont = "font-family: SimSun; font-size: 16px;";

// The caller's style comes after the defaults and so can override them. It stands inside single
// quotes, so it must not contain one itself.
std::string page(const std::string& bodyStyle, const std::string& body)
{
    return "<html><body style='margin:0;" + std::string(kFont) + bodyStyle + "'>" + body + "</body></html>";
}

// The text items on separate lines, each line's text joined.
std::vector<std::wstring> lines(const LaidOut& p)
{
    std::vector<std::wstring> out;
    // Starting far above any real position makes the first item open a line, so out.back() never
    // meets an empty vector.
    float last = -1e9f;
    for (const hl::PaintItem* t : p.Texts()) {
        // Only an item more than half a pixel further down opens a new line. One that sits higher,
        // such as a superscript, joins the current line.
        if (t->rect.y > last + 0.5f) {
            out.emplace_back();
            last = t->rect.y;
        }
        out.back() += t->text;
    }
    return out;
}

} // namespace

TEST(Layout, BlocksStackAndSiblingMarginsCollapse)
{
    LaidOut p(page("",
                   "<div id=a style='height:30px;margin-bottom:20px'></div>"
                   "<div id=b style='height:10px;margin-top:12px;padding:5px;border:3px solid'></div>"
                   "<div id=c style='width:100px;margin:0 auto;height:1px'></div>"),
              400);
    EXPECT_FLOAT_EQ(0, p.Find("a")->y);
    EXPECT_FLOAT_EQ(50, p.Find("b")->y); // max(20, 12), not the sum
    EXPECT_FLOAT_EQ(26, p.Find("b")->height); // 10 + 2 x 5 + 2 x 3
    // A node's width includes padding and border: a block of automatic width fills the 400 px
    // exactly.
    EXPECT_FLOAT_EQ(400, p.Find("b")->width);
    EXPECT_FLOAT_EQ(150, p.Find("c")->x); // centred by auto margins
}

TEST(Layout, LatinTextBreaksAtSpacesOnly)
{
    LaidOut p(page("width:120px", "alpha beta gamma delta epsilon zeta"), 400);
    std::vector<std::wstring> l = lines(p);
    // Without at least two lines the checks below would pass without testing any break.
    ASSERT_GE(l.size(), 2u);
    std::wstring joined;
    for (const std::wstring& s : l) {
        // The space at a break belongs to neither line, which is why the loop puts one back when
        // joining.
        EXPECT_NE(L' ', s.front());
        EXPECT_NE(L' ', s.back());
        joined += s + L" ";
    }
    EXPECT_EQ(L"alpha beta gamma delta epsilon zeta ", joined); // no word was cut
    for (const hl::PaintItem* t : p.Texts())
        EXPECT_LE(t->rect.x + t->rect.width, 120.5f);
}

TEST(Layout, ChineseTextBreaksBetweenCharactersButNotBeforeClosingPunctuation)
{
    // 这是一个很长的句子，用来测试中文换行。它应该在字之间断开。
    std::string text = u8"这是一个很长的句子，用来测试中文换行。它应该在字之间断开。";
    LaidOut p(page("width:100px", text), 400);
    std::vector<std::wstring> l = lines(p);
    // At 16 px a character, six fit into 100 px, so the 29 characters need about five lines; four
    // leaves some slack.
    ASSERT_GE(l.size(), 4u);
    std::wstring joined;
    for (const std::wstring& s : l) {
        EXPECT_NE(L'\uFF0C', s.front()) << "a line starts with a comma";
        EXPECT_NE(L'\u3002', s.front()) << "a line starts with a full stop";
        joined += s;
    }
    // No spaces are swallowed at these breaks, so the lines joined must give back the exact text.
    EXPECT_EQ(hl::utf8ToWide(text), joined);
    for (const hl::PaintItem* t : p.Texts()) {
        EXPECT_LE(t->rect.x + t->rect.width, 100.5f);
        // Every character has its measured place, left to right.
        ASSERT_EQ(t->text.size(), t->positions.size());
        for (size_t i = 1; i < t->positions.size(); ++i)
            EXPECT_GT(t->positions[i], t->positions[i - 1]);
    }
}

TEST(Layout, MixedTextKeepsLatinWordsWhole)
{
    LaidOut p(page("width:90px", u8"中文English混合文本Mixed"), 400);
    std::vector<std::wstring> l = lines(p);
    ASSERT_GE(l.size(), 2u);
    for (const std::wstring& s : l) {
        // The capital E occurs only in "English" and M only in "Mixed", so a line with the capital
        // must hold the whole word.
        if (s.find(L'E') != std::wstring::npos) {
            EXPECT_NE(std::wstring::npos, s.find(L"English")) << "English was cut";
        }
        if (s.find(L'M') != std::wstring::npos) {
            EXPECT_NE(std::wstring::npos, s.find(L"Mixed")) << "Mixed was cut";
        }
    }
}

TEST(Layout, TextAlignAndBreaks)
{
    LaidOut p(page("",
                   "<p id=c style='text-align:center;margin:0'>ab</p><p id=r style='text-align:right;margin:0'>ab"
                   "<br>cd<br><br>ef</p>"),
              400);
    auto texts = p.Texts();
    // The four items are ab, ab, cd and ef; the empty line adds no text item and shows only as a
    // gap.
    ASSERT_EQ(4u, texts.size());
    float width = texts[0]->rect.width;
    // Centring puts half of the free width on the left, right alignment all of it.
    EXPECT_NEAR((400 - width) / 2, texts[0]->rect.x, 1.0);
    EXPECT_NEAR(400 - texts[1]->rect.width, texts[1]->rect.x, 1.0);
    EXPECT_GT(texts[2]->rect.y, texts[1]->rect.y);
    // The empty line between <br><br> keeps its height.
    EXPECT_GT(texts[3]->rect.y - texts[2]->rect.y, 1.5f * (texts[2]->rect.y - texts[1]->rect.y));
}

TEST(Layout, SubAndSupMoveOffTheBaselineAndShrink)
{
    LaidOut p(page("", "x<sub id=d>2</sub>y<sup id=u>3</sup>"), 400);
    auto texts = p.Texts();
    ASSERT_EQ(4u, texts.size());
    float base = texts[0]->rect.y;
    // Positions grow downward, so the subscript's top lies below that of the x and the
    // superscript's above it.
    EXPECT_GT(texts[1]->rect.y, base);
    EXPECT_LT(texts[3]->rect.y, base);
    EXPECT_LT(p.Find("d")->style.fontSize, 16.0f);
    EXPECT_GT(texts[1]->rect.x, texts[0]->rect.x);
    // Each run starts where the one before it ends.
    for (size_t i = 1; i < texts.size(); ++i)
        EXPECT_NEAR(texts[i - 1]->rect.x + texts[i - 1]->rect.width, texts[i]->rect.x, 0.5) << i;
}

TEST(Layout, ImagesTakeAttributeAndStyleSizesAndKeepTheirRatio)
{
    LaidOut p(page("",
                   "<img id=a width=50 height=20><img id=b style='width:30px;height:40px'>"
                   "<div style='width:200px'><img id=c style='width:150%;max-width:100%' height=10></div>"
                   "<img id=d src=missing.png>"),
              400);
    EXPECT_FLOAT_EQ(50, p.Find("a")->width);
    EXPECT_FLOAT_EQ(20, p.Find("a")->height);
    EXPECT_FLOAT_EQ(30, p.Find("b")->width);
    // 150% of the 200 px div would be 300; max-width then limits it to 200.
    EXPECT_FLOAT_EQ(200, p.Find("c")->width);
    EXPECT_FLOAT_EQ(0, p.Find("d")->width); // a missing picture without a size takes no room
    EXPECT_FLOAT_EQ(p.Find("a")->y + 20, p.Find("b")->y + 40); // bottoms on the same baseline
}

TEST(Layout, TableColumnsFitContentAndRowsShareHeight)
{
    LaidOut p(page("",
                   "<table id=t border=1 cellspacing=0 cellpadding=2>"
                   "<tr><td id=a>A</td><td id=b>a longer cell text</td></tr>"
                   "<tr><td id=c style='height:50px'>C</td><td id=d>D</td></tr>"
                   "<tr><td id=e colspan=2>spanning both columns of the table</td></tr></table>"),
              600);
    hl::Node *a = p.Find("a"), *b = p.Find("b"), *c = p.Find("c"), *d = p.Find("d"), *e = p.Find("e");
    EXPECT_LT(a->width, b->width);
    EXPECT_FLOAT_EQ(a->x, c->x);
    EXPECT_FLOAT_EQ(b->x, d->x);
    // Only c asks for a height, and d has to follow because it shares the row.
    EXPECT_FLOAT_EQ(c->height, d->height);
    EXPECT_GE(c->height, 50);
    EXPECT_FLOAT_EQ(a->x, e->x);
    // The spanning cell must end where the second column ends, so its right edge is compared with
    // b's.
    EXPECT_NEAR(b->x + b->width, e->x + e->width, 0.5);
    EXPECT_LT(p.Find("t")->width, 600); // an auto table shrinks to its content
}

TEST(Layout, PercentTableWidthAndNarrowContainer)
{
    LaidOut p(page("",
                   "<table id=t style='width:50%'><tr><td>x</td><td>y</td></tr></table>"
                   "<div style='width:40px'><table id=n><tr><td>unbreakable_long_word</td></tr></table></div>"),
              600);
    // Half of the 600 px page, although the content needs far less.
    EXPECT_NEAR(300, p.Find("t")->width, 0.5);
    EXPECT_GT(p.Find("n")->width, 40); // overflows rather than cutting the word
}

TEST(Layout, InlineBlocksAndDisplayNone)
{
    LaidOut p(page("",
                   "<span id=i style='display:inline-block;padding:4px;border:1px solid'>btn</span>"
                   "<div id=gone style='display:none'>hidden text</div><button id=b>OK</button>"),
              400);
    hl::Node* i = p.Find("i");
    EXPECT_GT(i->width, 10);
    EXPECT_LT(i->width, 100); // shrinks to fit
    EXPECT_FLOAT_EQ(0, p.Find("gone")->height);
    for (const hl::PaintItem* t : p.Texts())
        EXPECT_EQ(std::wstring::npos, t->text.find(L"hidden"));
    // The button has to follow on the same line: if the hidden div still broke the flow, the
    // button would start again at the left edge. The 1 px is slack for rounding.
    EXPECT_GT(p.Find("b")->x, i->x + i->width - 1);
}

TEST(Layout, ListsGetMarkers)
{
    LaidOut p(page("", "<ol><li>one</li><li>two</li></ol><ul><li>dot</li></ul>"), 400);
    int numbers = 0, discs = 0;
    for (const hl::PaintItem& it : p.list.items) {
        // A number marker is a text item of its own, separate from the item's words, so the whole
        // string can be compared.
        if (it.kind == hl::PaintItem::Text && (it.text == L"1." || it.text == L"2."))
            ++numbers;
        // The bullet is a drawn shape with its own kind, not a character; the comparison adds 1
        // for each.
        discs += it.kind == hl::PaintItem::Disc;
    }
    EXPECT_EQ(2, numbers);
    EXPECT_EQ(1, discs);
}

TEST(Layout, HostileSizesStayFinite)
{
    LaidOut huge(page("",
                      "<div style='width:100000000px;padding:-5px'>x</div><img width=99999999 height=1>"
                      "<table><tr><td colspan=999999>y</td></tr></table>"),
                 400);
    // The two bounds together also rule out infinity and NaN, as a NaN fails every such
    // comparison.
    EXPECT_GT(huge.list.height, 0);
    EXPECT_LT(huge.list.height, 1e9);
    // Even empty input must yield a body element.
    LaidOut empty("", 400);
    EXPECT_TRUE(empty.Find("body") != nullptr);
    // Nothing is closed here, and a table opens inside inline elements; the text must still reach
    // the display list.
    LaidOut unclosed("<div><p>open <b>bold <i>both<table><tr><td>cell", 400);
    EXPECT_FALSE(unclosed.Texts().empty());
    // With no width at all the text has to overflow rather than vanish or keep the line breaker
    // looping.
    LaidOut zero(page("", "text in no room"), 0);
    EXPECT_FALSE(zero.Texts().empty());
}
