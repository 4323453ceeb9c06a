// Bytes to a document tree: the character set (byte-order mark, declared charset, else UTF-8 when
// valid, else the ANSI code page), libxml2's HTML parser, style sheet sources, and attribute short forms.
#include "platform/htmlengine/HtmlParser.h"

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/Dom.h"

#include <windows.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <mutex>

namespace hl {

namespace {

bool isValidUtf8(const unsigned char* bytes, size_t count)
{
    // Zero bytes are handled apart because the conversion call fails on an empty input. With
    // MB_ERR_INVALID_CHARS it also returns 0 at the first bad sequence, so a positive length means
    // valid text.
    return count == 0 ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                            static_cast<int>(count), nullptr, 0) > 0;
}

// The code page of a charset declared near the top of the page, 0 when none is declared.
UINT declaredCodePage(const unsigned char* data, size_t size)
{
    // Only the first 2048 bytes are searched, as plain lower-cased text, since the page cannot be
    // parsed before its encoding is known.
    std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 2048));
    for (char& letter : head)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    size_t at = head.find("charset=");
    if (at == std::string::npos)
        return 0;
    at += 8;
    while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' '))
        ++at;
    // For charset="GB2312"> the opening quote was skipped above and the closing one ends the name,
    // which gives gb2312 and code page 936.
    size_t end = head.find_first_of("\"'; >/", at);
    std::string name = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    static const struct {
        const char* name;
        UINT codePage;
    } names[] = {
        {"utf-8", CP_UTF8}, {"utf8", CP_UTF8}, {"gb2312", 936},       {"gbk", 936},
        {"gb18030", 54936}, {"big5", 950},     {"iso-8859-1", 28591}, {"windows-1252", 1252},
        {"shift_jis", 932}, {"euc-kr", 949},   {"us-ascii", 20127},
    };
    for (const auto& entry : names)
        if (name == entry.name)
            return entry.codePage;
    // An unlisted name counts as no declaration, so toUtf8 goes on to test the bytes.
    return 0;
}

// The page as UTF-8 bytes.
std::string toUtf8(const unsigned char* data, size_t size)
{
    // A byte-order mark outranks any declared charset. It is cut off so that it does not turn up
    // as text in the page.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return std::string(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // wchar_t is two bytes on Windows, so the bytes are taken as they are; an odd last byte is
        // dropped, 7 bytes giving (7 - 2) / 2 = 2 units.
        std::wstring wide(reinterpret_cast<const wchar_t*>(data + 2), (size - 2) / 2);
        return wideToUtf8(wide);
    }
    UINT codePage = declaredCodePage(data, size);
    if (codePage == 0)
        codePage = isValidUtf8(data, size) ? CP_UTF8 : CP_ACP;
    // UTF-8 is passed through as it stands; a declared UTF-8 page is not checked for validity
    // first.
    if (codePage == CP_UTF8)
        return std::string(reinterpret_cast<const char*>(data), size);
    int length =
        MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr, 0);
    // The first call only measures and the second fills the buffer. If measuring fails, the page
    // becomes empty text.
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), &wide[0], length);
    return wideToUtf8(wide);
}

std::string text(const xmlChar* value)
{
    return value ? reinterpret_cast<const char*>(value) : "";
}

std::string attrValue(xmlAttrPtr attribute)
{
    std::string value;
    // libxml2 keeps an attribute's value as a list of child nodes, so the pieces are joined. An
    // attribute without a value gives an empty string.
    for (xmlNodePtr child = attribute->children; child; child = child->next)
        if (child->content)
            value += text(child->content);
    return value;
}

std::string lower(std::string text)
{
    for (char& letter : text)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return text;
}

void convert(xmlNodePtr source, Node* parent, ParsedHtml& out)
{
    // Siblings are handled by this loop and children by recursion, so nodes and style sheets come
    // out in document order.
    for (; source; source = source->next) {
        if (source->type == XML_TEXT_NODE || source->type == XML_CDATA_SECTION_NODE) {
            if (parent->tag == "style") {
                // Style text becomes a sheet instead of a text node. The flag is false for sheet
                // text and true for a link's address; both share one list, which keeps their order
                // on the page.
                out.sheets.push_back({false, utf8ToWide(text(source->content))});
                continue;
            }
            // Only the script's text is dropped; the script element itself stays in the tree.
            if (parent->tag == "script")
                continue;
            Node* textNode = newNode();
            textNode->kind = Node::Text;
            textNode->text = utf8ToWide(text(source->content));
            appendChild(parent, textNode);
            continue;
        }
        // Comments, the doctype and other remaining node kinds do not enter the tree.
        if (source->type != XML_ELEMENT_NODE)
            continue;
        Node* element = newNode();
        element->tag = lower(text(source->name));
        for (xmlAttrPtr attribute = source->properties; attribute; attribute = attribute->next) {
            std::string name = lower(text(attribute->name));
            std::wstring value = utf8ToWide(attrValue(attribute));
            // Short forms: <span .mark> is class="mark", <div #top> is id="top".
            if (name.size() > 1 && name[0] == '.') {
                // The class is added to the list only. The stored class attribute does not show
                // it, while hasClass finds it.
                element->classes.push_back(name.substr(1));
                continue;
            }
            if (name.size() > 1 && name[0] == '#') {
                // Stored as the ordinary id attribute, so the short form and a written id replace
                // each other, the later one winning.
                element->setAttr("id", utf8ToWide(name.substr(1)));
                continue;
            }
            element->setAttr(name, value);
            // The attribute's classes are added to those from short forms, so <p .a class="b c">
            // has a, b and c.
            if (name == "class")
                for (const std::wstring& className : splitValues(value))
                    element->classes.push_back(wideToUtf8(className));
            else if (name == "style")
                element->inlineStyle = parseDeclarations(value);
        }
        // Checked after all attributes have been read, since rel and href may come in either
        // order. rel must be exactly stylesheet, in any letter case.
        if (element->tag == "link") {
            const std::wstring* rel = element->attr("rel");
            const std::wstring* href = element->attr("href");
            if (rel && href && toLower(*rel) == L"stylesheet")
                out.sheets.push_back({true, *href});
        }
        appendChild(parent, element);
        convert(source->children, element, out);
    }
}

} // namespace

std::wstring utf8ToWide(const std::string& utf8)
{
    // The conversion call reports failure for a length of 0, so empty text is answered here.
    if (utf8.empty())
        return std::wstring();
    // An explicit length is passed, so the count has no terminator in it and the string gets
    // exactly the converted characters.
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

std::string wideToUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

ParsedHtml parseHtml(const unsigned char* data, size_t size)
{
    static std::once_flag once;
    // libxml2's global setup has to be complete before several threads parse, so it runs once,
    // ahead of the first parse.
    std::call_once(once, [] { xmlInitParser(); });
    ParsedHtml out;
    std::string utf8 = toUtf8(data, size);
    htmlDocPtr doc = nullptr;
    // The text is already UTF-8, whatever the page declares. The encoding is therefore given
    // outright and HTML_PARSE_IGNORE_ENC set; otherwise a page declaring gb2312 would be decoded a
    // second time.
    if (!utf8.empty())
        doc = htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                             HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                 HTML_PARSE_IGNORE_ENC);
    Node* holder = newNode(); // stands in for the document node while converting
    if (doc) {
        convert(doc->children, holder, out);
        // The tree can go at once because convert copied all names and texts into its own strings.
        xmlFreeDoc(doc);
    }
    std::vector<Node*> top;
    top.swap(holder->children);
    release(holder);
    // The first html element becomes the root, and everything after it is released. Until a root
    // is found nothing is released, so the branch without one below can still use every node.
    for (Node* child : top) {
        if (!out.root && child->isElement() && child->tag == "html")
            out.root = child;
        else if (out.root)
            release(child);
    }
    if (!out.root) {
        out.root = newNode();
        out.root->tag = "html";
        // Whatever the parser kept outside an html element goes into the body.
        Node* body = newNode();
        body->tag = "body";
        appendChild(out.root, body);
        // appendChild takes over the reference each node already has, so none is added or
        // released.
        for (Node* child : top)
            appendChild(body, child);
    } else {
        // Nodes before the html element (none in practice) are dropped with their references.
        for (Node* child : top) {
            if (child == out.root)
                break;
            release(child);
        }
    }
    // The root still carries the address of the freed holder. Cleared, it ends every climb along
    // parent links.
    out.root->parent = nullptr;
    bool hasBody = false;
    for (Node* child : out.root->children)
        hasBody = hasBody || (child->isElement() && child->tag == "body");
    // Every result has an html root with a body, even for empty input, so callers need not handle
    // a page without one.
    if (!hasBody) {
        Node* body = newNode();
        body->tag = "body";
        appendChild(out.root, body);
    }
    // The root's single reference passes to the caller. All nodes still have a null doc, since the
    // holder had none to hand down.
    return out;
}

} // namespace hl
