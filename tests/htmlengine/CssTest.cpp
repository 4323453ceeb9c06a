// Style sheet parsing, selector matching and the cascade.
#include "tests/htmlengine/HtmlTestSupport.h"

#include "platform/htmlengine/Css.h"

#include <gtest/gtest.h>

using hl::Argb;
using hl::Length;

// Tests the style code from the smallest piece upward: single colours and lengths, then
// declarations and whole sheets, then selectors and the cascade on the nodes of a page. The value
// and parse tests call the parser directly and check what it returns. The later ones build a
// HtmlTest::LaidOut, whose constructor parses, cascades and lays out the page, and then look up
// nodes by id. Those nodes belong to the page object, so it must outlive every pointer taken from
// it.
TEST(CssValues, ColoursInEveryNotation)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        // Alpha sits in the top byte. For rgba(255,0,0,0.5) it is 0.5 x 255 = 127.5, rounded up to
        // 128, hence 0x80FF0000.
        Argb argb;
    } cases[] = {
        {L"#f00", true, 0xFFFF0000},
        {L"#00FF7f", true, 0xFF00FF7F},
        {L"red", true, 0xFFFF0000},
        {L"rgb(1, 2, 3)", true, 0xFF010203},
        {L"rgba(255,0,0,0.5)", true, 0x80FF0000},
        {L"transparent", true, 0},
        {L"#12", false, 0},
        {L"#ggg", false, 0},
        {L"nocolour", false, 0},
    };
    for (const Case& c : cases) {
        Argb got = 0;
        EXPECT_EQ(c.ok, hl::parseColor(c.text, got)) << c.text;
        // Rows that must be refused carry a filler 0 for the colour, so only the return value
        // counts for them.
        if (c.ok) {
            EXPECT_EQ(c.argb, got) << c.text;
        }
    }
}

TEST(CssValues, LengthsAndUnits)
{
    // Absolute units come out in pixels at 96 to the inch: 12pt is 12 x 96 / 72 = 16. An em is
    // resolved against the 10 passed to parseLength, so 2em is 20. A percentage keeps its own
    // number and unit, because its base is not known while parsing.
    struct Case {
        const wchar_t* text;
        Length::Unit unit;
        float value;
    } cases[] = {
        {L"12px", Length::Px, 12}, {L"12pt", Length::Px, 16},  {L"2em", Length::Px, 20}, {L"50%", Length::Percent, 50},
        {L"0", Length::Px, 0},     {L"auto", Length::Auto, 0}, {L"1in", Length::Px, 96},
    };
    for (const Case& c : cases) {
        Length l;
        // An ASSERT leaves the test at once, so unit and value are not read after a failed parse.
        ASSERT_TRUE(hl::parseLength(c.text, 10, l)) << c.text;
        EXPECT_EQ(c.unit, l.unit) << c.text;
        EXPECT_NEAR(c.value, l.value, 0.01) << c.text;
    }
    Length l;
    EXPECT_FALSE(hl::parseLength(L"12furlongs", 10, l));
    // With false as the last argument "auto" is refused; the loop above leaves that argument out
    // and has "auto" accepted.
    EXPECT_FALSE(hl::parseLength(L"auto", 10, l, false));
}

TEST(CssParse, DeclarationsKeepImportantAndSurviveJunk)
{
    // The semicolon inside url(...) must not end the declaration. The empty piece and the one
    // without a colon yield nothing, and the comment before Font-Size is skipped, which leaves
    // three declarations.
    auto decls = hl::parseDeclarations(L"color: red !important; ; junk; background: url(a;b.png) blue;"
                                       L" /* c */ Font-Size : 12PX");
    ASSERT_EQ(3u, decls.size());
    EXPECT_EQ("color", decls[0].property);
    EXPECT_TRUE(decls[0].important);
    // The !important mark ends up in the flag and is cut from the value, along with the space
    // before it.
    EXPECT_EQ(L"red", decls[0].value);
    EXPECT_EQ(L"url(a;b.png) blue", decls[1].value);
    // Property names are expected in lower case however they were written, so later lookups can
    // compare them exactly.
    EXPECT_EQ("font-size", decls[2].property);
}

TEST(CssParse, MediaBlocksApplyOnlyToTheirMedium)
{
    hl::StyleSheet sheet;
    // The counter is passed by reference, so several sheets can share one numbering, as they do in
    // LaidOut. A sheet on its own starts at 0.
    int order = 0;
    hl::parseStyleSheet(L"@charset \"utf-8\"; p{color:red} @media print { p{color:blue} } "
                        L"@media screen, print { div{color:green} } @font-face { font-family: x }",
                        "screen", sheet, order);
    // The print block is dropped, while a media list that includes screen is kept. Neither
    // @charset nor @font-face leaves a rule behind.
    ASSERT_EQ(2u, sheet.rules.size());
    EXPECT_EQ("p", sheet.rules[0].selector.parts[0].tag);
    EXPECT_EQ("div", sheet.rules[1].selector.parts[0].tag);
}

TEST(CssParse, UnsupportedSelectorsDropTheirRuleOnly)
{
    hl::StyleSheet sheet;
    int order = 0;
    // The pseudo-element, the prefix attribute test and :nth-child are each refused. The plain b
    // rule comes last to show that parsing picks up again after every dropped block.
    hl::parseStyleSheet(L"p::before{color:red} a[href^=x]{color:red} p:nth-child(2){color:red} b{color:red}", "screen",
                        sheet, order);
    ASSERT_EQ(1u, sheet.rules.size());
    EXPECT_EQ("b", sheet.rules[0].selector.parts[0].tag);
}

TEST(CssSelectors, MatchTypeClassIdAttributeAndCombinators)
{
    // The span has no class attribute: the bare .mark inside its tag has to work as a class for
    // the .mark rows below to match.
    HtmlTest::LaidOut page("<html><body><div id=outer class='group main'><p id=p1 name='2-rate'>"
                           "<span id=s1 .mark>x</span></p><p id=p2><b id=b1>y</b></p></div></body></html>",
                           400);
    hl::Node* s1 = page.Find("s1");
    hl::Node* b1 = page.Find("b1");
    hl::Node* p1 = page.Find("p1");
    hl::Node* p2 = page.Find("p2");
    // Rows come in pairs that differ in one condition. "div span" accepts any ancestor, but "div >
    // span" fails because the span's parent is a paragraph. "p + p" holds for p2, which follows
    // p1, and not for p1, which has no sibling before it.
    struct Case {
        const char* selector;
        hl::Node* node;
        bool matches;
    } cases[] = {
        {"span", s1, true},
        {".mark", s1, true},
        {"span.mark", s1, true},
        {"div span", s1, true},
        {"div > span", s1, false},
        {"p > span", s1, true},
        {"#outer .mark", s1, true},
        {".group.main b", b1, true},
        {".group.other b", b1, false},
        {"p[name]", p1, true},
        {"p[name='2-rate']", p1, true},
        {"p[name=3-rate]", p1, false},
        {"p + p", p2, true},
        {"p + p", p1, false},
        {"p:first-child", p1, true},
        {"p:first-child", p2, false},
        {"*", b1, true},
        {"body div p b", b1, true},
    };
    for (const Case& c : cases) {
        std::vector<hl::Selector> parsed;
        ASSERT_TRUE(hl::parseSelectors(c.selector, parsed)) << c.selector;
        // No row holds a comma list, so the first parsed selector is the whole of it.
        EXPECT_EQ(c.matches, hl::matches(parsed[0], c.node)) << c.selector;
    }
}

TEST(CssCascade, SpecificityOrderInlineAndImportant)
{
    // Each paragraph sets up one contest between rules, and each rule has its own colour, so a
    // wrong result shows which rule won.
    HtmlTest::LaidOut page(
        "<html><head><style>"
        "p { color: #010101 } .c { color: #020202 } #i { color: #030303 } p { color: #040404 }"
        "div p.k { color: #050505 !important } div { font-size: 20px }"
        "</style></head><body><div><p id=a>a</p><p id=i class=c>b</p><p id=x class=c style='color:#060606'>c</p>"
        "<p id=y class=k style='color:#070707'>d</p><p id=z><span id=inh>e</span></p></div></body></html>",
        400);
    EXPECT_EQ(0xFF040404u, page.Find("a")->style.color); // the later of equal rules
    EXPECT_EQ(0xFF030303u, page.Find("i")->style.color); // id beats class and type
    EXPECT_EQ(0xFF060606u, page.Find("x")->style.color); // style attribute beats the sheet
    EXPECT_EQ(0xFF050505u, page.Find("y")->style.color); // !important beats the style attribute
    EXPECT_EQ(0xFF040404u, page.Find("inh")->style.color); // inherited
    // The size is set on the div, so it must pass through paragraph z to reach the span.
    EXPECT_FLOAT_EQ(20.0f, page.Find("inh")->style.fontSize);
}

TEST(CssCascade, UserAgentLooksAndPresentationalAttributes)
{
    HtmlTest::LaidOut page("<table id=t border=1 cellpadding=5 width=300><tr><td id=c bgcolor=#00ff00 align=right>"
                           "x</td></tr></table><h1 id=h>t</h1><img id=im width=40><a id=l>z</a><script id=s>x</script>",
                           400);
    hl::Node* cell = page.Find("c");
    EXPECT_EQ(hl::Display::TableCell, cell->style.display);
    EXPECT_EQ(0xFF00FF00u, cell->style.background);
    EXPECT_EQ(hl::TextAlign::Right, cell->style.textAlign);
    // The attribute is written on the table but takes effect on its cells; the same goes for
    // border in the next check.
    EXPECT_FLOAT_EQ(5.0f, cell->style.padding[hl::Left].value);
    EXPECT_EQ(hl::BorderStyle::Solid, cell->style.borderStyle[hl::Top]);
    EXPECT_FLOAT_EQ(300.0f, page.Find("t")->style.width.value);
    // The page has no sheet, so this is the built-in heading size, twice the usual 16 px.
    EXPECT_FLOAT_EQ(32.0f, page.Find("h")->style.fontSize);
    EXPECT_EQ(700, page.Find("h")->style.fontWeight);
    EXPECT_FLOAT_EQ(40.0f, page.Find("im")->style.width.value);
    EXPECT_EQ("button", page.Find("l")->style.behavior);
    EXPECT_EQ(hl::Display::None, page.Find("s")->style.display);
}

TEST(CssCascade, ShorthandsSpreadOverEdges)
{
    HtmlTest::LaidOut page("<div id=d style='margin: 1px 2px 3px; padding: 4px; border: 2px dashed #ff0000;"
                           " border-left: none; font: bold 12pt/2 SimSun'>x</div>",
                           400);
    const hl::ComputedStyle& s = page.Find("d")->style;
    EXPECT_FLOAT_EQ(1, s.margin[hl::Top].value);
    EXPECT_FLOAT_EQ(2, s.margin[hl::Right].value);
    EXPECT_FLOAT_EQ(3, s.margin[hl::Bottom].value);
    // With three margin values the second serves both right and left.
    EXPECT_FLOAT_EQ(2, s.margin[hl::Left].value);
    EXPECT_FLOAT_EQ(4, s.padding[hl::Left].value);
    EXPECT_EQ(hl::BorderStyle::Dashed, s.borderStyle[hl::Top]);
    EXPECT_EQ(0xFFFF0000u, s.borderColor[hl::Right]);
    // border-left comes after border in the style attribute, so it clears that one side and leaves
    // the others dashed and red.
    EXPECT_EQ(hl::BorderStyle::None, s.borderStyle[hl::Left]);
    EXPECT_EQ(700, s.fontWeight);
    EXPECT_FLOAT_EQ(16.0f, s.fontSize);
    // The unitless factor 2 after the slash is held as a negative number, which tells it apart
    // from a line height in pixels.
    EXPECT_FLOAT_EQ(-2.0f, s.lineHeight);
    EXPECT_EQ(L"SimSun", s.fontFamilyList);
}

TEST(CssCascade, DeclaredValueIsTheTextAsWritten)
{
    HtmlTest::LaidOut page("<html><head><style>body { font-size: 46px } .x { color: red }</style></head>"
                           "<body><p id=p class=x>t</p></body></html>",
                           400);
    hl::StyleSheet sheet;
    int order = 0;
    // The same text is parsed a second time because LaidOut keeps its own sheets private. The page
    // only supplies the nodes to match against.
    hl::parseStyleSheet(L"body { font-size: 46px } .x { color: red }", "screen", sheet, order);
    std::vector<const hl::StyleSheet*> sheets = {&sheet};
    std::wstring value;
    EXPECT_TRUE(hl::declaredValue(page.Find("body"), sheets, "screen", "font-size", value));
    EXPECT_EQ(L"46px", value);
    EXPECT_FALSE(hl::declaredValue(page.Find("p"), sheets, "screen", "font-size", value)); // inherited only
    EXPECT_FALSE(hl::declaredValue(page.Find("p"), sheets, "screen", "display", value)); // built-in only
}
