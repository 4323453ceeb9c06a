/*
 * Wraps the common-controls tooltip, treating each tool as a whole window. Adding, deleting and
 * changing text all build their description through ToolInfo, so that the same tool is identified
 * the same way in each message.
 */
#include "framework/ToolTip.h"

#include <commctrl.h>

namespace Win32xx {

void CToolTip::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = TOOLTIPS_CLASSW;
}

void CToolTip::PreCreate(CREATESTRUCT& cs)
{
    // A tooltip is never a child: the parent given to Create becomes its owner.
    cs.style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
    cs.dwExStyle = WS_EX_TOPMOST;
    cs.x = CW_USEDEFAULT;
    cs.y = CW_USEDEFAULT;
    cs.cx = CW_USEDEFAULT;
    cs.cy = CW_USEDEFAULT;
}

TOOLINFOW CToolTip::ToolInfo(HWND tool, UINT flags, LPCWSTR text) const
{
    TOOLINFOW info = {};
    // The size that both common-controls generations accept.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = flags;
    // The tooltip finds a tool by the pair of hwnd and uId. The parent must therefore be the same
    // as when the tool was added, or deletion and text updates will not find it.
    info.hwnd = ::GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    // The field is not const because other messages write through it; those sent here only read
    // the text.
    info.lpszText = const_cast<LPWSTR>(text);
    return info;
}

BOOL CToolTip::AddTool(HWND tool, LPCWSTR text, UINT flags) const
{
    // The flag is forced even when the caller leaves it out, because uId holds a window handle and
    // not a number.
    TOOLINFOW info = ToolInfo(tool, flags | TTF_IDISHWND, text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTip::DelTool(HWND tool) const
{
    TOOLINFOW info = ToolInfo(tool, TTF_IDISHWND, nullptr);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::UpdateTipText(HWND tool, LPCWSTR text) const
{
    TOOLINFOW info = ToolInfo(tool, TTF_IDISHWND, text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::Activate(BOOL activate) const
{
    SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate));
}

int CToolTip::SetMaxTipWidth(int width) const
{
    // Setting a width also lets the text wrap onto several lines; -1 removes the limit.
    return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, static_cast<LPARAM>(width)));
}

void CToolTip::SetDelayTime(DWORD which, int milliseconds) const
{
    // The delay travels in the low word, so it must not exceed 32767: 70000 would arrive as 4464.
    SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(milliseconds, 0));
}

} // namespace Win32xx
