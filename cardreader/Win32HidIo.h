#pragma once

// The real device I/O: SetupAPI to list the present HID interfaces, the HID class driver for their
// identity and capabilities, file handles for the reports, and device-change notification.

#include "cardreader/HidIo.h"

class CWin32HidIo : public CHidIo {
public:
    CWin32HidIo() = default;

    std::vector<std::string> PresentInterfaces() override;
    std::unique_ptr<CHidInterface> OpenInterface(const std::string& path) override;
    HDEVNOTIFY RegisterNotification(HWND window) override;
    void UnregisterNotification(HDEVNOTIFY notification) override;
};
