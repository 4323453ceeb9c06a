#pragma once

// The USB radio-card receiver, reached through Tobrin.dll from the program folder: the library is
// loaded and the receiver opened in run mode when the object is made; the thread then hands every key
// press to the key callback. Without the library or the receiver the thread ends at once with -1.

#include "cardreader/Tobrin.h"
#include "foundation/ThreadBase.h"

#include <windows.h>

#include <memory>
#include <string>

class CUsbCardReceiver : public Utils::CThreadBase {
public:
    // Runs on the receiver's thread; it should only hand the press on (post a message).
    using KeyCallback = void (*)(unsigned card, int key, void* user);

    static constexpr DWORD kReadTimeoutMs = 1000;
    static constexpr DWORD kProductId = 0x0123;
    static constexpr DWORD kVendorId = 0x1915;
    // A read ends within kReadTimeoutMs once the thread is told to stop; the rest is room for a
    // loaded machine.
    static constexpr DWORD kStopWaitMs = 3 * kReadTimeoutMs;

    CUsbCardReceiver();
    // Stops the thread and waits for it (bounded) before the device and the library go; a thread
    // that has not ended by then keeps both.
    ~CUsbCardReceiver() override;

    void SetKeyCallback(KeyCallback callback, void* user)
    {
        m_keyCallback = callback;
        m_user = user;
    }

    bool LoadReaderLibrary();
    bool OpenDevice();
    bool IsOpened() const { return m_opened; }

    // -1 when the receiver is not opened, 0 after a stop.
    unsigned Run() override;

private:
    KeyCallback m_keyCallback = nullptr;
    PFN_CreateUsbHid m_createUsbHid = nullptr;
    PFN_ReadCardVol m_readCardVol = nullptr;
    PFN_ReadCardKey m_readCardKey = nullptr;
    PFN_RemoveUsbHid m_removeUsbHid = nullptr;
    PFN_FindDev m_findDev = nullptr;
    PFN_SetUpdateMode m_setUpdateMode = nullptr;
    PFN_SetRunMode m_setRunMode = nullptr;
    std::wstring m_libraryPath;
    std::shared_ptr<HINSTANCE__> m_library;
    bool m_loaded = false;
    DWORD m_readTimeout = kReadTimeoutMs;
    DWORD m_productId = kProductId;
    DWORD m_vendorId = kVendorId;
    void* m_user = nullptr;
    bool m_opened = false;
};
