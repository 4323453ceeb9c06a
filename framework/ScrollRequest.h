#pragma once

// The position a scroll request (the low word of WM_VSCROLL or WM_HSCROLL) asks of a scroll bar whose
// state `info` holds (SIF_ALL): a line moves `line` units, a page the bar's page, a drag goes to the
// thumb's place. Not clamped: the bar clamps it as it is set. Requests that move nothing (the end of a
// drag, SB_ENDSCROLL) leave the position as it is.

#include <windows.h>

namespace Win32xx {

int ScrollRequestPosition(const SCROLLINFO& info, UINT request, int line = 1);

} // namespace Win32xx
