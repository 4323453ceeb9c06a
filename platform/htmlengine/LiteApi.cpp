// The windowless interface: an instance lays its page out for a given size, draws it into the
// host's 32-bit DIB section and takes mouse, key and timer input from the host.
#include "platform/htmlengine/Bitmaps.h"
#include "platform/htmlengine/Registry.h"

using hl::View;

namespace {

// Runs work on the instance's view; an unknown instance is reported without running it.
template<class Work> UINT withView(HTMLITE instance, Work&& work)
{
    // Holding the shared pointer keeps the view alive until work returns, even if the registry
    // lets go of it in the meantime.
    std::shared_ptr<View> view = hl::liteView(instance);
    if (!view)
        return HL_LITE_INVALID_HANDLE;
    return work(*view);
}

} // namespace

extern "C" {

HTMLITE HLAPI HTMLiteCreateInstance(void)
{
    // GDI+ has to be started before any of its objects is created, so this precedes the view.
    hl::ensureGdiplus();
    return hl::addLiteView();
}

UINT HLAPI HTMLiteDestroyInstance(HTMLITE instance)
{
    return hl::removeLiteView(instance) ? HL_LITE_OK : HL_LITE_INVALID_HANDLE;
}

UINT HLAPI HTMLiteSetTag(HTMLITE instance, LPVOID tag)
{
    return withView(instance, [&](View& view) {
        view.tag = tag;
        return HL_LITE_OK;
    });
}

// The null test comes before the lookup, so a null tag is reported even for an unknown instance.
// The result is cleared first and stays null when the call fails.
UINT HLAPI HTMLiteGetTag(HTMLITE instance, LPVOID* tag)
{
    if (!tag)
        return HL_LITE_INVALID_PARAMETER;
    *tag = nullptr;
    return withView(instance, [&](View& view) {
        *tag = view.tag;
        return HL_LITE_OK;
    });
}

// Only stores the type; a page already loaded is neither reloaded nor laid out again by this call.
UINT HLAPI HTMLiteSetMediaType(HTMLITE instance, LPCSTR mediaType)
{
    return withView(instance, [&](View& view) {
        if (!mediaType || !*mediaType)
            return HL_LITE_INVALID_PARAMETER;
        view.media = mediaType;
        return HL_LITE_OK;
    });
}

UINT HLAPI HTMLiteSetCallback(HTMLITE instance, HL_LITE_CALLBACK callback)
{
    return withView(instance, [&](View& view) {
        view.liteCallback = callback;
        return HL_LITE_OK;
    });
}

UINT HLAPI HTMLiteLoadHtmlFromFile(HTMLITE instance, LPCWSTR path)
{
    return withView(instance, [&](View& view) {
        if (!path || !*path)
            return HL_LITE_INVALID_PARAMETER;
        // Tested apart from loading so that the host can tell a path that does not exist from a
        // file that loadFile turns down. The test uses the path from localPath, while loadFile
        // gets it as passed.
        if (GetFileAttributesW(hl::localPath(path).c_str()) == INVALID_FILE_ATTRIBUTES)
            return HL_LITE_FILE_NOT_FOUND;
        return view.loadFile(path) ? HL_LITE_OK : HL_LITE_INVALID_FORMAT;
    });
}

UINT HLAPI HTMLiteGetRootElement(HTMLITE instance, HELEMENT* root)
{
    if (!root)
        return HL_LITE_INVALID_PARAMETER;
    *root = nullptr;
    return withView(instance, [&](View& view) {
        // An instance without a document is a state error and leaves the result null.
        if (!view.root())
            return HL_LITE_INVALID_STATE;
        *root = view.root();
        return HL_LITE_OK;
    });
}

UINT HLAPI HTMLiteMeasure(HTMLITE instance, INT viewWidth, INT viewHeight)
{
    return withView(instance, [&](View& view) {
        if (viewWidth < 0 || viewHeight < 0)
            return HL_LITE_INVALID_PARAMETER;
        // The size goes in first, since ensureLayout is to lay out for it. Zero is accepted for
        // either side.
        view.resize(viewWidth, viewHeight);
        view.ensureLayout();
        return HL_LITE_OK;
    });
}

UINT HLAPI HTMLiteRenderOnBitmap(HTMLITE instance, HBITMAP bitmap, INT x, INT y, INT width, INT height)
{
    return withView(instance, [&](View& view) {
        DIBSECTION section = {};
        // GetObject returns the full DIBSECTION size just for DIB sections; for other bitmaps it
        // fills in the smaller BITMAP, so the size comparison rejects them.
        if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
            section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits)
            return HL_LITE_INVALID_PARAMETER;
        if (!view.root())
            return HL_LITE_INVALID_STATE;
        // GDI batches its drawing, so calls still pending must reach the bitmap before its memory
        // is written directly.
        GdiFlush();
        const int stride = section.dsBm.bmWidthBytes;
        BYTE* topRow = static_cast<BYTE*>(section.dsBm.bmBits);
        int rowStep = stride;
        if (!hl::firstRowIsTop(bitmap, section)) {
            // In a bottom-up bitmap the top row is last in memory. With 100 rows of 40 bytes
            // drawing starts at byte 3960 and steps by -40.
            topRow += static_cast<size_t>(section.dsBm.bmHeight - 1) * stride;
            rowStep = -stride;
        }
        // This wraps the host's own pixels without a copy, so what is drawn lands in the bitmap at
        // once, as premultiplied ARGB.
        Gdiplus::Bitmap surface(section.dsBm.bmWidth, section.dsBm.bmHeight, rowStep, PixelFormat32bppPARGB, topRow);
        if (surface.GetLastStatus() != Gdiplus::Ok)
            return HL_LITE_INVALID_PARAMETER;
        Gdiplus::Graphics graphics(&surface);
        // The rectangle limits what is drawn and does not move the page to x, y.
        graphics.SetClip(Gdiplus::Rect(x, y, width, height));
        view.render(graphics);
        return HL_LITE_OK;
    });
}

// The params structure must be the one that belongs to group, as the casts cannot check it.
// handled may be null; otherwise it is FALSE on every error return, including an unknown group.
UINT HLAPI HTMLiteTraverseUIEvent(HTMLITE instance, UINT group, LPVOID params, BOOL* handled)
{
    if (handled)
        *handled = FALSE;
    return withView(instance, [&](View& view) {
        if (!params)
            return HL_LITE_INVALID_PARAMETER;
        bool done = false;
        switch (group) {
        case HL_GROUP_MOUSE: {
            const HL_MOUSE_PARAMS& mouse = *static_cast<HL_MOUSE_PARAMS*>(params);
            const int x = mouse.pos_document.x, y = mouse.pos_document.y;
            // For the wheel, button_state is passed on as a signed amount, so turning the other
            // way can come through as negative. A leave event is always reported as not handled.
            if (mouse.cmd == HL_MOUSE_WHEEL)
                done = view.wheel(x, y, static_cast<int>(mouse.button_state));
            else if (mouse.cmd == HL_MOUSE_LEAVE)
                view.mouseLeave();
            else
                done = view.mouse(mouse.cmd, x, y, mouse.button_state);
            break;
        }
        case HL_GROUP_KEY: {
            const HL_KEY_PARAMS& key = *static_cast<HL_KEY_PARAMS*>(params);
            done = view.key(key.cmd, key.key_code);
            break;
        }
        case HL_GROUP_TIMER:
            done = view.timer(static_cast<HL_TIMER_PARAMS*>(params)->timerId);
            break;
        default:
            return HL_LITE_INVALID_PARAMETER;
        }
        if (handled)
            *handled = done ? TRUE : FALSE;
        return HL_LITE_OK;
    });
}

} // extern "C"
