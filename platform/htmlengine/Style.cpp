// The cascade: the built-in sheet that gives elements their HTML look, presentational attributes,
// inheritance, and the declarations of every origin applied in order of origin, specificity and source.
#include "platform/htmlengine/Style.h"

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/Dom.h"

#include <algorithm>
#include <cwchar>

namespace hl {

namespace {

// Works out the ComputedStyle of the nodes in a tree. cascade walks down from the root; for an
// element, collect gathers the declarations of the built-in sheet, the presentational attributes,
// the given sheets and the node's own styles, and sorts them from weakest to strongest. styleNode
// applies them over the inherited fields. Parents are finished before their children, because
// inheritance and relative sizes read the parent's result. declaredValue searches the same sorted
// list for the raw text of one property.
const wchar_t* const kUserAgentCss = LR"(
html,address,blockquote,body,center,dd,div,dl,dt,form,h1,h2,h3,h4,h5,h6,hr,ol,p,pre,ul,section,
article,header,footer,nav,aside,main,figure,figcaption { display: block }
li { display: list-item }
head,script,style,title,meta,link,noscript,template,option,base { display: none }
table { display: table; border-spacing: 2px }
thead,tbody,tfoot { display: table-row-group }
tr { display: table-row }
td,th { display: table-cell; padding: 1px; vertical-align: middle }
th { font-weight: bold; text-align: center }
body { margin: 8px }
p,dl,ul,ol { margin: 1em 0 }
blockquote { margin: 1em 40px }
ul,ol { padding-left: 40px }
ol { list-style-type: decimal }
ul ul { list-style-type: circle }
dd { margin-left: 40px }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold }
h4 { margin: 1.33em 0; font-weight: bold }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold }
b,strong { font-weight: bold }
i,em,cite,var { font-style: italic }
u,ins { text-decoration: underline }
s,strike,del { text-decoration: line-through }
a { color: #0000ee; text-decoration: underline; cursor: pointer; behavior: button }
sub { vertical-align: sub; font-size: smaller }
sup { vertical-align: super; font-size: smaller }
center { text-align: center }
pre { white-space: pre; font-family: monospace }
hr { border: 1px solid gray; margin: 0.5em 0 }
button,input,select,textarea { display: inline-block; behavior: button; cursor: pointer }
button { padding: 2px 6px; border: 1px solid #767676; background-color: #efefef }
)";

// The order of the names is the order of strength, as collect compares the numbers. Runtime styles
// beat plain inline ones, an important author declaration beats both, and an important inline one
// beats them all.
enum Origin { UserAgent, Presentational, Author, InlineStyle, Runtime, AuthorImportant, InlineImportant };

struct Applied {
    // Not owned: points into a sheet, the hints vector or the node, which must stay alive and
    // unchanged while the list is in use.
    const Declaration* decl;
    int origin;
    int specificity;
    int order;
};

// Fields not copied here, such as margins, display, background and behavior, keep what the style
// already had, which for a fresh one is the default.
void inheritFrom(ComputedStyle& style, const ComputedStyle& parent)
{
    style.fontFamily = parent.fontFamily;
    style.fontFamilyList = parent.fontFamilyList;
    style.fontSize = parent.fontSize;
    style.fontWeight = parent.fontWeight;
    style.italic = parent.italic;
    style.underline = parent.underline; // decorations propagate to descendants' text
    style.lineThrough = parent.lineThrough;
    style.color = parent.color;
    style.textAlign = parent.textAlign;
    style.lineHeight = parent.lineHeight;
    style.listStyle = parent.listStyle;
    style.whiteSpace = parent.whiteSpace;
    style.cursor = parent.cursor;
    style.hidden = parent.hidden;
    style.borderCollapse = parent.borderCollapse;
    style.borderSpacing = parent.borderSpacing;
    style.textIndent = parent.textIndent;
}

// Rewrites HTML attributes as declarations, so they go through the same sorting and value parsing
// as CSS.
void presentationalHints(const Node* node, std::vector<Declaration>& out)
{
    auto add = [&](const char* prop, const std::wstring& value) {
        Declaration declaration;
        declaration.property = prop;
        declaration.value = value;
        out.push_back(declaration);
    };
    // A bare number gets px and a percentage is kept: 100 gives 100px, 50% stays 50%.
    auto lengthAttr = [](const std::wstring& value) {
        return (!value.empty() && value.back() == L'%') ? value : value + L"px";
    };
    const std::string& tag = node->tag;
    if (const std::wstring* value = node->attr("width"))
        if (tag == "img" || tag == "table" || tag == "td" || tag == "th" || tag == "input")
            add("width", lengthAttr(*value));
    if (const std::wstring* value = node->attr("height"))
        if (tag == "img" || tag == "table" || tag == "td" || tag == "th" || tag == "tr")
            add("height", lengthAttr(*value));
    if (const std::wstring* value = node->attr("bgcolor"))
        add("background-color", *value);
    // On a table, center moves the table itself through auto margins. Other values on a table, and
    // the attribute on an image, add nothing; elsewhere it aligns the text.
    if (const std::wstring* value = node->attr("align")) {
        if (tag == "table" && toLower(*value) == L"center") {
            add("margin-left", L"auto");
            add("margin-right", L"auto");
        } else if (tag != "img" && tag != "table") {
            add("text-align", *value);
        }
    }
    if (const std::wstring* value = node->attr("valign"))
        add("vertical-align", *value);
    if (tag == "font") {
        if (const std::wstring* value = node->attr("color"))
            add("color", *value);
        if (const std::wstring* value = node->attr("face"))
            add("font-family", *value);
    }
    if (tag == "img") {
        if (const std::wstring* value = node->attr("border"))
            add("border", lengthAttr(*value) + L" solid");
    }
    if (tag == "table") {
        // wcstod gives 0 for text without a number, so that adds no border, just like a border of
        // 0.
        if (const std::wstring* value = node->attr("border"))
            if (std::wcstod(value->c_str(), nullptr) > 0)
                add("border", lengthAttr(*value) + L" solid gray");
        if (const std::wstring* value = node->attr("cellspacing"))
            add("border-spacing", lengthAttr(*value));
    }
    // Cells take these hints from the nearest table above them. A table with a border of 5 gets a
    // 5px frame, but its cells get 1px lines.
    if ((tag == "td" || tag == "th") && node->parent) {
        const Node* table = node->parent;
        while (table && table->tag != "table")
            table = table->parent;
        if (table) {
            if (const std::wstring* value = table->attr("border"))
                if (std::wcstod(value->c_str(), nullptr) > 0)
                    add("border", L"1px solid gray");
            if (const std::wstring* value = table->attr("cellpadding"))
                add("padding", lengthAttr(*value));
        }
    }
}

void collect(const Node* node, const std::vector<const StyleSheet*>& sheets, std::vector<Declaration>& hints,
             std::vector<Applied>& out)
{
    const StyleSheet& builtIn = userAgentSheet();
    for (const Rule& rule : builtIn.rules)
        if (matches(rule.selector, node))
            for (const Declaration& declaration : rule.declarations)
                out.push_back({&declaration, UserAgent, rule.selector.specificity, rule.order});
    // The hints must be complete before pointers into the vector are taken, since a later
    // push_back could move its elements.
    presentationalHints(node, hints);
    for (const Declaration& declaration : hints)
        out.push_back({&declaration, Presentational, 0, 0});
    // Shifts the order numbers past the rules of earlier sheets, so at equal specificity a later
    // sheet wins: after a sheet of ten rules, order 0 becomes 10.
    int sheetBase = 0;
    for (const StyleSheet* sheet : sheets) {
        for (const Rule& rule : sheet->rules)
            if (matches(rule.selector, node))
                for (const Declaration& declaration : rule.declarations)
                    out.push_back({&declaration, declaration.important ? AuthorImportant : Author,
                                   rule.selector.specificity, sheetBase + rule.order});
        sheetBase += static_cast<int>(sheet->rules.size());
    }
    for (const Declaration& declaration : node->inlineStyle)
        out.push_back({&declaration, declaration.important ? InlineImportant : InlineStyle, 0, 0});
    for (const Declaration& declaration : node->runtimeStyle)
        out.push_back({&declaration, Runtime, 0, 0});
    // Origin decides before specificity, and specificity before order. The sort has to be stable,
    // because declarations of one rule or one style attribute have equal keys and the one written
    // later must stay later.
    std::stable_sort(out.begin(), out.end(), [](const Applied& left, const Applied& right) {
        if (left.origin != right.origin)
            return left.origin < right.origin;
        if (left.specificity != right.specificity)
            return left.specificity < right.specificity;
        return left.order < right.order;
    });
}

void styleNode(Node* node, const ComputedStyle& parent, const std::vector<const StyleSheet*>& sheets)
{
    // A fresh object, so nothing from an earlier cascade stays in an element.
    ComputedStyle style;
    inheritFrom(style, parent);
    std::vector<Declaration> hints;
    std::vector<Applied> applied;
    collect(node, sheets, hints, applied);
    // Font size first: em lengths of the other properties are of the element's own font size.
    for (const Applied& entry : applied)
        if (entry.decl->property == "font-size" || entry.decl->property == "font")
            applyDeclaration(style, parent, *entry.decl);
    for (const Applied& entry : applied)
        if (entry.decl->property != "font-size")
            applyDeclaration(style, parent, *entry.decl);
    // Relies on cascadeTree having settled the parent's display before it reaches the child.
    if (style.display == Display::TableCell && node->parent && node->parent->style.display != Display::TableRow &&
        node->parent->style.display != Display::None)
        style.display = Display::Block; // a cell outside a row lays out as a block
    node->style = style;
}

void cascadeTree(Node* node, const ComputedStyle& parent, const std::vector<const StyleSheet*>& sheets)
{
    // Nodes that are not elements take no declarations, just the inherited fields, and the walk
    // stops there.
    if (!node->isElement()) {
        inheritFrom(node->style, parent);
        node->style.display = Display::Inline;
        return;
    }
    styleNode(node, parent, sheets);
    for (Node* child : node->children)
        cascadeTree(child, node->style, sheets);
}

} // namespace

// Parsed once, on the first call, and kept for the life of the program, so the pointers collect
// takes to its declarations stay valid.
const StyleSheet& userAgentSheet()
{
    static const StyleSheet sheet = [] {
        StyleSheet parsed;
        int order = 0;
        parseStyleSheet(kUserAgentCss, "screen", parsed, order);
        return parsed;
    }();
    return sheet;
}

void cascade(Node* root, const std::vector<const StyleSheet*>& sheets, const std::string&)
{
    // The root inherits from these defaults, as there is no parent style to pass in.
    ComputedStyle initial;
    initial.display = Display::Block;
    cascadeTree(root, initial, sheets);
    // The root may be hidden, but another display, such as inline or table, is forced to block.
    root->style.display = root->style.display == Display::None ? Display::None : Display::Block;
}

// Gives the text as declared, not the computed value, and needs the exact name: a margin
// declaration doesn't answer for margin-left. Built-in rules are passed over but attribute hints
// count, so an image with a width of 100 gives 100px. value is untouched when the result is false.
bool declaredValue(const Node* node, const std::vector<const StyleSheet*>& sheets, const std::string&,
                   const std::string& property, std::wstring& value)
{
    std::vector<Declaration> hints;
    std::vector<Applied> applied;
    collect(node, sheets, hints, applied);
    // Searched from the strongest end, so the first hit is the winning declaration.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it)
        if (it->decl->property == property && it->origin != UserAgent) {
            value = it->decl->value;
            return true;
        }
    return false;
}

} // namespace hl
