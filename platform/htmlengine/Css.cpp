// Style sheets: comments, blocks and @media, declarations, selectors (parsed and matched against
// elements) and the colour and length values the properties share.
#include "platform/htmlengine/Css.h"

#include "platform/htmlengine/Dom.h"

#include <cstdlib>
#include <cwctype>

namespace hl {

namespace {

// Just the five characters CSS counts as white space; a no-break space, for one, stays part of the
// value.
bool isSpace(wchar_t character)
{
    return character == L' ' || character == L'\t' || character == L'\r' || character == L'\n' || character == L'\f';
}

std::wstring trim(const std::wstring& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Each comment becomes one space, so the words on either side of it do not run together. A comment
// that is never closed swallows the rest of the text.
std::wstring stripComments(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == L'/' && index + 1 < text.size() && text[index + 1] == L'*') {
            size_t end = text.find(L"*/", index + 2);
            if (end == std::wstring::npos)
                break;
            // This is the closing '/'; the loop's own increment then steps past it.
            index = end + 1;
            out += L' ';
        } else {
            out += text[index];
        }
    }
    return out;
}

// Index just past the block that opens at text[open] == '{', honouring nesting and quotes.
size_t blockEnd(const std::wstring& text, size_t open)
{
    // Braces inside quotes are not counted. For "{a{b}c}" opened at 0, the inner '}' brings depth
    // back to 1 and the last one to 0, so the result is 7.
    int depth = 0;
    wchar_t quote = 0;
    for (size_t index = open; index < text.size(); ++index) {
        wchar_t character = text[index];
        if (quote) {
            if (character == quote)
                quote = 0;
        } else if (character == L'"' || character == L'\'') {
            quote = character;
        } else if (character == L'{') {
            ++depth;
        } else if (character == L'}' && --depth == 0) {
            return index + 1;
        }
    }
    return text.size();
}

// One matching word is enough. "screen, print" splits into "screen," and "print", hence the
// removal of trailing commas. The list is lowered but media is not, so media must be given in
// lower case.
bool mediaApplies(const std::wstring& list, const std::string& media)
{
    for (const std::wstring& part : splitValues(toLower(list))) {
        std::wstring name = part;
        while (!name.empty() && name.back() == L',')
            name.pop_back();
        if (name == L"all" || narrow(name) == media)
            return true;
    }
    return false;
}

// Walks the text one statement or block at a time and calls itself for the inside of a matching
// @media. The order counter is passed by reference through that recursion, so rules are numbered
// in source order whatever their nesting.
void parseBlockList(const std::wstring& text, const std::string& media, StyleSheet& sheet, int& order)
{
    size_t at = 0;
    while (at < text.size()) {
        // Skipping a stray ';' or '}' here keeps it out of the next selector, which would
        // otherwise be refused along with its rule.
        while (at < text.size() && (isSpace(text[at]) || text[at] == L';' || text[at] == L'}'))
            ++at;
        if (at >= text.size())
            break;
        size_t open = text.find(L'{', at);
        size_t semi = text.find(L';', at);
        // find returns npos, the largest value, when nothing is found, so the comparison also
        // holds for a statement with no '{' anywhere after it.
        if (text[at] == L'@' && semi < open) { // @import, @charset: statements without a block
            at = semi + 1;
            continue;
        }
        if (open == std::wstring::npos)
            break;
        size_t end = blockEnd(text, open);
        std::wstring prelude = trim(text.substr(at, open - at));
        std::wstring body = text.substr(open + 1, end > open + 1 ? end - open - 2 : 0);
        // Other at-rules that have a block match neither branch and are passed over whole, because
        // at moves to the block's end either way.
        if (prelude.compare(0, 6, L"@media") == 0) {
            if (mediaApplies(prelude.substr(6), media))
                parseBlockList(body, media, sheet, order);
        } else if (!prelude.empty() && prelude[0] != L'@') {
            std::vector<Selector> selectors;
            // One selector that cannot be parsed drops the rule for the entire comma list, as CSS
            // asks.
            if (parseSelectors(narrow(prelude), selectors)) {
                std::vector<Declaration> declarations = parseDeclarations(body);
                // Each selector gets a rule of its own with a copy of the declarations: "h1, h2"
                // adds two rules with consecutive order numbers, each keeping its own specificity.
                for (Selector& selector : selectors)
                    sheet.rules.push_back({selector, declarations, order++});
            }
        }
        at = end;
    }
}

bool isNameChar(char character)
{
    // isalnum is undefined for negative values, hence the cast. The '?' that narrow puts in place
    // of non-ASCII characters is no name character, so a selector with such a tag, class or id is
    // refused.
    return std::isalnum(static_cast<unsigned char>(character)) || character == '-' || character == '_';
}

// The inside of "[name]", "[name=value]" or "[name~=value]"; false for other operators.
bool parseAttrCondition(const std::string& inner, AttrCondition& condition)
{
    size_t equals = inner.find('=');
    if (equals == std::string::npos) {
        condition.name = inner;
    } else {
        // In "class~=big" the '=' is at 6 and the '~' at 5, so the name is the first five
        // characters. Any other symbol right before '=' marks an operator that is refused.
        bool tilde = equals > 0 && inner[equals - 1] == '~';
        if (equals > 0 && !tilde && !isNameChar(inner[equals - 1]) && inner[equals - 1] != ' ')
            return false; // ^= $= *= |= are not supported
        condition.name = inner.substr(0, tilde ? equals - 1 : equals);
        std::string value = inner.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '"' || value.front() == '\''))
            value.erase(0, 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '"' || value.back() == '\''))
            value.pop_back();
        condition.value.assign(value.begin(), value.end());
        condition.op = tilde ? AttrCondition::Includes : AttrCondition::Equals;
    }
    while (!condition.name.empty() && condition.name.back() == ' ')
        condition.name.pop_back();
    // Only the name is lowered; the value keeps its case, and matchesCompound compares it exactly.
    for (char& nameLetter : condition.name)
        nameLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(nameLetter)));
    return true;
}

// Reads one run such as "div#main.big" from at and stops at the first character it does not know,
// leaving a space, '>' or '+' to parseOneSelector. The weights add up in specificity: 1 for the
// tag, 10000 for the id and 100 for the class make 10101. A hundred classes therefore weigh as
// much as one id. Returns false when nothing was read.
bool parseCompound(const std::string& text, size_t& at, Compound& compound, int& specificity)
{
    size_t start = at;
    auto name = [&]() {
        size_t begin = at;
        while (at < text.size() && isNameChar(text[at]))
            ++at;
        return text.substr(begin, at - begin);
    };
    if (at < text.size() && text[at] == '*') {
        // The universal selector adds nothing to the specificity.
        compound.tag = "*";
        ++at;
    } else if (at < text.size() && isNameChar(text[at])) {
        compound.tag = name();
        for (char& letter : compound.tag)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        specificity += 1;
    }
    while (at < text.size()) {
        char letter = text[at];
        if (letter == '#') {
            ++at;
            compound.id = name();
            specificity += 10000;
        } else if (letter == '.') {
            ++at;
            compound.classes.push_back(name());
            specificity += 100;
        } else if (letter == '[') {
            size_t close = text.find(']', at);
            AttrCondition condition;
            if (close == std::string::npos || !parseAttrCondition(text.substr(at + 1, close - at - 1), condition))
                return false;
            compound.attrs.push_back(condition);
            specificity += 100;
            at = close + 1;
        } else if (letter == ':') {
            ++at;
            if (at < text.size() && text[at] == ':')
                return false; // pseudo-elements are not supported
            std::string pseudo = name();
            if (pseudo == "hover")
                compound.pseudo |= PseudoHover;
            else if (pseudo == "active")
                compound.pseudo |= PseudoActive;
            else if (pseudo == "first-child")
                compound.pseudo |= PseudoFirstChild;
            else if (pseudo == "link")
                compound.pseudo |= PseudoLink;
            else
                return false;
            specificity += 100;
        } else {
            break;
        }
    }
    return at > start;
}

// Fills parts from left to right, with combinators[i] standing between parts[i] and parts[i + 1],
// so there is one combinator fewer than parts. "ul > li a" gives the parts ul, li, a and the
// combinators '>' and ' '. matchFrom depends on this pairing.
bool parseOneSelector(const std::string& text, Selector& selector)
{
    size_t at = 0;
    char pending = 0;
    while (true) {
        bool sawSpace = false;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            sawSpace = true;
        }
        if (at >= text.size())
            break;
        if (text[at] == '>' || text[at] == '+') {
            // Refuses a selector that starts with a combinator or has two in a row.
            if (selector.parts.empty() || pending)
                return false;
            pending = text[at++];
            continue;
        }
        if (!selector.parts.empty()) {
            // The previous compound stopped at a character it could not read, as in "a~b", so the
            // selector is refused.
            if (!pending && !sawSpace)
                return false;
            // Spaces around '>' or '+' have no meaning of their own; the explicit combinator wins
            // over the descendant one.
            selector.combinators.push_back(pending ? pending : ' ');
        }
        pending = 0;
        Compound compound;
        if (!parseCompound(text, at, compound, selector.specificity))
            return false;
        selector.parts.push_back(compound);
    }
    // A combinator still pending, as in "ul >", has no right-hand side.
    return !selector.parts.empty() && !pending;
}

// Accepts a null node as no match, because matchFrom passes on a parent or sibling without
// checking it. Parts of the compound that were not given set no condition. The tag was lowered by
// the parser and is compared exactly, so a node's tag must be in lower case to match.
bool matchesCompound(const Compound& compound, const Node* node)
{
    if (!node || !node->isElement())
        return false;
    if (!compound.tag.empty() && compound.tag != "*" && compound.tag != node->tag)
        return false;
    if (!compound.id.empty()) {
        const std::wstring* id = node->attr("id");
        if (!id || narrow(*id) != compound.id)
            return false;
    }
    for (const std::string& cls : compound.classes)
        if (!node->hasClass(cls))
            return false;
    for (const AttrCondition& condition : compound.attrs) {
        const std::wstring* value = node->attr(condition.name);
        if (!value)
            return false;
        // For an operator other than these two, having the attribute is enough.
        if (condition.op == AttrCondition::Equals && *value != condition.value)
            return false;
        // The value must occur as a whole word: "big" is found in "a big b" but not in "bigger".
        if (condition.op == AttrCondition::Includes) {
            bool found = false;
            for (const std::wstring& word : splitValues(*value))
                found = found || word == condition.value;
            if (!found)
                return false;
        }
    }
    if ((compound.pseudo & PseudoHover) && !(node->state & StateHover))
        return false;
    if ((compound.pseudo & PseudoActive) && !(node->state & StateActive))
        return false;
    if ((compound.pseudo & PseudoFirstChild) && node->elementIndex() != 0)
        return false;
    if ((compound.pseudo & PseudoLink) && !(node->tag == "a" && node->attr("href")))
        return false;
    return true;
}

// Works from right to left: the node must fit parts[part], then the combinator before that part
// decides where the parts to its left are looked for. Part 0 has nothing to its left and ends the
// recursion.
bool matchFrom(const Selector& selector, int part, const Node* node)
{
    if (!matchesCompound(selector.parts[part], node))
        return false;
    if (part == 0)
        return true;
    char combinator = selector.combinators[part - 1];
    if (combinator == '>')
        return matchFrom(selector, part - 1, node->parent);
    if (combinator == '+')
        return matchFrom(selector, part - 1, node->previousElementSibling());
    // Every ancestor is tried, not just the nearest that fits. For "div > p span", a span may sit
    // in a p whose parent is no div, while a p further out does have a div as its parent; only
    // going on upwards finds that one.
    for (const Node* ancestor = node->parent; ancestor; ancestor = ancestor->parent)
        if (matchFrom(selector, part - 1, ancestor))
            return true;
    return false;
}

} // namespace

std::wstring toLower(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& character : out)
        character = static_cast<wchar_t>(std::towlower(character));
    return out;
}

// Gives exactly one byte for each character, so lengths and positions stay the same as in the wide
// text.
std::string narrow(const std::wstring& ascii)
{
    std::string out;
    out.reserve(ascii.size());
    for (wchar_t character : ascii)
        out += character < 0x80 ? static_cast<char>(character) : '?';
    return out;
}

// White space inside parentheses does not split: "1px rgb(0, 0, 0)" gives two items. Runs of white
// space give no empty items, and blank text gives an empty list.
std::vector<std::wstring> splitValues(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::wstring current;
    int paren = 0;
    for (wchar_t character : text) {
        if (character == L'(')
            ++paren;
        if (character == L')')
            --paren;
        // An unmatched ')' takes the count below zero, and the test still lets the rest of the
        // text be split.
        if (isSpace(character) && paren <= 0) {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// Comments are removed once, before any scanning, so a brace or quote inside one cannot upset
// blockEnd. Since order is advanced in place, passing the same counter to the next sheet ranks its
// rules after these.
void parseStyleSheet(const std::wstring& text, const std::string& media, StyleSheet& sheet, int& order)
{
    parseBlockList(stripComments(text), media, sheet, order);
}

std::vector<Declaration> parseDeclarations(const std::wstring& rawText)
{
    std::vector<Declaration> out;
    // Stripped here as well, so text that did not come through parseStyleSheet can be passed in
    // directly.
    std::wstring text = stripComments(rawText);
    size_t at = 0;
    while (at < text.size()) {
        // Split at ';' outside quotes and parentheses (url(data;...) must survive).
        size_t end = at;
        int paren = 0;
        wchar_t quote = 0;
        for (; end < text.size(); ++end) {
            wchar_t character = text[end];
            if (quote) {
                if (character == quote)
                    quote = 0;
            } else if (character == L'"' || character == L'\'') {
                quote = character;
            } else if (character == L'(') {
                ++paren;
            } else if (character == L')') {
                --paren;
            } else if (character == L';' && paren <= 0) {
                break;
            }
        }
        std::wstring item = text.substr(at, end - at);
        // Steps over the ';'. After the last item this lies past the end of the text, which ends
        // the loop.
        at = end + 1;
        // The first colon is the separator, so the one in "background: url(data:x)" stays in the
        // value. An item without a colon is skipped and the declarations after it still count.
        size_t colon = item.find(L':');
        if (colon == std::wstring::npos)
            continue;
        Declaration declaration;
        declaration.property = narrow(toLower(trim(item.substr(0, colon))));
        declaration.value = trim(item.substr(colon + 1));
        // "red !important" and "red ! important" both leave "red" with the flag set. A '!'
        // followed by anything else stays in the value.
        size_t bang = declaration.value.rfind(L'!');
        if (bang != std::wstring::npos && toLower(trim(declaration.value.substr(bang + 1))) == L"important") {
            declaration.important = true;
            declaration.value = trim(declaration.value.substr(0, bang));
        }
        // Comes after the flag is cut off, so a declaration whose value was nothing but
        // "!important" is dropped too.
        if (!declaration.property.empty() && !declaration.value.empty())
            out.push_back(declaration);
    }
    return out;
}

// Appends to out as it goes, so after a false result out may already hold the selectors before the
// bad one and must not be used.
bool parseSelectors(const std::string& text, std::vector<Selector>& out)
{
    size_t start = 0;
    // The comparison includes the end of the text, so a trailing comma as in "h1," leaves an empty
    // last selector, which is refused. Empty text is refused the same way.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        Selector selector;
        if (!parseOneSelector(text.substr(start, comma - start), selector))
            return false;
        out.push_back(selector);
        start = comma + 1;
    }
    return !out.empty();
}

// The selector must have at least one part, which parseSelectors guarantees for those it accepts;
// with none, matchFrom would index before the start of parts.
bool matches(const Selector& selector, const Node* node)
{
    return matchFrom(selector, static_cast<int>(selector.parts.size()) - 1, node);
}

// Takes "#rgb", "#rrggbb", rgb(), rgba() and the names in the table, in either case, and writes
// color only on success, so a caller's default survives a bad value. Alpha is in the top byte.
bool parseColor(const std::wstring& raw, Argb& color)
{
    static const struct {
        const wchar_t* name;
        Argb argb;
    } named[] = {
        {L"black", 0xFF000000},    {L"white", 0xFFFFFFFF},       {L"red", 0xFFFF0000},       {L"green", 0xFF008000},
        {L"blue", 0xFF0000FF},     {L"yellow", 0xFFFFFF00},      {L"gray", 0xFF808080},      {L"grey", 0xFF808080},
        {L"silver", 0xFFC0C0C0},   {L"maroon", 0xFF800000},      {L"navy", 0xFF000080},      {L"purple", 0xFF800080},
        {L"orange", 0xFFFFA500},   {L"lime", 0xFF00FF00},        {L"aqua", 0xFF00FFFF},      {L"teal", 0xFF008080},
        {L"olive", 0xFF808000},    {L"fuchsia", 0xFFFF00FF},     {L"lightgray", 0xFFD3D3D3}, {L"lightgrey", 0xFFD3D3D3},
        {L"darkgray", 0xFFA9A9A9}, {L"transparent", 0x00000000},
    };
    std::wstring text = toLower(trim(raw));
    if (text.empty())
        return false;
    if (text[0] == L'#') {
        std::wstring hex = text.substr(1);
        if (hex.find_first_not_of(L"0123456789abcdef") != std::wstring::npos)
            return false;
        // Text too long for the type does no harm here, as the result is used only for three or
        // six digits.
        unsigned long value = std::wcstoul(hex.c_str(), nullptr, 16);
        if (hex.size() == 3) {
            // Multiplying by 17 repeats the digit: 8 becomes 136, or 0x88, and 15 becomes 255. So
            // "#f80" gives 0xFFFF8800.
            unsigned red = (value >> 8) & 15, green = (value >> 4) & 15, blue = value & 15;
            color = 0xFF000000 | (red * 17) << 16 | (green * 17) << 8 | (blue * 17);
            return true;
        }
        if (hex.size() == 6) {
            color = 0xFF000000 | static_cast<Argb>(value);
            return true;
        }
        return false;
    }
    if (text.compare(0, 4, L"rgb(") == 0 || text.compare(0, 5, L"rgba(") == 0) {
        size_t open = text.find(L'('), close = text.find(L')');
        if (close == std::wstring::npos)
            return false;
        std::wstring inner = text.substr(open + 1, close - open - 1);
        // With commas turned into spaces, splitValues reads "1,2,3" and "1 2 3" alike.
        for (wchar_t& character : inner)
            if (character == L',')
                character = L' ';
        std::vector<std::wstring> parts = splitValues(inner);
        if (parts.size() < 3)
            return false;
        unsigned channels[3];
        for (int channel = 0; channel < 3; ++channel) {
            // wcstod stops at the '%', so "50%" reads as 50 and becomes 127.5, which rounds to
            // 128. Text that is no number reads as 0.
            double value = std::wcstod(parts[channel].c_str(), nullptr);
            if (parts[channel].back() == L'%')
                value = value * 255 / 100;
            channels[channel] = static_cast<unsigned>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
        }
        // Without a fourth value the colour is opaque, under either function name. The opacity is
        // held between 0 and 1 before scaling, so 0.5 gives an alpha of 128.
        double opacity = parts.size() > 3 ? std::wcstod(parts[3].c_str(), nullptr) : 1.0;
        unsigned alpha = static_cast<unsigned>((opacity < 0 ? 0 : opacity > 1 ? 1 : opacity) * 255 + 0.5);
        color = alpha << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
        return true;
    }
    for (const auto& entry : named)
        if (text == entry.name) {
            color = entry.argb;
            return true;
        }
    return false;
}

// Turns absolute and font-relative units into pixels at 96 to the inch; fontSize must therefore
// already be in pixels. Percentages are kept as they are, since what they refer to is not known
// here. On failure out is left unchanged.
bool parseLength(const std::wstring& raw, float fontSize, Length& out, bool allowAuto)
{
    std::wstring text = toLower(trim(raw));
    if (text == L"auto") {
        if (!allowAuto)
            return false;
        out = Length();
        return true;
    }
    wchar_t* end = nullptr;
    double number = std::wcstod(text.c_str(), &end);
    // Nothing was read as a number.
    if (end == text.c_str())
        return false;
    // All that follows the number must be a known unit, so "2 px" with its inner space is refused.
    // "1em" still splits into 1 and "em", because an 'e' without digits after it is no exponent.
    std::wstring unit = end;
    float amount = static_cast<float>(number);
    // At a fontSize of 16, "1.5em" is 24 pixels and "1ex" is 8, an ex being taken as half an em;
    // "12pt" is 16 pixels at any font size.
    if (unit == L"px" || unit.empty())
        out = Length::px(amount); // unitless numbers are taken as pixels, as HTML attributes write them
    else if (unit == L"%")
        out = {amount, Length::Percent};
    else if (unit == L"pt")
        out = Length::px(amount * 96.0f / 72.0f);
    else if (unit == L"em")
        out = Length::px(amount * fontSize);
    else if (unit == L"ex")
        out = Length::px(amount * fontSize / 2);
    else if (unit == L"in")
        out = Length::px(amount * 96.0f);
    else if (unit == L"cm")
        out = Length::px(amount * 96.0f / 2.54f);
    else if (unit == L"mm")
        out = Length::px(amount * 96.0f / 25.4f);
    else
        return false;
    return true;
}

} // namespace hl
