/*
 * Carries out a viewer command code on an embedded document through focus changes and simulated
 * input. ViewerCommand serves one viewer record: it moves the focus there, except when a show is
 * ending, then starts or ends the show or hands the code to SendViewerKeys, which creates a key
 * driver from the record. DocViewerCommand takes the same path when it has a handle; without one
 * it sends the keys for an empty record, with zoom allowed.
 */
#include "interaction/AppHotKey.h"
#include "interaction/DocViewer.h"
#include "interaction/MouseClick.h"
#include "interaction/PdfViewer.h"
#include "interaction/SlideShowWatcher.h"
#include "interaction/TextViewer.h"
#include "interaction/zOffice.h"

#include <memory>

namespace {

const DWORD kShowStartDelayMs = 500;

void FocusScreenCentre()
{
    const POINT centre = {::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2};
    ::SetFocus(::WindowFromPoint(centre));
}

// The type decides what record.viewer is cast to, so the two must agree, and the pointer must not
// be null; ViewerCommand checks that first. A type that matches no branch leaves the focus where
// it is.
void FocusViewer(const EmbeddedViewer& record)
{
    if (IsOfficeType(record.type))
        ::SetFocus(::WindowFromPoint(static_cast<zOffice*>(record.viewer)->GetScreenCentre()));
    else if (IsTextType(record.type))
        static_cast<CTextViewerEdit*>(record.viewer)->SetFocus();
    else if (record.type == kDocHtml)
        FocusScreenCentre();
    else if (IsVqPdfType(record.type)) {
        const PdfViewerCell* cell = static_cast<const PdfViewerCell*>(record.viewer);
        cell->library->Focus(cell->handle);
    }
}

void StartShow(EmbeddedViewer& record)
{
    if (record.type == kDocPresentation) {
        ::Sleep(kShowStartDelayMs);
        // The key tap names no window, so it relies on the focus ViewerCommand has just set.
        SendKeyTap(VK_F5);
        StartSlideShowWatcher(record);
    } else if (record.type == kDocWord || record.type == kDocSpreadsheet) {
        static_cast<zOffice*>(record.viewer)->FocusCentre();
    }
}

} // namespace

void SendViewerKeys(const EmbeddedViewer& record, int code, bool zoomAllowed)
{
    const bool presentation = record.type == kDocPresentation;
    std::unique_ptr<CAppHotKey> driver(CAppHotKey::Create(record));
    switch (code) {
    case kViewerLeft:
        driver->Left();
        break;
    case kViewerRight:
        driver->Right();
        break;
    case kViewerUp:
        if (presentation)
            driver->PageUp();
        else
            driver->Up();
        break;
    case kViewerDown:
        if (presentation) {
            // A click advances a running show, which a key would not reach.
            POINT corner = {record.rect.left + 5, record.rect.top + 5};
            if (record.parent != nullptr)
                ::ClientToScreen(record.parent, &corner);
            // The click is in screen coordinates: a record at 100, 40 is hit at 105, 45 inside its
            // parent, which ClientToScreen then shifts.
            MouseClickAt(corner.x, corner.y);
        } else {
            driver->Down();
        }
        break;
    case kViewerPageUp:
        driver->PageUp();
        break;
    case kViewerPageDown:
        driver->PageDown();
        break;
    case kViewerWheelUp:
        driver->WheelUp();
        break;
    case kViewerWheelDown:
        driver->WheelDown();
        break;
    // ViewerCommand passes false for zoomAllowed, so the zoom codes do nothing for a record that
    // comes through it.
    case kViewerZoomIn:
        if (zoomAllowed)
            driver->ZoomIn();
        break;
    case kViewerZoomOut:
        if (zoomAllowed)
            driver->ZoomOut();
        break;
    default:
        break;
    }
}

void ViewerCommand(EmbeddedViewer& record, int code)
{
    if (record.viewer == nullptr)
        return;
    if (code != kViewerEndShow)
        FocusViewer(record);
    if (code == kViewerStartShow)
        StartShow(record);
    else if (code == kViewerEndShow) {
        if (record.type == kDocPresentation)
            EndSlideShow(record);
    } else
        SendViewerKeys(record, code, false);
}

void DocViewerCommand(int code, ViewerHandle* handle)
{
    if (handle != nullptr) {
        ViewerCommand(*handle->viewer, code);
        return;
    }
    const EmbeddedViewer none;
    SendViewerKeys(none, code, true);
}
