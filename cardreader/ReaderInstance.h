#pragma once

// The process-wide receiver object and the seven operations that Tobrin.dll exports. The DLL passes
// its SetupAPI/HID backend; every operation is safe without an object.
// Calls come from one thread at a time: the library takes no locks.

#include "cardreader/HidIo.h"
#include "cardreader/UsbHidDevice.h"

namespace CardReader {

// The first call creates the object on io and applies the arguments; later calls return that object
// and ignore theirs. Null when the object cannot be allocated.
CUsbHidDevice* CreateUsbHid(CHidIo& io, HWND notifyWindow, DWORD readTimeout, DWORD productId, DWORD vendorId);
void RemoveUsbHid();
CUsbHidDevice* Instance();

int FindDev();
int SetRunMode(int mode);
int SetUpdateMode();

// 1 with a card report read; 0 otherwise, with card, key and volts left as they were. A null output
// pointer is skipped.
int ReadCardKey(int* card, int* key);
int ReadCardVol(int* card, float* volts);

} // namespace CardReader
