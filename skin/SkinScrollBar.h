#pragma once

// Skinned window scroll bars. A skinned window's own scroll bars are hidden from the system's non-client
// computations and painting and drawn from the skin image "scroll_back" instead; their state lives in a
// record kept as the window property "Vq_SkinSB". So that the window's own code keeps working, the eight
// USER32 scroll-bar functions are detoured for the whole process: for a window with the property the
// detour serves the call from the record, for any other window it runs the system function. UI thread
// only.

#include <windows.h>

#include <string>

namespace SkinLib {

// Takes over the window's scroll bars; false for a handle that is not a window or one already taken.
bool AttachSkinScrollBars(HWND wnd);
// Gives the scroll state back to the system bars; false when the window had no skinned bars.
bool DetachSkinScrollBars(HWND wnd);
// True while the window's scroll bars are skinned.
bool HasSkinScrollBars(HWND wnd);

LRESULT CALLBACK SkinScrollBarProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

int WINAPI HookedSetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL WINAPI HookedGetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info);
int WINAPI HookedSetScrollPos(HWND wnd, int bar, int pos, BOOL redraw);
int WINAPI HookedGetScrollPos(HWND wnd, int bar);
BOOL WINAPI HookedSetScrollRange(HWND wnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL WINAPI HookedGetScrollRange(HWND wnd, int bar, LPINT minPos, LPINT maxPos);
BOOL WINAPI HookedShowScrollBar(HWND wnd, int bar, BOOL show);
BOOL WINAPI HookedEnableScrollBar(HWND wnd, UINT bar, UINT arrows);

// The eight detours, put in place and taken out together.
namespace ScrollBarDetours {

// All eight or none; on failure nothing stays patched and LastError says which function refused.
bool Install();
void Remove();
bool IsInstalled();
const std::wstring& LastError();

} // namespace ScrollBarDetours

} // namespace SkinLib
