#pragma once

// Shared by the skinned-control tests: dialogs whose controls are named by window class, shown under
// the skin manager, and the pixels of a control read back into a memory bitmap.

#include "tests/foundation/DrawingTestSupport.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CtrlTest {

struct Control {
    const wchar_t* className;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
    const wchar_t* text;
};

// What the dialog procedure of CreateCtrlDialog saw: WM_COMMAND and WM_NOTIFY codes by control id, and
// messages from WM_APP on with their lParam as the id and code 0.
struct Notifications {
    struct Entry {
        UINT message;
        WORD id;
        UINT code;
    };
    std::vector<Entry> entries;
    int Count(UINT message, WORD id, UINT code) const;
};

// Called from the dialog's WM_INITDIALOG, where style settings are written.
using InitHook = void (*)(HWND dialog, void* context);

// A modeless skinned dialog of 300 x 160 dialog units with the given controls, a shown and painted
// child of the host window. `notifications` (optional) collects what the controls report.
HWND CreateCtrlDialog(const std::vector<Control>& controls, Notifications* notifications = nullptr,
                      InitHook init = nullptr, void* context = nullptr);

// The words of an in-memory dialog template (DS_SETFONT added) with the given controls; keep them while
// a dialog made from them exists.
std::vector<WORD> BuildTemplate(DWORD style, short cx, short cy, const std::vector<Control>& controls);

// The visible top-level window the test dialogs live in; it stays for the whole test program.
HWND HostWindow();

// Shows, paints and pumps.
void ShowAndPaint(HWND wnd);

// The whole window (frame included) as its window DC holds it.
std::unique_ptr<DrawingTest::Surface> CaptureWindow(HWND wnd, int& width, int& height);
// What the control paints for WM_PRINT (PRF_CLIENT), into a surface of its client size.
std::unique_ptr<DrawingTest::Surface> PrintClient(HWND wnd, int& width, int& height);

// A 32-bit BMP file of `width` x `height` whose pixel (x, y) is pixel(x, y) as 0xAARRGGBB.
std::string BitmapFile(int width, int height, const std::function<uint32_t(int x, int y)>& pixel);

// Each channel within `tolerance` of the RGB value (0xRRGGBB).
bool Near(uint32_t pixel, uint32_t rgb, int tolerance = 8);
std::string Hex(uint32_t pixel);

} // namespace CtrlTest
