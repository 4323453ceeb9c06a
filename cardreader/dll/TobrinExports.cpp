// The exports of Tobrin.dll: the process-wide receiver object on the SetupAPI/HID backend.

#include "cardreader/Tobrin.h"

#include "cardreader/ReaderInstance.h"
#include "cardreader/Win32HidIo.h"

namespace __gnu_cxx {
// The C++ runtime linked into this library frees its emergency exception pool here.
void __freeres();
} // namespace __gnu_cxx

namespace {

CWin32HidIo g_hidIo;

} // namespace

// The program loads the library at each answering run and frees it at the next, and a school day of
// runs adds up whatever a load keeps. The C++ runtime linked into the library takes a pool of some 73 KB
// for exceptions at each load and never gives it back: it is freed at the unload (at the end of the
// process there is nothing to give back). SetupAPI, which the program does not load otherwise, came and
// went with each load, and under Wine each of its loads keeps 2 KB once it has looked through the
// devices: it stays loaded from the library's first load on.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        HMODULE setupApi = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"setupapi.dll", &setupApi);
    }
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        __gnu_cxx::__freeres();
    return TRUE;
}

extern "C" {
void* __cdecl CreateUsbHid(HWND notifyWindow, DWORD readTimeoutMs, DWORD productId, DWORD vendorId)
{
    return CardReader::CreateUsbHid(g_hidIo, notifyWindow, readTimeoutMs, productId, vendorId);
}

void __cdecl RemoveUsbHid()
{
    CardReader::RemoveUsbHid();
}

int __cdecl FindDev()
{
    return CardReader::FindDev();
}

int __cdecl SetRunMode(int mode)
{
    return CardReader::SetRunMode(mode);
}

int __cdecl SetUpdateMode()
{
    return CardReader::SetUpdateMode();
}

int __cdecl ReadCardKey(int* card, int* key)
{
    return CardReader::ReadCardKey(card, key);
}

int __cdecl ReadCardVol(int* card, float* volts)
{
    return CardReader::ReadCardVol(card, volts);
}
}
