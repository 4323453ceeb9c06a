// The document tree: nodes with their attributes and reference counts, and the set of live nodes
// that lets a handle from the host be checked before it is used.
#include "platform/htmlengine/Dom.h"

#include "platform/htmlengine/Css.h"

#include <mutex>
#include <unordered_set>

namespace hl {

namespace {

// Every node alive, so that a handle the host passes in is checked before it is used.
std::mutex& liveLock()
{
    // A function-local static is built on the first call, so nodes can be made during static
    // initialisation without depending on the order in which source files are initialised.
    static std::mutex lock;
    return lock;
}
std::unordered_set<const Node*>& liveNodes()
{
    static std::unordered_set<const Node*> nodes;
    return nodes;
}

} // namespace

// The new node starts with refs at 1. That reference belongs to the caller, who either hands it to
// a tree through appendChild or gives it up with release.
Node* newNode()
{
    Node* node = new Node;
    std::lock_guard<std::mutex> lock(liveLock());
    liveNodes().insert(node);
    return node;
}

// The handle is only compared with the stored addresses and not dereferenced, so a pointer to a
// deleted node can be turned away. No reference is taken: a caller that runs handlers afterwards
// must hold one itself.
Node* toNode(HELEMENT handle)
{
    Node* node = static_cast<Node*>(handle);
    std::lock_guard<std::mutex> lock(liveLock());
    return node && liveNodes().count(node) ? node : nullptr;
}

const std::wstring* Node::attr(const std::string& name) const
{
    for (const auto& entry : attrs)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

void Node::setAttr(const std::string& name, const std::wstring& value)
{
    for (auto& entry : attrs)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    attrs.emplace_back(name, value);
}

bool Node::hasClass(const std::string& name) const
{
    for (const std::string& className : classes)
        if (className == name)
            return true;
    return false;
}

// Text nodes are passed over without being counted: among the children text, p, text, div, the div
// gets index 1.
int Node::elementIndex() const
{
    if (!parent)
        return -1;
    int index = 0;
    for (const Node* sibling : parent->children) {
        if (sibling == this)
            return index;
        if (sibling->isElement())
            ++index;
    }
    return -1;
}

Node* Node::previousElementSibling() const
{
    if (!parent)
        return nullptr;
    Node* previous = nullptr;
    for (Node* sibling : parent->children) {
        if (sibling == this)
            return previous;
        if (sibling->isElement())
            previous = sibling;
    }
    return nullptr;
}

bool Node::contains(float px, float py) const
{
    // An inline element is tested by its line parts alone, so the empty space beside a wrapped
    // line is not a hit.
    if (!lineBoxes.empty()) {
        for (const RectF& box : lineBoxes)
            if (box.contains(px, py))
                return true;
        return false;
    }
    // Right and bottom edges are excluded: with x 10 and width 5, 10 is inside and 15 is not, so
    // adjoining boxes do not share a point.
    return px >= x && py >= y && px < x + width && py < y + height;
}

void addRef(Node* node)
{
    ++node->refs;
}

void release(Node* node)
{
    if (--node->refs > 0)
        return;
    for (Node* child : node->children) {
        // A child the host still holds survives this call, so its link to the parent about to be
        // deleted is cleared first.
        child->parent = nullptr;
        release(child);
    }
    {
        // Locked only after the children are done, because each child's release may take this same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(liveLock());
        liveNodes().erase(node);
    }
    delete node;
}

void appendChild(Node* parent, Node* child)
{
    child->parent = parent;
    // Only the child itself gets the document; nodes already below it keep theirs.
    child->doc = parent->doc;
    parent->children.push_back(child);
}

void releaseTree(Node* root)
{
    // Runs before the release because nodes held elsewhere live on: with doc null, viewOf and
    // dispatch treat them as belonging to no page.
    walk(root, [](Node* node) {
        node->doc = nullptr;
        node->handlers.clear();
        return true;
    });
    release(root);
}

} // namespace hl
