#pragma once

// Reading the skin configuration with the caller's fall-back, and the window-class tests the skin
// classes share. An integer the skin leaves unset reads as -1 and a colour as 0; these functions turn
// both into the given default.

#include "framework/CString.h"

#include <windows.h>

namespace SkinLib {

int GetSkinInt(int index, int defaultValue);
// The colour as a GDI COLORREF (alpha dropped), or `defaultValue` when unset.
COLORREF GetSkinColorRef(int index, COLORREF defaultValue);
// When the first colour is set: start = it, end = the second colour when set, else start. Otherwise
// both keep what the caller put there.
void GetSkinColorRefPair(int first, int second, COLORREF& start, COLORREF& end);
// The colour as ARGB, or `defaultValue` made opaque.
DWORD GetSkinArgb(int index, COLORREF defaultValue);
// start = first colour when set, end = second colour when set, else start; when the first is unset
// both become `defaultValue` made opaque.
void GetSkinArgbPair(int first, int second, COLORREF defaultValue, DWORD& start, DWORD& end);

// ARGB <-> COLORREF.
COLORREF ArgbToColorRef(DWORD argb);
DWORD ColorRefToArgb(COLORREF color, BYTE alpha = 255);

// The window's class name ("" for a null handle).
Win32xx::CString GetWindowClassName(HWND wnd);
// The class name equals `name`, ignoring case; false for a null or dead handle.
bool IsWindowClass(HWND wnd, const wchar_t* name);
// A dialog: class "#32770", ignoring case.
bool IsDialogWindow(HWND wnd);
// The parent is a "ComboBox".
bool IsParentComboBox(HWND wnd);

} // namespace SkinLib
