// A loaded document in its view: loading (style sheets, pictures and behaviors asked of the host,
// then of local files), restyling and layout when they are due, scrolling and drawing.
#include "platform/htmlengine/View.h"

#include "platform/htmlengine/HtmlParser.h"
#include "platform/htmlengine/Layout.h"
#include "platform/htmlengine/Paint.h"

#include <algorithm>

namespace hl {

// Releases the node tree without telling the handlers; dropDocument does that first when a page is
// replaced.
Document::~Document()
{
    if (root)
        releaseTree(root);
}

View::View(HWND window) : hwnd(window)
{
}

View::~View()
{
    // The host is tearing down and its handlers may be gone already: nobody is told.
    if (m_hover)
        release(m_hover);
    if (m_pressed)
        release(m_pressed);
    m_hover = m_pressed = nullptr;
    // The tree goes last, after the view has let go of the nodes it held.
    m_doc.reset();
}

const std::vector<const StyleSheet*>& View::sheets() const
{
    // An empty list that outlives the call, so a reference can be returned even with no document
    // loaded.
    static const std::vector<const StyleSheet*> none;
    return m_doc ? m_doc->sheetList : none;
}

// Hover and press are cleared while the document still exists, then the handlers are told, and
// only then is the tree released.
void View::dropDocument()
{
    setHover(nullptr);
    setPressed(nullptr);
    if (!m_doc)
        return;
    // Handlers hear that they are detached while their elements still exist.
    walk(m_doc->root, [](Node* node) {
        // The list is taken off the node before the calls, so a handler that changes the node's
        // handlers meanwhile does not disturb this loop.
        std::vector<HandlerEntry> handlers;
        handlers.swap(node->handlers);
        for (const HandlerEntry& handler : handlers) {
            HL_INITIALIZATION_PARAMS detach = {HL_BEHAVIOR_DETACH};
            handler.proc(handler.tag, node, HL_GROUP_INITIALIZATION, &detach);
        }
        return true;
    });
    m_doc.reset();
}

// A view with a window reports through windowCallback as WM_NOTIFY; one without passes itself as
// the handle to liteCallback. With no matching callback the result is 0.
LRESULT View::notify(NMHDR* hdr)
{
    hdr->hwndFrom = hwnd;
    hdr->idFrom = 0;
    if (hwnd && windowCallback)
        return windowCallback(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(hdr), windowParam);
    if (!hwnd && liteCallback)
        return liteCallback(reinterpret_cast<HTMLITE>(this), hdr);
    return 0;
}

// Tries three sources in turn: a dataReady call made during the notification, a buffer left in the
// notification, then a local file. The host is told the outcome either way, with null data and
// status 1 on failure.
bool View::requestData(const std::wstring& url, UINT type, Node* principal, std::vector<unsigned char>& data)
{
    data.clear();
    HL_NM_LOAD_DATA nm = {};
    nm.hdr.code = HL_NOTIFY_LOAD_DATA;
    nm.uri = url.c_str();
    nm.dataType = type;
    nm.principal = principal;
    // Lets dataReady recognise the answer and write straight into the caller's buffer. Both
    // pointers refer to the caller's objects, so they are cleared as soon as the notification
    // returns.
    m_requestUrl = &url;
    m_requestData = &data;
    m_requestAnswered = false;
    notify(&nm.hdr);
    bool answered = m_requestAnswered;
    m_requestUrl = nullptr;
    m_requestData = nullptr;
    if (!answered && nm.outData && nm.outDataSize) {
        const unsigned char* bytes = static_cast<const unsigned char*>(nm.outData);
        data.assign(bytes, bytes + nm.outDataSize);
        answered = true;
    }
    // For a scheme other than file:, localPath gives an empty path and readFile refuses it, so
    // such data can come only from the host.
    if (!answered)
        answered = readFile(localPath(url), data);
    HL_NM_DATA_LOADED loaded = {};
    loaded.hdr.code = HL_NOTIFY_DATA_LOADED;
    loaded.uri = url.c_str();
    loaded.data = answered ? data.data() : nullptr;
    loaded.dataSize = answered ? static_cast<UINT>(data.size()) : 0;
    loaded.dataType = type;
    loaded.status = answered ? 0 : 1;
    notify(&loaded.hdr);
    return answered;
}

// Serves two cases: the answer to a request in progress, matched by its exact address, and a
// picture that arrives later for the loaded page. Data that fits neither is refused with false.
bool View::dataReady(const std::wstring& uri, const unsigned char* data, size_t size)
{
    if (m_requestUrl && *m_requestUrl == uri) {
        m_requestData->assign(data, data + size);
        m_requestAnswered = true;
        return true;
    }
    if (!m_doc)
        return false;
    // Pictures are kept under their resolved address, so a relative one is resolved first; the
    // address as given is the second try.
    auto it = m_doc->images.find(resolveUrl(m_doc->baseUrl, uri));
    if (it == m_doc->images.end())
        it = m_doc->images.find(uri);
    if (it == m_doc->images.end())
        return false;
    it->second = decodeImage(std::vector<unsigned char>(data, data + size));
    const std::wstring url = it->first;
    // Nodes hold their own pointer to the picture, so replacing the map entry is not enough.
    // Resolved addresses are compared, so "a.png" and "./a.png" both match.
    walk(m_doc->root, [&](Node* node) {
        const std::wstring* src = node->tag == "img" ? node->attr("src") : nullptr;
        if (src && resolveUrl(m_doc->baseUrl, *src) == url)
            node->image = it->second;
        return true;
    });
    // The new picture may differ in size from what the layout assumed.
    relayout();
    return true;
}

void View::loadSheets(const std::vector<SheetSource>& sources)
{
    int order = 0;
    for (const SheetSource& src : sources) {
        std::unique_ptr<StyleSheet> sheet(new StyleSheet);
        if (src.external) {
            // An external sheet keeps its own address as base, while an embedded one takes the
            // page's.
            sheet->baseUrl = resolveUrl(m_doc->baseUrl, src.text);
            std::vector<unsigned char> bytes;
            // A sheet that cannot be had is skipped and the rest still load.
            if (!requestData(sheet->baseUrl, HL_DATA_STYLE, nullptr, bytes))
                continue;
            std::string text(bytes.begin(), bytes.end());
            // A UTF-8 byte order mark would otherwise be read as part of the first rule.
            if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
                text.erase(0, 3);
            parseStyleSheet(utf8ToWide(text), media, *sheet, order);
        } else {
            sheet->baseUrl = m_doc->baseUrl;
            parseStyleSheet(src.text, media, *sheet, order);
        }
        // Once one selector in any sheet depends on hover or active, the flag stays set for the
        // document.
        for (const Rule& rule : sheet->rules)
            for (const Compound& part : rule.selector.parts)
                m_doc->statePseudo = m_doc->statePseudo || (part.pseudo & (PseudoHover | PseudoActive));
        // sheetList holds plain pointers in cascade order and sheets owns the objects, so both
        // must change together. The pointer is taken before the move empties sheet.
        m_doc->sheetList.push_back(sheet.get());
        m_doc->sheets.push_back(std::move(sheet));
    }
}

// Nodes are collected first and the pictures requested afterwards, so the host is not called in
// the middle of a tree walk.
void View::loadImages()
{
    std::vector<Node*> images;
    walk(m_doc->root, [&](Node* node) {
        if (node->isElement() && node->tag == "img" && node->attr("src"))
            images.push_back(node);
        return true;
    });
    for (Node* node : images) {
        if (!m_doc)
            return; // a host callback replaced the document
        std::wstring url = resolveUrl(m_doc->baseUrl, *node->attr("src"));
        auto it = m_doc->images.find(url);
        // Each address is requested once per document, however many elements show it. A failure is
        // stored as a null picture, so it is not asked for again here.
        if (it == m_doc->images.end()) {
            std::vector<unsigned char> bytes;
            std::shared_ptr<Image> image;
            if (requestData(url, HL_DATA_IMAGE, node, bytes))
                image = decodeImage(bytes);
            if (!m_doc)
                return;
            it = m_doc->images.emplace(url, image).first;
        }
        node->image = it->second;
    }
}

// The same procedure may be attached again with another tag; an identical pair is refused.
bool View::attachHandler(Node* node, HL_ELEMENT_PROC proc, void* handlerTag, UINT subscription)
{
    for (const HandlerEntry& entry : node->handlers)
        if (entry.proc == proc && entry.tag == handlerTag)
            return false;
    // The entry is in place before the handler hears of it, so the handler can already be found on
    // the node during its attach call.
    node->handlers.push_back({proc, handlerTag, subscription});
    HL_INITIALIZATION_PARAMS attach = {HL_BEHAVIOR_ATTACH};
    proc(handlerTag, node, HL_GROUP_INITIALIZATION, &attach);
    return true;
}

void View::attachBehaviors()
{
    ensureStyle(); // behaviors come from styles; the page is laid out once it has its size
    std::vector<Node*> named;
    walk(m_doc->root, [&](Node* node) {
        const std::string& behavior = node->style.behavior;
        // "button" and "none" are not offered to the host.
        if (node->isElement() && !behavior.empty() && behavior != "button" && behavior != "none")
            named.push_back(node);
        return true;
    });
    for (Node* node : named) {
        if (!m_doc)
            return;
        HL_NM_ATTACH_BEHAVIOR nm = {};
        nm.hdr.code = HL_NOTIFY_ATTACH_BEHAVIOR;
        nm.element = node;
        nm.behaviorName = node->style.behavior.c_str();
        notify(&nm.hdr);
        // The notification may have dropped the document, hence the second check; a host that
        // leaves elementProc null attaches nothing.
        if (m_doc && nm.elementProc)
            attachHandler(node, nm.elementProc, nm.elementTag, nm.elementEvents);
    }
}

bool View::loadHtml(const unsigned char* data, size_t size, const std::wstring& baseUrl)
{
    // Empty input leaves the current document in place.
    if (!data || size == 0)
        return false;
    ParsedHtml parsed = parseHtml(data, size);
    dropDocument();
    m_doc.reset(new Document);
    m_doc->view = this;
    m_doc->root = parsed.root;
    m_doc->baseUrl = baseUrl;
    // Every node gets its document before the first call to the host.
    walk(m_doc->root, [&](Node* node) {
        node->doc = m_doc.get();
        return true;
    });
    m_scrollY = 0;
    // Each step below can call the host, which may load another page meanwhile. The pointer shows
    // whether this document is still the current one; if not, the remaining steps and the
    // completion notice are left out.
    Document* loading = m_doc.get();
    loadSheets(parsed.sheets);
    if (m_doc.get() == loading)
        loadImages();
    if (m_doc.get() == loading)
        attachBehaviors();
    if (m_doc.get() == loading) {
        NMHDR complete = {};
        complete.code = HL_NOTIFY_DOCUMENT_COMPLETE;
        notify(&complete);
    }
    invalidate();
    return true;
}

bool View::loadFile(const std::wstring& path)
{
    std::wstring local = localPath(path);
    std::vector<unsigned char> bytes;
    if (!readFile(local, bytes) || bytes.empty())
        return false;
    wchar_t full[MAX_PATH * 4];
    // The full path makes relative addresses resolve against the file's folder. The result is 0 on
    // failure and the needed size if the buffer is too small; in both cases the path is used as
    // given.
    DWORD length = GetFullPathNameW(local.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring base = fileUrl(length > 0 && length < MAX_PATH * 4 ? std::wstring(full) : local);
    return loadHtml(bytes.data(), bytes.size(), base);
}

// Only marks the work: styles are computed at the next ensureStyle, so several changes in a row
// cost one cascade.
void View::restyle()
{
    if (!m_doc)
        return;
    m_doc->styleDirty = true;
    invalidate();
}

void View::relayout()
{
    if (!m_doc)
        return;
    m_doc->layoutDirty = true;
    invalidate();
}

void View::resize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    // Scrolling to the same place lays the page out for the new width and brings the position back
    // within range.
    scrollTo(m_scrollY);
}

void View::ensureStyle()
{
    if (!m_doc || !m_doc->styleDirty)
        return;
    cascade(m_doc->root, m_doc->sheetList, media);
    m_doc->styleDirty = false;
    // New styles may change sizes, so a restyle always leads to a layout.
    m_doc->layoutDirty = true;
}

void View::ensureLayout()
{
    if (!m_doc)
        return;
    ensureStyle();
    // A new width calls for a layout even if nothing is marked; a new height alone does not.
    if (m_doc->layoutDirty || m_doc->laidOutWidth != static_cast<float>(m_width)) {
        layoutDocument(m_doc->root, static_cast<float>(m_width), m_fonts, m_doc->display);
        m_doc->layoutDirty = false;
        m_doc->laidOutWidth = static_cast<float>(m_width);
        // The page may have become shorter: at position 900 in a view 300 high, a page now 500
        // high puts it at 200. A page shorter than the view gives 0.
        m_scrollY = std::max(0.0f, std::min(m_scrollY, m_doc->display.height - m_height));
    }
}

float View::documentHeight()
{
    ensureLayout();
    return m_doc ? m_doc->display.height : 0;
}

void View::scrollTo(float y)
{
    // documentHeight brings the layout up to date first, so the limit fits the current content:
    // 1000 high in a view of 300 allows up to 700.
    float limit = std::max(0.0f, documentHeight() - m_height);
    float clamped = std::max(0.0f, std::min(y, limit));
    if (clamped != m_scrollY) {
        m_scrollY = clamped;
        invalidate();
    }
}

void View::render(Gdiplus::Graphics& graphics)
{
    // Must come before the scroll position is read, since a layout may change it.
    ensureLayout();
    if (!m_doc)
        return;
    paintDocument(graphics, m_doc->display, 0, m_scrollY, static_cast<float>(m_width), static_cast<float>(m_height),
                  smoothText);
}

// A window is marked for repainting without erasing its background; without a window the host is
// told to refresh the whole view area.
void View::invalidate()
{
    if (hwnd) {
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    HL_NM_REFRESH_AREA nm = {};
    nm.hdr.code = HL_NOTIFY_REFRESH_AREA;
    nm.area = {0, 0, m_width, m_height};
    notify(&nm.hdr);
}

} // namespace hl
