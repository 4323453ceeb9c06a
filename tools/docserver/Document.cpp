// The document object: identity, persistence, the OLE object and the document interfaces.

#include "Document.h"

#include <cstdio>

namespace {

// Save writes this stream and Load reads it, so a changed name leaves storages saved earlier
// unloadable: OpenStream fails and Load returns that failure.
const wchar_t kContentsStream[] = L"Contents";
// First DWORD of a saved view state. ApplyViewState ignores a record that does not start with it.
const DWORD kViewStateMagic = 0x4F4C5653; // "OLVS"

// Takes the pointer by reference so that the member itself becomes null; a second call on the same
// member then does nothing.
template<typename T> void ReleaseAndClear(T*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Cuts UTF-8 bytes at each form feed: "ab\fc" gives "ab" (start 0, end 2), then "c" (start 3, no
// further feed). The last piece is added before the loop ends, so empty input still gives one
// empty page and the result is never empty.
std::vector<std::wstring> SplitPages(const std::string& bytes)
{
    std::vector<std::wstring> pages;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find('\f', start);
        const std::string piece = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The byte count is room enough for the UTF-16 text, since no UTF-8 sequence yields more
        // units than it has bytes: three bytes of a Chinese character become one unit, a four-byte
        // sequence two. No sizing call is needed.
        std::wstring text(piece.size(), L'\0');
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, piece.data(), static_cast<int>(piece.size()), &text[0],
                                                 static_cast<int>(text.size()));
        // Cuts the text to the units really written. The conversion returns 0 for an empty piece,
        // which becomes an empty page.
        text.resize(length > 0 ? static_cast<size_t>(length) : 0);
        pages.push_back(text);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pages;
}

} // namespace

Document::Document(const ServerClass& serverClass) : m_class(serverClass)
{
    // Counts this object in the module for its whole life; the destructor gives the count back
    // after its other steps.
    ModuleAddRef();
    SetContents(std::string());
}

Document::~Document()
{
    // DestroyWindow sends its messages before it returns, so the windows go first, while the sites
    // and the sink are still held.
    CloseShowWindow();
    if (m_viewWindow != nullptr)
        ::DestroyWindow(m_viewWindow);
    ReleaseAndClear(m_inPlaceSite);
    ReleaseAndClear(m_adviseSink);
    ReleaseAndClear(m_clientSite);
    ModuleRelease();
}

// Replaces the bytes, the pages and the position together. Page and slide go back to 0 because an
// old index could lie beyond the new pages; the title is refreshed last, from the new state.
void Document::SetContents(std::string bytes)
{
    m_contents = std::move(bytes);
    // Splits the member, not the parameter, whose bytes have just been moved away.
    m_pages = SplitPages(m_contents);
    m_page = 0;
    m_slide = 0;
    UpdateViewTitle();
}

STDMETHODIMP Document::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // Each interface base has its own pointer, so every answer needs its cast. IUnknown must give
    // the same pointer on every query, as COM clients compare it for identity. IPersist is reached
    // through IPersistStorage because IPersistFile derives from it too and a direct cast would be
    // ambiguous.
    if (iid == IID_IUnknown || iid == IID_IPersistStorage)
        *object = static_cast<IPersistStorage*>(this);
    else if (iid == IID_IPersist)
        *object = static_cast<IPersist*>(static_cast<IPersistStorage*>(this));
    else if (iid == IID_IPersistFile)
        *object = static_cast<IPersistFile*>(this);
    else if (iid == IID_IOleObject)
        *object = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleDocument)
        *object = static_cast<IOleDocument*>(this);
    else if (iid == IID_IOleDocumentView)
        *object = static_cast<IOleDocumentView*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
        *object = static_cast<IOleInPlaceObject*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Document::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) Document::Release()
{
    // The count is kept in a local because m_refs is gone once the object has deleted itself.
    const LONG refs = ::InterlockedDecrement(&m_refs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// Persistence

STDMETHODIMP Document::GetClassID(CLSID* classId)
{
    if (classId == nullptr)
        return E_POINTER;
    return ::CLSIDFromString(m_class.classId, classId);
}

STDMETHODIMP Document::IsDirty()
{
    // S_FALSE means unchanged; S_OK would tell the container that there is something to save.
    return S_FALSE;
}

STDMETHODIMP Document::InitNew(IStorage*)
{
    SetContents(std::string());
    return S_OK;
}

// Reads the whole stream before replacing anything, so a stream that does not open leaves the
// earlier contents in place. The storage is not kept after the call.
STDMETHODIMP Document::Load(IStorage* storage)
{
    if (storage == nullptr)
        return E_POINTER;
    IStream* stream = nullptr;
    // Compound files open their streams only with exclusive sharing.
    const HRESULT opened = storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (FAILED(opened))
        return opened;
    std::string bytes;
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0)
        bytes.append(buffer, read);
    stream->Release();
    SetContents(std::move(bytes));
    return S_OK;
}

STDMETHODIMP Document::Save(IStorage* storage, BOOL)
{
    if (storage == nullptr)
        return E_POINTER;
    IStream* stream = nullptr;
    HRESULT result =
        storage->CreateStream(kContentsStream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(result))
        return result;
    ULONG written = 0;
    // Writes the original bytes, not the converted pages, so text that is not valid UTF-8 is not
    // altered by the conversion.
    result = stream->Write(m_contents.data(), static_cast<ULONG>(m_contents.size()), &written);
    stream->Release();
    return result;
}

STDMETHODIMP Document::SaveCompleted(IStorage*)
{
    return S_OK;
}

STDMETHODIMP Document::HandsOffStorage()
{
    // No storage or stream is held between calls, so there is nothing to let go of here.
    return S_OK;
}

STDMETHODIMP Document::Load(LPCOLESTR fileName, DWORD)
{
    if (fileName == nullptr)
        return E_POINTER;
    // Sharing for writing lets the file open even while another program has it open to write.
    HANDLE file = ::CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(::GetLastError());
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    ::CloseHandle(file);
    // Reached only after the file has opened, so a failed open keeps both the earlier name and the
    // earlier contents.
    m_fileName = fileName;
    SetContents(std::move(bytes));
    return S_OK;
}

// The stand-in never writes files: whatever the container does, the source file stays as it was.
STDMETHODIMP Document::Save(LPCOLESTR, BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP Document::SaveCompleted(LPCOLESTR)
{
    return S_OK;
}

STDMETHODIMP Document::GetCurFile(LPOLESTR* fileName)
{
    if (fileName == nullptr)
        return E_POINTER;
    *fileName = nullptr;
    if (m_fileName.empty())
        return S_FALSE;
    // Counts the terminating null: a name of 5 characters takes 12 bytes. The caller frees the
    // copy with CoTaskMemFree.
    const size_t bytes = (m_fileName.size() + 1) * sizeof(wchar_t);
    *fileName = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
    if (*fileName == nullptr)
        return E_OUTOFMEMORY;
    memcpy(*fileName, m_fileName.c_str(), bytes);
    return S_OK;
}

// IOleObject

STDMETHODIMP Document::SetClientSite(IOleClientSite* site)
{
    // The new site is referenced before the old one is released, so passing the same site again
    // cannot drop its last reference. Null just clears the site.
    if (site != nullptr)
        site->AddRef();
    ReleaseAndClear(m_clientSite);
    m_clientSite = site;
    return S_OK;
}

STDMETHODIMP Document::GetClientSite(IOleClientSite** site)
{
    if (site == nullptr)
        return E_POINTER;
    *site = m_clientSite;
    if (m_clientSite != nullptr)
        m_clientSite->AddRef();
    return S_OK;
}

STDMETHODIMP Document::SetHostNames(LPCOLESTR, LPCOLESTR object)
{
    if (object != nullptr)
        m_objectName = object;
    return S_OK;
}

STDMETHODIMP Document::Close(DWORD)
{
    // The window is closed and the in-place state ended before the sink hears of the closing. The
    // sites and the sink stay referenced by this call.
    CloseShowWindow();
    InPlaceDeactivate();
    if (m_adviseSink != nullptr)
        m_adviseSink->OnClose();
    return S_OK;
}

STDMETHODIMP Document::SetMoniker(DWORD, IMoniker*)
{
    return E_NOTIMPL;
}

STDMETHODIMP Document::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker != nullptr)
        *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP Document::InitFromData(IDataObject*, BOOL, DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP Document::GetClipboardData(DWORD, IDataObject** data)
{
    if (data != nullptr)
        *data = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP Document::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT)
{
    // In-place activation depends on the server class; the other three accepted verbs do not, and
    // all four then take the same path below.
    if (verb == OLEIVERB_INPLACEACTIVATE && !m_class.inPlace)
        return OLEOBJ_E_INVALIDVERB;
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW &&
        verb != OLEIVERB_PRIMARY)
        return OLEOBJ_E_INVALIDVERB;
    // A site passed with the verb replaces the stored one, so a container may activate without
    // calling SetClientSite first.
    if (site != nullptr && site != m_clientSite)
        SetClientSite(site);
    if (m_clientSite == nullptr)
        return E_UNEXPECTED;
    // A document object asks its container to host a view.
    IOleDocumentSite* documentSite = nullptr;
    if (FAILED(m_clientSite->QueryInterface(IID_IOleDocumentSite, reinterpret_cast<void**>(&documentSite))))
        return E_NOINTERFACE;
    // With a null view the container is left to ask for one itself, through
    // IOleDocument::CreateView.
    const HRESULT result = documentSite->ActivateMe(nullptr);
    documentSite->Release();
    return result;
}

STDMETHODIMP Document::EnumVerbs(IEnumOLEVERB** verbs)
{
    if (verbs != nullptr)
        *verbs = nullptr;
    // Tells the caller to take the verbs from the registry.
    return OLE_S_USEREG;
}

STDMETHODIMP Document::Update()
{
    return S_OK;
}
STDMETHODIMP Document::IsUpToDate()
{
    return S_OK;
}

STDMETHODIMP Document::GetUserClassID(CLSID* classId)
{
    return GetClassID(classId);
}

STDMETHODIMP Document::GetUserType(DWORD, LPOLESTR* type)
{
    if (type != nullptr)
        *type = nullptr;
    return OLE_S_USEREG;
}

STDMETHODIMP Document::SetExtent(DWORD, SIZEL*)
{
    return E_NOTIMPL;
}

STDMETHODIMP Document::GetExtent(DWORD aspect, SIZEL* size)
{
    if (size == nullptr)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_INVALIDARG;
    // A4 in HIMETRIC units.
    size->cx = 21000;
    // HIMETRIC counts hundredths of a millimetre, so 210 x 297 mm gives 21000 x 29700, whatever
    // the contents.
    size->cy = 29700;
    return S_OK;
}

// One advise sink is enough for a container that watches one document.
STDMETHODIMP Document::Advise(IAdviseSink* sink, DWORD* connection)
{
    if (sink == nullptr || connection == nullptr)
        return E_INVALIDARG;
    // A second sink is refused, not swapped in; Unadvise must free the place first.
    if (m_adviseSink != nullptr)
        return E_FAIL;
    m_adviseSink = sink;
    m_adviseSink->AddRef();
    *connection = 1;
    return S_OK;
}

STDMETHODIMP Document::Unadvise(DWORD connection)
{
    // Advise hands out 1 as its one connection number, so any other number, or a second Unadvise,
    // finds no connection.
    if (connection != 1 || m_adviseSink == nullptr)
        return OLE_E_NOCONNECTION;
    ReleaseAndClear(m_adviseSink);
    return S_OK;
}

STDMETHODIMP Document::EnumAdvise(IEnumSTATDATA** advises)
{
    if (advises != nullptr)
        *advises = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP Document::GetMiscStatus(DWORD, DWORD* status)
{
    if (status == nullptr)
        return E_POINTER;
    *status = OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;
    return S_OK;
}

STDMETHODIMP Document::SetColorScheme(LOGPALETTE*)
{
    return E_NOTIMPL;
}

// IOleDocument: the document is its own one view.

STDMETHODIMP Document::CreateView(IOleInPlaceSite* site, IStream* state, DWORD, IOleDocumentView** view)
{
    if (view == nullptr)
        return E_POINTER;
    *view = nullptr;
    // The one view belongs to one site at a time.
    if (m_inPlaceSite != nullptr && site != nullptr && site != m_inPlaceSite)
        return E_UNEXPECTED;
    if (site != nullptr)
        SetInPlaceSite(site);
    // The result is not checked: a state that cannot be used still yields a view, on the current
    // page.
    if (state != nullptr)
        ApplyViewState(state);
    *view = static_cast<IOleDocumentView*>(this);
    // The view shares the document's reference count, so a caller that holds only the view keeps
    // the whole document alive.
    AddRef();
    return S_OK;
}

STDMETHODIMP Document::GetDocMiscStatus(DWORD* status)
{
    if (status == nullptr)
        return E_POINTER;
    *status = DOCMISC_CANTOPENEDIT | DOCMISC_NOFILESUPPORT;
    return S_OK;
}

STDMETHODIMP Document::EnumViews(IEnumOleDocumentViews** views, IOleDocumentView** view)
{
    if (views != nullptr)
        *views = nullptr;
    // With a single view no enumerator is made: the view comes back directly and the enumerator
    // pointer stays null.
    if (view == nullptr)
        return E_POINTER;
    *view = static_cast<IOleDocumentView*>(this);
    AddRef();
    return S_OK;
}

// The view state is the page shown.

STDMETHODIMP Document::SaveViewState(IStream* state)
{
    if (state == nullptr)
        return E_POINTER;
    // Eight bytes: the mark, then the zero-based page.
    const DWORD record[2] = {kViewStateMagic, static_cast<DWORD>(m_page)};
    ULONG written = 0;
    return state->Write(record, sizeof(record), &written);
}

STDMETHODIMP Document::ApplyViewState(IStream* state)
{
    if (state == nullptr)
        return E_POINTER;
    DWORD record[2] = {};
    ULONG read = 0;
    // Takes the page only from a complete record with the right mark and a page that exists now:
    // with 3 pages, 0 to 2 are accepted and 4 is ignored. Otherwise the current page stays and the
    // call still succeeds.
    if (SUCCEEDED(state->Read(record, sizeof(record), &read)) && read == sizeof(record) &&
        record[0] == kViewStateMagic && record[1] < m_pages.size()) {
        m_page = static_cast<int>(record[1]);
        UpdateViewTitle();
    }
    return S_OK;
}
