/*
 * Loads the viewer library on demand and passes open, focus and close calls to its exported
 * functions. Open runs Load, then the library's own initialisation, then the document open, and a
 * failure at any step yields null. OpenPdfViewer pairs the resulting handle with its library.
 */
#include "interaction/PdfViewer.h"

namespace {

template<typename Function> bool Resolve(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return function != nullptr;
}

} // namespace

CVqPdfLibrary::CVqPdfLibrary(const wchar_t* fileName) : m_fileName(fileName)
{
}

CVqPdfLibrary& CVqPdfLibrary::Default()
{
    static CVqPdfLibrary library(L"vqpdf.dll");
    return library;
}

bool CVqPdfLibrary::Load()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_module != nullptr)
        return true;
    HMODULE module = ::LoadLibraryW(m_fileName.c_str());
    if (module == nullptr)
        return false;
    // All four exports are required; one missing name rejects the whole module.
    if (!Resolve(module, "sumart_init", m_init) || !Resolve(module, "sumart_open", m_open) ||
        !Resolve(module, "sumart_focus", m_focus) || !Resolve(module, "sumart_close", m_close)) {
        ::OutputDebugStringW((L"OlvixClient: " + m_fileName + L" lacks the viewer's exports\n").c_str());
        ::FreeLibrary(module);
        return false;
    }
    // Set last, since a non-null m_module is what tells later calls that loading is done.
    m_module = module;
    return true;
}

VQPDF_HANDLE CVqPdfLibrary::Open(const std::wstring& path, HWND parent, const RECT& rect)
{
    if (!Load())
        return nullptr;
    // The flag is set after a non-zero result, so a failed initialisation is tried again at the
    // next open.
    if (!m_initialised.load()) {
        if (m_init() == 0)
            return nullptr;
        m_initialised.store(true);
    }
    return m_open(path.c_str(), parent, rect);
}

void CVqPdfLibrary::Focus(VQPDF_HANDLE handle)
{
    if (m_focus != nullptr && handle != nullptr)
        m_focus(handle);
}

void CVqPdfLibrary::Close(VQPDF_HANDLE handle)
{
    if (m_close != nullptr && handle != nullptr)
        m_close(handle);
}

// The caller owns the returned cell. Deleting it does not close the document, as the cell has no
// destructor; it keeps the library so that Close can go to the one that issued the handle.
PdfViewerCell* OpenPdfViewer(const std::wstring& path, HWND parent, const RECT& rect, CVqPdfLibrary& library)
{
    VQPDF_HANDLE handle = library.Open(path, parent, rect);
    if (handle == nullptr)
        return nullptr;
    return new PdfViewerCell{&library, handle};
}
