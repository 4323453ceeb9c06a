// Element handles: holding them, finding them by CSS selector, reading their attributes and
// styles, setting styles and attaching event handlers.
#include "platform/htmlengine/HtmlParser.h"
#include "platform/htmlengine/Registry.h"

using hl::Node;

namespace {

// The element's view, or null when the handle is not a live element of a loaded document.
hl::View* viewOf(Node* n)
{
    return n && n->doc ? n->doc->view : nullptr;
}

std::string lowerName(LPCSTR name)
{
    std::string s = name;
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

LPCWSTR keepStyleText(Node* n, const std::string& property, const std::wstring& value)
{
    for (auto& entry : n->styleReads)
        if (entry.first == property) {
            entry.second = value;
            return entry.second.c_str();
        }
    n->styleReads.emplace_back(property, value);
    return n->styleReads.back().second.c_str();
}

} // namespace

extern "C" {

UINT HLAPI HTMLayout_UseElement(HELEMENT he)
{
    Node* n = hl::toNode(he);
    if (!n)
        return HL_DOM_INVALID_HANDLE;
    hl::addRef(n);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayout_UnuseElement(HELEMENT he)
{
    Node* n = hl::toNode(he);
    if (!n)
        return HL_DOM_INVALID_HANDLE;
    hl::release(n);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutSelectElements(HELEMENT he, LPCSTR selectors, HL_ELEMENT_CALLBACK callback, LPVOID param)
{
    Node* n = hl::toNode(he);
    if (!viewOf(n))
        return HL_DOM_INVALID_HANDLE;
    std::vector<hl::Selector> parsed;
    if (!selectors || !callback || !hl::parseSelectors(selectors, parsed))
        return HL_DOM_INVALID_PARAMETER;
    std::vector<Node*> found;
    for (Node* c : n->children)
        hl::walk(c, [&](Node* e) {
            for (const hl::Selector& s : parsed)
                if (hl::matches(s, e)) {
                    hl::addRef(e);
                    found.push_back(e);
                    break;
                }
            return true;
        });
    bool stopped = false;
    for (Node* e : found) {
        if (!stopped && e->doc)
            stopped = callback(e, param) != FALSE;
        hl::release(e);
    }
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutGetAttributeByName(HELEMENT he, LPCSTR name, LPCWSTR* value)
{
    if (value)
        *value = nullptr;
    Node* n = hl::toNode(he);
    if (!n)
        return HL_DOM_INVALID_HANDLE;
    if (!name || !value)
        return HL_DOM_INVALID_PARAMETER;
    const std::wstring* v = n->attr(lowerName(name));
    if (!v)
        return HL_DOM_NOT_FOUND;
    *value = v->c_str();
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutGetStyleAttribute(HELEMENT he, LPCSTR name, LPCWSTR* value)
{
    if (value)
        *value = nullptr;
    Node* n = hl::toNode(he);
    hl::View* view = viewOf(n);
    if (!view)
        return HL_DOM_INVALID_HANDLE;
    if (!name || !value)
        return HL_DOM_INVALID_PARAMETER;
    std::string property = lowerName(name);
    std::wstring text;
    if (!hl::declaredValue(n, view->sheets(), view->media, property, text))
        return HL_DOM_NOT_FOUND;
    *value = keepStyleText(n, property, text);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutSetStyleAttribute(HELEMENT he, LPCSTR name, LPCWSTR value)
{
    Node* n = hl::toNode(he);
    hl::View* view = viewOf(n);
    if (!view || !n->isElement())
        return HL_DOM_INVALID_HANDLE;
    if (!name || !*name)
        return HL_DOM_INVALID_PARAMETER;
    std::string property = lowerName(name);
    auto& list = n->runtimeStyle;
    for (auto it = list.begin(); it != list.end();)
        it = it->property == property ? list.erase(it) : it + 1;
    if (value && *value) {
        std::vector<hl::Declaration> parsed = hl::parseDeclarations(hl::utf8ToWide(property) + L":" + value);
        if (parsed.empty())
            return HL_DOM_INVALID_PARAMETER;
        list.push_back(parsed.front());
    }
    view->restyle();
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutAttachEventHandlerEx(HELEMENT he, HL_ELEMENT_PROC proc, LPVOID tag, UINT subscription)
{
    Node* n = hl::toNode(he);
    hl::View* view = viewOf(n);
    if (!view)
        return HL_DOM_INVALID_HANDLE;
    if (!proc)
        return HL_DOM_INVALID_PARAMETER;
    view->attachHandler(n, proc, tag, subscription);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutDetachEventHandler(HELEMENT he, HL_ELEMENT_PROC proc, LPVOID tag)
{
    Node* n = hl::toNode(he);
    if (!n)
        return HL_DOM_INVALID_HANDLE;
    for (auto it = n->handlers.begin(); it != n->handlers.end(); ++it)
        if (it->proc == proc && it->tag == tag) {
            n->handlers.erase(it);
            HL_INITIALIZATION_PARAMS p = {HL_BEHAVIOR_DETACH};
            proc(tag, n, HL_GROUP_INITIALIZATION, &p);
            return HL_DOM_OK;
        }
    return HL_DOM_INVALID_PARAMETER;
}

} // extern "C"
