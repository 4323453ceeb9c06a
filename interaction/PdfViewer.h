#pragma once

// The document-viewer library (vqpdf.dll beside the program), loaded by file name on first use. It shows
// PDF and e-book files as a child of the parent window.

#include "platform/vqpdf/include/vqpdf.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

class CVqPdfLibrary {
public:
    explicit CVqPdfLibrary(const wchar_t* fileName);
    // The library the program uses: "vqpdf.dll".
    static CVqPdfLibrary& Default();

    // Loads the library once (a failed load is retried at the next open) and initialises it while no
    // initialisation has succeeded yet; then opens the document. Null on any failure.
    VQPDF_HANDLE Open(const std::wstring& path, HWND parent, const RECT& rect);
    void Focus(VQPDF_HANDLE handle);
    void Close(VQPDF_HANDLE handle);

private:
    bool Load();

    std::wstring m_fileName;
    std::mutex m_lock;
    HMODULE m_module = nullptr;
    VQPDF_INIT_FN m_init = nullptr;
    VQPDF_OPEN_FN m_open = nullptr;
    VQPDF_FOCUS_FN m_focus = nullptr;
    VQPDF_CLOSE_FN m_close = nullptr;
    std::atomic<bool> m_initialised{false};
};

// The heap cell that is the viewer object of a document-viewer record.
struct PdfViewerCell {
    CVqPdfLibrary* library;
    VQPDF_HANDLE handle;
};

// Null when the library is missing or could not open the file.
PdfViewerCell* OpenPdfViewer(const std::wstring& path, HWND parent, const RECT& rect,
                             CVqPdfLibrary& library = CVqPdfLibrary::Default());
