#pragma once

// The messages the web client posts to the window that asked (the controller). Every value is WM_APP
// plus a fixed offset, in the same range as the program's messages (shell/AppMessages.h includes this
// header, so the numbers stay in one list). lParam is a heap block that the receiver owns.

#include <windows.h>

// Sign-in result (wParam 1 signed in, 0 failed; lParam the heap LoginThreadParam with the error text).
constexpr UINT UWM_LOGIN_RESULT = 0x828A;
// Course-list result (wParam 1 success, 0 failure; lParam the heap CourseListQueryParam).
constexpr UINT UWM_COURSE_LIST_RESULT = 0x8291;
// Start-lesson result (wParam 1 success, 0 failure; lParam the heap StartLessonParam).
constexpr UINT UWM_START_LESSON_RESULT = 0x8292;
// Fifth report slot of the data listener; the controller leaves it to default processing.
constexpr UINT UWM_WEBDATA_EVENT5 = 0x8295;
// Class-resource result (wParam 1 success, 0 failure; lParam the heap ClassResQueryParam).
constexpr UINT UWM_CLASS_RES_RESULT = 0x8296;
// The student query of a class ended (lParam a heap std::string with the class id).
constexpr UINT UWM_CLASS_STUDENTS_UPDATED = 0x829A;
