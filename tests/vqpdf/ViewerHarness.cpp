/*
 * Supports tests that open a PDF view in a hidden window and compare its painted pixels. The
 * library is loaded on first use; a test then opens a view in a Parent, takes a Capture of it, and
 * checks Pixel values with Near, printing mismatches through Hex. Windows and captures release
 * their GDI and window handles when they go out of scope.
 */
#include "tests/vqpdf/ViewerHarness.h"

#include <cstdio>
#include <thread>

namespace PdfTest {

namespace {

const wchar_t kParentClass[] = L"VqPdfTestParent";

template<typename Function> Function Find(HMODULE module, const char* name)
{
    // GetProcAddress gives null for an absent export, so a null member means that name was not
    // found. The step through void* avoids warnings about casting between unrelated function
    // types.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

Library LoadLibraryOnce()
{
    Library lib;
    lib.module = LoadLibraryW(L"vqpdf.dll");
    if (!lib.module)
        return lib;
    lib.init = Find<VQPDF_INIT_FN>(lib.module, "sumart_init");
    lib.open = Find<VQPDF_OPEN_FN>(lib.module, "sumart_open");
    lib.focus = Find<VQPDF_FOCUS_FN>(lib.module, "sumart_focus");
    lib.close = Find<VQPDF_CLOSE_FN>(lib.module, "sumart_close");
    if (lib.init)
        lib.init();
    return lib;
}

} // namespace

const Library& Vqpdf()
{
    // A function-local static runs the load once, even with several threads calling, and the
    // module stays loaded until the process ends.
    static const Library lib = LoadLibraryOnce();
    return lib;
}

Parent::Parent(int width, int height)
{
    // A second RegisterClassW with the same name would fail, so the result of the first is kept
    // for all later parents.
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kParentClass;
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return;
    // WS_POPUP has no border or caption, so the client area is exactly width by height.
    hwnd = CreateWindowExW(0, kParentClass, L"vqpdf test", WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

Parent::~Parent()
{
    if (hwnd)
        DestroyWindow(hwnd);
}

Capture::Capture(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down: row 0 is the top one, as Pixel's index expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<const uint32_t*>(bits);
    if (!m_bitmap)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_bitmap);
    // A colour no page or gap has, so that anything left unpainted shows.
    RECT all = {0, 0, width, height};
    HBRUSH unpainted = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, unpainted);
    DeleteObject(unpainted);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may batch drawing calls; they must be finished before m_bits is read directly.
    GdiFlush();
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
}

Capture::~Capture()
{
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

uint32_t Capture::Pixel(int x, int y) const
{
    // This value lies above any 24-bit colour, so Near rejects it and a missed read cannot pass as
    // a match.
    if (!m_bits || x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFF;
    return m_bits[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    if (a > 0xFFFFFF || b > 0xFFFFFF)
        return false;
    // With tolerance 3, 0x606060 matches 0x636060 but not 0x646060.
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

std::string Hex(uint32_t rgb)
{
    char text[16];
    snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb));
    return text;
}

void Pump(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

bool RunOnOtherThread(const std::function<void()>& work, DWORD limitMs)
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        work();
        SetEvent(done);
    });
    DWORD start = GetTickCount();
    bool inTime = false;
    for (;;) {
        // Wakes for the finished event, for new messages, or after 10 ms. Messages must be handled
        // meanwhile, since work that sends one to a window of this thread would otherwise block
        // for good.
        DWORD r = MsgWaitForMultipleObjects(1, &done, FALSE, 10, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            // The limit only decides the result; it does not end the loop.
            inTime = GetTickCount() - start <= limitMs;
            break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The worker uses this function's locals, so it must end before the event is closed.
    worker.join();
    CloseHandle(done);
    return inTime;
}

} // namespace PdfTest
