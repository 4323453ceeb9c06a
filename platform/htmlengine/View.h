// One engine view: a loaded document with its style sheets, pictures and layout, the host it
// reports to (a window, or a windowless instance's callback), its viewport, scroll position and
// the state of the mouse over it.
#pragma once

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/DisplayList.h"
#include "platform/htmlengine/Dom.h"
#include "platform/htmlengine/Fonts.h"
#include "platform/htmlengine/Images.h"
#include "platform/htmlengine/Urls.h"
#include "platform/htmlengine/include/htmlayout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hl {

class View;

class Document {
public:
    ~Document();
    Node* root = nullptr;
    std::wstring baseUrl;
    std::vector<std::unique_ptr<StyleSheet>> sheets;
    std::vector<const StyleSheet*> sheetList;
    std::map<std::wstring, std::shared_ptr<Image>> images; // by URL; null while the host still owes it
    DisplayList display;
    bool styleDirty = true;
    bool layoutDirty = true;
    bool statePseudo = false; // a rule uses :hover or :active, so those states restyle the page
    float laidOutWidth = -1;
    View* view = nullptr;
};

class View {
public:
    explicit View(HWND hwnd);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Host
    HWND hwnd;
    HL_NOTIFY_CALLBACK windowCallback = nullptr;
    void* windowParam = nullptr;
    HL_LITE_CALLBACK liteCallback = nullptr;
    void* tag = nullptr;
    std::string media = "screen";
    bool smoothText = true;
    bool scrollable = true;
    std::vector<HandlerEntry> windowHandlers;

    // Document
    bool loadHtml(const unsigned char* data, size_t size, const std::wstring& baseUrl);
    bool loadFile(const std::wstring& path);
    bool dataReady(const std::wstring& uri, const unsigned char* data, size_t size);
    Node* root() const { return m_doc ? m_doc->root : nullptr; }
    // The document must be styled (and laid out) again, after a style or state change.
    void restyle();
    void relayout();
    const std::vector<const StyleSheet*>& sheets() const;

    // Viewport and drawing
    void resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    void ensureLayout();
    // Draws the viewport with its top-left at the graphics' origin.
    void render(Gdiplus::Graphics& graphics);
    // What the last layout drew, in document coordinates; null without a document.
    const DisplayList* displayList() const { return m_doc ? &m_doc->display : nullptr; }
    void scrollTo(float y);
    float scrollY() const { return m_scrollY; }
    float documentHeight();
    void invalidate();

    // Events (Events.cpp)
    bool mouse(UINT cmd, int x, int y, UINT buttons);
    bool wheel(int x, int y, int delta);
    void mouseLeave();
    bool key(UINT cmd, UINT keyCode);
    bool timer(UINT_PTR timerId);
    Node* hitTest(float docX, float docY);
    int cursor() const { return m_cursor; }
    // Sends an event to the target, then its ancestors, then the view's own handlers, until one
    // answers TRUE.
    bool dispatch(Node* target, UINT group, void* params);
    bool attachHandler(Node* node, HL_ELEMENT_PROC proc, void* tag, UINT subscription);

    LRESULT notify(NMHDR* hdr);

private:
    void dropDocument();
    void ensureStyle();
    void loadSheets(const std::vector<struct SheetSource>& sources);
    void loadImages();
    void attachBehaviors();
    bool requestData(const std::wstring& url, UINT type, Node* principal, std::vector<unsigned char>& data);
    void setHover(Node* node);
    void setPressed(Node* node);
    void updateCursor(Node* node);

    std::unique_ptr<Document> m_doc;
    FontCache m_fonts;
    int m_width = 0;
    int m_height = 0;
    float m_scrollY = 0;
    Node* m_hover = nullptr; // held with a reference
    Node* m_pressed = nullptr; // the button pressed down, held with a reference
    int m_cursor = HL_CURSOR_ARROW;
    // A data request in progress, which HTMLayoutDataReady may answer from inside the callback.
    const std::wstring* m_requestUrl = nullptr;
    std::vector<unsigned char>* m_requestData = nullptr;
    bool m_requestAnswered = false;
};

} // namespace hl
