#include "platform/htmlengine/Css.h"

#include "platform/htmlengine/Dom.h"

#include <cstdlib>
#include <cwctype>

namespace hl {

namespace {

bool isSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f';
}

std::wstring trim(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::wstring stripComments(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'/' && i + 1 < text.size() && text[i + 1] == L'*') {
            size_t end = text.find(L"*/", i + 2);
            if (end == std::wstring::npos)
                break;
            i = end + 1;
            out += L' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Index just past the block that opens at text[open] == '{', honouring nesting and quotes.
size_t blockEnd(const std::wstring& text, size_t open)
{
    int depth = 0;
    wchar_t quote = 0;
    for (size_t i = open; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (c == L'{') {
            ++depth;
        } else if (c == L'}' && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

bool mediaApplies(const std::wstring& list, const std::string& media)
{
    for (const std::wstring& part : splitValues(toLower(list))) {
        std::wstring m = part;
        while (!m.empty() && m.back() == L',')
            m.pop_back();
        if (m == L"all" || narrow(m) == media)
            return true;
    }
    return false;
}

void parseBlockList(const std::wstring& text, const std::string& media, StyleSheet& sheet, int& order)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == L';' || text[i] == L'}'))
            ++i;
        if (i >= text.size())
            break;
        size_t open = text.find(L'{', i);
        size_t semi = text.find(L';', i);
        if (text[i] == L'@' && semi < open) { // @import, @charset: statements without a block
            i = semi + 1;
            continue;
        }
        if (open == std::wstring::npos)
            break;
        size_t end = blockEnd(text, open);
        std::wstring prelude = trim(text.substr(i, open - i));
        std::wstring body = text.substr(open + 1, end > open + 1 ? end - open - 2 : 0);
        if (prelude.compare(0, 6, L"@media") == 0) {
            if (mediaApplies(prelude.substr(6), media))
                parseBlockList(body, media, sheet, order);
        } else if (!prelude.empty() && prelude[0] != L'@') {
            std::vector<Selector> selectors;
            if (parseSelectors(narrow(prelude), selectors)) {
                std::vector<Declaration> decls = parseDeclarations(body);
                for (Selector& s : selectors)
                    sheet.rules.push_back({s, decls, order++});
            }
        }
        i = end;
    }
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

bool parseCompound(const std::string& s, size_t& i, Compound& c, int& specificity)
{
    size_t start = i;
    auto name = [&]() {
        size_t b = i;
        while (i < s.size() && isNameChar(s[i]))
            ++i;
        return s.substr(b, i - b);
    };
    if (i < s.size() && s[i] == '*') {
        c.tag = "*";
        ++i;
    } else if (i < s.size() && isNameChar(s[i])) {
        c.tag = name();
        for (char& ch : c.tag)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        specificity += 1;
    }
    while (i < s.size()) {
        char ch = s[i];
        if (ch == '#') {
            ++i;
            c.id = name();
            specificity += 10000;
        } else if (ch == '.') {
            ++i;
            c.classes.push_back(name());
            specificity += 100;
        } else if (ch == '[') {
            size_t close = s.find(']', i);
            if (close == std::string::npos)
                return false;
            std::string inner = s.substr(i + 1, close - i - 1);
            AttrCondition a;
            size_t eq = inner.find('=');
            if (eq == std::string::npos) {
                a.name = inner;
            } else {
                bool tilde = eq > 0 && inner[eq - 1] == '~';
                if (eq > 0 && !tilde && !isNameChar(inner[eq - 1]) && inner[eq - 1] != ' ')
                    return false; // ^= $= *= |= are not supported
                a.name = inner.substr(0, tilde ? eq - 1 : eq);
                std::string v = inner.substr(eq + 1);
                while (!v.empty() && (v.front() == ' ' || v.front() == '"' || v.front() == '\''))
                    v.erase(0, 1);
                while (!v.empty() && (v.back() == ' ' || v.back() == '"' || v.back() == '\''))
                    v.pop_back();
                a.value.assign(v.begin(), v.end());
                a.op = tilde ? AttrCondition::Includes : AttrCondition::Equals;
            }
            while (!a.name.empty() && a.name.back() == ' ')
                a.name.pop_back();
            for (char& n : a.name)
                n = static_cast<char>(std::tolower(static_cast<unsigned char>(n)));
            c.attrs.push_back(a);
            specificity += 100;
            i = close + 1;
        } else if (ch == ':') {
            ++i;
            if (i < s.size() && s[i] == ':')
                return false; // pseudo-elements are not supported
            std::string p = name();
            if (p == "hover")
                c.pseudo |= PseudoHover;
            else if (p == "active")
                c.pseudo |= PseudoActive;
            else if (p == "first-child")
                c.pseudo |= PseudoFirstChild;
            else if (p == "link")
                c.pseudo |= PseudoLink;
            else
                return false;
            specificity += 100;
        } else {
            break;
        }
    }
    return i > start;
}

bool parseOneSelector(const std::string& text, Selector& sel)
{
    size_t i = 0;
    char pending = 0;
    while (true) {
        bool sawSpace = false;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            sawSpace = true;
        }
        if (i >= text.size())
            break;
        if (text[i] == '>' || text[i] == '+') {
            if (sel.parts.empty() || pending)
                return false;
            pending = text[i++];
            continue;
        }
        if (!sel.parts.empty()) {
            if (!pending && !sawSpace)
                return false;
            sel.combinators.push_back(pending ? pending : ' ');
        }
        pending = 0;
        Compound c;
        if (!parseCompound(text, i, c, sel.specificity))
            return false;
        sel.parts.push_back(c);
    }
    return !sel.parts.empty() && !pending;
}

bool matchesCompound(const Compound& c, const Node* n)
{
    if (!n || !n->isElement())
        return false;
    if (!c.tag.empty() && c.tag != "*" && c.tag != n->tag)
        return false;
    if (!c.id.empty()) {
        const std::wstring* id = n->attr("id");
        if (!id || narrow(*id) != c.id)
            return false;
    }
    for (const std::string& cls : c.classes)
        if (!n->hasClass(cls))
            return false;
    for (const AttrCondition& a : c.attrs) {
        const std::wstring* v = n->attr(a.name);
        if (!v)
            return false;
        if (a.op == AttrCondition::Equals && *v != a.value)
            return false;
        if (a.op == AttrCondition::Includes) {
            bool found = false;
            for (const std::wstring& w : splitValues(*v))
                found = found || w == a.value;
            if (!found)
                return false;
        }
    }
    if ((c.pseudo & PseudoHover) && !(n->state & StateHover))
        return false;
    if ((c.pseudo & PseudoActive) && !(n->state & StateActive))
        return false;
    if ((c.pseudo & PseudoFirstChild) && n->elementIndex() != 0)
        return false;
    if ((c.pseudo & PseudoLink) && !(n->tag == "a" && n->attr("href")))
        return false;
    return true;
}

bool matchFrom(const Selector& s, int part, const Node* n)
{
    if (!matchesCompound(s.parts[part], n))
        return false;
    if (part == 0)
        return true;
    char comb = s.combinators[part - 1];
    if (comb == '>')
        return matchFrom(s, part - 1, n->parent);
    if (comb == '+')
        return matchFrom(s, part - 1, n->previousElementSibling());
    for (const Node* a = n->parent; a; a = a->parent)
        if (matchFrom(s, part - 1, a))
            return true;
    return false;
}

} // namespace

std::wstring toLower(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

std::string narrow(const std::wstring& ascii)
{
    std::string out;
    out.reserve(ascii.size());
    for (wchar_t c : ascii)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::vector<std::wstring> splitValues(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::wstring cur;
    int paren = 0;
    for (wchar_t c : text) {
        if (c == L'(')
            ++paren;
        if (c == L')')
            --paren;
        if (isSpace(c) && paren <= 0) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

void parseStyleSheet(const std::wstring& text, const std::string& media, StyleSheet& sheet, int& order)
{
    parseBlockList(stripComments(text), media, sheet, order);
}

std::vector<Declaration> parseDeclarations(const std::wstring& rawText)
{
    std::vector<Declaration> out;
    std::wstring text = stripComments(rawText);
    size_t i = 0;
    while (i < text.size()) {
        // Split at ';' outside quotes and parentheses (url(data;...) must survive).
        size_t end = i;
        int paren = 0;
        wchar_t quote = 0;
        for (; end < text.size(); ++end) {
            wchar_t c = text[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == L'"' || c == L'\'') {
                quote = c;
            } else if (c == L'(') {
                ++paren;
            } else if (c == L')') {
                --paren;
            } else if (c == L';' && paren <= 0) {
                break;
            }
        }
        std::wstring item = text.substr(i, end - i);
        i = end + 1;
        size_t colon = item.find(L':');
        if (colon == std::wstring::npos)
            continue;
        Declaration d;
        d.property = narrow(toLower(trim(item.substr(0, colon))));
        d.value = trim(item.substr(colon + 1));
        size_t bang = d.value.rfind(L'!');
        if (bang != std::wstring::npos && toLower(trim(d.value.substr(bang + 1))) == L"important") {
            d.important = true;
            d.value = trim(d.value.substr(0, bang));
        }
        if (!d.property.empty() && !d.value.empty())
            out.push_back(d);
    }
    return out;
}

bool parseSelectors(const std::string& text, std::vector<Selector>& out)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        Selector s;
        if (!parseOneSelector(text.substr(start, comma - start), s))
            return false;
        out.push_back(s);
        start = comma + 1;
    }
    return !out.empty();
}

bool matches(const Selector& selector, const Node* node)
{
    return matchFrom(selector, static_cast<int>(selector.parts.size()) - 1, node);
}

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
    std::wstring t = toLower(trim(raw));
    if (t.empty())
        return false;
    if (t[0] == L'#') {
        std::wstring hex = t.substr(1);
        if (hex.find_first_not_of(L"0123456789abcdef") != std::wstring::npos)
            return false;
        unsigned long v = std::wcstoul(hex.c_str(), nullptr, 16);
        if (hex.size() == 3) {
            unsigned r = (v >> 8) & 15, g = (v >> 4) & 15, b = v & 15;
            color = 0xFF000000 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
            return true;
        }
        if (hex.size() == 6) {
            color = 0xFF000000 | static_cast<Argb>(v);
            return true;
        }
        return false;
    }
    if (t.compare(0, 4, L"rgb(") == 0 || t.compare(0, 5, L"rgba(") == 0) {
        size_t open = t.find(L'('), close = t.find(L')');
        if (close == std::wstring::npos)
            return false;
        std::wstring inner = t.substr(open + 1, close - open - 1);
        for (wchar_t& c : inner)
            if (c == L',')
                c = L' ';
        std::vector<std::wstring> parts = splitValues(inner);
        if (parts.size() < 3)
            return false;
        unsigned ch[3];
        for (int k = 0; k < 3; ++k) {
            double v = std::wcstod(parts[k].c_str(), nullptr);
            if (parts[k].back() == L'%')
                v = v * 255 / 100;
            ch[k] = static_cast<unsigned>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
        }
        double a = parts.size() > 3 ? std::wcstod(parts[3].c_str(), nullptr) : 1.0;
        unsigned alpha = static_cast<unsigned>((a < 0 ? 0 : a > 1 ? 1 : a) * 255 + 0.5);
        color = alpha << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
        return true;
    }
    for (const auto& n : named)
        if (t == n.name) {
            color = n.argb;
            return true;
        }
    return false;
}

bool parseLength(const std::wstring& raw, float fontSize, Length& out, bool allowAuto)
{
    std::wstring t = toLower(trim(raw));
    if (t == L"auto") {
        if (!allowAuto)
            return false;
        out = Length();
        return true;
    }
    wchar_t* end = nullptr;
    double v = std::wcstod(t.c_str(), &end);
    if (end == t.c_str())
        return false;
    std::wstring unit = end;
    float f = static_cast<float>(v);
    if (unit == L"px" || unit.empty())
        out = Length::px(f); // unitless numbers are taken as pixels, as HTML attributes write them
    else if (unit == L"%")
        out = {f, Length::Percent};
    else if (unit == L"pt")
        out = Length::px(f * 96.0f / 72.0f);
    else if (unit == L"em")
        out = Length::px(f * fontSize);
    else if (unit == L"ex")
        out = Length::px(f * fontSize / 2);
    else if (unit == L"in")
        out = Length::px(f * 96.0f);
    else if (unit == L"cm")
        out = Length::px(f * 96.0f / 2.54f);
    else if (unit == L"mm")
        out = Length::px(f * 96.0f / 25.4f);
    else
        return false;
    return true;
}

} // namespace hl
