/*
 * Shows an HTML page inside a popup by driving a windowless engine. LoadContent gets a page path
 * from the page model, and LoadFile loads it, attaches the popup's handler to the root and
 * measures the page for the body. Draw then renders that page, while mouse and timer calls go in
 * as engine events and the engine's refresh and cursor notifications come back as a repaint or a
 * cursor change. The handler must come off the root before the document is replaced and before the
 * popup is destroyed, which DetachRoot does.
 */
#include "interaction/WdtHtmlPopup.h"

#include "interaction/WidgetHost.h"

#include <cstring>

namespace {

// A bottom-up 32-bit DIB section, opaque white, with its memory DC; released in reverse.
class PageBitmap {
public:
    PageBitmap(int width, int height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        // At 32 bits a row needs no padding, so a 300 by 200 page fills 240000 bytes. The 0xFF
        // also sets the alpha bytes, so pixels the page leaves untouched blend as opaque white.
        if (m_bits)
            std::memset(m_bits, 0xFF, static_cast<size_t>(width) * height * 4);
    }
    ~PageBitmap()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old object goes
        // back first. The checks let a half-built object be released too.
        if (m_old)
            ::SelectObject(m_dc, m_old);
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
        if (m_dc)
            ::DeleteDC(m_dc);
    }
    PageBitmap(const PageBitmap&) = delete;
    PageBitmap& operator=(const PageBitmap&) = delete;

    bool Valid() const { return m_dc && m_bitmap && m_bits; }
    HBITMAP Bitmap() const { return m_bitmap; }
    // Draw calls this only after rendering: a bitmap can be selected into one DC at a time, so it
    // stays free while the engine holds its handle. Call it once, as a second call would save the
    // page bitmap itself as the old object.
    HDC Select()
    {
        m_old = ::SelectObject(m_dc, m_bitmap);
        return m_dc;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

} // namespace

// The type is used directly as the index, so the table's order must stay as it is: 0 gives the
// arrow, 13 the hand, and 14 or more falls back to the arrow.
LPCWSTR EngineCursorId(UINT cursorType)
{
    static const LPCWSTR kCursors[] = {IDC_ARROW,    IDC_IBEAM,       IDC_WAIT,   IDC_CROSS,  IDC_UPARROW,
                                       IDC_SIZENWSE, IDC_SIZENESW,    IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                                       IDC_NO,       IDC_APPSTARTING, IDC_HELP,   IDC_HAND};
    return cursorType < sizeof(kCursors) / sizeof(kCursors[0]) ? kCursors[cursorType] : IDC_ARROW;
}

CWdtDajxDlg::CWdtDajxDlg(CLWidgetContainer* frame) : CPopupDlg(frame), event_handler(HL_GROUP_ALL)
{
    hLite = HTMLiteCreateInstance();
    if (hLite) {
        // The tag is an untyped pointer and this class has several bases at different addresses,
        // so the cast fixes which one is stored.
        HTMLiteSetTag(hLite, static_cast<HTMLite*>(this));
        HTMLiteSetMediaType(hLite, "screen");
        HTMLiteSetCallback(hLite, &HTMLite::callback);
    }
}

CWdtDajxDlg::~CWdtDajxDlg()
{
    // The handler part is destroyed before the HTMLite part takes the instance down: the root must not
    // be left calling into it meanwhile.
    DetachRoot();
}

XtParserPtr CWdtDajxDlg::GetPageModel() const
{
    WidgetHost* host = GetWidgetHost();
    return host ? host->GetExerciseParser() : nullptr;
}

void CWdtDajxDlg::LoadContent()
{
    const XtParserPtr model = GetPageModel();
    // Without a page model the path is empty, yet LoadFile still runs, so the previous page's root
    // is detached in that case as well.
    LoadFile(model ? model->MakeDescriptionPage() : std::wstring());
}

void CWdtZqdaDlg::LoadContent()
{
    const XtParserPtr model = GetPageModel();
    LoadFile(model ? model->MakeCorrectAnswerPage() : std::wstring());
}

void CWdtDajxDlg::LoadFile(const std::wstring& path)
{
    m_pagePath = path;
    if (!hLite)
        return;
    // The old root goes with the old document: its handler is taken off while it still exists.
    DetachRoot();
    HTMLiteLoadHtmlFromFile(hLite, path.c_str());
    HELEMENT root = nullptr;
    // The root is remembered only when attaching succeeded, so DetachRoot never undoes an
    // attachment that was not made.
    if (HTMLiteGetRootElement(hLite, &root) == HL_LITE_OK && root &&
        HTMLayoutAttachEventHandlerEx(root, &event_handler::element_proc, static_cast<event_handler*>(this),
                                      HL_GROUP_ALL) == HL_DOM_OK)
        m_attachedRoot = root;
    const RECT body = BodyBox();
    HTMLiteMeasure(hLite, body.right, body.bottom);
    m_pageLoaded = 1;
}

bool CWdtDajxDlg::OnHiding()
{
    DetachRoot();
    return true;
}

// Detaching needs the same procedure and the same event_handler pointer that LoadFile attached
// with. Clearing the field makes further calls do nothing, so hiding, reloading and destruction
// may follow each other in any order.
void CWdtDajxDlg::DetachRoot()
{
    if (!m_attachedRoot)
        return;
    HTMLayoutDetachEventHandler(m_attachedRoot, &event_handler::element_proc, static_cast<event_handler*>(this));
    m_attachedRoot = nullptr;
}

// The RECT returned holds a size in right and bottom, not edges: a body from 10, 50 to 410, 350
// becomes 10, 50, 400, 300. Don't pass it to code that expects an ordinary rectangle.
RECT CWdtDajxDlg::BodyBox() const
{
    const RECT body = BodyRect();
    return RECT{body.left, body.top, body.right - body.left, body.bottom - body.top};
}

void CWdtDajxDlg::Draw(HDC target)
{
    CPopupDlg::Draw(target);
    if (!m_pageLoaded || !hLite)
        return;
    const RECT box = BodyBox();
    if (box.right <= 0 || box.bottom <= 0)
        return;
    PageBitmap page(box.right, box.bottom);
    if (!page.Valid())
        return;
    HTMLiteRenderOnBitmap(hLite, page.Bitmap(), 0, 0, box.right, box.bottom);
    HDC source = page.Select();
    // The constant alpha of 255 leaves the blending to each pixel's own alpha. Source and target
    // sizes are equal, so nothing is stretched.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::AlphaBlend(target, box.left, box.top, box.right, box.bottom, source, 0, 0, box.right, box.bottom, blend);
}

// The position counts from the body's top left corner, so callers subtract the box's origin: a
// press at 130, 90 over a body starting at 10, 50 is sent as 120, 40. Whether the engine handled
// the event is not passed on; the callers go on to the base class either way.
void CWdtDajxDlg::SendMouse(UINT cmd, int x, int y, UINT buttons)
{
    if (!hLite)
        return;
    HL_MOUSE_PARAMS params = {};
    params.cmd = cmd;
    params.pos_document.x = x;
    params.pos_document.y = y;
    params.button_state = buttons;
    BOOL handled = FALSE;
    HTMLiteTraverseUIEvent(hLite, HL_GROUP_MOUSE, &params, &handled);
}

bool CWdtDajxDlg::OnLButtonDown(UINT flags, int x, int y)
{
    if (m_visible) {
        const RECT box = BodyBox();
        SendMouse(HL_MOUSE_DOWN, x - box.left, y - box.top, HL_MAIN_BUTTON);
    }
    return CPopupDlg::OnLButtonDown(flags, x, y);
}

bool CWdtDajxDlg::OnLButtonUp(UINT flags, int x, int y)
{
    if (m_visible) {
        const RECT box = BodyBox();
        SendMouse(HL_MOUSE_UP, x - box.left, y - box.top, HL_MAIN_BUTTON);
    }
    return CPopupDlg::OnLButtonUp(flags, x, y);
}

bool CWdtDajxDlg::OnMouseMove(UINT flags, int x, int y)
{
    if (m_visible) {
        // The engine numbers the buttons left 1, middle 2, right 4; only the first one held is told.
        UINT buttons = 0;
        if (flags & MK_LBUTTON)
            buttons = 1;
        else if (flags & MK_MBUTTON)
            buttons = 2;
        else if (flags & MK_RBUTTON)
            buttons = 4;
        const RECT box = BodyBox();
        SendMouse(HL_MOUSE_MOVE, x - box.left, y - box.top, buttons);
    }
    return CPopupDlg::OnMouseMove(flags, x, y);
}

bool CWdtDajxDlg::OnMouseWheel(int delta, int x, int y)
{
    if (m_visible) {
        // The page scrolls wherever over the body the wheel turns: the engine is told it turned over the
        // middle of the body's right edge, where the page's scroll bar is.
        const RECT box = BodyBox();
        // For a body of 400 by 300 the position sent is 398, 150. The cast keeps the bits of a
        // negative delta.
        SendMouse(HL_MOUSE_WHEEL, box.right - 2, box.bottom / 2, static_cast<UINT>(delta));
    }
    return CPopupDlg::OnMouseWheel(delta, x, y);
}

bool CWdtDajxDlg::OnTimer(UINT_PTR id)
{
    if (id < kFirstEngineTimer || id > kLastEngineTimer)
        return false;
    // Each engine timer is stopped at its first tick. This comes before the engine is told, so a
    // timer it sets again under the same id while handling the event is not killed.
    if (WidgetHost* host = GetWidgetHost())
        ::KillTimer(host->GetHwnd(), id);
    if (hLite) {
        HL_TIMER_PARAMS params = {};
        params.timerId = id;
        BOOL handled = FALSE;
        HTMLiteTraverseUIEvent(hLite, HL_GROUP_TIMER, &params, &handled);
    }
    return true;
}

LRESULT CWdtDajxDlg::on_refresh_area(HL_NM_REFRESH_AREA*)
{
    if (m_pageLoaded)
        Invalidate();
    return 0;
}

LRESULT CWdtDajxDlg::on_set_cursor(HL_NM_SET_CURSOR* nm)
{
    ::SetCursor(::LoadCursorW(nullptr, EngineCursorId(nm->cursorType)));
    return 0;
}
