#pragma once

// The messages the classroom server's thread posts to the program's windows: the controller, the lesson
// window, a resource window's overlay. Every value is WM_APP plus a fixed offset, in the same range as
// the program's messages (the program's list of them includes this header, so the numbers stay in one list).

#include <windows.h>

// Add an exercise to the exercise group (lParam a heap XtGroupInfo, owned by the receiver; wParam 0 from
// the pane, with the row's own record, 1 from the classroom server, with a copy that names the exercise).
constexpr UINT UWM_XTGROUP_ADD = 0x82AD;
// Toggle exercise-group mode.
constexpr UINT UWM_XTGROUP_PANEL_TOGGLE = 0x82AE;
// Remove an exercise from the exercise group (wParam 0 from the pane, 1 from the classroom server).
constexpr UINT UWM_XTGROUP_REMOVE = 0x82AF;
// Empty the exercise group.
constexpr UINT UWM_XTGROUP_RESET = 0x82B0;
// Open the exercise group (lParam 0, or the current resource from the lesson window's relay).
constexpr UINT UWM_XTGROUP_OPEN = 0x82B1;
// Zoom the exercise-group window (wParam 1 in, else out).
constexpr UINT UWM_XTGROUP_ZOOM = 0x82B4;
// Classroom server "tabctrl" (lParam a heap copy of the request's QueryMap).
constexpr UINT UWM_HTTP_TAB_CTRL = 0x82D4;
// Classroom server "navigate" (wParam nonzero previous, 0 next resource).
constexpr UINT UWM_HTTP_NAVIGATE = 0x82D5;
// Classroom server "project": photos were posted.
constexpr UINT UWM_HTTP_PROJECT = 0x82D6;
// Photo projection (wParam 0 switch, 1 open, -1 close).
constexpr UINT UWM_PHOTO_PROJECTION = 0x82D9;
// Posted by the classroom server's thread: another program holds its port (wParam); it keeps trying.
constexpr UINT UWM_HTTP_PORT_BUSY = 0x82DA;
// Hide the current resource window.
constexpr UINT UWM_HIDE_CURRENT_RESWND = 0x832A;
// Classroom server "showhide": hide or show all tool bars.
constexpr UINT UWM_TOGGLE_TOOLBARS = 0x838E;
