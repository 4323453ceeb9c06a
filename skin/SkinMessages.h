#pragma once

// The skin's own window messages. Every value is WM_APP (0x8000) plus a fixed offset, in the same range as
// the program's messages (shell/AppMessages.h includes this header, so the numbers stay in one list).

#include <windows.h>

// Sent to a skinned button that has just got an image strip: it takes the size of one frame.
constexpr UINT UWM_SKINBUTTON_AUTOSIZE = 0x80C9;
// Skinned tab control to its parent: close button of item lParam released (wParam the tab control).
constexpr UINT UWM_SKINTAB_CLOSE_ITEM = 0x80CB;
// Skinned tab control to its parent: strip button released (wParam the tab control).
constexpr UINT UWM_SKINTAB_BUTTON = 0x80CD;
// Sent to a skinned tab control: fill the RECT at lParam with tab wParam; FALSE beyond the last tab.
constexpr UINT UWM_SKINTAB_GETITEMRECT = 0x80CE;
