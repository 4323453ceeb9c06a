/*
 * Serves an OLE container from one reference-counted object that is both document and view, so six
 * COM interfaces share the same page list, site pointer and window handles. A view needs a site
 * from SetInPlaceSite first. Show or UIActivate then runs ActivateInPlace, which creates a child
 * window in the site's window, and InPlaceDeactivate takes it down again. Window messages come
 * back through a raw pointer stored in each window and end in TurnPage, TurnSlide, StartShow or
 * Paint.
 */
#pragma once

// One document of the stand-in server: the bytes of a file kept in a "Contents" stream, shown in place
// as a view window inside the container's frame window. Its pages are the text's form-feed-separated
// pieces; page keys and the wheel turn them (a spreadsheet turns sheets on Ctrl+Page Up/Down); a
// presentation starts a full-screen show on F5. The document is also its own single view.

#include "ServerClasses.h"

#include <ole2.h>
#include <docobj.h>
#include <oleidl.h>

#include <string>
#include <vector>

// Each of the bases brings its own IUnknown, so a conversion to IUnknown must name one base, as
// GetDocument does with IPersistStorage. One override of QueryInterface, AddRef and Release serves
// them all.
class Document : public IPersistStorage,
                 public IPersistFile,
                 public IOleObject,
                 public IOleDocument,
                 public IOleDocumentView,
                 public IOleInPlaceObject {
public:
    explicit Document(const ServerClass& serverClass);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPersist, IPersistStorage, IPersistFile
    STDMETHODIMP GetClassID(CLSID* classId) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP InitNew(IStorage* storage) override;
    STDMETHODIMP Load(IStorage* storage) override;
    STDMETHODIMP Save(IStorage* storage, BOOL sameAsLoad) override;
    STDMETHODIMP SaveCompleted(IStorage* storage) override;
    STDMETHODIMP HandsOffStorage() override;
    STDMETHODIMP Load(LPCOLESTR fileName, DWORD mode) override;
    STDMETHODIMP Save(LPCOLESTR fileName, BOOL remember) override;
    STDMETHODIMP SaveCompleted(LPCOLESTR fileName) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR container, LPCOLESTR object) override;
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
    STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT rect) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID* classId) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP Unadvise(DWORD connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE* palette) override;

    // IOleDocument
    STDMETHODIMP CreateView(IOleInPlaceSite* site, IStream* state, DWORD reserved, IOleDocumentView** view) override;
    STDMETHODIMP GetDocMiscStatus(DWORD* status) override;
    STDMETHODIMP EnumViews(IEnumOleDocumentViews** views, IOleDocumentView** view) override;

    // IOleDocumentView
    STDMETHODIMP SetInPlaceSite(IOleInPlaceSite* site) override;
    STDMETHODIMP GetInPlaceSite(IOleInPlaceSite** site) override;
    STDMETHODIMP GetDocument(IUnknown** document) override;
    STDMETHODIMP SetRect(LPRECT rect) override;
    STDMETHODIMP GetRect(LPRECT rect) override;
    STDMETHODIMP SetRectComplex(LPRECT view, LPRECT horizontal, LPRECT vertical, LPRECT sizeBox) override;
    STDMETHODIMP Show(BOOL show) override;
    STDMETHODIMP UIActivate(BOOL activate) override;
    STDMETHODIMP Open() override;
    STDMETHODIMP CloseView(DWORD reserved) override;
    STDMETHODIMP SaveViewState(IStream* state) override;
    STDMETHODIMP ApplyViewState(IStream* state) override;
    STDMETHODIMP Clone(IOleInPlaceSite* site, IOleDocumentView** view) override;

    // IOleWindow, IOleInPlaceObject
    STDMETHODIMP GetWindow(HWND* wnd) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override;

    // Used by the view and show windows.
    void TurnPage(int step);
    void TurnSlide(int step);
    // Draws the slide when showWindow is true, else the view's page. It changes no state, so a
    // repaint can come at any time.
    void Paint(HDC dc, const RECT& area, bool showWindow) const;
    // Called from WM_NCDESTROY, so the handle is dropped even when the user closes the show with
    // Escape and no document method asked for it.
    void OnShowWindowGone() { m_showWindow = nullptr; }
    // Clears the handle only. m_inPlaceActive stays set, so a later InPlaceDeactivate still tells
    // the site that the view has ended.
    void OnViewWindowGone() { m_viewWindow = nullptr; }
    void StartShow();
    DocKind Kind() const { return m_class.kind; }

private:
    // Private, so outside code cannot delete a document and has to give up its reference through
    // Release.
    virtual ~Document();

    void SetContents(std::string bytes);
    HRESULT ActivateInPlace();
    void UpdateViewTitle() const;
    void UpdateShowTitle() const;
    void CloseShowWindow();

    // Starts at one for the creator, which must call Release after it has queried the interface it
    // wants.
    LONG m_refs = 1;
    // A reference, not a copy: the entry must outlive the document, which holds for the static
    // table kServerClasses.
    const ServerClass& m_class;
    std::string m_contents;
    std::vector<std::wstring> m_pages;
    // Zero-based index into m_pages; TurnPage keeps it in range.
    int m_page = 0;
    // Zero-based as well, but separate from m_page: turning slides in a show leaves the view on
    // its page.
    int m_slide = 0;
    std::wstring m_objectName = L"Document";
    std::wstring m_fileName;
    IOleClientSite* m_clientSite = nullptr;
    IAdviseSink* m_adviseSink = nullptr;
    // Holds a reference, taken and released in SetInPlaceSite.
    IOleInPlaceSite* m_inPlaceSite = nullptr;
    bool m_inPlaceActive = false;
    // Set only on top of in-place activation, so UIDeactivate has to come before the view window
    // goes.
    bool m_uiActive = false;
    HWND m_viewWindow = nullptr;
    HWND m_showWindow = nullptr;
    RECT m_rect = {};
};
