#pragma once

// Velmora.dll: the answer-device middleware. It lists the answer devices of the device service on
// 127.0.0.1 (port from "Velmora.ini" beside the DLL, section [service], key port), opens one, and calls
// the data callback from a reader thread once per answer. Exported by their plain names with the C
// calling convention on both 32-bit and 64-bit Windows.

// The data callback's event type for an answer; the text is [{"CardID":"...","Answer":"..."}].
constexpr int QX_EVENT_ANSWER = 2;
// The size of the buffer QX_EnumDevices writes.
constexpr int QX_DEVICE_LIST_SIZE = 1024;

// device handle, event type, length of the text, the zero-terminated JSON text (valid during the call).
typedef void(__cdecl* QXDataCallback)(int device, int eventType, int length, const char* json);

extern "C" {
// 1 when the service's port was read; 0 otherwise.
int __cdecl QX_Init();
// 1 with the middleware's version; 0 before QX_Init or with a null pointer.
int __cdecl QX_GetMiddlewareVer(int* major, int* minor);
// The device names, ';'-separated and zero-terminated within QX_DEVICE_LIST_SIZE bytes (names that do
// not fit whole are left out); the number of names written, 0 when none or the service is not reached.
int __cdecl QX_EnumDevices(char* names);
// A handle above 0 once the service opened the named device; 0 otherwise.
int __cdecl QX_OpenDevice(const char* name);
// 1 with a callback set; it applies to every device from its next answer on.
int __cdecl QX_SetCallbackAddr(QXDataCallback callback);
// 1 when the reader thread of an opened device started; 0 for an unknown or started device.
int __cdecl QX_Start(int device);
// Closes the device; returns once none of its callbacks runs or will run (called from its own
// callback, once that callback has returned). 1 for an open device, 0 otherwise.
int __cdecl QX_CloseDevice(int device);
// Closes every device as QX_CloseDevice does and forgets the port; QX_Init may follow again.
int __cdecl QX_Release();
}

typedef int(__cdecl* PFN_QX_Init)();
typedef int(__cdecl* PFN_QX_GetMiddlewareVer)(int*, int*);
typedef int(__cdecl* PFN_QX_EnumDevices)(char*);
typedef int(__cdecl* PFN_QX_OpenDevice)(const char*);
typedef int(__cdecl* PFN_QX_SetCallbackAddr)(QXDataCallback);
typedef int(__cdecl* PFN_QX_Start)(int);
typedef int(__cdecl* PFN_QX_CloseDevice)(int);
typedef int(__cdecl* PFN_QX_Release)();
