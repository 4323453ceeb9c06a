#pragma once

// The part of the theme manager's factory that makes the skin objects of the drawn controls.

#include "framework/CString.h"

#include <windows.h>

namespace SkinLib {

class CSubClassWnd;

// A new skin object for a window of `className` ("Button" by its button type, "Static", "Edit",
// "ComboBox", "SysTabControl32", "msctls_progress32"), or null.
CSubClassWnd* CreateControlSkinObject(const Win32xx::CString& className, DWORD style);

} // namespace SkinLib
