// The document tree. Nodes are reference counted: the tree holds one reference for each node, and
// HTMLayout_UseElement another, so a handle the host keeps outlives the document it came from.
#pragma once

#include "platform/htmlengine/Style.h"
#include "platform/htmlengine/include/htmlayout.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct hl_element_t { }; // the public handle type is a pointer to a Node (its base)

namespace hl {

class Document;
struct Image;

struct HandlerEntry {
    HL_ELEMENT_PROC proc;
    void* tag;
    unsigned subscription;
};

enum NodeState : unsigned { StateHover = 1, StateActive = 2 };

struct Node : hl_element_t {
    enum Kind { Element, Text } kind = Element;
    std::string tag; // lower-case element name
    std::vector<std::pair<std::string, std::wstring>> attrs; // lower-case names
    std::wstring text; // text nodes

    Node* parent = nullptr;
    std::vector<Node*> children; // each holds a reference
    Document* doc = nullptr; // 0 once the document is gone
    int refs = 1;

    std::vector<Declaration> inlineStyle; // the style attribute
    std::vector<Declaration> runtimeStyle; // HTMLayoutSetStyleAttribute
    std::vector<std::string> classes;
    ComputedStyle style;
    unsigned state = 0;
    std::vector<HandlerEntry> handlers;
    std::shared_ptr<Image> image; // <img>
    std::vector<std::pair<std::string, std::wstring>> styleReads; // texts handed out by
        // HTMLayoutGetStyleAttribute

    // Layout results in document coordinates: the border box, and for inline elements the
    // border boxes of their parts on each line.
    float x = 0, y = 0, width = 0, height = 0;
    std::vector<RectF> lineBoxes;

    bool isElement() const { return kind == Element; }
    const std::wstring* attr(const std::string& name) const;
    void setAttr(const std::string& name, const std::wstring& value);
    bool hasClass(const std::string& name) const;
    // Index among the parent's element children, -1 for the root.
    int elementIndex() const;
    Node* previousElementSibling() const;
    bool contains(float px, float py) const;
};

Node* newNode();
void addRef(Node* node);
void release(Node* node);
// Appends child (taking over the caller's reference).
void appendChild(Node* parent, Node* child);
// Cuts every node of the tree loose from its document, then drops the tree's references.
void releaseTree(Node* root);

// Walks the subtree in document order; the visitor returns false to stop.
template<class Visitor> bool walk(Node* node, Visitor&& visit)
{
    if (!visit(node))
        return false;
    for (Node* child : node->children)
        if (!walk(child, visit))
            return false;
    return true;
}

Node* toNode(HELEMENT he);

} // namespace hl
