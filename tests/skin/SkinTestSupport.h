#pragma once

// Shared by the skin tests: the theme manager switched on for the test thread, and small dialogs built
// from in-memory templates.

#include "skin/ThemeManager.h"

#include <windows.h>

namespace SkinTest {

// The manager, enabled (it stays so for the rest of the test program).
SkinLib::CThemeManager* EnabledManager();

// Control atoms of dialog templates.
const WORD kButtonAtom = 0x0080;
const WORD kEditAtom = 0x0081;
const WORD kListBoxAtom = 0x0083;

struct ChildControl {
    WORD atom;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
};

// A modeless dialog (not shown) with the given style and children, run by `proc` (a procedure that
// closes on WM_CLOSE when null).
HWND CreateTestDialog(DWORD style, const ChildControl* children = nullptr, int childCount = 0, DLGPROC proc = nullptr,
                      LPARAM param = 0, HWND parent = nullptr);

// A dialog procedure that turns the drop shadow off during WM_INITDIALOG (as dialog code may) and
// closes on WM_CLOSE. Under Xvfb without a window manager, Wine waits up to two seconds for every mapped
// top-level window that goes away, so tests that make many dialogs leave the shadow window out.
INT_PTR CALLBACK NoShadowDialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// A point given relative to the window's top-left corner, in screen coordinates.
POINT WindowPointToScreen(HWND wnd, int x, int y);

} // namespace SkinTest
