/*
 * Gives a window a drop shadow, drawn in a layered popup that the window owns. Initialize must
 * succeed before Create has any effect. Create makes the popup and puts ParentProc in front of the
 * owner's procedure; ParentProc finds the shadow object through a map keyed by owner and lets
 * OnOwnerMessage follow the owner's moves, sizes, paints and showing. Update draws the shadow from
 * an image or by computation and hands the pixels to UpdateLayeredWindow. Either window may be
 * destroyed first, so Forget cuts the object loose from a popup that is going away.
 */
#include "foundation/ShadowWnd.h"

#include "foundation/MemDC.h"
#include "foundation/NineGrid.h"

#include <cstring>

namespace Utils {

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

const wchar_t kShadowClassName[] = L"ShadowWnd";
// The owner's procedure before the shadow's, kept on the owner: once the shadow object is gone while its
// procedure still sits in the owner's chain, the owner's messages must still reach that procedure.
const wchar_t kPrevProcProperty[] = L"Utils.ShadowPrevProc";

UpdateLayeredWindowFn g_updateLayeredWindow = nullptr;
HINSTANCE g_instance = nullptr;
bool g_initializeTried = false;

std::shared_ptr<std::map<HWND, CShadowWnd*>> g_shadowMap = std::make_shared<std::map<HWND, CShadowWnd*>>();

BOOL UpdateLayered(HWND wnd, HDC screen, POINT position, SIZE size, HDC source)
{
    POINT origin = {0, 0};
    // The source alpha applies per pixel, with no further fading (255), so buffers must be
    // premultiplied. Positions are in screen coordinates.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return g_updateLayeredWindow(wnd, screen, &position, &size, source, &origin, 0, &blend, ULW_ALPHA);
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

bool IsOwnerVisible(HWND owner)
{
    return (::GetWindowLongPtrW(owner, GWL_STYLE) & WS_VISIBLE) != 0;
}

} // namespace

CShadowWnd::CShadowWnd(BOOL wholeWindow)
    : m_status(0), m_darkness(150), m_sharpness(10), m_size(5), m_wnd(nullptr), m_prevOwnerProc(nullptr), m_xOffset(0),
      m_yOffset(0), m_lastWidth(0), m_lastHeight(0), m_updatePending(false), m_color(0x969696), m_imageMargins(),
      m_wholeWindow(wholeWindow), m_owner(nullptr)
{
}

CShadowWnd::~CShadowWnd()
{
    // User data and m_wnd are cleared first, so the WM_NCDESTROY that DestroyWindow sends finds no
    // object to touch.
    if (m_wnd != nullptr) {
        HWND wnd = m_wnd;
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        Forget();
        ::DestroyWindow(wnd);
    }
    if (m_owner != nullptr) {
        auto& shadows = GetShadowMap();
        auto it = shadows.find(m_owner);
        if (it != shadows.end() && it->second == this)
            shadows.erase(it);
        // The old procedure is put back only while ParentProc is the outermost one. If someone
        // subclassed the owner later, writing here would cut that procedure off; ParentProc then
        // stays in the chain and works from the window property.
        if (::IsWindow(m_owner) && m_prevOwnerProc != nullptr &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_owner, GWLP_WNDPROC)) == ParentProc) {
            ::SetWindowLongPtrW(m_owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevOwnerProc));
        }
    }
}

bool CShadowWnd::Initialize(HINSTANCE instance)
{
    // The first call settles the outcome: later ones repeat its result and their `instance` is
    // ignored.
    if (g_initializeTried)
        return g_updateLayeredWindow != nullptr;
    g_initializeTried = true;
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    if (user32 != nullptr)
        g_updateLayeredWindow = reinterpret_cast<UpdateLayeredWindowFn>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")));
    if (g_updateLayeredWindow == nullptr)
        return false;
    g_instance = instance;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ShadowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kShadowClassName;
    ::RegisterClassExW(&wc);
    return true;
}

std::map<HWND, CShadowWnd*>& CShadowWnd::GetShadowMap()
{
    return *g_shadowMap;
}

void CShadowWnd::SetImage(const std::shared_ptr<Gdiplus::Bitmap>& image, const RECT& margins)
{
    // Takes effect at the next Update; unlike the other setters, this one doesn't redraw. With a
    // null image Update computes the shadow.
    m_image = image;
    m_imageMargins = margins;
}

void CShadowWnd::Create(HWND owner)
{
    if (g_updateLayeredWindow == nullptr || m_wnd != nullptr || !::IsWindow(owner))
        return;
    GetShadowMap()[owner] = this;
    m_owner = owner;
    // `this` reaches ShadowProc in WM_NCCREATE. The two extended styles together let mouse input
    // pass through to the windows below.
    m_wnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClassName, nullptr, WS_POPUPWINDOW,
                              CW_USEDEFAULT, 0, 0, 0, owner, nullptr, g_instance, this);
    if (m_wnd == nullptr) {
        GetShadowMap().erase(owner);
        m_owner = nullptr;
        return;
    }
    // The shadow of an owner not yet shown waits for the owner's showing: shown now, it would be hidden
    // again before the owner shows, and hiding a window just mapped waits on the X server.
    m_status = kEnabled | (IsOwnerVisible(owner) ? kVisible | kOwnerVisible : 0);
    if (m_status & kVisible) {
        ::ShowWindow(m_wnd, SW_SHOWNA);
        Update(owner);
    }
    // Subclassing comes last, once the popup and m_status that OnOwnerMessage relies on are in
    // place.
    m_prevOwnerProc =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc)));
    ::SetPropW(owner, kPrevProcProperty, reinterpret_cast<HANDLE>(m_prevOwnerProc));
}

bool CShadowWnd::SetPosition(int x, int y)
{
    // An offset out of range changes nothing; those accepted fit a signed char. While the shadow
    // is hidden the value is just kept, for Update to use when the shadow is next drawn.
    if (!InRange(x, -20, 20) || !InRange(y, -20, 20))
        return false;
    m_xOffset = static_cast<signed char>(x);
    m_yOffset = static_cast<signed char>(y);
    if (m_status & kVisible)
        Update(m_owner);
    return true;
}

bool CShadowWnd::SetSize(int size)
{
    // A negative size makes the shadow smaller than the owner: -3 turns a width of 100 into 94.
    if (!InRange(size, -20, 20))
        return false;
    m_size = static_cast<signed char>(size);
    if (m_status & kVisible)
        Update(m_owner);
    return true;
}

bool CShadowWnd::SetSharpness(int sharpness)
{
    if (!InRange(sharpness, 0, 20))
        return false;
    m_sharpness = static_cast<BYTE>(sharpness);
    if (m_status & kVisible)
        Update(m_owner);
    return true;
}

bool CShadowWnd::SetDarkness(int darkness)
{
    if (!InRange(darkness, 0, 255))
        return false;
    m_darkness = static_cast<BYTE>(darkness);
    if (m_status & kVisible)
        Update(m_owner);
    return true;
}

void CShadowWnd::SetColor(COLORREF color)
{
    m_color = color;
    if (m_status & kVisible)
        Update(m_owner);
}

void CShadowWnd::Show(HWND owner, bool show)
{
    // Everything but kEnabled is worked out anew from the owner, and `show` then has the last word
    // on kVisible.
    m_status &= kEnabled;
    if ((m_status & kEnabled) && IsOwnerVisible(owner)) {
        m_status |= kOwnerVisible;
        if (!::IsIconic(owner) && !::IsZoomed(owner))
            m_status |= kVisible;
    }
    if (show)
        m_status |= kVisible;
    else
        m_status &= ~kVisible;
    if (m_status & kVisible) {
        ::ShowWindow(m_wnd, SW_SHOWNA);
        Update(owner);
    } else {
        ::ShowWindow(m_wnd, SW_HIDE);
    }
}

RECT CShadowWnd::BaseRect(HWND owner) const
{
    RECT rect = {};
    ::GetWindowRect(owner, &rect);
    if (!m_wholeWindow) {
        RECT client = {};
        ::GetClientRect(owner, &client);
        rect.right = rect.left + client.right - client.left;
        rect.bottom = rect.top + client.bottom - client.top;
    }
    return rect;
}

void CShadowWnd::Update(HWND owner)
{
    if (m_wnd == nullptr || owner == nullptr || !IsOwnerVisible(owner))
        return;
    const RECT base = BaseRect(owner);
    // An image replaces the computed look altogether: size, sharpness, darkness, colour and
    // offsets play no part in UpdateFromImage.
    if (m_image)
        UpdateFromImage(base);
    else
        UpdateComputed(owner, base);
}

void CShadowWnd::UpdateFromImage(const RECT& base)
{
    // The margins say how far the image reaches past the owner: 10 on each side of a 100 wide
    // owner gives 120.
    const RECT rect = {base.left - m_imageMargins.left, base.top - m_imageMargins.top,
                       base.right + m_imageMargins.right, base.bottom + m_imageMargins.bottom};
    const SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
    if (size.cx <= 0 || size.cy <= 0)
        return;
    Win32xx::CClientDC screen(nullptr);
    // The buffer starts at 0,0 so that its pixels and UpdateLayeredWindow's source point agree.
    MemDC buffer;
    buffer.Attach(RECT{0, 0, size.cx, size.cy}, &screen, FALSE);
    DrawNineGridFrame(buffer, RECT{0, 0, size.cx, size.cy}, m_image.get());
    UpdateLayered(m_wnd, screen, POINT{rect.left, rect.top}, size, buffer);
}

void CShadowWnd::UpdateComputed(HWND owner, const RECT& base)
{
    // An owner of 200 x 100 with size 5 gets 210 x 110; a negative size can leave no pixels to
    // draw.
    const SIZE size = {base.right - base.left + 2 * m_size, base.bottom - base.top + 2 * m_size};
    if (size.cx <= 0 || size.cy <= 0)
        return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    // A positive height makes the rows bottom-up, as the shadow's pixel code assumes; at 32 bits a
    // row has no padding.
    info.bmiHeader.biHeight = size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
        return;
    }
    std::memset(bits, 0, static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 4);
    MakeShadow(static_cast<uint32_t*>(bits), owner, base);

    HDC memory = ::CreateCompatibleDC(nullptr);
    // The old bitmap goes back before the clean-up, because a bitmap still selected into a device
    // context cannot be deleted.
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    // WM_MOVE uses the same position. The cut-out computed from the offsets and size matches the
    // owner only at this place.
    UpdateLayered(m_wnd, nullptr, POINT{base.left + m_xOffset - m_size, base.top + m_yOffset - m_size}, size, memory);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
}

void CShadowWnd::MakeShadow(uint32_t* bits, HWND owner, const RECT& base) const
{
    ShadowShape shape;
    shape.width = base.right - base.left;
    shape.height = base.bottom - base.top;
    if (shape.width <= 0 || shape.height <= 0)
        return;
    // A window without a region of its own is the plain rectangle.
    HRGN region = ::CreateRectRgn(0, 0, shape.width, shape.height);
    ::GetWindowRgn(owner, region);
    // Rows start out empty (start = width, end = 0) and stay so when the region has no point in
    // them.
    shape.rows.assign(static_cast<size_t>(shape.height), ShadowShape::Row{shape.width, 0});
    for (int y = 0; y < shape.height; ++y) {
        // The scan comes in from both sides, so holes inside a row count as inside: points at
        // columns 2 to 4 and 8 to 9 give start 2 and end 10.
        int start = 0;
        while (start < shape.width && !::PtInRegion(region, start, y))
            ++start;
        if (start == shape.width)
            continue;
        int last = shape.width - 1;
        while (last > start && !::PtInRegion(region, last, y))
            --last;
        shape.rows[static_cast<size_t>(y)] = ShadowShape::Row{start, last + 1};
    }
    ::DeleteObject(region);

    ShadowLook look;
    look.size = m_size;
    look.sharpness = m_sharpness;
    look.darkness = m_darkness;
    look.xOffset = m_xOffset;
    look.yOffset = m_yOffset;
    look.color = m_color;
    ComputeShadowBitmap(shape, look, bits);
}

void CShadowWnd::Forget()
{
    // The entry goes only if it is this object's, as another shadow may have taken the owner over.
    // m_owner stays set, so that the destructor can still restore the owner's procedure.
    auto& shadows = GetShadowMap();
    auto it = shadows.find(m_owner);
    if (it != shadows.end() && it->second == this)
        shadows.erase(it);
    m_wnd = nullptr;
    m_status = 0;
}

void CShadowWnd::OnOwnerMessage(HWND owner, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOVE:
        if (m_status & kVisible) {
            RECT rect = {};
            ::GetWindowRect(owner, &rect);
            ::SetWindowPos(m_wnd, nullptr, rect.left + m_xOffset - m_size, rect.top + m_yOffset - m_size, 0, 0,
                           SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
            Update(owner);
        }
        break;
    case WM_SIZE:
        if (m_status & kEnabled) {
            const WORD width = LOWORD(lParam);
            const WORD height = HIWORD(lParam);
            if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
                Show(owner, false);
            } else if (IsOwnerVisible(owner)) {
                m_status |= kOwnerVisible;
                if (!(m_status & kVisible)) {
                    m_status |= kVisible;
                    Update(owner);
                    ::ShowWindow(m_wnd, SW_SHOWNA);
                    m_updatePending = true;
                } else if (width > m_lastWidth || height > m_lastHeight) {
                    // A growing owner repaints its shadow once, at its next paint.
                    m_updatePending = true;
                } else {
                    // A shrinking owner may get no WM_PAINT, so its shadow can't wait for one.
                    Update(owner);
                }
            }
            // Stored after the comparison above, for the next WM_SIZE. From 300 x 200 to 320 x 180
            // counts as growing, since one side is enough.
            m_lastWidth = width;
            m_lastHeight = height;
        }
        break;
    case WM_PAINT:
        if (m_updatePending) {
            Update(owner);
            m_updatePending = false;
        }
        break;
    case WM_SHOWWINDOW:
        if (m_status & kEnabled) {
            if (wParam) {
                // WM_SHOWWINDOW comes before the owner is visible, when Update may return without
                // drawing; the flag has the next WM_PAINT draw the shadow.
                m_updatePending = true;
                Show(owner, true);
                Update(owner);
            } else {
                ::ShowWindow(m_wnd, SW_HIDE);
                m_status &= ~(kVisible | kOwnerVisible);
            }
        }
        break;
    case WM_NCDESTROY:
        if (m_wnd != nullptr) {
            // Forget clears m_wnd, hence the copy; once it has run, the popup's own WM_NCDESTROY
            // leaves the object alone.
            HWND wnd = m_wnd;
            Forget();
            ::DestroyWindow(wnd);
        } else {
            Forget();
        }
        break;
    case WM_EXITSIZEMOVE:
        if (m_status & kVisible)
            Update(owner);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK CShadowWnd::ParentProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& shadows = GetShadowMap();
    auto it = shadows.find(wnd);
    CShadowWnd* shadow = it != shadows.end() ? it->second : nullptr;
    // Read before OnOwnerMessage runs, since WM_NCDESTROY takes the object out of the map and the
    // property is removed below. Without an object the property alone keeps the chain going.
    WNDPROC previous =
        shadow != nullptr ? shadow->m_prevOwnerProc : reinterpret_cast<WNDPROC>(::GetPropW(wnd, kPrevProcProperty));
    if (shadow != nullptr)
        shadow->OnOwnerMessage(wnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        ::RemovePropW(wnd, kPrevProcProperty);
    if (previous == nullptr)
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
}

LRESULT CALLBACK CShadowWnd::ShadowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    // For an owned popup GetParent gives the owner, which thus learns of focus and cursor messages
    // sent to its shadow.
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETCURSOR:
        ::SendMessageW(::GetParent(wnd), message, wParam, lParam);
        break;
    // The owner gets the flag inverted: a shadow turning inactive tells it 1, one turning active
    // 0.
    case WM_NCACTIVATE:
        ::SendMessageW(::GetParent(wnd), message, wParam ? 0 : 1, lParam);
        break;
    case WM_NCDESTROY: {
        // Destroyed along with its owner before the owner's own WM_NCDESTROY reached the shadow object
        // (another subclasser may have cut the shadow's procedure out of the owner's chain).
        CShadowWnd* shadow = reinterpret_cast<CShadowWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        // Holds only when Forget has not run yet: the destructor and the owner's WM_NCDESTROY both
        // clear m_wnd before destroying the popup.
        if (shadow != nullptr && shadow->m_wnd == wnd)
            shadow->Forget();
        break;
    }
    default:
        break;
    }
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

} // namespace Utils
