#include "platform/htmlengine/Style.h"

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/Dom.h"

#include <algorithm>
#include <cwchar>

namespace hl {

namespace {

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

enum Origin { UserAgent, Presentational, Author, InlineStyle, Runtime, AuthorImportant, InlineImportant };

struct Applied {
    const Declaration* decl;
    int origin;
    int specificity;
    int order;
};

void inheritFrom(ComputedStyle& s, const ComputedStyle& p)
{
    s.fontFamily = p.fontFamily;
    s.fontFamilyList = p.fontFamilyList;
    s.fontSize = p.fontSize;
    s.fontWeight = p.fontWeight;
    s.italic = p.italic;
    s.underline = p.underline; // decorations propagate to descendants' text
    s.lineThrough = p.lineThrough;
    s.color = p.color;
    s.textAlign = p.textAlign;
    s.lineHeight = p.lineHeight;
    s.listStyle = p.listStyle;
    s.whiteSpace = p.whiteSpace;
    s.cursor = p.cursor;
    s.hidden = p.hidden;
    s.borderCollapse = p.borderCollapse;
    s.borderSpacing = p.borderSpacing;
    s.textIndent = p.textIndent;
}

void presentationalHints(const Node* n, std::vector<Declaration>& out)
{
    auto add = [&](const char* prop, const std::wstring& value) {
        Declaration d;
        d.property = prop;
        d.value = value;
        out.push_back(d);
    };
    auto lengthAttr = [](const std::wstring& v) { return (!v.empty() && v.back() == L'%') ? v : v + L"px"; };
    const std::string& t = n->tag;
    if (const std::wstring* v = n->attr("width"))
        if (t == "img" || t == "table" || t == "td" || t == "th" || t == "input")
            add("width", lengthAttr(*v));
    if (const std::wstring* v = n->attr("height"))
        if (t == "img" || t == "table" || t == "td" || t == "th" || t == "tr")
            add("height", lengthAttr(*v));
    if (const std::wstring* v = n->attr("bgcolor"))
        add("background-color", *v);
    if (const std::wstring* v = n->attr("align")) {
        if (t == "table" && toLower(*v) == L"center") {
            add("margin-left", L"auto");
            add("margin-right", L"auto");
        } else if (t != "img" && t != "table") {
            add("text-align", *v);
        }
    }
    if (const std::wstring* v = n->attr("valign"))
        add("vertical-align", *v);
    if (t == "font") {
        if (const std::wstring* v = n->attr("color"))
            add("color", *v);
        if (const std::wstring* v = n->attr("face"))
            add("font-family", *v);
    }
    if (t == "img") {
        if (const std::wstring* v = n->attr("border"))
            add("border", lengthAttr(*v) + L" solid");
    }
    if (t == "table") {
        if (const std::wstring* v = n->attr("border"))
            if (std::wcstod(v->c_str(), nullptr) > 0)
                add("border", lengthAttr(*v) + L" solid gray");
        if (const std::wstring* v = n->attr("cellspacing"))
            add("border-spacing", lengthAttr(*v));
    }
    if ((t == "td" || t == "th") && n->parent) {
        const Node* table = n->parent;
        while (table && table->tag != "table")
            table = table->parent;
        if (table) {
            if (const std::wstring* v = table->attr("border"))
                if (std::wcstod(v->c_str(), nullptr) > 0)
                    add("border", L"1px solid gray");
            if (const std::wstring* v = table->attr("cellpadding"))
                add("padding", lengthAttr(*v));
        }
    }
}

void collect(const Node* n, const std::vector<const StyleSheet*>& sheets, std::vector<Declaration>& hints,
             std::vector<Applied>& out)
{
    const StyleSheet& ua = userAgentSheet();
    for (const Rule& r : ua.rules)
        if (matches(r.selector, n))
            for (const Declaration& d : r.declarations)
                out.push_back({&d, UserAgent, r.selector.specificity, r.order});
    presentationalHints(n, hints);
    for (const Declaration& d : hints)
        out.push_back({&d, Presentational, 0, 0});
    int sheetBase = 0;
    for (const StyleSheet* sheet : sheets) {
        for (const Rule& r : sheet->rules)
            if (matches(r.selector, n))
                for (const Declaration& d : r.declarations)
                    out.push_back(
                        {&d, d.important ? AuthorImportant : Author, r.selector.specificity, sheetBase + r.order});
        sheetBase += static_cast<int>(sheet->rules.size());
    }
    for (const Declaration& d : n->inlineStyle)
        out.push_back({&d, d.important ? InlineImportant : InlineStyle, 0, 0});
    for (const Declaration& d : n->runtimeStyle)
        out.push_back({&d, Runtime, 0, 0});
    std::stable_sort(out.begin(), out.end(), [](const Applied& a, const Applied& b) {
        if (a.origin != b.origin)
            return a.origin < b.origin;
        if (a.specificity != b.specificity)
            return a.specificity < b.specificity;
        return a.order < b.order;
    });
}

void styleNode(Node* n, const ComputedStyle& parent, const std::vector<const StyleSheet*>& sheets)
{
    ComputedStyle s;
    inheritFrom(s, parent);
    std::vector<Declaration> hints;
    std::vector<Applied> applied;
    collect(n, sheets, hints, applied);
    // Font size first: em lengths of the other properties are of the element's own font size.
    for (const Applied& a : applied)
        if (a.decl->property == "font-size" || a.decl->property == "font")
            applyDeclaration(s, parent, *a.decl);
    for (const Applied& a : applied)
        if (a.decl->property != "font-size")
            applyDeclaration(s, parent, *a.decl);
    if (s.display == Display::TableCell && n->parent && n->parent->style.display != Display::TableRow &&
        n->parent->style.display != Display::None)
        s.display = Display::Block; // a cell outside a row lays out as a block
    n->style = s;
}

void cascadeTree(Node* n, const ComputedStyle& parent, const std::vector<const StyleSheet*>& sheets)
{
    if (!n->isElement()) {
        inheritFrom(n->style, parent);
        n->style.display = Display::Inline;
        return;
    }
    styleNode(n, parent, sheets);
    for (Node* c : n->children)
        cascadeTree(c, n->style, sheets);
}

} // namespace

const StyleSheet& userAgentSheet()
{
    static const StyleSheet sheet = [] {
        StyleSheet s;
        int order = 0;
        parseStyleSheet(kUserAgentCss, "screen", s, order);
        return s;
    }();
    return sheet;
}

void cascade(Node* root, const std::vector<const StyleSheet*>& sheets, const std::string&)
{
    ComputedStyle initial;
    initial.display = Display::Block;
    cascadeTree(root, initial, sheets);
    root->style.display = root->style.display == Display::None ? Display::None : Display::Block;
}

bool declaredValue(const Node* node, const std::vector<const StyleSheet*>& sheets, const std::string&,
                   const std::string& property, std::wstring& value)
{
    std::vector<Declaration> hints;
    std::vector<Applied> applied;
    collect(node, sheets, hints, applied);
    for (auto it = applied.rbegin(); it != applied.rend(); ++it)
        if (it->decl->property == property && it->origin != UserAgent) {
            value = it->decl->value;
            return true;
        }
    return false;
}

} // namespace hl
