/*
 * Keeps one notification icon registered with the shell, using the same data block to add and
 * delete it.
 */
#include "workspace/TrayIcon.h"

#include <cwchar>
#include <iterator>

CTrayIcon::CTrayIcon() : m_data()
{
    m_data.cbSize = sizeof(m_data);
}

CTrayIcon::~CTrayIcon()
{
    Remove();
}

bool CTrayIcon::Add(HWND window, UINT id, UINT callbackMessage, HICON icon, const wchar_t* tip)
{
    // The delete needs the old window and id, so it must come before they are overwritten.
    Remove();
    m_data.hWnd = window;
    m_data.uID = id;
    m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_data.uCallbackMessage = callbackMessage;
    m_data.hIcon = icon;
    // The last character stays zero, so a longer tip is cut but still terminated.
    std::wcsncpy(m_data.szTip, tip, std::size(m_data.szTip) - 1);
    m_added = ::Shell_NotifyIconW(NIM_ADD, &m_data) != FALSE;
    return m_added;
}

void CTrayIcon::Remove()
{
    if (m_added)
        ::Shell_NotifyIconW(NIM_DELETE, &m_data);
    m_added = false;
}
