// The windowed interface: a window whose procedure hands its messages to HTMLayoutProcND shows a
// page; the engine paints it, scrolls it and turns its mouse and key input into element events.
#include "platform/htmlengine/Bitmaps.h"
#include "platform/htmlengine/Registry.h"

#include <windowsx.h>

using hl::View;

namespace {

// The table is indexed by HL_CURSOR_TYPE, so its order must match that enum: type 13,
// HL_CURSOR_HAND, gives IDC_HAND. Numbers outside 0 to 13 fall back to the arrow.
LPCWSTR systemCursor(int type)
{
    static const LPCWSTR cursors[] = {IDC_ARROW,    IDC_IBEAM,       IDC_WAIT,   IDC_CROSS,  IDC_UPARROW,
                                      IDC_SIZENWSE, IDC_SIZENESW,    IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                                      IDC_NO,       IDC_APPSTARTING, IDC_HELP,   IDC_HAND};
    return type >= 0 && type < 14 ? cursors[type] : IDC_ARROW;
}

// Translates bit by bit because the two masks differ: MK_MBUTTON is 0x10 but HL_MIDDLE_BUTTON is
// 4, so left and middle held together give 1 | 4 = 5.
UINT buttonsOf(WPARAM wParam)
{
    UINT buttons = 0;
    if (wParam & MK_LBUTTON)
        buttons |= HL_MAIN_BUTTON;
    if (wParam & MK_RBUTTON)
        buttons |= HL_PROP_BUTTON;
    if (wParam & MK_MBUTTON)
        buttons |= HL_MIDDLE_BUTTON;
    return buttons;
}

// Draws the whole client area through a memory bitmap, so the page never flickers.
void paintWindow(View& view, HWND hwnd, HDC target)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return;
    // The view must have the size of the bitmap it is about to fill, even if no WM_SIZE has told
    // it the current client size.
    if (width != view.width() || height != view.height())
        view.resize(width, height);
    const BITMAPINFO info = hl::dibInfo(width, -height);
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        return;
    }
    // Four bytes a pixel, so a 100 by 50 client fills 20000 bytes. 0xFF makes the background white
    // wherever the page paints nothing.
    memset(bits, 0xFF, static_cast<size_t>(width) * height * 4);
    HGDIOBJ old = SelectObject(memory, bitmap);
    {
        // The inner scope destroys the Graphics, which finishes its drawing, before the bitmap is
        // copied and its DC deleted.
        Gdiplus::Graphics graphics(memory);
        view.render(graphics);
    }
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// Mouse messages to the view; true when the view handled the message.
bool mouseMessage(View& view, HWND hwnd, UINT msg, WPARAM wParam, POINT pt)
{
    switch (msg) {
    case WM_MOUSEMOVE: {
        // Windows drops a leave request once it has posted WM_MOUSELEAVE, so each move asks again.
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        return view.mouse(HL_MOUSE_MOVE, pt.x, pt.y, buttonsOf(wParam));
    }
    case WM_MOUSELEAVE:
        view.mouseLeave();
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // Capture keeps moves and the button release coming here when the mouse is dragged out of
        // the window.
        SetCapture(hwnd);
        // Windows sends the double click in place of the second press, so the view gets both:
        // first the double click, whose result is ignored, then an ordinary press to pair with the
        // coming release.
        if (msg == WM_LBUTTONDBLCLK)
            view.mouse(HL_MOUSE_DCLICK, pt.x, pt.y, HL_MAIN_BUTTON);
        return view.mouse(HL_MOUSE_DOWN, pt.x, pt.y, HL_MAIN_BUTTON);
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return view.mouse(HL_MOUSE_UP, pt.x, pt.y, HL_MAIN_BUTTON);
    case WM_RBUTTONDOWN:
        return view.mouse(HL_MOUSE_DOWN, pt.x, pt.y, HL_PROP_BUTTON);
    case WM_RBUTTONUP:
        return view.mouse(HL_MOUSE_UP, pt.x, pt.y, HL_PROP_BUTTON);
    case WM_MOUSEWHEEL:
        // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
        ScreenToClient(hwnd, &pt);
        return view.wheel(pt.x, pt.y, GET_WHEEL_DELTA_WPARAM(wParam));
    default:
        return false;
    }
}

} // namespace

extern "C" {

LRESULT HLAPI HTMLayoutProcND(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled)
{
    BOOL dummy = FALSE;
    BOOL& done = handled ? *handled : dummy;
    done = FALSE;
    // Handled before the lookup below, so the window's last message only removes the view.
    if (msg == WM_NCDESTROY) {
        hl::removeWindowView(hwnd);
        return 0;
    }
    // The flag is true only for the two creation messages. Holding the shared_ptr keeps the view
    // alive until this call returns, even if a callback destroys the window meanwhile.
    std::shared_ptr<View> view = hl::windowView(hwnd, msg == WM_NCCREATE || msg == WM_CREATE);
    if (!view)
        return 0;
    // Signed extraction matters while the mouse is captured: x = -5 would read as 65531 through
    // LOWORD. The point has meaning only for mouse messages.
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    // done stays FALSE, so the host can still act on the new size itself.
    case WM_SIZE:
        view->resize(LOWORD(lParam), HIWORD(lParam));
        view->invalidate();
        return 0;
    // Claiming the erase stops Windows from filling the background first, which would flicker;
    // paintWindow covers the whole client area anyway.
    case WM_ERASEBKGND:
        done = TRUE;
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paintWindow(*view, hwnd, dc);
        EndPaint(hwnd, &ps);
        done = TRUE;
        return 0;
    }
    // The caller supplies the DC in wParam, so there is no BeginPaint or EndPaint here.
    case WM_PRINTCLIENT:
        paintWindow(*view, hwnd, reinterpret_cast<HDC>(wParam));
        done = TRUE;
        return 0;
    case WM_SETCURSOR:
        // Borders and caption stay unhandled, so default processing can choose their cursors.
        if (LOWORD(lParam) != HTCLIENT)
            return 0;
        SetCursor(LoadCursorW(nullptr, systemCursor(view->cursor())));
        done = TRUE;
        return TRUE;
    case WM_KEYDOWN:
        done = view->key(HL_KEY_DOWN, static_cast<UINT>(wParam));
        return 0;
    case WM_KEYUP:
        done = view->key(HL_KEY_UP, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        done = view->key(HL_KEY_CHAR, static_cast<UINT>(wParam));
        return 0;
    default:
        done = mouseMessage(*view, hwnd, msg, wParam, pt) ? TRUE : FALSE;
        return 0;
    }
}

void HLAPI HTMLayoutSetCallback(HWND hwnd, HL_NOTIFY_CALLBACK callback, LPVOID param)
{
    if (std::shared_ptr<View> view = hl::windowView(hwnd, true)) {
        view->windowCallback = callback;
        view->windowParam = param;
    }
}

BOOL HLAPI HTMLayoutSetOption(HWND hwnd, UINT option, UINT value)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, true);
    // Font smoothing is the one option accepted; any other returns FALSE and changes nothing.
    if (!view || option != HL_OPTION_FONT_SMOOTHING)
        return FALSE;
    view->smoothText = value != 0;
    view->invalidate();
    return TRUE;
}

BOOL HLAPI HTMLayoutSetMode(HWND hwnd, int mode)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, true);
    if (!view || (mode != HL_MODE_STATIC && mode != HL_MODE_SCROLLABLE))
        return FALSE;
    view->scrollable = mode == HL_MODE_SCROLLABLE;
    // A page scrolled down before the switch must return to its top, where static mode keeps it.
    if (!view->scrollable)
        view->scrollTo(0);
    return TRUE;
}

BOOL HLAPI HTMLayoutLoadHtml(HWND hwnd, LPCBYTE html, UINT size)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, true);
    // HTML from memory comes with no address of its own, so the base URL is empty.
    return view && view->loadHtml(html, size, std::wstring()) ? TRUE : FALSE;
}

BOOL HLAPI HTMLayoutLoadFile(HWND hwnd, LPCWSTR path)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, true);
    return view && path && view->loadFile(path) ? TRUE : FALSE;
}

BOOL HLAPI HTMLayoutDataReady(HWND hwnd, LPCWSTR uri, LPCBYTE data, DWORD size)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, false);
    // A null data pointer is accepted only with size 0, which passes on an empty answer.
    if (!view || !uri || (!data && size))
        return FALSE;
    return view->dataReady(uri, data, size) ? TRUE : FALSE;
}

UINT HLAPI HTMLayoutWindowAttachEventHandler(HWND hwnd, HL_ELEMENT_PROC proc, LPVOID tag, UINT subscription)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, true);
    if (!view)
        return HL_DOM_INVALID_HWND;
    if (!proc)
        return HL_DOM_INVALID_PARAMETER;
    // A procedure and tag pair is listed once. Attaching it again returns HL_DOM_OK but keeps the
    // first subscription and sends no second attach event, so changing the mask takes a detach
    // first.
    for (const hl::HandlerEntry& entry : view->windowHandlers)
        if (entry.proc == proc && entry.tag == tag)
            return HL_DOM_OK;
    view->windowHandlers.push_back({proc, tag, subscription});
    // The attach event goes straight to the procedure whatever its subscription. The element is
    // null when no document is loaded yet.
    HL_INITIALIZATION_PARAMS attach = {HL_BEHAVIOR_ATTACH};
    proc(tag, view->root(), HL_GROUP_INITIALIZATION, &attach);
    return HL_DOM_OK;
}

UINT HLAPI HTMLayoutWindowDetachEventHandler(HWND hwnd, HL_ELEMENT_PROC proc, LPVOID tag)
{
    std::shared_ptr<View> view = hl::windowView(hwnd, false);
    if (!view)
        return HL_DOM_INVALID_HWND;
    auto& list = view->windowHandlers;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->proc == proc && it->tag == tag) {
            // The entry is removed before the procedure hears of it, and the iterator is not used
            // again, so the procedure may itself attach or detach handlers.
            list.erase(it);
            HL_INITIALIZATION_PARAMS detach = {HL_BEHAVIOR_DETACH};
            proc(tag, view->root(), HL_GROUP_INITIALIZATION, &detach);
            return HL_DOM_OK;
        }
    return HL_DOM_INVALID_PARAMETER;
}

// The output is cleared first, so it is null on any failure after that. HL_DOM_INVALID_HWND means
// the window has no view, HL_DOM_OPERATION_FAILED that its view has no root element. No reference
// is taken here for the caller.
UINT HLAPI HTMLayoutGetRootElement(HWND hwnd, HELEMENT* root)
{
    if (!root)
        return HL_DOM_INVALID_PARAMETER;
    *root = nullptr;
    std::shared_ptr<View> view = hl::windowView(hwnd, false);
    if (!view)
        return HL_DOM_INVALID_HWND;
    if (!view->root())
        return HL_DOM_OPERATION_FAILED;
    *root = view->root();
    return HL_DOM_OK;
}

} // extern "C"
