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

float fontSizeValue(const std::wstring& v, float parentSize)
{
    static const struct {
        const wchar_t* name;
        float px;
    } keywords[] = {
        {L"xx-small", 9}, {L"x-small", 10}, {L"small", 13},    {L"medium", 16},
        {L"large", 18},   {L"x-large", 24}, {L"xx-large", 32},
    };
    std::wstring t = toLower(v);
    for (const auto& k : keywords)
        if (t == k.name)
            return k.px;
    if (t == L"smaller")
        return parentSize * 0.83f;
    if (t == L"larger")
        return parentSize * 1.2f;
    Length l;
    if (!parseLength(t, parentSize, l, false))
        return -1;
    float px = l.resolve(parentSize);
    return px >= 0 ? px : -1;
}

int fontWeightValue(const std::wstring& v, int parentWeight)
{
    std::wstring t = toLower(v);
    if (t == L"normal")
        return 400;
    if (t == L"bold")
        return 700;
    if (t == L"bolder")
        return std::min(900, parentWeight + 300);
    if (t == L"lighter")
        return std::max(100, parentWeight - 300);
    int n = static_cast<int>(std::wcstol(t.c_str(), nullptr, 10));
    return n >= 100 && n <= 900 ? n : -1;
}

bool borderStyleValue(const std::wstring& v, BorderStyle& out)
{
    std::wstring t = toLower(v);
    if (t == L"none" || t == L"hidden")
        out = BorderStyle::None;
    else if (t == L"solid" || t == L"inset" || t == L"outset" || t == L"groove" || t == L"ridge")
        out = BorderStyle::Solid;
    else if (t == L"dashed")
        out = BorderStyle::Dashed;
    else if (t == L"dotted")
        out = BorderStyle::Dotted;
    else if (t == L"double")
        out = BorderStyle::Double;
    else
        return false;
    return true;
}

bool borderWidthValue(const std::wstring& v, float fontSize, float& out)
{
    std::wstring t = toLower(v);
    if (t == L"thin")
        out = 1;
    else if (t == L"medium")
        out = 3;
    else if (t == L"thick")
        out = 5;
    else {
        Length l;
        if (!parseLength(t, fontSize, l, false) || l.unit != Length::Px)
            return false;
        out = std::max(0.0f, l.value);
    }
    return true;
}

// "border", "border-top"...: width, style and colour in any order.
void applyBorder(ComputedStyle& s, const std::wstring& value, int first, int last)
{
    float width = 3;
    BorderStyle style = BorderStyle::None;
    Argb color = 0;
    bool colorSet = false;
    for (const std::wstring& part : splitValues(value)) {
        float w;
        BorderStyle bs;
        Argb c;
        if (borderStyleValue(part, bs))
            style = bs;
        else if (parseColor(part, c)) {
            color = c;
            colorSet = true;
        } else if (borderWidthValue(part, s.fontSize, w))
            width = w;
    }
    for (int e = first; e <= last; ++e) {
        s.borderWidth[e] = width;
        s.borderStyle[e] = style;
        s.borderColor[e] = color;
        s.borderColorSet[e] = colorSet;
    }
}

// One to four values spread over the four edges in CSS order.
template<class F> void applyBox(const std::wstring& value, F&& set)
{
    std::vector<std::wstring> v = splitValues(value);
    if (v.empty() || v.size() > 4)
        return;
    const std::wstring& t = v[0];
    const std::wstring& r = v.size() > 1 ? v[1] : t;
    const std::wstring& b = v.size() > 2 ? v[2] : t;
    const std::wstring& l = v.size() > 3 ? v[3] : r;
    set(Top, t);
    set(Right, r);
    set(Bottom, b);
    set(Left, l);
}

int edgeOf(const std::string& suffix)
{
    if (suffix == "top")
        return Top;
    if (suffix == "right")
        return Right;
    if (suffix == "bottom")
        return Bottom;
    if (suffix == "left")
        return Left;
    return -1;
}

int cursorValue(const std::wstring& v)
{
    std::wstring t = toLower(v);
    if (t == L"auto")
        return -1;
    if (t == L"pointer" || t == L"hand")
        return HL_CURSOR_HAND;
    if (t == L"text")
        return HL_CURSOR_IBEAM;
    if (t == L"wait" || t == L"progress")
        return t == L"wait" ? HL_CURSOR_WAIT : HL_CURSOR_APPSTARTING;
    if (t == L"crosshair")
        return HL_CURSOR_CROSS;
    if (t == L"move")
        return HL_CURSOR_SIZEALL;
    if (t == L"not-allowed" || t == L"no-drop")
        return HL_CURSOR_NO;
    if (t == L"help")
        return HL_CURSOR_HELP;
    if (t == L"n-resize" || t == L"s-resize" || t == L"ns-resize" || t == L"row-resize")
        return HL_CURSOR_SIZENS;
    if (t == L"e-resize" || t == L"w-resize" || t == L"ew-resize" || t == L"col-resize")
        return HL_CURSOR_SIZEWE;
    return HL_CURSOR_ARROW;
}

void applyFontShorthand(ComputedStyle& s, const ComputedStyle& parent, const std::wstring& value)
{
    std::vector<std::wstring> parts = splitValues(value);
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        std::wstring t = toLower(parts[i]);
        if (t == L"italic" || t == L"oblique")
            s.italic = true;
        else if (t == L"normal" || t == L"small-caps")
            continue;
        else if (fontWeightValue(t, parent.fontWeight) > 0 && (t[0] < L'0' || t[0] > L'9' || t.size() == 3))
            s.fontWeight = fontWeightValue(t, parent.fontWeight);
        else
            break;
    }
    if (i >= parts.size())
        return;
    std::wstring size = parts[i++];
    size_t slash = size.find(L'/');
    std::wstring lh;
    if (slash != std::wstring::npos) {
        lh = size.substr(slash + 1);
        size.erase(slash);
    }
    float px = fontSizeValue(size, parent.fontSize);
    if (px >= 0)
        s.fontSize = px;
    if (!lh.empty())
        applyDeclaration(s, parent, Declaration{"line-height", lh, false});
    std::wstring family;
    for (; i < parts.size(); ++i)
        family += (family.empty() ? L"" : L" ") + parts[i];
    if (!family.empty())
        applyDeclaration(s, parent, Declaration{"font-family", family, false});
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

void applyDeclaration(ComputedStyle& s, const ComputedStyle& parent, const Declaration& d)
{
    const std::string& p = d.property;
    const std::wstring& v = d.value;
    std::wstring lv = toLower(v);
    Length len;
    Argb color;
    if (lv == L"inherit") {
        if (p == "color")
            s.color = parent.color;
        else if (p == "font-size")
            s.fontSize = parent.fontSize;
        else if (p == "background-color")
            s.background = parent.background;
        return;
    }
    if (p == "display") {
        static const struct {
            const wchar_t* name;
            Display d;
        } values[] = {
            {L"none", Display::None},
            {L"inline", Display::Inline},
            {L"block", Display::Block},
            {L"inline-block", Display::InlineBlock},
            {L"list-item", Display::ListItem},
            {L"table", Display::Table},
            {L"inline-table", Display::InlineBlock},
            {L"table-row", Display::TableRow},
            {L"table-cell", Display::TableCell},
            {L"table-row-group", Display::TableRowGroup},
            {L"table-header-group", Display::TableRowGroup},
            {L"table-footer-group", Display::TableRowGroup},
            {L"flex", Display::Block},
        };
        for (const auto& e : values)
            if (lv == e.name)
                s.display = e.d;
    } else if (p == "color") {
        if (parseColor(v, color))
            s.color = color;
    } else if (p == "background-color") {
        if (parseColor(v, color))
            s.background = color;
    } else if (p == "background") {
        if (lv == L"none")
            s.background = 0;
        for (const std::wstring& part : splitValues(v))
            if (parseColor(part, color))
                s.background = color;
    } else if (p == "font-size") {
        float px = fontSizeValue(v, parent.fontSize);
        if (px >= 0)
            s.fontSize = px;
    } else if (p == "font-family") {
        s.fontFamilyList = v;
        s.fontFamily.clear();
    } else if (p == "font-weight") {
        int w = fontWeightValue(v, parent.fontWeight);
        if (w > 0)
            s.fontWeight = w;
    } else if (p == "font-style") {
        s.italic = lv == L"italic" || lv == L"oblique";
    } else if (p == "font") {
        applyFontShorthand(s, parent, v);
    } else if (p == "text-decoration" || p == "text-decoration-line") {
        s.underline = lv.find(L"underline") != std::wstring::npos;
        s.lineThrough = lv.find(L"line-through") != std::wstring::npos;
    } else if (p == "text-align") {
        s.textAlign = lv == L"center" ? TextAlign::Center : lv == L"right" ? TextAlign::Right : TextAlign::Left;
    } else if (p == "vertical-align") {
        static const struct {
            const wchar_t* name;
            VerticalAlign a;
        } values[] = {
            {L"baseline", VerticalAlign::Baseline}, {L"sub", VerticalAlign::Sub},
            {L"super", VerticalAlign::Super},       {L"top", VerticalAlign::Top},
            {L"text-top", VerticalAlign::Top},      {L"middle", VerticalAlign::Middle},
            {L"bottom", VerticalAlign::Bottom},     {L"text-bottom", VerticalAlign::Bottom},
        };
        for (const auto& e : values)
            if (lv == e.name)
                s.verticalAlign = e.a;
    } else if (p == "line-height") {
        wchar_t* end = nullptr;
        double n = std::wcstod(lv.c_str(), &end);
        if (lv == L"normal")
            s.lineHeight = 0;
        else if (end != lv.c_str() && *end == 0 && n > 0)
            s.lineHeight = -static_cast<float>(n);
        else if (parseLength(lv, s.fontSize, len, false))
            s.lineHeight = len.unit == Length::Percent ? s.fontSize * len.value / 100 : len.value;
    } else if (p == "margin") {
        applyBox(v, [&](int e, const std::wstring& x) {
            if (parseLength(x, s.fontSize, len))
                s.margin[e] = len;
        });
    } else if (p == "padding") {
        applyBox(v, [&](int e, const std::wstring& x) {
            if (parseLength(x, s.fontSize, len, false) && len.value >= 0)
                s.padding[e] = len;
        });
    } else if (p.compare(0, 7, "margin-") == 0 && edgeOf(p.substr(7)) >= 0) {
        if (parseLength(v, s.fontSize, len))
            s.margin[edgeOf(p.substr(7))] = len;
    } else if (p.compare(0, 8, "padding-") == 0 && edgeOf(p.substr(8)) >= 0) {
        if (parseLength(v, s.fontSize, len, false) && len.value >= 0)
            s.padding[edgeOf(p.substr(8))] = len;
    } else if (p == "border") {
        applyBorder(s, v, 0, 3);
    } else if (p == "border-width") {
        applyBox(v, [&](int e, const std::wstring& x) { borderWidthValue(x, s.fontSize, s.borderWidth[e]); });
    } else if (p == "border-style") {
        applyBox(v, [&](int e, const std::wstring& x) { borderStyleValue(x, s.borderStyle[e]); });
    } else if (p == "border-color") {
        applyBox(v, [&](int e, const std::wstring& x) {
            if (parseColor(x, s.borderColor[e]))
                s.borderColorSet[e] = true;
        });
    } else if (p.compare(0, 7, "border-") == 0) {
        std::string rest = p.substr(7);
        size_t dash = rest.find('-');
        int e = edgeOf(rest.substr(0, dash));
        std::string what = dash == std::string::npos ? "" : rest.substr(dash + 1);
        if (e >= 0 && what.empty())
            applyBorder(s, v, e, e);
        else if (e >= 0 && what == "width")
            borderWidthValue(v, s.fontSize, s.borderWidth[e]);
        else if (e >= 0 && what == "style")
            borderStyleValue(v, s.borderStyle[e]);
        else if (e >= 0 && what == "color" && parseColor(v, s.borderColor[e]))
            s.borderColorSet[e] = true;
        else if (rest == "collapse")
            s.borderCollapse = lv == L"collapse";
        else if (rest == "spacing" && parseLength(v, s.fontSize, len, false))
            s.borderSpacing = len.value;
    } else if (p == "outline") {
        s.outlineStyle = BorderStyle::None;
        s.outlineWidth = 3;
        s.outlineColor = 0;
        for (const std::wstring& part : splitValues(v)) {
            float w;
            if (borderStyleValue(part, s.outlineStyle))
                continue;
            if (parseColor(part, color))
                s.outlineColor = color;
            else if (borderWidthValue(part, s.fontSize, w))
                s.outlineWidth = w;
        }
    } else if (p == "width" || p == "height" || p == "max-width" || p == "min-height") {
        if (parseLength(v, s.fontSize, len, p == "width" || p == "height") && len.value >= 0) {
            Length& target = p == "width" ? s.width
                : p == "height"           ? s.height
                : p == "max-width"        ? s.maxWidth
                                          : s.minHeight;
            target = len;
        } else if (lv == L"none" && p == "max-width") {
            s.maxWidth = Length();
        }
    } else if (p == "list-style-type" || p == "list-style") {
        for (const std::wstring& part : splitValues(lv)) {
            if (part == L"none")
                s.listStyle = ListStyle::None;
            else if (part == L"disc")
                s.listStyle = ListStyle::Disc;
            else if (part == L"circle")
                s.listStyle = ListStyle::Circle;
            else if (part == L"square")
                s.listStyle = ListStyle::Square;
            else if (part == L"decimal")
                s.listStyle = ListStyle::Decimal;
        }
    } else if (p == "white-space") {
        s.whiteSpace = lv == L"nowrap"            ? WhiteSpace::NoWrap
            : (lv == L"pre" || lv == L"pre-wrap") ? WhiteSpace::Pre
                                                  : WhiteSpace::Normal;
    } else if (p == "cursor") {
        s.cursor = cursorValue(v);
    } else if (p == "visibility") {
        s.hidden = lv == L"hidden" || lv == L"collapse";
    } else if (p == "text-indent") {
        if (parseLength(v, s.fontSize, len, false))
            s.textIndent = len.unit == Length::Px ? len.value : 0;
    } else if (p == "behavior") {
        s.behavior = narrow(lv);
    }
}

} // namespace hl
