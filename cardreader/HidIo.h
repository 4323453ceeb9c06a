#pragma once

// The device I/O under the card-reader library: finding HID interfaces, opening one, and moving its
// reports. The library itself runs on the SetupAPI/HID backend (Win32HidIo.h); anything else that
// speaks this interface (a simulated receiver) can stand in for the hardware.

#include <windows.h>
// The MinGW HID headers declare C functions without C linkage of their own.
extern "C" {
#include <hidsdi.h>
}

#include <memory>
#include <string>
#include <vector>

// How one report transfer ended.
enum class HidIoStatus {
    Done, // the transfer completed; bytes says how much moved
    TimedOut, // a read saw no report in time; the read has been cancelled and has ended
    Failed, // the transfer could not start or ended with an error (typically: the device went away)
    NotOpen, // the interface has no channel for this direction
};

struct HidIoResult {
    HidIoStatus status;
    DWORD bytes;
};

// One HID interface, opened with no access rights to read its identity and capabilities. The read and
// write channels are opened only for the interface that is kept.
class CHidInterface {
public:
    virtual ~CHidInterface() = default;

    virtual USHORT VendorId() const = 0;
    virtual USHORT ProductId() const = 0;
    virtual bool GetCaps(HIDP_CAPS& caps) = 0;

    // Opens the write channel and the overlapped read channel; a channel that cannot be opened makes
    // its transfers end as NotOpen.
    virtual void OpenChannels() = 0;

    // Reads one input report of at most length bytes, waiting up to timeoutMs. Never returns with the
    // read still pending on buffer.
    virtual HidIoResult ReadReport(BYTE* buffer, DWORD length, DWORD timeoutMs) = 0;

    // Writes length bytes as one output report, synchronously.
    virtual HidIoResult WriteReport(const BYTE* buffer, DWORD length) = 0;

protected:
    CHidInterface() = default;
    CHidInterface(const CHidInterface&) = delete;
    CHidInterface& operator=(const CHidInterface&) = delete;
};

class CHidIo {
public:
    virtual ~CHidIo() = default;

    // Interface paths of the HID devices present now, in enumeration order.
    virtual std::vector<std::string> PresentInterfaces() = 0;

    // Null when the path cannot be opened or its attributes cannot be read.
    virtual std::unique_ptr<CHidInterface> OpenInterface(const std::string& path) = 0;

    // Asks for WM_DEVICECHANGE notifications of HID interfaces to window; null when refused.
    virtual HDEVNOTIFY RegisterNotification(HWND window) = 0;
    virtual void UnregisterNotification(HDEVNOTIFY notification) = 0;

protected:
    CHidIo() = default;
    CHidIo(const CHidIo&) = delete;
    CHidIo& operator=(const CHidIo&) = delete;
};
