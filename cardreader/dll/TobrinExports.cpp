// The exports of Tobrin.dll: the process-wide receiver object on the SetupAPI/HID backend.

#include "cardreader/Tobrin.h"

#include "cardreader/ReaderInstance.h"
#include "cardreader/Win32HidIo.h"

namespace {

CWin32HidIo g_hidIo;

} // namespace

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
