#pragma once

// What the viewer's tests share: vqpdf.dll loaded by name as the program loads it, a top-level window
// to hold views, a memory bitmap filled through WM_PRINTCLIENT, and message pumping while another
// thread works.

#include "platform/vqpdf/include/vqpdf.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace PdfTest {

struct Library {
    HMODULE module = nullptr;
    VQPDF_INIT_FN init = nullptr;
    VQPDF_OPEN_FN open = nullptr;
    VQPDF_FOCUS_FN focus = nullptr;
    VQPDF_CLOSE_FN close = nullptr;
};

// vqpdf.dll with its four functions looked up by their plain names; sumart_init has been called.
const Library& Vqpdf();

// The colour between pages.
constexpr uint32_t kBackground = 0x606060;

// A top-level window of the given client size to hold views. It stays hidden: without a window manager,
// Wine takes seconds to hide or destroy a shown window, and WM_PRINTCLIENT and the focus need no screen.
class Parent {
public:
    Parent(int width = 640, int height = 480);
    ~Parent();
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;
    HWND hwnd = nullptr;
    // The view inside it (its first child), or null.
    HWND View() const { return GetWindow(hwnd, GW_CHILD); }
};

// A window's client area drawn into a 32-bit memory bitmap by WM_PRINTCLIENT.
class Capture {
public:
    explicit Capture(HWND window);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // 0xRRGGBB.
    uint32_t Pixel(int x, int y) const;
    int width = 0;
    int height = 0;

private:
    HBITMAP m_bitmap = nullptr;
    const uint32_t* m_bits = nullptr;
};

// Each of red, green and blue within tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance = 3);
std::string Hex(uint32_t rgb);

// Handles this thread's messages for a while.
void Pump(DWORD ms);
// Runs work on a thread of its own while this thread handles its messages; false when it takes longer
// than limitMs (the thread is then still waited for, so that nothing outlives the test).
bool RunOnOtherThread(const std::function<void()>& work, DWORD limitMs);

} // namespace PdfTest
