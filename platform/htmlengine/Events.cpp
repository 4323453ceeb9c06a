// Mouse, key and timer input turned into element events: hit testing, hover and pressed states,
// button clicks (one per press and release on the same button), the cursor and wheel scrolling.
#include "platform/htmlengine/View.h"

#include <algorithm>

namespace hl {

namespace {

// The computed behavior style decides, not the tag name, so a style sheet can turn any element
// into a button.
bool isButton(const Node* node)
{
    return node->isElement() && node->style.behavior == "button";
}

Node* buttonOf(Node* node)
{
    // The search includes the node itself, so pressing a span inside a button counts as pressing
    // the button.
    for (; node; node = node->parent)
        if (isButton(node))
            return node;
    return nullptr;
}

Node* deepestAt(Node* node, float x, float y)
{
    if (!node->isElement() || node->style.display == Display::None)
        return nullptr;
    // Children are tried before the node's own box, so a child that sticks out of its parent is
    // still found. They are taken last to first, so where siblings overlap the later one wins.
    // Text nodes give null, leaving the hit to the element around them.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
        if (Node* hit = deepestAt(*it, x, y))
            return hit;
    return node->contains(x, y) ? node : nullptr;
}

void setStateOnChain(Node* node, unsigned flag, bool on)
{
    // Ancestors share the state, so an element counts as hovered or pressed while something inside
    // it is. Other flags are left as they are.
    for (; node; node = node->parent)
        node->state = on ? (node->state | flag) : (node->state & ~flag);
}

// Keeps the nodes of an event's path alive while handlers run, since a handler may load another
// page into the view.
struct PathHold {
    std::vector<Node*> nodes;
    explicit PathHold(Node* node)
    {
        // The path runs from the target up to the root, which is also the order in which dispatch
        // offers the event.
        for (; node; node = node->parent) {
            addRef(node);
            nodes.push_back(node);
        }
    }
    ~PathHold()
    {
        // Goes by the stored list, not by parent links, since release clears those links when a
        // tree is taken apart.
        for (Node* node : nodes)
            release(node);
    }
};

} // namespace

Node* View::hitTest(float x, float y)
{
    ensureLayout();
    Node* rootNode = root();
    if (!rootNode)
        return nullptr;
    Node* hit = deepestAt(rootNode, x, y);
    // A point outside all boxes falls to the root, so the result is null only when no page is
    // loaded.
    return hit ? hit : rootNode;
}

// Offers the event to the target, then to each ancestor, then to the window handlers, and stops at
// the first handler that returns true. Element handlers are given the node they are attached to;
// window handlers are given the original target.
bool View::dispatch(Node* target, UINT group, void* params)
{
    if (!target)
        return false;
    PathHold hold(target);
    Document* doc = target->doc;
    for (Node* node : hold.nodes) {
        if (node->doc != doc || !doc)
            return false; // the page was replaced by a handler
        // A copy is walked because a handler may attach or detach on this node, which would
        // invalidate iterators into the live list.
        std::vector<HandlerEntry> handlers = node->handlers;
        for (const HandlerEntry& handler : handlers)
            if ((handler.subscription & group) && handler.proc(handler.tag, node, group, params))
                return true;
    }
    std::vector<HandlerEntry> handlers = windowHandlers;
    for (const HandlerEntry& handler : handlers)
        if ((handler.subscription & group) && handler.proc(handler.tag, target, group, params))
            return true;
    return false;
}

void View::setHover(Node* node)
{
    if (node == m_hover)
        return;
    Node* old = m_hover;
    // Set before any event goes out, so a handler that leads back here with the same node returns
    // at once. The old node's reference is kept until its leave event has been sent.
    m_hover = node;
    if (node)
        addRef(node);
    if (old) {
        // The old chain is cleared before the new one is set. Ancestors common to both lose the
        // flag here and get it back below, so they end up hovered.
        setStateOnChain(old, StateHover, false);
        // A node cut loose from its page loses its state but gets no leave event.
        if (old->doc) {
            HL_MOUSE_PARAMS event = {};
            event.cmd = HL_MOUSE_LEAVE;
            event.target = old;
            dispatch(old, HL_GROUP_MOUSE, &event);
        }
    }
    if (node) {
        setStateOnChain(node, StateHover, true);
        HL_MOUSE_PARAMS event = {};
        event.cmd = HL_MOUSE_ENTER;
        event.target = node;
        dispatch(node, HL_GROUP_MOUSE, &event);
    }
    if (old)
        release(old);
    if (m_doc && m_doc->statePseudo)
        restyle();
}

void View::setPressed(Node* node)
{
    if (node == m_pressed)
        return;
    // The old chain is cleared first, so ancestors shared with the new node end up with the flag
    // set.
    if (m_pressed) {
        setStateOnChain(m_pressed, StateActive, false);
        release(m_pressed);
    }
    m_pressed = node;
    if (node) {
        addRef(node);
        setStateOnChain(node, StateActive, true);
    }
    if (m_doc && m_doc->statePseudo)
        restyle();
}

void View::mouseLeave()
{
    setHover(nullptr);
    updateCursor(nullptr);
}

void View::updateCursor(Node* node)
{
    int type = HL_CURSOR_ARROW;
    // A negative cursor means the element sets none, so the nearest ancestor with a value decides,
    // and the arrow remains if there is none.
    for (Node* element = node; element; element = element->parent)
        if (element->isElement() && element->style.cursor >= 0) {
            type = element->style.cursor;
            break;
        }
    if (type == m_cursor)
        return;
    m_cursor = type;
    // The host is notified only for a view without a window of its own, and only when the cursor
    // changes.
    if (!hwnd) {
        HL_NM_SET_CURSOR nm = {};
        nm.hdr.code = HL_NOTIFY_SET_CURSOR;
        nm.cursorType = static_cast<UINT>(type);
        notify(&nm.hdr);
    }
}

bool View::mouse(UINT cmd, int x, int y, UINT buttons)
{
    if (!root())
        return false;
    float docX = static_cast<float>(x), docY = static_cast<float>(y) + m_scrollY;
    Node* target = hitTest(docX, docY);
    // Hover events and the event's own handlers may load another page. The hold keeps target
    // readable, and comparing its doc with the remembered one shows whether the page is still the
    // same.
    PathHold hold(target);
    Document* doc = target->doc;
    // Hover and cursor are brought up to date before the event is built, so enter and leave come
    // before it and cursor_type is already the new one.
    setHover(target);
    updateCursor(target);

    HL_MOUSE_PARAMS event = {};
    event.cmd = cmd;
    event.target = target;
    event.pos = {static_cast<LONG>(docX - target->x), static_cast<LONG>(docY - target->y)};
    event.pos_document = {x, y};
    event.button_state = buttons;
    event.cursor_type = static_cast<UINT>(m_cursor);
    bool handled = dispatch(target, HL_GROUP_MOUSE, &event);
    // Once the page has been replaced, this press or release must not act on the new one.
    if (!root() || target->doc != doc)
        return handled;

    if (cmd == HL_MOUSE_DOWN && (buttons & HL_MAIN_BUTTON)) {
        setPressed(buttonOf(target));
    } else if (cmd == HL_MOUSE_UP && (buttons & HL_MAIN_BUTTON)) {
        // setPressed(nullptr) drops the view's reference, so another is taken to keep the button
        // alive through the click.
        Node* button = m_pressed;
        if (button)
            addRef(button);
        setPressed(nullptr);
        // Press on button A, slide to button B and let go: buttonOf(target) is B while the pressed
        // button is A, so there is no click. A release elsewhere inside A does click.
        if (button && buttonOf(target) == button && button->doc == doc) {
            HL_BEHAVIOR_EVENT_PARAMS click = {};
            click.cmd = HL_BUTTON_CLICK;
            click.heTarget = button;
            click.he = button;
            click.reason = HL_BY_MOUSE_CLICK;
            // dispatch stands on the left of || so that the click is sent even when the mouse-up
            // was already handled.
            handled = dispatch(button, HL_GROUP_BEHAVIOR_EVENT, &click) || handled;
        }
        if (button)
            release(button);
    }
    return handled;
}

bool View::wheel(int x, int y, int delta)
{
    if (!root())
        return false;
    Node* target = hitTest(static_cast<float>(x), static_cast<float>(y) + m_scrollY);
    HL_MOUSE_PARAMS event = {};
    event.cmd = HL_MOUSE_WHEEL;
    event.target = target;
    event.pos_document = {x, y};
    event.button_state = static_cast<UINT>(delta);
    // Handlers come before scrolling, and the root is looked up again afterwards because one of
    // them may have unloaded the page.
    if (dispatch(target, HL_GROUP_MOUSE, &event))
        return true;
    if (!scrollable || !root())
        return false;
    // Three lines of the page's text per notch, as the system scrolls.
    float line = root()->style.fontSize * 1.2f;
    float before = m_scrollY;
    // With a 10 pixel font a line is 12, so one notch up (delta 120) moves the position by -36 and
    // one notch down by +36.
    scrollTo(m_scrollY - static_cast<float>(delta) / WHEEL_DELTA * 3 * line);
    return m_scrollY != before;
}

bool View::key(UINT cmd, UINT keyCode)
{
    Node* rootNode = root();
    if (!rootNode)
        return false;
    HL_KEY_PARAMS event = {};
    event.cmd = cmd;
    // There is no keyboard focus here: keys go to the element under the mouse, or to the root when
    // nothing is hovered.
    event.target = m_hover ? m_hover : rootNode;
    event.key_code = keyCode;
    if (dispatch(static_cast<Node*>(event.target), HL_GROUP_KEY, &event))
        return true;
    if (cmd != HL_KEY_DOWN || !scrollable || !root())
        return false;
    float line = root()->style.fontSize * 1.2f, page = std::max(line, height() - line);
    float before = m_scrollY;
    switch (keyCode) {
    case VK_UP:
        scrollTo(m_scrollY - line);
        break;
    case VK_DOWN:
        scrollTo(m_scrollY + line);
        break;
    case VK_PRIOR:
        scrollTo(m_scrollY - page);
        break;
    case VK_NEXT:
    case VK_SPACE:
        scrollTo(m_scrollY + page);
        break;
    case VK_HOME:
        scrollTo(0);
        break;
    case VK_END:
        scrollTo(documentHeight());
        break;
    default:
        return false;
    }
    // A scroll key that moves nothing is reported as unhandled, so the caller can use it.
    return m_scrollY != before;
}

bool View::timer(UINT_PTR timerId)
{
    // Timers have no position, so only the root's handlers and the window handlers can receive
    // them.
    Node* rootNode = root();
    if (!rootNode)
        return false;
    HL_TIMER_PARAMS event = {timerId};
    return dispatch(rootNode, HL_GROUP_TIMER, &event);
}

} // namespace hl
