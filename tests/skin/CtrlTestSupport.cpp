/*
 * Puts dialogs together in memory, shows them in one shared host window, records what their
 * controls report and reads their pixels back. CreateCtrlDialog starts the skin manager and GDI+,
 * fills a Template and passes a heap-allocated DialogContext through the creation lParam.
 * RecordingDialogProc keeps that context in DWLP_USER, runs the init hook, appends to the caller's
 * Notifications and frees the context with the window. The capture functions copy or print a
 * window into a memory surface that tests compare with Near.
 */
#include "CtrlTestSupport.h"

#include "SkinTestSupport.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace CtrlTest {

namespace {

// A DLGTEMPLATE whose controls are named by class name.
class Template {
public:
    // The system reads these fields by position, so their order is fixed. DS_SETFONT is forced on
    // because the point size and typeface at the end are read only with that style.
    Template(DWORD style, short cx, short cy)
    {
        AddDword(style | DS_SETFONT);
        AddDword(0);
        // The control count, word 4 after two DWORDs; it starts at 0 and Add raises it.
        AddWord(0);
        AddWord(10);
        AddWord(10);
        AddWord(static_cast<WORD>(cx));
        AddWord(static_cast<WORD>(cy));
        // This zero means no menu, and the next one the standard dialog class.
        AddWord(0);
        AddWord(0);
        AddString(L"控件测试");
        AddWord(9);
        AddString(L"MS Shell Dlg");
    }
    // Appends one item record and counts it. The fields follow DLGITEMTEMPLATE, then come class,
    // text and the size of the creation data, here 0.
    void Add(const Control& control)
    {
        // Each item must start on a DWORD boundary, and the strings before it can end on an odd
        // word.
        Align();
        AddDword(control.style | WS_CHILD | WS_VISIBLE);
        AddDword(0);
        AddWord(static_cast<WORD>(control.x));
        AddWord(static_cast<WORD>(control.y));
        AddWord(static_cast<WORD>(control.cx));
        AddWord(static_cast<WORD>(control.cy));
        AddWord(control.id);
        AddString(control.className);
        // A null text still needs its terminator, or the system would read the following words as
        // the text.
        AddString(control.text != nullptr ? control.text : L"");
        AddWord(0);
        ++m_words[4]; // cdit
    }
    // Points into the vector, so a later Add can move the data; fetch it after the last control.
    LPCDLGTEMPLATEW Get() { return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data()); }
    // Counted in words, not bytes.
    size_t Size() const { return m_words.size(); }

private:
    // Two words make a DWORD, so an odd count gets one padding word: 27 becomes 28, and 28 stays.
    void Align()
    {
        if (m_words.size() % 2 != 0)
            m_words.push_back(0);
    }
    void AddWord(WORD value) { m_words.push_back(value); }
    // Low word first, as a DWORD lies in memory: 0x50010080 is stored as 0x0080, 0x5001.
    void AddDword(DWORD value)
    {
        AddWord(LOWORD(value));
        AddWord(HIWORD(value));
    }
    void AddString(const wchar_t* text)
    {
        for (; *text != 0; ++text)
            AddWord(static_cast<WORD>(*text));
        AddWord(0);
    }

    std::vector<WORD> m_words;
};

// One per dialog. The notifications belong to the test, may be null, and must outlive the dialog,
// which writes to them until it is destroyed.
struct DialogContext {
    Notifications* notifications;
    InitHook init;
    void* context;
};

INT_PTR CALLBACK RecordingDialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the context. Messages can arrive before that, hence the
    // null checks below.
    auto* context = reinterpret_cast<DialogContext*>(::GetWindowLongPtrW(wnd, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrW(wnd, DWLP_USER, lParam);
        // Already stored at this point, so notifications that the init hook sets off are recorded
        // too.
        context = reinterpret_cast<DialogContext*>(lParam);
        if (context->init != nullptr)
            context->init(wnd, context->context);
        return TRUE;
    case WM_COMMAND:
        if (context != nullptr && context->notifications != nullptr)
            context->notifications->entries.push_back({message, LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    case WM_NOTIFY:
        if (context != nullptr && context->notifications != nullptr) {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            // The id is cut to 16 bits to fit an Entry, while the code keeps its full width, since
            // WM_NOTIFY codes are usually large unsigned values.
            context->notifications->entries.push_back({message, static_cast<WORD>(header->idFrom), header->code});
        }
        return FALSE;
    case WM_CLOSE:
        ::DestroyWindow(wnd);
        return TRUE;
    case WM_NCDESTROY:
        // Comes after the child windows are gone, so whatever they sent while closing still found
        // the context. Deleting null does nothing if WM_INITDIALOG never came.
        delete context;
        return FALSE;
    default:
        // The program's own notifications: the item (lParam) is kept as the id.
        if (message >= WM_APP && context != nullptr && context->notifications != nullptr) {
            context->notifications->entries.push_back({message, static_cast<WORD>(lParam), 0});
            return TRUE;
        }
        return FALSE;
    }
}

LRESULT CALLBACK HostProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

// One visible top-level window for the whole test program: showing and destroying a top-level window
// costs seconds under Wine without a window manager, a child window nothing.
HWND Host()
{
    // Created on the first call and reused. If creation fails the pointer stays null and the next
    // call tries again.
    static HWND host = nullptr;
    if (host == nullptr) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"CtrlTestHost";
        ::RegisterClassW(&wc);
        // WS_CLIPCHILDREN keeps the host's background from being painted over the dialogs in it.
        host = ::CreateWindowExW(0, L"CtrlTestHost", L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 900, 700, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
        ::ShowWindow(host, SW_SHOWNOACTIVATE);
        FrameworkTest::PumpMessages();
    }
    return host;
}

} // namespace

HWND HostWindow()
{
    return Host();
}

// Returns a copy of the words, because the Template and its buffer end with this function.
std::vector<WORD> BuildTemplate(DWORD style, short cx, short cy, const std::vector<Control>& controls)
{
    Template dialog(style, cx, cy);
    for (const Control& control : controls)
        dialog.Add(control);
    const WORD* words = reinterpret_cast<const WORD*>(dialog.Get());
    return std::vector<WORD>(words, words + dialog.Size());
}

// An entry counts only if message, id and code all match. For messages from WM_APP on, pass the
// low word of lParam as the id and 0 as the code.
int Notifications::Count(UINT message, WORD id, UINT code) const
{
    int count = 0;
    for (const Entry& entry : entries)
        count += entry.message == message && entry.id == id && entry.code == code ? 1 : 0;
    return count;
}

HWND CreateCtrlDialog(const std::vector<Control>& controls, Notifications* notifications, InitHook init, void* context)
{
    // Both come before the dialog exists, so its controls are created with the skin manager
    // already enabled.
    SkinTest::EnabledManager();
    DrawingTest::EnsureGdiplus();
    // WS_VISIBLE is left out: the init hook can change styles unseen, and ShowAndPaint then does
    // the first paint.
    Template dialog(WS_CHILD | WS_CAPTION | WS_SYSMENU, 300, 160);
    for (const Control& control : controls)
        dialog.Add(control);
    auto* dialogContext = new DialogContext{notifications, init, context};
    HWND wnd = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), Host(), RecordingDialogProc,
                                            reinterpret_cast<LPARAM>(dialogContext));
    if (wnd == nullptr) {
        // If a control cannot be created, the dialog is torn down before WM_INITDIALOG stores the
        // context, so it has to be freed here.
        delete dialogContext;
        return nullptr;
    }
    ShowAndPaint(wnd);
    return wnd;
}

// The redraw covers frames and child windows and is done before RedrawWindow returns; the pump
// then handles what painting and showing have posted.
void ShowAndPaint(HWND wnd)
{
    ::ShowWindow(wnd, SW_SHOWNOACTIVATE);
    ::RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    FrameworkTest::PumpMessages();
}

// Copies what is on screen, so the window must be visible, painted and uncovered. GdiFlush
// finishes batched drawing before the caller reads the pixels.
std::unique_ptr<DrawingTest::Surface> CaptureWindow(HWND wnd, int& width, int& height)
{
    RECT window = {};
    ::GetWindowRect(wnd, &window);
    width = window.right - window.left;
    height = window.bottom - window.top;
    auto surface = std::make_unique<DrawingTest::Surface>(width, height, 0);
    HDC dc = ::GetWindowDC(wnd);
    ::BitBlt(surface->Dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(wnd, dc);
    ::GdiFlush();
    return surface;
}

std::unique_ptr<DrawingTest::Surface> PrintClient(HWND wnd, int& width, int& height)
{
    RECT client = {};
    ::GetClientRect(wnd, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its size.
    width = client.right;
    height = client.bottom;
    auto surface = std::make_unique<DrawingTest::Surface>(width, height, 0);
    ::SendMessageW(wnd, WM_PRINT, reinterpret_cast<WPARAM>(surface->Dc()), PRF_CLIENT);
    ::GdiFlush();
    return surface;
}

std::string BitmapFile(int width, int height, const std::function<uint32_t(int x, int y)>& pixel)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A negative height marks a top-down bitmap, so row 0 of the pixel function is the first row
    // in the file.
    info.biHeight = -height;
    info.biPlanes = 1;
    // Rows of 32-bit pixels always end on a DWORD boundary and need no padding.
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
    file.bfType = 0x4D42;
    // The pixels follow the headers directly: 14 + 40 = 54. A 20 x 16 picture then has a file size
    // of 54 + 1280 = 1334 bytes.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * sizeof(uint32_t));
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t));
    return bytes;
}

bool Near(uint32_t pixel, uint32_t rgb, int tolerance)
{
    // Shifts 0, 8 and 16 compare blue, green and red; alpha is ignored. With a tolerance of 8,
    // 0xF7 matches 0xFF and 0xF6 does not.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// For failure messages: drops alpha and pads to six digits, so 0xFF00FF00 gives "00FF00".
std::string Hex(uint32_t pixel)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06X", static_cast<unsigned>(pixel & 0xFFFFFF));
    return text;
}

} // namespace CtrlTest
