#pragma once

// The functions of Tobrin.dll. They are exported by their plain names, with ordinals in alphabetical
// order (CreateUsbHid 1 ... SetUpdateMode 7), and use the C calling convention (__cdecl) on both
// 32-bit and 64-bit Windows: a caller that binds them by name must declare them so.

#include <windows.h>

extern "C" {
// The process's receiver object, created by the first call (later calls return it and ignore their
// arguments); null when it cannot be allocated.
void* __cdecl CreateUsbHid(HWND notifyWindow, DWORD readTimeoutMs, DWORD productId, DWORD vendorId);
// Closes the receiver and destroys the object.
void __cdecl RemoveUsbHid();
// 1 when the receiver was found and opened.
int __cdecl FindDev();
// 1 when the 9-byte command report went out in full.
int __cdecl SetRunMode(int mode);
int __cdecl SetUpdateMode();
// 1 with one card report read; 0 (outputs untouched) when none came within the read time-out.
int __cdecl ReadCardKey(int* card, int* key);
int __cdecl ReadCardVol(int* card, float* volts);
}

typedef void*(__cdecl* PFN_CreateUsbHid)(HWND, DWORD, DWORD, DWORD);
typedef void(__cdecl* PFN_RemoveUsbHid)();
typedef int(__cdecl* PFN_FindDev)();
typedef int(__cdecl* PFN_SetRunMode)(int);
typedef int(__cdecl* PFN_SetUpdateMode)();
typedef int(__cdecl* PFN_ReadCardKey)(int*, int*);
typedef int(__cdecl* PFN_ReadCardVol)(int*, float*);
