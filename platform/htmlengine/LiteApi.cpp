// The windowless interface: an instance lays its page out for a given size, draws it into the
// host's 32-bit DIB section and takes mouse, key and timer input from the host.
#include "platform/htmlengine/Registry.h"

using hl::View;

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
    const int bw = dib.dsBm.bmWidth, bh = dib.dsBm.bmHeight, stride = dib.dsBm.bmWidthBytes;
    // A bottom-up section (positive height) keeps its top row last.
    BYTE* top = static_cast<BYTE*>(dib.dsBm.bmBits);
    int step = stride;
    if (dib.dsBmih.biHeight > 0) {
        top += static_cast<size_t>(bh - 1) * stride;
        step = -stride;
    }
    Gdiplus::Bitmap surface(bw, bh, step, PixelFormat32bppPARGB, top);
    if (surface.GetLastStatus() != Gdiplus::Ok)
        return HL_LITE_INVALID_PARAMETER;
    {
        Gdiplus::Graphics g(&surface);
        g.SetClip(Gdiplus::Rect(x, y, width, height));
        view->render(g);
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
