#include "platform/htmlengine/Dom.h"

#include "platform/htmlengine/Css.h"

#include <mutex>
#include <unordered_set>

namespace hl {

namespace {

// Every node alive, so that a handle the host passes in is checked before it is used.
std::mutex& liveLock()
{
    static std::mutex m;
    return m;
}
std::unordered_set<const Node*>& liveNodes()
{
    static std::unordered_set<const Node*> s;
    return s;
}

} // namespace

Node* newNode()
{
    Node* n = new Node;
    std::lock_guard<std::mutex> lock(liveLock());
    liveNodes().insert(n);
    return n;
}

Node* toNode(HELEMENT he)
{
    Node* n = static_cast<Node*>(he);
    std::lock_guard<std::mutex> lock(liveLock());
    return n && liveNodes().count(n) ? n : nullptr;
}

const std::wstring* Node::attr(const std::string& name) const
{
    for (const auto& a : attrs)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

void Node::setAttr(const std::string& name, const std::wstring& value)
{
    for (auto& a : attrs)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attrs.emplace_back(name, value);
}

bool Node::hasClass(const std::string& name) const
{
    for (const std::string& c : classes)
        if (c == name)
            return true;
    return false;
}

int Node::elementIndex() const
{
    if (!parent)
        return -1;
    int index = 0;
    for (const Node* c : parent->children) {
        if (c == this)
            return index;
        if (c->isElement())
            ++index;
    }
    return -1;
}

Node* Node::previousElementSibling() const
{
    if (!parent)
        return nullptr;
    Node* prev = nullptr;
    for (Node* c : parent->children) {
        if (c == this)
            return prev;
        if (c->isElement())
            prev = c;
    }
    return nullptr;
}

bool Node::contains(float px, float py) const
{
    if (!lineBoxes.empty()) {
        for (const RectF& r : lineBoxes)
            if (r.contains(px, py))
                return true;
        return false;
    }
    return px >= x && py >= y && px < x + w && py < y + h;
}

void addRef(Node* node)
{
    ++node->refs;
}

void release(Node* node)
{
    if (--node->refs > 0)
        return;
    for (Node* c : node->children) {
        c->parent = nullptr;
        release(c);
    }
    {
        std::lock_guard<std::mutex> lock(liveLock());
        liveNodes().erase(node);
    }
    delete node;
}

void appendChild(Node* parent, Node* child)
{
    child->parent = parent;
    child->doc = parent->doc;
    parent->children.push_back(child);
}

void releaseTree(Node* root)
{
    walk(root, [](Node* n) {
        n->doc = nullptr;
        n->handlers.clear();
        return true;
    });
    release(root);
}

} // namespace hl
