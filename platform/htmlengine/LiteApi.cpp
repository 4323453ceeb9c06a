// The windowless interface: an instance lays its page out for a given size, draws it into the
// host's 32-bit DIB section and takes mouse, key and timer input from the host.
#include "platform/htmlengine/Registry.h"

#include <vector>

using hl::View;

namespace {

// Whether the section keeps its top row first in memory. GetObject cannot say: it may report the height
// without the sign the section was made with. So the first and last rows in memory are marked for a moment
// and the top row read back through GDI, which keeps the order the section was made with.
bool firstRowIsTop(HBITMAP bitmap, const DIBSECTION& dib)
{
    const int width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
    if (height < 2)
        return true;
    const DWORD firstMark = 0x00123456, lastMark = 0x00654321, rgbMask = 0x00FFFFFF;
    auto* first = static_cast<DWORD*>(dib.dsBm.bmBits);
    auto* last = reinterpret_cast<DWORD*>(static_cast<BYTE*>(dib.dsBm.bmBits) +
                                          static_cast<size_t>(height - 1) * dib.dsBm.bmWidthBytes);
    const DWORD savedFirst = *first, savedLast = *last;
    *first = firstMark;
    *last = lastMark;
    BITMAPINFO bottomUp = {};
    bottomUp.bmiHeader.biSize = sizeof(bottomUp.bmiHeader);
    bottomUp.bmiHeader.biWidth = width;
    bottomUp.bmiHeader.biHeight = height;
    bottomUp.bmiHeader.biPlanes = 1;
    bottomUp.bmiHeader.biBitCount = 32;
    bottomUp.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> topRow(static_cast<size_t>(width));
    HDC screen = GetDC(nullptr);
    // In a bottom-up request the top row is the last scan line.
    const int copied = GetDIBits(screen, bitmap, height - 1, 1, topRow.data(), &bottomUp, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    *first = savedFirst;
    *last = savedLast;
    if (copied != 1)
        return dib.dsBmih.biHeight < 0;
    return (topRow[0] & rgbMask) == firstMark;
}

} // namespace

extern "C" {

HTMLITE HLAPI HTMLiteCreateInstance(void)
{
    hl::ensureGdiplus();
    return hl::addLiteView();
}

UINT HLAPI HTMLiteDestroyInstance(HTMLITE instance)
{
    return hl::removeLiteView(instance) ? HL_LITE_OK : HL_LITE_INVALID_HANDLE;
}

UINT HLAPI HTMLiteSetTag(HTMLITE instance, LPVOID tag)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    view->tag = tag;
    return HL_LITE_OK;
}

UINT HLAPI HTMLiteGetTag(HTMLITE instance, LPVOID* tag)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!tag)
        return HL_LITE_INVALID_PARAMETER;
    *tag = view ? view->tag : nullptr;
    return view ? HL_LITE_OK : HL_LITE_INVALID_HANDLE;
}

UINT HLAPI HTMLiteSetMediaType(HTMLITE instance, LPCSTR mediaType)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    if (!mediaType || !*mediaType)
        return HL_LITE_INVALID_PARAMETER;
    view->media = mediaType;
    return HL_LITE_OK;
}

UINT HLAPI HTMLiteSetCallback(HTMLITE instance, HL_LITE_CALLBACK callback)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    view->liteCallback = callback;
    return HL_LITE_OK;
}

UINT HLAPI HTMLiteLoadHtmlFromFile(HTMLITE instance, LPCWSTR path)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    if (!path || !*path)
        return HL_LITE_INVALID_PARAMETER;
    if (GetFileAttributesW(hl::localPath(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return HL_LITE_FILE_NOT_FOUND;
    return view->loadFile(path) ? HL_LITE_OK : HL_LITE_INVALID_FORMAT;
}

UINT HLAPI HTMLiteGetRootElement(HTMLITE instance, HELEMENT* root)
{
    if (!root)
        return HL_LITE_INVALID_PARAMETER;
    *root = nullptr;
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    if (!view->root())
        return HL_LITE_INVALID_STATE;
    *root = view->root();
    return HL_LITE_OK;
}

UINT HLAPI HTMLiteMeasure(HTMLITE instance, INT viewWidth, INT viewHeight)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    if (viewWidth < 0 || viewHeight < 0)
        return HL_LITE_INVALID_PARAMETER;
    view->resize(viewWidth, viewHeight);
    view->ensureLayout();
    return HL_LITE_OK;
}

UINT HLAPI HTMLiteRenderOnBitmap(HTMLITE instance, HBITMAP bitmap, INT x, INT y, INT width, INT height)
{
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    DIBSECTION dib = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBitsPixel != 32 ||
        !dib.dsBm.bmBits)
        return HL_LITE_INVALID_PARAMETER;
    if (!view->root())
        return HL_LITE_INVALID_STATE;
    GdiFlush();
    const int bitmapWidth = dib.dsBm.bmWidth, bitmapHeight = dib.dsBm.bmHeight, stride = dib.dsBm.bmWidthBytes;
    BYTE* topRow = static_cast<BYTE*>(dib.dsBm.bmBits);
    int rowStep = stride;
    if (!firstRowIsTop(bitmap, dib)) {
        topRow += static_cast<size_t>(bitmapHeight - 1) * stride;
        rowStep = -stride;
    }
    Gdiplus::Bitmap surface(bitmapWidth, bitmapHeight, rowStep, PixelFormat32bppPARGB, topRow);
    if (surface.GetLastStatus() != Gdiplus::Ok)
        return HL_LITE_INVALID_PARAMETER;
    {
        Gdiplus::Graphics graphics(&surface);
        graphics.SetClip(Gdiplus::Rect(x, y, width, height));
        view->render(graphics);
    }
    return HL_LITE_OK;
}

UINT HLAPI HTMLiteTraverseUIEvent(HTMLITE instance, UINT group, LPVOID params, BOOL* handled)
{
    if (handled)
        *handled = FALSE;
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    if (!params)
        return HL_LITE_INVALID_PARAMETER;
    bool done = false;
    switch (group) {
    case HL_GROUP_MOUSE: {
        const HL_MOUSE_PARAMS& p = *static_cast<HL_MOUSE_PARAMS*>(params);
        int x = p.pos_document.x, y = p.pos_document.y;
        if (p.cmd == HL_MOUSE_WHEEL)
            done = view->wheel(x, y, static_cast<int>(p.button_state));
        else if (p.cmd == HL_MOUSE_LEAVE)
            view->mouseLeave();
        else
            done = view->mouse(p.cmd, x, y, p.button_state);
        break;
    }
    case HL_GROUP_KEY: {
        const HL_KEY_PARAMS& p = *static_cast<HL_KEY_PARAMS*>(params);
        done = view->key(p.cmd, p.key_code);
        break;
    }
    case HL_GROUP_TIMER:
        done = view->timer(static_cast<HL_TIMER_PARAMS*>(params)->timerId);
        break;
    default:
        return HL_LITE_INVALID_PARAMETER;
    }
    if (handled)
        *handled = done ? TRUE : FALSE;
    return HL_LITE_OK;
}

} // extern "C"
