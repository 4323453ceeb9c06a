#pragma once

// The messages of the lesson workspace: those its windows post among themselves and those they post to
// the controller. Every value is WM_APP plus a fixed offset, in the same range as the program's messages
// (shell/AppMessages.h includes this header, so that the numbers stay in one list); the rules for a heap
// block in lParam are that list's.

#include <windows.h>

// School changed: rebuild the class buttons (relayed by the views panel to the class view).
constexpr UINT UWM_REBUILD_CLASS_LIST = 0x81F7;
// Callback message of the lesson window's tray icon (wParam icon id, lParam mouse message).
constexpr UINT UWM_TRAYICON_NOTIFY = 0x825F;
// A class button was chosen (wParam index of the class in the school's class list).
constexpr UINT UWM_CLASS_SELECTED = 0x828E;
// The client dialog's application panel was shown (wParam 1) or hidden (0).
constexpr UINT UWM_APPS_PANEL_TOGGLED = 0x8290;
// Sent by the lesson window: a day was chosen (wParam 0) or a refresh asked (1); lParam the week panel.
constexpr UINT UWM_COURSE_DATE_CHANGED = 0x8293;
// A lesson was chosen (wParam 1 reload from the service, 0 local first; lParam a heap copy of the
// sender's std::shared_ptr<CourseInfo>, which the receiver frees, or null: no lesson).
constexpr UINT UWM_COURSE_SELECTED = 0x8294;
// Sent by the lesson window before it closes (wParam end code, lParam the dialog).
constexpr UINT UWM_COURSEDLG_CLOSING = 0x8299;
// The lesson window's window was destroyed.
constexpr UINT UWM_COURSEDLG_DESTROYED = 0x829B;
// The class's students are loaded (wParam 1) or not (0): the lesson window's add-to-group check boxes follow.
constexpr UINT UWM_STUDENTS_LOADED = 0x82A0;
// A resource row was clicked (lParam the row's shared CourseResInfo pointer).
constexpr UINT UWM_RES_INFO_CLICK = 0x82A2;
// Repaint the resource pane's progress area (wParam erase flag).
constexpr UINT UWM_RES_PROGRESS_REDRAW = 0x82A3;
// The phone connection's state for the lesson window's connect button (wParam the state); nothing sends
// it at present.
constexpr UINT UWM_SET_CONNECT_STATE = 0x82A4;
// Resource downloads made progress: the lesson window takes the waiting reports from its own queue
// (nothing in wParam or lParam).
constexpr UINT UWM_RES_PROGRESS_UPDATE = 0x82A6;
// Refresh the exercise-group check marks.
constexpr UINT UWM_XTGROUP_CHECKS_UPDATE = 0x82B3;
// A resource group header was toggled.
constexpr UINT UWM_RES_GROUP_TOGGLED = 0x8321;
// Sent when a course tab was added (lParam the COpenCourseTab).
constexpr UINT UWM_COURSE_TAB_ADDED = 0x8323;
// Sent when a course tab was closed (lParam the COpenCourseTab).
constexpr UINT UWM_COURSE_TAB_REMOVED = 0x8324;
// A push option's check box changed (wParam check state).
constexpr UINT UWM_PUSH_OPTION_CHECKED = 0x8326;
// Exercise answers loaded (lParam a static result).
constexpr UINT UWM_XT_ANSWERS_LOADED = 0x8328;
// Posted to the client dialog by the worker that fetched the teacher's picture: its shared result holds
// the picture (no parameters).
constexpr UINT UWM_USER_FACE_READY = 0x8391;
