#pragma once

// CTrayIcon: the lesson window's icon in the notification area. The icon is removed when the object
// goes, if it was added. Under a desktop without a tray adding fails quietly; the window works without.

#include <windows.h>

#include <shellapi.h>

class CTrayIcon {
public:
    CTrayIcon();
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon with id `id` for `window`, which gets `callbackMessage` for mouse events over it.
    bool Add(HWND window, UINT id, UINT callbackMessage, HICON icon, const wchar_t* tip);
    void Remove();
    bool IsAdded() const { return m_added; }
    const NOTIFYICONDATAW& GetData() const { return m_data; }

private:
    NOTIFYICONDATAW m_data;
    bool m_added = false;
};
