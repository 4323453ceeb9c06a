// One declaration applied to a computed style: the value syntax of every supported property (keywords,
// lengths, colours, the shorthands for fonts, boxes and borders) and `inherit`.
#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/Style.h"

#include <algorithm>
#include <cwchar>

namespace hl {

namespace {

// Turns one parsed declaration into changes on a ComputedStyle. applyDeclaration lowers the value,
// deals with inherit, then offers the declaration to six group handlers in turn until one claims
// the property name. The handlers lean on small value parsers, many of which report unusable text
// through -1 or false so that the earlier setting can stay in place. The font shorthand calls back
// into applyDeclaration for its line height and family. Font sizes and weights are relative to the
// parent, while other lengths are parsed against style.fontSize, so the font size has to be
// settled before those properties are applied.
template<class Value> struct Keyword {
    const wchar_t* name;
    Value value;
};

// Sets target to the value of the keyword named text; other text leaves it as it is.
template<class Value, size_t Count>
void applyKeyword(const Keyword<Value> (&keywords)[Count], const std::wstring& text, Value& target)
{
    // The match is exact, so callers pass text already in lower case. The loop runs on past a
    // match, so of two entries with the same name the later would win.
    for (const Keyword<Value>& keyword : keywords)
        if (text == keyword.name)
            target = keyword.value;
}

// Gives the size in px, or -1 for text that is no usable size. Relative words work from the
// parent: with a parent size of 20, smaller gives 16.6 and larger gives 24.
float fontSizeValue(const std::wstring& value, float parentSize)
{
    static const Keyword<float> keywords[] = {
        {L"xx-small", 9}, {L"x-small", 10}, {L"small", 13},    {L"medium", 16},
        {L"large", 18},   {L"x-large", 24}, {L"xx-large", 32},
    };
    const std::wstring text = toLower(value);
    // Stays at -1 if no keyword matches, since applyKeyword doesn't report a miss itself.
    float size = -1;
    applyKeyword(keywords, text, size);
    if (size >= 0)
        return size;
    if (text == L"smaller")
        return parentSize * 0.83f;
    if (text == L"larger")
        return parentSize * 1.2f;
    Length length;
    if (!parseLength(text, parentSize, length, false))
        return -1;
    // A percentage needs the parent's size as its base. A negative result becomes -1, so callers
    // have a single failure value to test for.
    size = length.resolve(parentSize);
    return size >= 0 ? size : -1;
}

// Gives a weight from 100 to 900, or -1 for text that is neither a known word nor a number in that
// range.
int fontWeightValue(const std::wstring& value, int parentWeight)
{
    const std::wstring text = toLower(value);
    if (text == L"normal")
        return 400;
    if (text == L"bold")
        return 700;
    // The relative words step by 300 and stop at the ends of the range: bolder turns 400 into 700
    // but 700 into 900, and lighter turns 300 into 100.
    if (text == L"bolder")
        return std::min(900, parentWeight + 300);
    if (text == L"lighter")
        return std::max(100, parentWeight - 300);
    // wcstol gives 0 for text without leading digits, which the range check turns into -1. It
    // stops at the first other character, so 120px reads as 120; applyFontShorthand has its own
    // test for that.
    const int weight = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    return weight >= 100 && weight <= 900 ? weight : -1;
}

// An unknown word returns false and leaves out untouched, so the shorthands can use this to find
// out what kind of value a part is.
bool borderStyleValue(const std::wstring& value, BorderStyle& out)
{
    const std::wstring text = toLower(value);
    if (text == L"none" || text == L"hidden")
        out = BorderStyle::None;
    else if (text == L"solid" || text == L"inset" || text == L"outset" || text == L"groove" || text == L"ridge")
        out = BorderStyle::Solid;
    else if (text == L"dashed")
        out = BorderStyle::Dashed;
    else if (text == L"dotted")
        out = BorderStyle::Dotted;
    else if (text == L"double")
        out = BorderStyle::Double;
    else
        return false;
    return true;
}

// Writes out only on success, so callers can pass a field of the style directly and keep its old
// value on bad text.
bool borderWidthValue(const std::wstring& value, float fontSize, float& out)
{
    const std::wstring text = toLower(value);
    if (text == L"thin") {
        out = 1;
    } else if (text == L"medium") {
        out = 3;
    } else if (text == L"thick") {
        out = 5;
    } else {
        Length length;
        // A length that doesn't come out in px, such as a percentage, is refused.
        if (!parseLength(text, fontSize, length, false) || length.unit != Length::Px)
            return false;
        // A negative width is accepted but held at 0, so -2px gives 0 and still returns true.
        out = std::max(0.0f, length.value);
    }
    return true;
}

// "border", "border-top"...: width, style and colour in any order.
void applyBorder(ComputedStyle& style, const std::wstring& value, int first, int last)
{
    // The shorthand starts from these values and not from the style, so a part left out is reset:
    // a border of just 1px gets width 1 but style None, and a colour set earlier is dropped.
    float width = 3;
    BorderStyle lineStyle = BorderStyle::None;
    Argb color = 0;
    bool colorSet = false;
    for (const std::wstring& part : splitValues(value)) {
        float partWidth;
        BorderStyle partStyle;
        Argb partColor;
        // The first parser that accepts a part takes it. Unknown parts are skipped, and of two
        // parts of one kind the later wins.
        if (borderStyleValue(part, partStyle)) {
            lineStyle = partStyle;
        } else if (parseColor(part, partColor)) {
            color = partColor;
            colorSet = true;
        } else if (borderWidthValue(part, style.fontSize, partWidth)) {
            width = partWidth;
        }
    }
    // Both ends are included: 0 to 3 covers the four sides, and equal values set a single side.
    for (int side = first; side <= last; ++side) {
        style.borderWidth[side] = width;
        style.borderStyle[side] = lineStyle;
        style.borderColor[side] = color;
        style.borderColorSet[side] = colorSet;
    }
}

// One to four values spread over the four edges in CSS order.
template<class Setter> void applyBox(const std::wstring& value, Setter&& set)
{
    // The references below point into this vector, so it has to live until the last set call.
    const std::vector<std::wstring> values = splitValues(value);
    if (values.empty() || values.size() > 4)
        return;
    // A missing value comes from the opposite edge, or from top: 1px 2px gives top and bottom 1px,
    // right and left 2px. With 1px 2px 3px, left takes 2px from right.
    const std::wstring& top = values[0];
    const std::wstring& right = values.size() > 1 ? values[1] : top;
    const std::wstring& bottom = values.size() > 2 ? values[2] : top;
    const std::wstring& left = values.size() > 3 ? values[3] : right;
    set(Top, top);
    set(Right, right);
    set(Bottom, bottom);
    set(Left, left);
}

// Maps the end of a property name to an edge index. Other text gives -1, which callers must test
// for before indexing an array.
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

// Compares the whole value, so a list of cursors matches no name and gives the arrow, as does an
// unknown word. auto gives -1 instead of a cursor constant.
int cursorValue(const std::wstring& value)
{
    const std::wstring text = toLower(value);
    if (text == L"auto")
        return -1;
    if (text == L"pointer" || text == L"hand")
        return HL_CURSOR_HAND;
    if (text == L"text")
        return HL_CURSOR_IBEAM;
    if (text == L"wait" || text == L"progress")
        return text == L"wait" ? HL_CURSOR_WAIT : HL_CURSOR_APPSTARTING;
    if (text == L"crosshair")
        return HL_CURSOR_CROSS;
    if (text == L"move")
        return HL_CURSOR_SIZEALL;
    if (text == L"not-allowed" || text == L"no-drop")
        return HL_CURSOR_NO;
    if (text == L"help")
        return HL_CURSOR_HELP;
    if (text == L"n-resize" || text == L"s-resize" || text == L"ns-resize" || text == L"row-resize")
        return HL_CURSOR_SIZENS;
    if (text == L"e-resize" || text == L"w-resize" || text == L"ew-resize" || text == L"col-resize")
        return HL_CURSOR_SIZEWE;
    return HL_CURSOR_ARROW;
}

void applyFontShorthand(ComputedStyle& style, const ComputedStyle& parent, const std::wstring& value)
{
    const std::vector<std::wstring> parts = splitValues(value);
    size_t part = 0;
    // Ends at the first part that is no style or weight word, which is then taken as the size.
    // normal and small-caps are stepped over without changing the style.
    for (; part < parts.size(); ++part) {
        // A part that begins with a digit counts as a weight only if it has three characters: 700
        // is a weight, while 120px would also pass fontWeightValue, as 120, and has to be left for
        // the size.
        const std::wstring text = toLower(parts[part]);
        if (text == L"italic" || text == L"oblique")
            style.italic = true;
        else if (text == L"normal" || text == L"small-caps")
            continue;
        else if (fontWeightValue(text, parent.fontWeight) > 0 && (text[0] < L'0' || text[0] > L'9' || text.size() == 3))
            style.fontWeight = fontWeightValue(text, parent.fontWeight);
        else
            break;
    }
    // Without a size part the line height and family are untouched, but an italic or weight found
    // above stays set.
    if (part >= parts.size())
        return;
    std::wstring size = parts[part++];
    const size_t slash = size.find(L'/');
    std::wstring lineHeight;
    if (slash != std::wstring::npos) {
        lineHeight = size.substr(slash + 1);
        size.erase(slash);
    }
    // The size goes into the style before the line height, because a relative line height is
    // worked out from style.fontSize: 20px/150% gives 30.
    const float pixels = fontSizeValue(size, parent.fontSize);
    if (pixels >= 0)
        style.fontSize = pixels;
    if (!lineHeight.empty())
        applyDeclaration(style, parent, Declaration{"line-height", lineHeight, false});
    // A family name of several words was split apart with the rest, so its parts are joined again
    // with single spaces.
    std::wstring family;
    for (; part < parts.size(); ++part)
        family += (family.empty() ? L"" : L" ") + parts[part];
    if (!family.empty())
        applyDeclaration(style, parent, Declaration{"font-family", family, false});
}

// A declaration with its value also in lower case, as most properties compare it.
struct Value {
    // A reference, so the declaration has to outlive this object. It keeps the original case,
    // which font family names need.
    const std::wstring& text;
    std::wstring lower;
};

// Like the other group handlers, returns true when the property name belongs to it, even if the
// value was unusable, and false to pass the declaration on.
bool applyFontProperty(ComputedStyle& style, const ComputedStyle& parent, const std::string& property,
                       const Value& value)
{
    if (property == "font-size") {
        // Measured against the parent and not against style.fontSize, so applying the same
        // declaration twice doesn't compound the size.
        const float pixels = fontSizeValue(value.text, parent.fontSize);
        if (pixels >= 0)
            style.fontSize = pixels;
    } else if (property == "font-family") {
        // fontFamily was copied from the parent along with the parent's list, so it is emptied
        // when a new list replaces that one.
        style.fontFamilyList = value.text;
        style.fontFamily.clear();
    } else if (property == "font-weight") {
        const int weight = fontWeightValue(value.text, parent.fontWeight);
        if (weight > 0)
            style.fontWeight = weight;
    } else if (property == "font-style") {
        style.italic = value.lower == L"italic" || value.lower == L"oblique";
    } else if (property == "font") {
        applyFontShorthand(style, parent, value.text);
    } else {
        return false;
    }
    return true;
}

bool applyTextProperty(ComputedStyle& style, const std::string& property, const Value& value)
{
    static const Keyword<VerticalAlign> verticalAligns[] = {
        {L"baseline", VerticalAlign::Baseline}, {L"sub", VerticalAlign::Sub},
        {L"super", VerticalAlign::Super},       {L"top", VerticalAlign::Top},
        {L"text-top", VerticalAlign::Top},      {L"middle", VerticalAlign::Middle},
        {L"bottom", VerticalAlign::Bottom},     {L"text-bottom", VerticalAlign::Bottom},
    };
    const std::wstring& lower = value.lower;
    Length length;
    if (property == "text-decoration" || property == "text-decoration-line") {
        // Both flags are rewritten from the words found, so underline line-through sets both, and
        // none clears them even if they were inherited.
        style.underline = lower.find(L"underline") != std::wstring::npos;
        style.lineThrough = lower.find(L"line-through") != std::wstring::npos;
    } else if (property == "text-align") {
        // Other values, such as justify, fall back to left.
        style.textAlign = lower == L"center" ? TextAlign::Center
            : lower == L"right"              ? TextAlign::Right
                                             : TextAlign::Left;
    } else if (property == "vertical-align") {
        applyKeyword(verticalAligns, lower, style.verticalAlign);
    } else if (property == "line-height") {
        // lineHeight holds three forms: 0 for normal, a plain factor as a negative number, and px.
        // With a 20px font, 1.5 is stored as -1.5 and 150% as 30. Children therefore inherit a
        // factor as a factor, but a percentage as the px worked out here.
        wchar_t* end = nullptr;
        // end shows whether the number is the whole text: for 24px it stops at the p, so the value
        // goes on to parseLength.
        const double factor = std::wcstod(lower.c_str(), &end);
        if (lower == L"normal")
            style.lineHeight = 0;
        else if (end != lower.c_str() && *end == 0 && factor > 0)
            style.lineHeight = -static_cast<float>(factor);
        else if (parseLength(lower, style.fontSize, length, false))
            style.lineHeight = length.unit == Length::Percent ? style.fontSize * length.value / 100 : length.value;
    } else if (property == "white-space") {
        style.whiteSpace = lower == L"nowrap"           ? WhiteSpace::NoWrap
            : (lower == L"pre" || lower == L"pre-wrap") ? WhiteSpace::Pre
                                                        : WhiteSpace::Normal;
    } else if (property == "text-indent") {
        // A percentage parses but is stored as 0, since textIndent keeps a plain number without a
        // unit.
        if (parseLength(value.text, style.fontSize, length, false))
            style.textIndent = length.unit == Length::Px ? length.value : 0;
    } else {
        return false;
    }
    return true;
}

bool applyBoxProperty(ComputedStyle& style, const std::string& property, const Value& value)
{
    Length length;
    // Margins may be negative, unlike padding below, where a negative length is refused and the
    // edge keeps what it had.
    auto setMargin = [&](int side, const std::wstring& text) {
        if (parseLength(text, style.fontSize, length))
            style.margin[side] = length;
    };
    auto setPadding = [&](int side, const std::wstring& text) {
        if (parseLength(text, style.fontSize, length, false) && length.value >= 0)
            style.padding[side] = length;
    };
    // For a single edge the name is cut after its prefix, so margin-left gives left. An unknown
    // ending matches no edge and the function returns false.
    if (property == "margin")
        applyBox(value.text, setMargin);
    else if (property == "padding")
        applyBox(value.text, setPadding);
    else if (property.compare(0, 7, "margin-") == 0 && edgeOf(property.substr(7)) >= 0)
        setMargin(edgeOf(property.substr(7)), value.text);
    else if (property.compare(0, 8, "padding-") == 0 && edgeOf(property.substr(8)) >= 0)
        setPadding(edgeOf(property.substr(8)), value.text);
    else
        return false;
    return true;
}

bool applyBorderProperty(ComputedStyle& style, const std::string& property, const Value& value)
{
    const std::wstring& text = value.text;
    if (property == "border") {
        applyBorder(style, text, 0, 3);
    } else if (property == "border-width") {
        // Edges are parsed one by one, so an unusable part leaves just its own edges unchanged:
        // thin foo sets top and bottom.
        applyBox(text, [&](int side, const std::wstring& part) {
            borderWidthValue(part, style.fontSize, style.borderWidth[side]);
        });
    } else if (property == "border-style") {
        applyBox(text, [&](int side, const std::wstring& part) { borderStyleValue(part, style.borderStyle[side]); });
    } else if (property == "border-color") {
        applyBox(text, [&](int side, const std::wstring& part) {
            if (parseColor(part, style.borderColor[side]))
                style.borderColorSet[side] = true;
        });
    } else if (property.compare(0, 7, "border-") == 0) {
        // Split at the first dash: border-left-color gives the edge Left and the aspect color,
        // while border-left has an empty aspect, which makes it the shorthand for one edge.
        const std::string rest = property.substr(7);
        const size_t dash = rest.find('-');
        const int side = edgeOf(rest.substr(0, dash));
        const std::string aspect = dash == std::string::npos ? "" : rest.substr(dash + 1);
        Length length;
        // Names that fit none of these cases, such as border-radius, change nothing but still
        // count as handled.
        if (side >= 0 && aspect.empty())
            applyBorder(style, text, side, side);
        else if (side >= 0 && aspect == "width")
            borderWidthValue(text, style.fontSize, style.borderWidth[side]);
        else if (side >= 0 && aspect == "style")
            borderStyleValue(text, style.borderStyle[side]);
        else if (side >= 0 && aspect == "color" && parseColor(text, style.borderColor[side]))
            style.borderColorSet[side] = true;
        else if (rest == "collapse")
            style.borderCollapse = value.lower == L"collapse";
        else if (rest == "spacing" && parseLength(text, style.fontSize, length, false))
            style.borderSpacing = length.value;
    } else if (property == "outline") {
        // The three fields are reset first, so a part left out falls back to no line, width 3 or
        // colour 0.
        style.outlineStyle = BorderStyle::None;
        style.outlineWidth = 3;
        style.outlineColor = 0;
        for (const std::wstring& part : splitValues(text)) {
            float width;
            Argb color;
            if (borderStyleValue(part, style.outlineStyle))
                continue;
            if (parseColor(part, color))
                style.outlineColor = color;
            else if (borderWidthValue(part, style.fontSize, width))
                style.outlineWidth = width;
        }
    } else {
        return false;
    }
    return true;
}

bool applySizeProperty(ComputedStyle& style, const std::string& property, const Value& value)
{
    if (property != "width" && property != "height" && property != "max-width" && property != "min-height")
        return false;
    Length length;
    if (parseLength(value.text, style.fontSize, length, property == "width" || property == "height") &&
        length.value >= 0) {
        // The four names were checked on entry, so the last branch can only be min-height.
        Length& target = property == "width" ? style.width
            : property == "height"           ? style.height
            : property == "max-width"        ? style.maxWidth
                                             : style.minHeight;
        target = length;
    } else if (value.lower == L"none" && property == "max-width") {
        style.maxWidth = Length();
    }
    return true;
}

bool applyLookProperty(ComputedStyle& style, const std::string& property, const Value& value)
{
    // Several values share one kind of layout: flex becomes a block, inline-table an inline-block,
    // and header and footer groups plain row groups. An unlisted value keeps the display set so
    // far.
    static const Keyword<Display> displays[] = {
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
    static const Keyword<ListStyle> listStyles[] = {
        {L"none", ListStyle::None},     {L"disc", ListStyle::Disc},       {L"circle", ListStyle::Circle},
        {L"square", ListStyle::Square}, {L"decimal", ListStyle::Decimal},
    };
    const std::wstring& lower = value.lower;
    Argb color;
    if (property == "display") {
        applyKeyword(displays, lower, style.display);
    } else if (property == "color") {
        if (parseColor(value.text, color))
            style.color = color;
    } else if (property == "background-color") {
        if (parseColor(value.text, color))
            style.background = color;
    } else if (property == "background") {
        // none clears the colour to 0. The parts are then searched for colours and the last one
        // found wins; other parts are ignored, and without a colour the background stays.
        if (lower == L"none")
            style.background = 0;
        for (const std::wstring& part : splitValues(value.text))
            if (parseColor(part, color))
                style.background = color;
    } else if (property == "list-style-type" || property == "list-style") {
        // Words are tried one by one, so square inside gives Square and the unknown word is
        // ignored.
        for (const std::wstring& part : splitValues(lower))
            applyKeyword(listStyles, part, style.listStyle);
    } else if (property == "cursor") {
        style.cursor = cursorValue(value.text);
    } else if (property == "visibility") {
        // Any other word, such as visible, undoes a hidden state inherited from the parent.
        style.hidden = lower == L"hidden" || lower == L"collapse";
    } else if (property == "behavior") {
        style.behavior = narrow(lower);
    } else {
        return false;
    }
    return true;
}

} // namespace

// Applies one declaration over what style holds so far, so callers pass declarations from weakest
// to strongest. The parent's style must already be computed.
void applyDeclaration(ComputedStyle& style, const ComputedStyle& parent, const Declaration& declaration)
{
    const std::string& property = declaration.property;
    const Value value{declaration.value, toLower(declaration.value)};
    // Three properties take the parent's value; for others the field stays as it is. The return
    // keeps the word away from the handlers, where a cursor of inherit would count as an unknown
    // name and give the arrow.
    if (value.lower == L"inherit") {
        if (property == "color")
            style.color = parent.color;
        else if (property == "font-size")
            style.fontSize = parent.fontSize;
        else if (property == "background-color")
            style.background = parent.background;
        return;
    }
    // The first handler that claims the name ends the chain, and a name that none claims is
    // ignored.
    applyLookProperty(style, property, value) || applyFontProperty(style, parent, property, value) ||
        applyTextProperty(style, property, value) || applyBoxProperty(style, property, value) ||
        applyBorderProperty(style, property, value) || applySizeProperty(style, property, value);
}

} // namespace hl
