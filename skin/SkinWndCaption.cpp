// The caption of the skinned dialog frame: layout, non-client size, hit tests and the caption buttons'
// mouse handling.

#include "skin/SkinWnd.h"

#include <algorithm>

namespace SkinLib {

namespace {

// LOWORD and HIWORD are unsigned, so the cast to short restores the sign; a monitor to the left of
// or above the primary one gives negative coordinates.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool Contains(const RECT& rect, POINT point)
{
    return ::PtInRect(&rect, point) != FALSE;
}

} // namespace

// The image is fetched again on each call, so the maximize button turns into restore as soon as
// the window is zoomed, without being told of the change. A kind with no case of its own gets the
// close image.
std::shared_ptr<Gdiplus::Bitmap> CNcSysButton::GetImage()
{
    int index = CSkinWnd::kClose;
    switch (m_kind) {
    case kMaxRestore:
        index = (m_owner->GetHwnd() != nullptr && ::IsZoomed(m_owner->GetHwnd())) ? CSkinWnd::kRestore
                                                                                  : CSkinWnd::kMaximize;
        break;
    case kMinimize:
        index = CSkinWnd::kMinimize;
        break;
    case kMenu:
        index = CSkinWnd::kMenu;
        break;
    case kSkin:
        index = CSkinWnd::kSkin;
        break;
    default:
        break;
    }
    m_image = m_owner->GetSkinImage(index);
    return m_image;
}

void CNcSysButton::Draw(Gdiplus::Graphics& graphics)
{
    auto image = GetImage();
    if (!image)
        return;
    // The image is a strip of four equal frames side by side, and m_state picks one. A strip 120
    // pixels wide has 30-pixel frames, so state 2 is read from x = 60.
    const int frameWidth = static_cast<int>(image->GetWidth()) / 4;
    const int frameHeight = static_cast<int>(image->GetHeight());
    const Gdiplus::Rect target(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    graphics.DrawImage(image.get(), target, m_state * frameWidth, 0, frameWidth, frameHeight, Gdiplus::UnitPixel);
}

// OnNcCalcSize and OnNcPaint both take the side inset from here. They must agree, or the frame
// would paint over the client area or leave a gap beside it.
int CSkinWnd::SideBorder() const
{
    return m_cornerRadius >= 2 ? m_borderWidth + 1 : m_borderWidth;
}

// Recomputes each rectangle of the frame from the current window size, in coordinates relative to
// the window's top-left corner. Hit tests and button handling only read the stored results, so a
// layout must have run before them.
void CSkinWnd::LayoutCaption()
{
    const int avail = m_captionHeight - 2 * m_borderPadding;
    if (!m_images[kLogo] && m_icon.IsEmpty()) {
        HICON icon = reinterpret_cast<HICON>(::SendMessageW(m_wnd, WM_GETICON, ICON_BIG, 0));
        // The window keeps its own icon; the frame holds a copy of it.
        if (icon != nullptr)
            m_icon = SharedIcon(::CopyIcon(icon));
    }
    m_logoX = (m_images[kLogo] || !m_icon.IsEmpty()) ? m_borderPadding : 0;
    // A held icon takes precedence over the logo image, and PaintFrame makes the same choice. An
    // icon that fits is centred in the caption; otherwise it is reduced to the available height.
    if (!m_icon.IsEmpty()) {
        const int small = ::GetSystemMetrics(SM_CXSMICON);
        if (small < avail) {
            m_logoWidth = m_logoHeight = small;
            m_logoY = (m_captionHeight - small) / 2;
        } else {
            m_logoWidth = m_logoHeight = avail;
            m_logoY = 2;
        }
    } else if (m_images[kLogo]) {
        const int width = static_cast<int>(m_images[kLogo]->GetWidth());
        const int height = static_cast<int>(m_images[kLogo]->GetHeight());
        if (height < avail) {
            m_logoWidth = width;
            m_logoHeight = height;
            m_logoY = (m_captionHeight - height) / 2;
        } else {
            m_logoHeight = avail;
            // Keeps the proportions: a 64 x 32 logo with 22 pixels available becomes 44 x 22. The
            // test avoids dividing by zero.
            m_logoWidth = height > 0 ? width * avail / height : 0;
            m_logoY = 2;
        }
    } else {
        m_logoWidth = m_logoHeight = 0;
    }
    const int titleLeft = m_showLogo ? m_logoX + m_logoWidth + 5 : m_logoX + 5;

    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int right = width - m_borderPadding;
    // Buttons are placed from right to left, so the first in the list is the rightmost. With a
    // width of 400, padding 4 and 30-pixel buttons, the first spans 366 to 396 and the second 334
    // to 364.
    for (auto& button : m_sysButtons) {
        auto image = button->GetImage();
        int buttonWidth = 0;
        int buttonHeight = 0;
        // Without an image the button keeps an empty rectangle, which no point can hit.
        if (image) {
            buttonWidth = static_cast<int>(image->GetWidth()) / 4;
            buttonHeight = static_cast<int>(image->GetHeight());
            if (avail < buttonHeight && buttonHeight > 0) {
                buttonWidth = buttonWidth * avail / buttonHeight;
                buttonHeight = avail;
            }
        }
        button->m_rect = RECT{right - buttonWidth, m_borderPadding, right, m_borderPadding + buttonHeight};
        right = button->m_rect.left - 2;
    }
    // The title gets what is left between the logo and the last button. The width can be negative
    // in a narrow window, which PaintTitle checks before drawing text.
    m_titleRect = Gdiplus::RectF(static_cast<float>(titleLeft), 0.0f, static_cast<float>(right - titleLeft),
                                 static_cast<float>(m_captionHeight));
    m_captionRect = RECT{titleLeft, 0, right, m_captionHeight};

    // The zones share edges without overlapping, because a RECT excludes its right and bottom
    // edges. They run clockwise from the top-left corner, and OnNcHitTest relies on this order for
    // its table of codes.
    const int pad = m_borderPadding;
    m_resizeZones[0] = RECT{0, 0, pad, pad}; // top-left
    m_resizeZones[1] = RECT{pad, 0, width - pad, pad}; // top
    m_resizeZones[2] = RECT{width - pad, 0, width, pad}; // top-right
    m_resizeZones[3] = RECT{width - pad, pad, width, height - pad}; // right
    m_resizeZones[4] = RECT{width - pad, height - pad, width, height}; // bottom-right
    m_resizeZones[5] = RECT{pad, height - pad, width - pad, height}; // bottom
    m_resizeZones[6] = RECT{0, height - pad, pad, height}; // bottom-left
    m_resizeZones[7] = RECT{0, pad, pad, height - pad}; // left
    m_logoRect = RECT{m_logoX, m_logoY, m_logoX + m_logoWidth, m_logoY + m_logoHeight};
}

// Shrinks the proposed window rectangle in place to the client area. With a border of 2, a caption
// of 30 and no extras, 0, 0, 400, 300 becomes 2, 30, 398, 298.
LRESULT CSkinWnd::OnNcCalcSize(BOOL, RECT* rect)
{
    LayoutCaption();
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
    const int border = SideBorder();
    rect->left += border;
    rect->right -= border;
    rect->top += m_captionHeight + m_captionExtra;
    rect->bottom -= border + m_bottomExtra;
    if (style & WS_VSCROLL)
        rect->right -= m_scrollBarWidth;
    if (style & WS_HSCROLL)
        rect->bottom -= m_scrollBarWidth;
    // A very small window could leave right before left or bottom above top; such a rectangle is
    // collapsed to empty instead.
    rect->right = std::max(rect->right, rect->left);
    rect->bottom = std::max(rect->bottom, rect->top);
    return 0;
}

// The point must already be relative to the window, like the rectangles it is compared with. The
// order of the tests decides where areas overlap.
LRESULT CSkinWnd::OnNcHitTest(POINT* point)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
    // WS_CAPTION consists of two style bits, so the whole mask is compared; a window with only a
    // border does not count as having a caption.
    if ((style & WS_CAPTION) != WS_CAPTION)
        return m_dragAnywhere ? HTCAPTION : HTCLIENT;
    if (CNcSysButton* button = ButtonAt(*point)) {
        switch (button->m_kind) {
        case CNcSysButton::kClose:
            return HTCLOSE;
        case CNcSysButton::kMaxRestore:
            return HTMAXBUTTON;
        case CNcSysButton::kMinimize:
            return HTMINBUTTON;
        default:
            return HTCAPTION;
        }
    }
    // The resize zones come before the caption test because m_captionRect starts at y = 0 and
    // would otherwise hide the top edge. A zoomed window offers no resizing.
    if ((style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0 && !::IsZoomed(m_wnd)) {
        static const LRESULT kZoneCodes[8] = {HTTOPLEFT,     HTTOP,    HTTOPRIGHT,   HTRIGHT,
                                              HTBOTTOMRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTLEFT};
        for (int zone = 0; zone < 8; ++zone) {
            if (Contains(m_resizeZones[zone], *point))
                return kZoneCodes[zone];
        }
    }
    if (Contains(m_captionRect, *point))
        return HTCAPTION;
    if (Contains(m_logoRect, *point))
        return m_systemMenu ? HTSYSMENU : HTCAPTION;
    if (point->y >= m_captionHeight && point->y < m_captionHeight + m_captionExtra)
        return HTCAPTION;
    return HTCLIENT;
}

// The last button is the leftmost, so the band runs from its left edge to the right edge of the
// first. Top and bottom are taken from the first button alone.
RECT CSkinWnd::ButtonBand() const
{
    if (m_sysButtons.empty())
        return RECT{};
    const RECT& first = m_sysButtons.front()->m_rect;
    const RECT& last = m_sysButtons.back()->m_rect;
    return RECT{last.left, first.top, first.right, first.bottom};
}

CNcSysButton* CSkinWnd::ButtonAt(POINT point) const
{
    for (const auto& button : m_sysButtons) {
        if (Contains(button->m_rect, point))
            return button.get();
    }
    return nullptr;
}

// Gives each button 0 when the point is elsewhere, 1 when it is over the button, and 2 when
// m_mouseDown is also set. These values are the frame numbers Draw uses, and ClickButton acts only
// on 2.
bool CSkinWnd::UpdateButtonStates(POINT point)
{
    bool changed = false;
    for (auto& button : m_sysButtons) {
        const int state = Contains(button->m_rect, point) ? (m_mouseDown ? 2 : 1) : 0;
        if (state != button->m_state) {
            button->m_state = state;
            changed = true;
        }
    }
    return changed;
}

void CSkinWnd::OnNcMouseMove(UINT, LPARAM lParam)
{
    // Tracking is requested once and not again until OnNcMouseLeave clears the flag. If the
    // request fails the flag stays 0 and the next move tries again.
    if (!m_ncTracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_NONCLIENT, m_wnd, 1};
        m_ncTracking = ::TrackMouseEvent(&track);
    }
    // The message carries screen coordinates. With the window at 100, 50, a mouse position of 480,
    // 60 becomes 380, 10.
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    POINT point = PointOf(lParam);
    point.x -= window.left;
    point.y -= window.top;
    UpdateButtonStates(point);
    RepaintButtons();
    // Setting a timer with the same id again restarts it, so repeated moves don't pile up timers.
    if (ButtonAt(point) != nullptr)
        ::SetTimer(m_wnd, 102, 50, nullptr);
}

BOOL CSkinWnd::OnNcMouseLeave()
{
    m_ncTracking = 0;
    return TRUE;
}

BOOL CSkinWnd::OnNcLButtonDown(UINT, LPARAM lParam)
{
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    POINT point = PointOf(lParam);
    point.x -= window.left;
    point.y -= window.top;
    const RECT band = ButtonBand();
    // The band also covers the gaps between buttons, so a point inside it can still find no button
    // and is then handled as a press elsewhere.
    CNcSysButton* button = Contains(band, point) ? ButtonAt(point) : nullptr;
    if (button == nullptr) {
        m_mouseDown = 0;
        UpdateButtonStates(point);
        RepaintButtons();
        return FALSE;
    }
    UpdateButtonStates(point);
    // The release counts as a click only while this flag is still 0, and OnNcLButtonUp stops the
    // timer started here.
    m_clickExpired = 0;
    ::SetTimer(m_wnd, 101, 500, nullptr);
    RepaintButtons();
    return TRUE;
}

void CSkinWnd::OnNcLButtonUp(UINT, LPARAM lParam)
{
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    POINT point = PointOf(lParam);
    point.x -= window.left;
    point.y -= window.top;
    ::KillTimer(m_wnd, 101);
    // A click may close or minimise the window: the buttons are taken first, and nothing of the frame is
    // touched once the window is gone.
    std::vector<std::shared_ptr<CNcSysButton>> buttons = m_sysButtons;
    // The copied shared pointers keep the buttons alive even if m_sysButtons changes during a
    // click. Every button is offered the click, and ClickButton ignores those not in the pressed
    // state.
    if (!m_clickExpired) {
        for (auto& button : buttons)
            ClickButton(button.get(), point);
    }
    if (!::IsWindow(m_wnd))
        return;
    UpdateButtonStates(point);
    RepaintButtons();
}

void CSkinWnd::ClickButton(CNcSysButton* button, POINT point)
{
    // The stored state decides, not the point, which is only passed on with the command.
    if (button->m_state != 2)
        return;
    const LPARAM where = MAKELPARAM(point.x, point.y);
    switch (button->m_kind) {
    // Closing is posted, so it happens after the mouse handler has returned. The other commands
    // are sent and have finished by the time this method returns.
    case CNcSysButton::kClose:
        ::PostMessageW(m_wnd, WM_SYSCOMMAND, SC_CLOSE, where);
        break;
    case CNcSysButton::kMaxRestore:
        ::SendMessageW(m_wnd, WM_SYSCOMMAND, ::IsZoomed(m_wnd) ? SC_RESTORE : SC_MAXIMIZE, where);
        break;
    case CNcSysButton::kMinimize:
        ::SendMessageW(m_wnd, WM_SYSCOMMAND, SC_MINIMIZE, where);
        break;
    default:
        break;
    }
}

} // namespace SkinLib
