// A loaded document in its view: loading (style sheets, pictures and behaviors asked of the host,
// then of local files), restyling and layout when they are due, scrolling and drawing.
#include "platform/htmlengine/View.h"

#include "platform/htmlengine/HtmlParser.h"
#include "platform/htmlengine/Layout.h"
#include "platform/htmlengine/Paint.h"

#include <algorithm>

namespace hl {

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
    if (hover_)
        release(hover_);
    if (pressed_)
        release(pressed_);
    hover_ = pressed_ = nullptr;
    doc_.reset();
}

const std::vector<const StyleSheet*>& View::sheets() const
{
    static const std::vector<const StyleSheet*> none;
    return doc_ ? doc_->sheetList : none;
}

void View::dropDocument()
{
    setHover(nullptr);
    setPressed(nullptr);
    if (!doc_)
        return;
    // Handlers hear that they are detached while their elements still exist.
    walk(doc_->root, [](Node* node) {
        std::vector<HandlerEntry> handlers;
        handlers.swap(node->handlers);
        for (const HandlerEntry& handler : handlers) {
            HL_INITIALIZATION_PARAMS detach = {HL_BEHAVIOR_DETACH};
            handler.proc(handler.tag, node, HL_GROUP_INITIALIZATION, &detach);
        }
        return true;
    });
    doc_.reset();
}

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

bool View::requestData(const std::wstring& url, UINT type, Node* principal, std::vector<unsigned char>& data)
{
    data.clear();
    HL_NM_LOAD_DATA nm = {};
    nm.hdr.code = HL_NOTIFY_LOAD_DATA;
    nm.uri = url.c_str();
    nm.dataType = type;
    nm.principal = principal;
    requestUrl_ = &url;
    requestData_ = &data;
    requestAnswered_ = false;
    notify(&nm.hdr);
    bool answered = requestAnswered_;
    requestUrl_ = nullptr;
    requestData_ = nullptr;
    if (!answered && nm.outData && nm.outDataSize) {
        const unsigned char* p = static_cast<const unsigned char*>(nm.outData);
        data.assign(p, p + nm.outDataSize);
        answered = true;
    }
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

bool View::dataReady(const std::wstring& uri, const unsigned char* data, size_t size)
{
    if (requestUrl_ && *requestUrl_ == uri) {
        requestData_->assign(data, data + size);
        requestAnswered_ = true;
        return true;
    }
    if (!doc_)
        return false;
    auto it = doc_->images.find(resolveUrl(doc_->baseUrl, uri));
    if (it == doc_->images.end())
        it = doc_->images.find(uri);
    if (it == doc_->images.end())
        return false;
    it->second = decodeImage(std::vector<unsigned char>(data, data + size));
    const std::wstring url = it->first;
    walk(doc_->root, [&](Node* node) {
        const std::wstring* src = node->tag == "img" ? node->attr("src") : nullptr;
        if (src && resolveUrl(doc_->baseUrl, *src) == url)
            node->image = it->second;
        return true;
    });
    relayout();
    return true;
}

void View::loadSheets(const std::vector<SheetSource>& sources)
{
    int order = 0;
    for (const SheetSource& src : sources) {
        std::unique_ptr<StyleSheet> sheet(new StyleSheet);
        if (src.external) {
            sheet->baseUrl = resolveUrl(doc_->baseUrl, src.text);
            std::vector<unsigned char> bytes;
            if (!requestData(sheet->baseUrl, HL_DATA_STYLE, nullptr, bytes))
                continue;
            std::string text(bytes.begin(), bytes.end());
            if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
                text.erase(0, 3);
            parseStyleSheet(utf8ToWide(text), media, *sheet, order);
        } else {
            sheet->baseUrl = doc_->baseUrl;
            parseStyleSheet(src.text, media, *sheet, order);
        }
        for (const Rule& rule : sheet->rules)
            for (const Compound& part : rule.selector.parts)
                doc_->statePseudo = doc_->statePseudo || (part.pseudo & (PseudoHover | PseudoActive));
        doc_->sheetList.push_back(sheet.get());
        doc_->sheets.push_back(std::move(sheet));
    }
}

void View::loadImages()
{
    std::vector<Node*> images;
    walk(doc_->root, [&](Node* node) {
        if (node->isElement() && node->tag == "img" && node->attr("src"))
            images.push_back(node);
        return true;
    });
    for (Node* node : images) {
        if (!doc_)
            return; // a host callback replaced the document
        std::wstring url = resolveUrl(doc_->baseUrl, *node->attr("src"));
        auto it = doc_->images.find(url);
        if (it == doc_->images.end()) {
            std::vector<unsigned char> bytes;
            std::shared_ptr<Image> image;
            if (requestData(url, HL_DATA_IMAGE, node, bytes))
                image = decodeImage(bytes);
            if (!doc_)
                return;
            it = doc_->images.emplace(url, image).first;
        }
        node->image = it->second;
    }
}

bool View::attachHandler(Node* node, HL_ELEMENT_PROC proc, void* handlerTag, UINT subscription)
{
    for (const HandlerEntry& entry : node->handlers)
        if (entry.proc == proc && entry.tag == handlerTag)
            return false;
    node->handlers.push_back({proc, handlerTag, subscription});
    HL_INITIALIZATION_PARAMS attach = {HL_BEHAVIOR_ATTACH};
    proc(handlerTag, node, HL_GROUP_INITIALIZATION, &attach);
    return true;
}

void View::attachBehaviors()
{
    ensureLayout();
    std::vector<Node*> named;
    walk(doc_->root, [&](Node* node) {
        const std::string& behavior = node->style.behavior;
        if (node->isElement() && !behavior.empty() && behavior != "button" && behavior != "none")
            named.push_back(node);
        return true;
    });
    for (Node* node : named) {
        if (!doc_)
            return;
        HL_NM_ATTACH_BEHAVIOR nm = {};
        nm.hdr.code = HL_NOTIFY_ATTACH_BEHAVIOR;
        nm.element = node;
        nm.behaviorName = node->style.behavior.c_str();
        notify(&nm.hdr);
        if (doc_ && nm.elementProc)
            attachHandler(node, nm.elementProc, nm.elementTag, nm.elementEvents);
    }
}

bool View::loadHtml(const unsigned char* data, size_t size, const std::wstring& baseUrl)
{
    if (!data || size == 0)
        return false;
    ParsedHtml parsed = parseHtml(data, size);
    dropDocument();
    doc_.reset(new Document);
    doc_->view = this;
    doc_->root = parsed.root;
    doc_->baseUrl = baseUrl;
    walk(doc_->root, [&](Node* node) {
        node->doc = doc_.get();
        return true;
    });
    scrollY_ = 0;
    Document* loading = doc_.get();
    loadSheets(parsed.sheets);
    if (doc_.get() == loading)
        loadImages();
    if (doc_.get() == loading)
        attachBehaviors();
    if (doc_.get() == loading) {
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
    DWORD length = GetFullPathNameW(local.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring base = fileUrl(length > 0 && length < MAX_PATH * 4 ? std::wstring(full) : local);
    return loadHtml(bytes.data(), bytes.size(), base);
}

void View::restyle()
{
    if (!doc_)
        return;
    doc_->styleDirty = true;
    invalidate();
}

void View::relayout()
{
    if (!doc_)
        return;
    doc_->layoutDirty = true;
    invalidate();
}

void View::resize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    scrollTo(scrollY_);
}

void View::ensureLayout()
{
    if (!doc_)
        return;
    if (doc_->styleDirty) {
        cascade(doc_->root, doc_->sheetList, media);
        doc_->styleDirty = false;
        doc_->layoutDirty = true;
    }
    if (doc_->layoutDirty || doc_->laidOutWidth != static_cast<float>(width_)) {
        layoutDocument(doc_->root, static_cast<float>(width_), fonts_, doc_->display);
        doc_->layoutDirty = false;
        doc_->laidOutWidth = static_cast<float>(width_);
        scrollY_ = std::max(0.0f, std::min(scrollY_, doc_->display.height - height_));
    }
}

float View::documentHeight()
{
    ensureLayout();
    return doc_ ? doc_->display.height : 0;
}

void View::scrollTo(float y)
{
    float limit = std::max(0.0f, documentHeight() - height_);
    float clamped = std::max(0.0f, std::min(y, limit));
    if (clamped != scrollY_) {
        scrollY_ = clamped;
        invalidate();
    }
}

void View::render(Gdiplus::Graphics& graphics)
{
    ensureLayout();
    if (!doc_)
        return;
    paintDocument(graphics, doc_->display, 0, scrollY_, static_cast<float>(width_), static_cast<float>(height_),
                  smoothText);
}

void View::invalidate()
{
    if (hwnd) {
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    HL_NM_REFRESH_AREA nm = {};
    nm.hdr.code = HL_NOTIFY_REFRESH_AREA;
    nm.area = {0, 0, width_, height_};
    notify(&nm.hdr);
}

} // namespace hl
