// Element handles: holding them, finding them by CSS selector, reading their attributes and
// styles, setting styles and attaching event handlers.
#include "platform/htmlengine/HtmlParser.h"
#include "platform/htmlengine/Registry.h"

using hl::Node;

namespace {

// The element's view, or null when the handle is not a live element of a loaded document.
hl::View* viewOf(Node* node)
{
    // A node can be alive without a page: releaseTree clears doc, while a reference held by the
    // host keeps the node in the live set. Such a node yields null here.
    return node && node->doc ? node->doc->view : nullptr;
}

std::string lowerName(LPCSTR name)
{
    // The name must not be null; callers test it first. Each char goes through unsigned char
    // because std::tolower is undefined for negative values.
    std::string lowered = name;
    for (char& letter : lowered)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return lowered;
}

LPCWSTR keepStyleText(Node* node, const std::string& property, const std::wstring& value)
{
    for (auto& entry : node->styleReads)
        if (entry.first == property) {
            entry.second = value;
            return entry.second.c_str();
        }
    node->styleReads.emplace_back(property, value);
    return node->styleReads.back().second.c_str();
}

// Runs work on the live node of the handle; any other handle is reported without running it.
template<class Work> UINT withNode(HELEMENT element, Work&& work)
{
    // Only liveness is tested, not whether the node still has a page. Calls that need the view use
    // viewOf instead.
    Node* node = hl::toNode(element);
    if (!node)
        return HL_DOM_INVALID_HANDLE;
    return work(node);
}

} // namespace

extern "C" {

UINT HLAPI HTMLayout_UseElement(HELEMENT element)
{
    return withNode(element, [](Node* node) {
        hl::addRef(node);
        return HL_DOM_OK;
    });
}

UINT HLAPI HTMLayout_UnuseElement(HELEMENT element)
{
    // This may drop the last reference and delete the node, so the handle must not be used again
    // unless another reference is known to remain.
    return withNode(element, [](Node* node) {
        hl::release(node);
        return HL_DOM_OK;
    });
}

UINT HLAPI HTMLayoutSelectElements(HELEMENT element, LPCSTR selectors, HL_ELEMENT_CALLBACK callback, LPVOID param)
{
    Node* node = hl::toNode(element);
    if (!viewOf(node))
        return HL_DOM_INVALID_HANDLE;
    std::vector<hl::Selector> parsed;
    if (!selectors || !callback || !hl::parseSelectors(selectors, parsed))
        return HL_DOM_INVALID_PARAMETER;
    // Matches are gathered before the first callback runs, since a callback may change or replace
    // the tree being walked. The reference taken on each match keeps it valid until its turn.
    std::vector<Node*> found;
    // The walk starts at the children, so the element itself is not among the results even when it
    // matches.
    for (Node* child : node->children)
        hl::walk(child, [&](Node* descendant) {
            for (const hl::Selector& selector : parsed)
                if (hl::matches(selector, descendant)) {
                    hl::addRef(descendant);
                    found.push_back(descendant);
                    // One match is enough: for the list "p, .mark", a p with class mark is found
                    // once, not twice.
                    break;
                }
            return true;
        });
    bool stopped = false;
    // The loop goes on after the callback asks to stop, because every collected node still has a
    // reference to give back. Nodes whose page went away during an earlier callback are released
    // without being reported.
    for (Node* descendant : found) {
        if (!stopped && descendant->doc)
            stopped = callback(descendant, param) != FALSE;
        hl::release(descendant);
    }
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutGetAttributeByName(HELEMENT element, LPCSTR name, LPCWSTR* value)
{
    // The output is cleared before any check, so a caller that ignores the result code sees null
    // after a failure.
    if (value)
        *value = nullptr;
    return withNode(element, [&](Node* node) {
        if (!name || !value)
            return HL_DOM_INVALID_PARAMETER;
        // The pointer handed out leads into the node's own string, with no copy made. It holds
        // only while the node lives and its attributes stay unchanged.
        const std::wstring* found = node->attr(lowerName(name));
        if (!found)
            return HL_DOM_NOT_FOUND;
        *value = found->c_str();
        return HL_DOM_OK;
    });
}

UINT HLAPI HTMLayoutGetStyleAttribute(HELEMENT element, LPCSTR name, LPCWSTR* value)
{
    if (value)
        *value = nullptr;
    Node* node = hl::toNode(element);
    hl::View* view = viewOf(node);
    if (!view)
        return HL_DOM_INVALID_HANDLE;
    if (!name || !value)
        return HL_DOM_INVALID_PARAMETER;
    std::string property = lowerName(name);
    std::wstring text;
    // The answer comes from declaredValue over the view's sheets and medium, not from the computed
    // node->style.
    if (!hl::declaredValue(node, view->sheets(), view->media, property, text))
        return HL_DOM_NOT_FOUND;
    *value = keepStyleText(node, property, text);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutSetStyleAttribute(HELEMENT element, LPCSTR name, LPCWSTR value)
{
    Node* node = hl::toNode(element);
    hl::View* view = viewOf(node);
    if (!view || !node->isElement())
        return HL_DOM_INVALID_HANDLE;
    if (!name || !*name)
        return HL_DOM_INVALID_PARAMETER;
    std::string property = lowerName(name);
    auto& list = node->runtimeStyle;
    // Earlier runtime values of the property go first, so a null or empty value simply removes the
    // setting. Since erase returns the following iterator, the loop steps forward itself only when
    // nothing was removed.
    for (auto it = list.begin(); it != list.end();)
        it = it->property == property ? list.erase(it) : it + 1;
    if (value && *value) {
        // The pair is rebuilt as declaration text, such as "color:red", so that runtime values
        // follow the same syntax as style attributes.
        std::vector<hl::Declaration> parsed = hl::parseDeclarations(hl::utf8ToWide(property) + L":" + value);
        if (parsed.empty())
            return HL_DOM_INVALID_PARAMETER;
        list.push_back(parsed.front());
    }
    view->restyle();
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutAttachEventHandlerEx(HELEMENT element, HL_ELEMENT_PROC proc, LPVOID tag, UINT subscription)
{
    Node* node = hl::toNode(element);
    hl::View* view = viewOf(node);
    if (!view)
        return HL_DOM_INVALID_HANDLE;
    if (!proc)
        return HL_DOM_INVALID_PARAMETER;
    view->attachHandler(node, proc, tag, subscription);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutDetachEventHandler(HELEMENT element, HL_ELEMENT_PROC proc, LPVOID tag)
{
    return withNode(element, [&](Node* node) {
        // Both proc and tag must match, and one call removes one entry: a handler attached twice
        // with the same tag has to be detached twice.
        for (auto it = node->handlers.begin(); it != node->handlers.end(); ++it)
            if (it->proc == proc && it->tag == tag) {
                // The entry is erased before the handler hears of it, so the handler may itself
                // attach or detach on this node. The iterator is invalid from here on, which is
                // why the function returns without continuing the loop.
                node->handlers.erase(it);
                HL_INITIALIZATION_PARAMS detach = {HL_BEHAVIOR_DETACH};
                proc(tag, node, HL_GROUP_INITIALIZATION, &detach);
                return HL_DOM_OK;
            }
        return HL_DOM_INVALID_PARAMETER;
    });
}

} // extern "C"
