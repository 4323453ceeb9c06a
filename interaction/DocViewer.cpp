/*
 * Opens and closes a viewer chosen by the file's extension. OpenViewerByType fills the record and
 * stores the new viewer as an untyped pointer, and CloseViewer casts it back by the record's type,
 * so the type must not change in between. OpenDocViewer and CloseDocViewer wrap the same two steps
 * in a heap handle that owns the record.
 */
#include "interaction/DocViewer.h"

#include "interaction/PdfViewer.h"
#include "interaction/SlideShowWatcher.h"
#include "interaction/TextViewer.h"
#include "interaction/zOffice.h"

#include "framework/WebBrowser.h"

namespace {

zOffice* OpenOfficeViewer(const EmbeddedViewer& record)
{
    zOffice* site = new zOffice;
    // A site that failed to open is given up through its reference count, not with delete.
    if (!site->Open(record.path, record.type, record.parent, record.rect)) {
        site->Release();
        return nullptr;
    }
    return site;
}

Win32xx::CWebBrowser* OpenWebViewer(const EmbeddedViewer& record)
{
    Win32xx::CWebBrowser* browser = new Win32xx::CWebBrowser;
    if (Win32xx::CWnd::GetCWndPtr(record.parent) != nullptr && !browser->IsWindow()) {
        const RECT& r = record.rect;
        browser->CreateEx(0, L"Win32xx WebBrowser", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r,
                          record.parent, kViewerControlId);
        browser->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    browser->Navigate(record.path.c_str());
    return browser;
}

} // namespace

// A manual-reset event, initially unsignalled: once set it stays set, so later waits on it also
// end at once.
EmbeddedViewer::EmbeddedViewer() : stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

EmbeddedViewer::~EmbeddedViewer()
{
    // Closing the handle doesn't end the thread; it only gives up this reference to it.
    if (watcher != nullptr)
        ::CloseHandle(watcher);
    if (stopEvent != nullptr)
        ::CloseHandle(stopEvent);
}

ViewerHandle* OpenDocViewer(const std::wstring& path, HWND parent, RECT rect)
{
    ViewerHandle* handle = new ViewerHandle;
    handle->viewer.reset(new EmbeddedViewer);
    if (!OpenViewerByType(*handle->viewer, path, parent, rect)) {
        // The record and its stop event go with the handle.
        delete handle;
        return nullptr;
    }
    return handle;
}

bool OpenViewerByType(EmbeddedViewer& record, const std::wstring& path, HWND parent, RECT rect)
{
    record.path = path;
    record.rect = rect;
    record.parent = parent;
    record.type = GetDocType(path);
    if (IsOfficeType(record.type))
        record.viewer = OpenOfficeViewer(record);
    else if (IsVqPdfType(record.type))
        record.viewer = OpenPdfViewer(path, parent, rect);
    else if (IsTextType(record.type))
        record.viewer = OpenTextViewer(path, parent, rect);
    else if (record.type == kDocHtml)
        record.viewer = OpenWebViewer(record);
    // Pictures and unknown types match no branch, so the viewer stays null and the result is
    // false.
    return record.viewer != nullptr;
}

bool CloseViewer(EmbeddedViewer& record)
{
    // A repeated call finds the viewer cleared and does nothing.
    if (record.viewer == nullptr)
        return true;
    if (IsOfficeType(record.type)) {
        // On failure the site is left open and the viewer pointer set, so the close can be tried
        // again.
        if (!EndSlideShow(record))
            return false;
        zOffice* site = static_cast<zOffice*>(record.viewer);
        site->Close();
        site->Release();
    } else if (IsTextType(record.type)) {
        CTextViewerEdit* edit = static_cast<CTextViewerEdit*>(record.viewer);
        edit->CloseFile();
        delete edit;
    } else if (record.type == kDocHtml) {
        Win32xx::CWebBrowser* browser = static_cast<Win32xx::CWebBrowser*>(record.viewer);
        if (browser->IsWindow())
            browser->Destroy();
        delete browser;
    } else if (IsVqPdfType(record.type)) {
        PdfViewerCell* cell = static_cast<PdfViewerCell*>(record.viewer);
        // The library handle is closed first because the cell holds both it and the library
        // pointer.
        cell->library->Close(cell->handle);
        delete cell;
    }
    record.viewer = nullptr;
    return true;
}

bool CloseDocViewer(ViewerHandle* handle)
{
    if (handle == nullptr)
        return true;
    const bool closed = CloseViewer(*handle->viewer);
    if (!closed) {
        // A watcher thread may still read the record: it is given up rather than freed under the thread.
        handle->viewer.release();
    }
    // The handle is gone whatever the result, so the caller must not use it again.
    delete handle;
    return closed;
}
