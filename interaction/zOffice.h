#pragma once

// The Office document site: embeds a word-processor, presentation or spreadsheet document in place
// through OLE document objects. The file is copied into a temporary compound storage, the document's
// server is created from the file's class, loaded from that storage, run and activated in place inside a
// child frame window ("DSOFramerDocWnd") of the viewer's parent. Nothing is ever written back to the file.
//
// Lifetime: the site starts with one reference, the viewer's. The viewer calls Close and then Release;
// the site is freed when the last reference goes, so a server that still holds the site after Close
// never calls into freed memory.

#include "framework/AxSite.h"

#include <ole2.h>
#include <docobj.h>
#include <oleidl.h>

#include <string>

// The framework's site answers what a document server asks as it does a control; the document site
// adds the document's own interfaces and answers otherwise only where a document server wants it.
class zOffice : public Win32xx::CAxSite, public IAdviseSink, public IOleDocumentSite, public IOleCommandTarget {
public:
    zOffice();
    zOffice(const zOffice&) = delete;
    zOffice& operator=(const zOffice&) = delete;

    // Opens the file inside `parent` at `rect` (client coordinates of the parent). A failure releases
    // everything taken so far: storages (and with them the temporary file), the server, the frame window.
    bool Open(const std::wstring& path, int type, HWND parent, const RECT& rect);
    // Deactivates and closes the document, releases the storages and takes the frame window down.
    void Close();
    // Focuses the window at the centre of the display rectangle and repaints the rectangle.
    void FocusCentre();

    // The centre of the display rectangle in screen coordinates.
    POINT GetScreenCentre() const;
    // Sites alive in the process.
    static LONG LiveCount();

    // IUnknown, for every interface of the site: the frame answers for IOleWindow.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite: the document is saved into its temporary storage, never into the file.
    STDMETHODIMP SaveObject() override;
    STDMETHODIMP OnShowWindow(BOOL show) override;

    // IAdviseSink
    STDMETHODIMP_(void) OnDataChange(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP_(void) OnViewChange(DWORD aspect, LONG index) override;
    STDMETHODIMP_(void) OnRename(IMoniker* moniker) override;
    STDMETHODIMP_(void) OnSave() override;
    STDMETHODIMP_(void) OnClose() override;

    // IOleDocumentSite
    STDMETHODIMP ActivateMe(IOleDocumentView* view) override;

    // IOleInPlaceUIWindow, IOleInPlaceFrame: borders and menus are granted though none are drawn, and a key
    // the document offers the frame goes no further.
    STDMETHODIMP GetBorder(LPRECT border) override;
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
    STDMETHODIMP RemoveMenus(HMENU shared) override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg, WORD id) override;

    // IOleInPlaceSite: the frame is also the document's window; undo stays with the document, which
    // does not move itself.
    STDMETHODIMP OnInPlaceActivate() override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) override;
    STDMETHODIMP DiscardUndoState() override;
    STDMETHODIMP DeactivateAndUndo() override;
    STDMETHODIMP OnPosRectChange(LPCRECT position) override;

    // IOleCommandTarget
    STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
    STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT* out) override;

private:
    virtual ~zOffice();

    bool CreateFrameWindow(HWND parent, const RECT& rect);
    bool LoadDocument(const std::wstring& path, const CLSID* classId);
    bool CreateStorage(const CLSID& classId);
    void CopyFileIn(const std::wstring& path, CLSID& classId);
    bool CreateServer(const std::wstring& path, const CLSID& classId);
    void Activate();
    void DestroyFrameWindow();
    static LRESULT CALLBACK FrameWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    IStream* m_viewState = nullptr;
    IStorage* m_rootStorage = nullptr;
    IStorage* m_docStorage = nullptr;
    IOleObject* m_object = nullptr;
    IOleInPlaceObject* m_inPlaceObject = nullptr;
    IOleDocumentView* m_view = nullptr;
    HWND m_frame = nullptr;
    HWND m_parent = nullptr;
    int m_type = 0;
    DWORD m_adviseConnection = 0;
    RECT m_rect = {};
};
