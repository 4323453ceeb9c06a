// The module's exports: class objects, unloading and (un)registration.

#include "Document.h"
#include "ServerClasses.h"
#include "WindowClasses.h"

#include <olectl.h>

#include <atomic>
#include <string>

namespace {

HMODULE g_module = nullptr;
// Counts living class factories and server locks, among others. It is atomic because references
// may be dropped on different threads.
std::atomic<LONG> g_moduleRefs{0};

// Creates documents of one server class. The factory counts towards the module from constructor to
// destructor, so the DLL reports itself busy while a client holds one.
class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(const ServerClass& serverClass) : m_class(serverClass) { ModuleAddRef(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The result is kept in a local because m_refs is gone after the delete, and the
        // decremented value decides which caller deletes.
        const LONG refs = ::InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        // A document cannot be part of an outer object, so aggregation is refused before anything
        // is created.
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // The new document starts with one reference. QueryInterface adds the caller's, and
        // Release then drops the first: on success the caller is the sole owner, on failure the
        // document goes away.
        Document* document = new Document(m_class);
        const HRESULT result = document->QueryInterface(iid, object);
        document->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        // Locks are plain counts, so each LockServer(TRUE) needs its own LockServer(FALSE) before
        // the module can unload.
        if (lock)
            ModuleAddRef();
        else
            ModuleRelease();
        return S_OK;
    }

private:
    virtual ~ClassFactory() { ModuleRelease(); }

    LONG m_refs = 1;
    const ServerClass& m_class;
};

// Creates the key if needed and writes one string value. A null name writes the key's default
// value.
LONG SetKeyValue(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    HKEY handle = nullptr;
    // Opens the key if it already exists, so registering twice overwrites the values instead of
    // failing.
    LONG result =
        ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The size is in bytes and includes the terminating null: "Apartment" has 9 characters, so (9
    // + 1) * 2 = 20 bytes are written.
    result = ::RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(handle);
    return result;
}

std::wstring ModulePath()
{
    // Relies on g_module being set in DllMain; a null handle would give the path of the host
    // program instead.
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(g_module, path, MAX_PATH);
    return path;
}

// Splits the list at spaces. For ".doc .docx" the first space is at 4, so ".doc" is visited and
// start becomes 5; then no space is found, end becomes 10 and ".docx" is visited. An empty list
// gives no visits.
template<typename Visit> void ForEachExtension(const ServerClass& entry, Visit visit)
{
    const std::wstring list = entry.extensions;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(L' ', start);
        if (end == std::wstring::npos)
            end = list.size();
        // Skips the empty pieces that leading or doubled spaces would give.
        if (end > start)
            visit(list.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

void ModuleAddRef()
{
    ++g_moduleRefs;
}

void ModuleRelease()
{
    --g_moduleRefs;
}

HMODULE ModuleHandle()
{
    return g_module;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // The window classes and the registered path both depend on this handle, so it is stored
        // first.
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary, not at process exit: a later load registers the classes afresh.
        UnregisterWindowClasses();
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const ServerClass* entry = FindServerClass(classId);
    if (entry == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Same ownership steps as in CreateInstance: after the Release only the caller's reference
    // keeps the factory alive.
    ClassFactory* factory = new ClassFactory(*entry);
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    // S_FALSE keeps the DLL loaded while anything is counted.
    return g_moduleRefs.load() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    const std::wstring module = ModulePath();
    // A failed write does not stop the others. The last error is remembered, and one is enough to
    // return SELFREG_E_CLASS at the end.
    LONG failed = ERROR_SUCCESS;
    auto set = [&failed](const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        const LONG result = SetKeyValue(key, name, value);
        if (result != ERROR_SUCCESS)
            failed = result;
    };
    for (size_t i = 0; i < kServerClassCount; ++i) {
        const ServerClass& entry = kServerClasses[i];
        const std::wstring classKey = std::wstring(L"CLSID\\") + entry.classId;
        set(classKey, nullptr, entry.description);
        set(classKey + L"\\InprocServer32", nullptr, module);
        set(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        set(classKey + L"\\ProgID", nullptr, entry.progId);
        set(classKey + L"\\DocObject", nullptr, L"0");
        set(entry.progId, nullptr, entry.description);
        set(std::wstring(entry.progId) + L"\\CLSID", nullptr, entry.classId);
        // Makes each extension name the class's ProgID, whose CLSID key leads on to the server. An
        // entry without extensions adds nothing here.
        ForEachExtension(entry, [&](const std::wstring& extension) { set(extension, nullptr, entry.progId); });
    }
    // The old class gets no InprocServer32 key, only a pointer to the first table entry, so the
    // writer class must stay first in kServerClasses.
    const std::wstring oldKey = std::wstring(L"CLSID\\") + kOldWriterClassId;
    set(oldKey, nullptr, L"Olvix stand-in word processor document, old format");
    set(oldKey + L"\\AutoConvertTo", nullptr, kServerClasses[0].classId);
    return failed == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// Results of the deletions are ignored, so keys that are already gone do not make it fail.
extern "C" HRESULT WINAPI DllUnregisterServer()
{
    for (size_t i = 0; i < kServerClassCount; ++i) {
        const ServerClass& entry = kServerClasses[i];
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + entry.classId).c_str());
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, entry.progId);
        ForEachExtension(entry,
                         [](const std::wstring& extension) { ::RegDeleteTreeW(HKEY_CLASSES_ROOT, extension.c_str()); });
    }
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kOldWriterClassId).c_str());
    return S_OK;
}
