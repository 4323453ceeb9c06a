#pragma once

// The document viewer interface: a file shown inside a parent window by the viewer of its type (Office
// documents through the in-place site, PDF and e-books through the document-viewer library, text and
// RTF in a rich-edit control, HTML in a web browser), focused and driven by key commands, and closed.

#include "interaction/DocType.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

// The record of one opened viewer. The slide-show watcher shares the slide-show window and the three
// stop and done members with the thread that starts and ends the show; the record outlives the watcher.
struct EmbeddedViewer {
    EmbeddedViewer();
    ~EmbeddedViewer();
    EmbeddedViewer(const EmbeddedViewer&) = delete;
    EmbeddedViewer& operator=(const EmbeddedViewer&) = delete;

    int type = 0;
    // By type: the zOffice site, the rich-edit control, the web-browser control, or the cell of the
    // document-viewer library; null until a viewer opened.
    void* viewer = nullptr;
    RECT rect = {};
    std::wstring path;
    std::atomic<HWND> slideShow{nullptr};
    HWND parent = nullptr;
    HANDLE watcher = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> watcherDone{false};
    // Set together with `stop`, so that the watcher's waits end at once.
    HANDLE stopEvent = nullptr;
};

struct ViewerHandle {
    int kind = 1; // always an embedded viewer
    std::unique_ptr<EmbeddedViewer> viewer;
};

// The control id of the rich-edit and web-browser viewers in their parent.
constexpr UINT kViewerControlId = 7000;

// Command codes of ViewerCommand and DocViewerCommand.
enum ViewerCode {
    kViewerStartShow = 4,
    kViewerEndShow = 5,
    kViewerLeft = 8,
    kViewerRight = 9,
    kViewerUp = 10,
    kViewerDown = 11,
    kViewerPageUp = 12,
    kViewerPageDown = 13,
    kViewerWheelUp = 14,
    kViewerWheelDown = 15,
    kViewerZoomIn = 16,
    kViewerZoomOut = 17,
};

// Null when the file's type has no viewer or its viewer could not open it.
ViewerHandle* OpenDocViewer(const std::wstring& path, HWND parent, RECT rect);
// True when the record's viewer object is set afterwards.
bool OpenViewerByType(EmbeddedViewer& record, const std::wstring& path, HWND parent, RECT rect);
// Focuses the viewer (except for ending a show) and carries out the command; nothing without a viewer.
void ViewerCommand(EmbeddedViewer& record, int code);
// For a handle, ViewerCommand on its record; without one, the key commands 8 to 17 as plain keystrokes
// to whatever window has the keyboard.
void DocViewerCommand(int code, ViewerHandle* handle);
// Null gives true. False when the slide-show watcher did not stop in time: the record is then kept
// (never freed under a running thread) and only the handle goes.
bool CloseDocViewer(ViewerHandle* handle);
// Closes the viewer and clears the viewer object; false when the slide-show watcher did not stop in time.
bool CloseViewer(EmbeddedViewer& record);

// The keystrokes, wheel turns or click of a key command (8 to 17) for the record's type, without the
// focus step: spreadsheets switch sheets on Page Up and Down, presentations page up on "up" and click
// on "down"; the zoom codes apply only when `zoomAllowed` (no viewer).
void SendViewerKeys(const EmbeddedViewer& record, int code, bool zoomAllowed);
