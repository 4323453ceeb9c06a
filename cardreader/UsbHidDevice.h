#pragma once

// The one USB HID radio-card receiver the library drives: found among the present HID interfaces by
// vendor and product id, then written with command reports and read for card reports.

#include "cardreader/HidIo.h"

#include <memory>
#include <string>

class CUsbHidDevice {
public:
    static constexpr DWORD kDefaultProductId = 0x007B;
    static constexpr DWORD kDefaultVendorId = 0x1915;
    static constexpr DWORD kDefaultReadTimeout = 6000;

    // io outlives the device. Device-change notifications go to notifyWindow when it is not null.
    CUsbHidDevice(CHidIo& io, HWND notifyWindow, DWORD productId = kDefaultProductId,
                  DWORD vendorId = kDefaultVendorId);
    ~CUsbHidDevice();

    CUsbHidDevice(const CUsbHidDevice&) = delete;
    CUsbHidDevice& operator=(const CUsbHidDevice&) = delete;

    void SetReadTimeout(DWORD milliseconds) { m_readTimeout = milliseconds; }

    DWORD ReadTimeout() const { return m_readTimeout; }
    DWORD ProductId() const { return m_productId; }
    DWORD VendorId() const { return m_vendorId; }
    bool IsConnected() const { return m_connected; }
    const std::string& DevicePath() const { return m_devicePath; }
    const HIDP_CAPS& Caps() const { return m_caps; }

    // Closes whatever is open, then opens the first present interface with the object's ids.
    bool FindDevice();

    // Reads one input report into buffer (at most length bytes, at most the device's input report
    // length). Returns the bytes of the report, 0 when none came: not connected, timed out, or failed
    // (which also clears the connected flag).
    DWORD ReadReport(BYTE* buffer, DWORD length);

    // Writes the device's output report length from buffer. A failed write closes the device.
    // Returns the bytes written, 0 when nothing went out.
    DWORD WriteReport(const BYTE* buffer);

    // Closes the notification and every handle; the connected flag is left for the caller.
    void CloseAll();

private:
    void GetCaps();
    void RegisterNotification();

    CHidIo& m_io;
    HWND m_notifyWindow;
    DWORD m_productId;
    DWORD m_vendorId;
    DWORD m_readTimeout = kDefaultReadTimeout;
    HIDP_CAPS m_caps{};
    std::unique_ptr<CHidInterface> m_device;
    HDEVNOTIFY m_notification = nullptr;
    bool m_connected = false;
    std::string m_devicePath;
};
