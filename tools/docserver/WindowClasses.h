#pragma once

#include <windows.h>

extern const wchar_t kViewWindowClass[];
extern const wchar_t kShowWindowClass[];

// Registers the view and show window classes with the module once; unregistered when the module goes.
void RegisterWindowClasses();
void UnregisterWindowClasses();

LRESULT CALLBACK ViewWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ShowWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
