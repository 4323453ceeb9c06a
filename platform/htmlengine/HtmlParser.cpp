#include "platform/htmlengine/HtmlParser.h"

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/Dom.h"

#include <windows.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <mutex>

namespace hl {

namespace {

bool isValidUtf8(const unsigned char* p, size_t n)
{
    return n == 0 ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(p), static_cast<int>(n),
                            nullptr, 0) > 0;
}

// The code page of a charset declared near the top of the page, 0 when none is declared.
UINT declaredCodePage(const unsigned char* data, size_t size)
{
    std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 2048));
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = head.find("charset=");
    if (at == std::string::npos)
        return 0;
    at += 8;
    while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' '))
        ++at;
    size_t end = head.find_first_of("\"'; >/", at);
    std::string name = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    static const struct {
        const char* name;
        UINT cp;
    } names[] = {
        {"utf-8", CP_UTF8}, {"utf8", CP_UTF8}, {"gb2312", 936},       {"gbk", 936},
        {"gb18030", 54936}, {"big5", 950},     {"iso-8859-1", 28591}, {"windows-1252", 1252},
        {"shift_jis", 932}, {"euc-kr", 949},   {"us-ascii", 20127},
    };
    for (const auto& n : names)
        if (name == n.name)
            return n.cp;
    return 0;
}

// The page as UTF-8 bytes.
std::string toUtf8(const unsigned char* data, size_t size)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return std::string(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        std::wstring w(reinterpret_cast<const wchar_t*>(data + 2), (size - 2) / 2);
        return wideToUtf8(w);
    }
    UINT cp = declaredCodePage(data, size);
    if (cp == 0)
        cp = isValidUtf8(data, size) ? CP_UTF8 : CP_ACP;
    if (cp == CP_UTF8)
        return std::string(reinterpret_cast<const char*>(data), size);
    int n = MultiByteToWideChar(cp, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(cp, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), &w[0], n);
    return wideToUtf8(w);
}

std::string text(const xmlChar* s)
{
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string attrValue(xmlAttrPtr a)
{
    std::string v;
    for (xmlNodePtr c = a->children; c; c = c->next)
        if (c->content)
            v += text(c->content);
    return v;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void convert(xmlNodePtr x, Node* parent, ParsedHtml& out)
{
    for (; x; x = x->next) {
        if (x->type == XML_TEXT_NODE || x->type == XML_CDATA_SECTION_NODE) {
            if (parent->tag == "style") {
                out.sheets.push_back({false, utf8ToWide(text(x->content))});
                continue;
            }
            if (parent->tag == "script")
                continue;
            Node* t = newNode();
            t->kind = Node::Text;
            t->text = utf8ToWide(text(x->content));
            appendChild(parent, t);
            continue;
        }
        if (x->type != XML_ELEMENT_NODE)
            continue;
        Node* e = newNode();
        e->tag = lower(text(x->name));
        for (xmlAttrPtr a = x->properties; a; a = a->next) {
            std::string name = lower(text(a->name));
            std::wstring value = utf8ToWide(attrValue(a));
            // Short forms: <span .mark> is class="mark", <div #top> is id="top".
            if (name.size() > 1 && name[0] == '.') {
                e->classes.push_back(name.substr(1));
                continue;
            }
            if (name.size() > 1 && name[0] == '#') {
                e->setAttr("id", utf8ToWide(name.substr(1)));
                continue;
            }
            e->setAttr(name, value);
            if (name == "class")
                for (const std::wstring& c : splitValues(value))
                    e->classes.push_back(wideToUtf8(c));
            else if (name == "style")
                e->inlineStyle = parseDeclarations(value);
        }
        if (e->tag == "link") {
            const std::wstring* rel = e->attr("rel");
            const std::wstring* href = e->attr("href");
            if (rel && href && toLower(*rel) == L"stylesheet")
                out.sheets.push_back({true, *href});
        }
        appendChild(parent, e);
        convert(x->children, e, out);
    }
}

} // namespace

std::wstring utf8ToWide(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string wideToUtf8(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

ParsedHtml parseHtml(const unsigned char* data, size_t size)
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    ParsedHtml out;
    std::string utf8 = toUtf8(data, size);
    htmlDocPtr doc = nullptr;
    if (!utf8.empty())
        doc = htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                             HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                 HTML_PARSE_IGNORE_ENC);
    Node* holder = newNode(); // stands in for the document node while converting
    if (doc) {
        convert(doc->children, holder, out);
        xmlFreeDoc(doc);
    }
    std::vector<Node*> top;
    top.swap(holder->children);
    release(holder);
    for (Node* c : top) {
        if (!out.root && c->isElement() && c->tag == "html")
            out.root = c;
        else if (out.root)
            release(c);
    }
    if (!out.root) {
        out.root = newNode();
        out.root->tag = "html";
        // Whatever the parser kept outside an html element goes into the body.
        Node* body = newNode();
        body->tag = "body";
        appendChild(out.root, body);
        for (Node* c : top)
            appendChild(body, c);
    } else {
        // Nodes before the html element (none in practice) are dropped with their references.
        for (Node* c : top) {
            if (c == out.root)
                break;
            release(c);
        }
    }
    out.root->parent = nullptr;
    bool hasBody = false;
    for (Node* c : out.root->children)
        hasBody = hasBody || (c->isElement() && c->tag == "body");
    if (!hasBody) {
        Node* body = newNode();
        body->tag = "body";
        appendChild(out.root, body);
    }
    return out;
}

} // namespace hl
