#include "classroomserver/devices/UsbCardReceiver.h"

#include "foundation/AppInfo.h"
#include "foundation/CriticalSection.h"

namespace {

// The library keeps one receiver object per process, shared by every receiver of ours that opened
// it: only the last of them to go may remove it.
Utils::CriticalSection g_openedLock;
int g_openedReceivers = 0;

template<typename Function> bool Resolve(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

} // namespace

CUsbCardReceiver::CUsbCardReceiver()
    : Utils::CThreadBase(THREAD_PRIORITY_NORMAL, false), m_libraryPath(Utils::GetAppFolder() + L"Tobrin.dll")
{
    m_opened = OpenDevice();
}

CUsbCardReceiver::~CUsbCardReceiver()
{
    // The handle is taken before the stop: a thread that ends at once gives its own reference up, and
    // waiting through the base would then report a failure for a thread that has ended.
    if (const SharedHandle thread = ThreadHandle()) {
        Stop();
        if (::WaitForSingleObject(thread.Get(), kStopWaitMs) != WAIT_OBJECT_0) {
            // The thread may still be inside the library: unloading it or removing the device under it
            // would crash the process, so both stay.
            new std::shared_ptr<HINSTANCE__>(m_library);
            return;
        }
    }
    if (m_opened) {
        Utils::ScopedLock guard(g_openedLock);
        if (--g_openedReceivers == 0)
            m_removeUsbHid();
    }
}

bool CUsbCardReceiver::LoadReaderLibrary()
{
    if (m_loaded)
        return true;
    const HMODULE module = LoadLibraryW(m_libraryPath.c_str());
    if (!module)
        return false;
    if (module == m_library.get())
        FreeLibrary(module); // already held: the held reference covers it
    else
        m_library.reset(module, [](HMODULE held) { FreeLibrary(held); });

    bool all = Resolve(module, "CreateUsbHid", m_createUsbHid);
    all = Resolve(module, "RemoveUsbHid", m_removeUsbHid) && all;
    all = Resolve(module, "FindDev", m_findDev) && all;
    all = Resolve(module, "SetRunMode", m_setRunMode) && all;
    all = Resolve(module, "SetUpdateMode", m_setUpdateMode) && all;
    all = Resolve(module, "ReadCardVol", m_readCardVol) && all;
    all = Resolve(module, "ReadCardKey", m_readCardKey) && all;
    m_loaded = all;
    return m_loaded;
}

bool CUsbCardReceiver::OpenDevice()
{
    if (m_opened)
        return true;
    if (!LoadReaderLibrary())
        return false;
    Utils::ScopedLock guard(g_openedLock);
    m_createUsbHid(nullptr, m_readTimeout, m_productId, m_vendorId);
    if (m_findDev() && m_setRunMode(1)) {
        ++g_openedReceivers;
        return true;
    }
    // The object belongs to the receivers still open, if any.
    if (g_openedReceivers == 0)
        m_removeUsbHid();
    return false;
}

unsigned CUsbCardReceiver::Run()
{
    if (!m_opened)
        return static_cast<unsigned>(-1);
    while (CheckRun()) {
        int card = 0;
        int key = 0;
        if (m_readCardKey(&card, &key) == 1) {
            if (m_keyCallback)
                m_keyCallback(static_cast<unsigned>(card), key, m_user);
        } else {
            Sleep(1);
        }
    }
    SetState(Utils::kRunStateStop);
    return 0;
}
