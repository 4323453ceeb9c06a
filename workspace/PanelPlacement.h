#pragma once

// How the lesson window makes each of its panels: as a modeless child dialog of its own window, then
// placed at its slot (the panel lays its children out from the WM_SIZE of that move).

#include "framework/Dialog.h"

#include <windows.h>

// The panel's window, made as a child of `parent` at `slot` (parent client coordinates); null when the
// window could not be made.
HWND CreateChildPanel(Win32xx::CDialog& panel, HWND parent, const RECT& slot);
