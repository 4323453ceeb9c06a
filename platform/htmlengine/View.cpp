#include "platform/htmlengine/View.h"

#include "platform/htmlengine/HtmlParser.h"
#include "platform/htmlengine/Layout.h"
#include "platform/htmlengine/Paint.h"

#include <algorithm>

namespace hl {

namespace {

bool hasScheme(const std::wstring& url)
{
    size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2) // "C:\..." is a drive, not a scheme
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!iswalnum(url[i]) && url[i] != L'+' && url[i] != L'-' && url[i] != L'.')
            return false;
    return true;
}

bool isAbsolutePath(const std::wstring& s)
{
    return (s.size() >= 3 && iswalpha(s[0]) && s[1] == L':' && (s[2] == L'\\' || s[2] == L'/')) ||
        s.compare(0, 2, L"\\\\") == 0;
}

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Percent escapes decoded to bytes; the bytes read as UTF-8, or the ANSI code page when they are
// not valid UTF-8.
std::wstring percentDecode(const std::wstring& s)
{
    std::string bytes;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            bytes += wideToUtf8(std::wstring(1, s[i]));
        }
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
            0 ||
        bytes.empty())
        return utf8ToWide(bytes);
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &w[0], n);
    return w;
}

} // namespace

std::wstring fileUrl(const std::wstring& path)
{
    std::wstring url = L"file:///" + path;
    std::replace(url.begin(), url.end(), L'\\', L'/');
    return url;
}

std::wstring localPath(const std::wstring& url)
{
    std::wstring path;
    if (toLower(url.substr(0, 5)) == L"file:") {
        path = url.substr(5);
        if (path.compare(0, 2, L"//") == 0) {
            path.erase(0, 2);
            if (toLower(path.substr(0, 10)) == L"localhost/")
                path.erase(0, 9);
            if (!path.empty() && path[0] != L'/')
                path = L"//" + path; // file://server/share
        }
        if (path.size() >= 3 && path[0] == L'/' && iswalpha(path[1]) && (path[2] == L':' || path[2] == L'|'))
            path.erase(0, 1);
        path = percentDecode(path);
    } else if (hasScheme(url)) {
        return std::wstring();
    } else {
        path = url;
    }
    size_t cut = path.find_first_of(L"?#");
    if (cut != std::wstring::npos)
        path.erase(cut);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring resolveUrl(const std::wstring& base, const std::wstring& rel)
{
    if (rel.empty() || hasScheme(rel) || isAbsolutePath(rel) || base.empty())
        return rel;
    std::wstring b = base;
    size_t cut = b.find_first_of(L"?#");
    if (cut != std::wstring::npos)
        b.erase(cut);
    std::replace(b.begin(), b.end(), L'\\', L'/');
    std::wstring r = rel;
    std::replace(r.begin(), r.end(), L'\\', L'/');
    std::wstring prefix;
    size_t schemeEnd = b.find(L":///");
    if (schemeEnd != std::wstring::npos) {
        prefix = b.substr(0, schemeEnd + 4);
        b.erase(0, schemeEnd + 4);
    } else if (hasScheme(b)) {
        size_t hostEnd = b.find(L'/', b.find(L"//") == std::wstring::npos ? 0 : b.find(L"//") + 2);
        prefix = hostEnd == std::wstring::npos ? b + L"/" : b.substr(0, hostEnd + 1);
        b = hostEnd == std::wstring::npos ? L"" : b.substr(hostEnd + 1);
    }
    std::vector<std::wstring> parts;
    auto split = [&](const std::wstring& s) {
        size_t start = 0;
        while (start <= s.size()) {
            size_t slash = s.find(L'/', start);
            if (slash == std::wstring::npos)
                slash = s.size();
            parts.push_back(s.substr(start, slash - start));
            start = slash + 1;
        }
    };
    if (r[0] == L'/') {
        // From the root: keep the drive of a file URL.
        if (b.size() >= 2 && b[1] == L':')
            parts.push_back(b.substr(0, 2));
        split(r.substr(1));
    } else {
        split(b);
        parts.pop_back(); // the base's own file name
        split(r);
    }
    std::vector<std::wstring> clean;
    for (const std::wstring& p : parts) {
        if (p == L"..") {
            if (clean.size() > 1 || (clean.size() == 1 && !(clean[0].size() == 2 && clean[0][1] == L':')))
                clean.pop_back();
        } else if (p != L".") {
            clean.push_back(p);
        }
    }
    std::wstring out = prefix;
    for (size_t i = 0; i < clean.size(); ++i)
        out += (i ? L"/" : L"") + clean[i];
    return out;
}

bool readFile(const std::wstring& path, std::vector<unsigned char>& data)
{
    data.clear();
    if (path.empty())
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (256LL << 20);
    if (ok) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = data.empty() ||
            (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) && read == data.size());
    }
    CloseHandle(file);
    return ok;
}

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
    walk(doc_->root, [](Node* n) {
        std::vector<HandlerEntry> handlers;
        handlers.swap(n->handlers);
        for (const HandlerEntry& h : handlers) {
            HL_INITIALIZATION_PARAMS p = {HL_BEHAVIOR_DETACH};
            h.proc(h.tag, n, HL_GROUP_INITIALIZATION, &p);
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
    walk(doc_->root, [&](Node* n) {
        const std::wstring* src = n->tag == "img" ? n->attr("src") : nullptr;
        if (src && resolveUrl(doc_->baseUrl, *src) == url)
            n->image = it->second;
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
    walk(doc_->root, [&](Node* n) {
        if (n->isElement() && n->tag == "img" && n->attr("src"))
            images.push_back(n);
        return true;
    });
    for (Node* n : images) {
        if (!doc_)
            return; // a host callback replaced the document
        std::wstring url = resolveUrl(doc_->baseUrl, *n->attr("src"));
        auto it = doc_->images.find(url);
        if (it == doc_->images.end()) {
            std::vector<unsigned char> bytes;
            std::shared_ptr<Image> image;
            if (requestData(url, HL_DATA_IMAGE, n, bytes))
                image = decodeImage(bytes);
            if (!doc_)
                return;
            it = doc_->images.emplace(url, image).first;
        }
        n->image = it->second;
    }
}

bool View::attachHandler(Node* node, HL_ELEMENT_PROC proc, void* handlerTag, UINT subscription)
{
    for (const HandlerEntry& h : node->handlers)
        if (h.proc == proc && h.tag == handlerTag)
            return false;
    node->handlers.push_back({proc, handlerTag, subscription});
    HL_INITIALIZATION_PARAMS p = {HL_BEHAVIOR_ATTACH};
    proc(handlerTag, node, HL_GROUP_INITIALIZATION, &p);
    return true;
}

void View::attachBehaviors()
{
    ensureLayout();
    std::vector<Node*> named;
    walk(doc_->root, [&](Node* n) {
        const std::string& b = n->style.behavior;
        if (n->isElement() && !b.empty() && b != "button" && b != "none")
            named.push_back(n);
        return true;
    });
    for (Node* n : named) {
        if (!doc_)
            return;
        HL_NM_ATTACH_BEHAVIOR nm = {};
        nm.hdr.code = HL_NOTIFY_ATTACH_BEHAVIOR;
        nm.element = n;
        nm.behaviorName = n->style.behavior.c_str();
        notify(&nm.hdr);
        if (doc_ && nm.elementProc)
            attachHandler(n, nm.elementProc, nm.elementTag, nm.elementEvents);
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
    walk(doc_->root, [&](Node* n) {
        n->doc = doc_.get();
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
    DWORD n = GetFullPathNameW(local.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring base = fileUrl(n > 0 && n < MAX_PATH * 4 ? std::wstring(full) : local);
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

void View::render(Gdiplus::Graphics& g)
{
    ensureLayout();
    if (!doc_)
        return;
    paintDocument(g, doc_->display, 0, scrollY_, static_cast<float>(width_), static_cast<float>(height_), smoothText);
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
