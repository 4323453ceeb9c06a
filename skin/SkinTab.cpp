/*
 * Keeps its own list of tab rectangles, close boxes and a strip button beside the system tab
 * control, which still owns the items and the selection. Messages that change items go to the
 * system first, then RebuildItems copies texts and images back and Layout places everything. Mouse
 * handling tests against this list and translates a press on a tab into a point on the system's
 * own tab. Presses on a close box or the strip button stay here and are reported to the parent on
 * release, unless the press timer has run out or the press was cancelled.
 */
#include "skin/SkinTab.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/SystemFonts.h"
#include "skin/SkinMessages.h"
#include "skin/SkinAccessors.h"
#include "skin/SkinConfig.h"
#include "skin/SkinDrawing.h"

#include <commctrl.h>

#include <algorithm>

namespace SkinLib {

namespace {

// Timer that limits a press on a close box or the strip button to 500 ms.
const UINT_PTR kPressTimer = 100;

} // namespace

SkinTabItem& SkinTabItem::operator=(const SkinTabItem& other)
{
    if (this == &other)
        return *this;
    rect = other.rect;
    closeRect = other.closeRect;
    image = other.image;
    text = other.text;
    // Clone returns a new path that this item then owns, so the two items can be laid out
    // separately. The source's path must not be null.
    path.reset(other.path->Clone());
    return *this;
}

CSkinTab::CSkinTab()
    : m_tabHeight(28), m_maxTabWidth(200), m_gap(4), m_iconMargin(4), m_closeSize(6), m_plusSize(8),
      m_font(Utils::SystemFonts::GetInstance()->Message()), m_normalFace{0xF5F5F5, 0xF5F5F5},
      m_hoverFace{0xF5F0F0, 0xF5F0EB}, m_selectedFace{0xDAAD50, 0xF5F0F0}, m_borderColor(0xD0D0D0),
      m_backColor(0xFBFBFB), m_crossColor(0x0000FF), m_closeHoverFill(0xC8C8C8), m_closePressedFill(0x969696),
      m_showStripButton(1), m_tracking(0), m_hotItem(-1), m_stripPressed(0), m_pressExpired(0), m_closePressed(0),
      m_pressedClose(-1), m_closeHot(0), m_hotClose(-1), m_stripButtonRect(), m_textFormat(new Gdiplus::StringFormat())
{
    m_font.lfHeight += 2;
    m_textColor = GetSkinColorRef(kButtonTextColor, ::GetSysColor(COLOR_BTNTEXT));
    // Hover and pressed colours fall back to the normal one, which therefore has to be read first.
    m_hoverTextColor = GetSkinColorRef(kButtonTextColorHover, m_textColor);
    m_pressedTextColor = GetSkinColorRef(kButtonTextColorPressed, m_textColor);
    m_disabledTextColor = GetSkinColorRef(kButtonTextGrayedColor, ::GetSysColor(COLOR_GRAYTEXT));
    m_textFormat->SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    m_textFormat->SetAlignment(Gdiplus::StringAlignmentNear);
    m_textFormat->SetLineAlignment(Gdiplus::StringAlignmentCenter);
    m_textFormat->SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
}

CSkinTab::~CSkinTab() = default;

LRESULT CSkinTab::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
            // Keeps the tabs in one horizontal row of fixed width. Setting the style sends
            // WM_STYLECHANGED again; that second pass finds nothing to change, which ends the
            // recursion.
            const DWORD wanted = (style & ~(TCS_OWNERDRAWFIXED | TCS_MULTILINE | TCS_VERTICAL)) | TCS_FIXEDWIDTH;
            if (wanted != style)
                ::SetWindowLongW(m_wnd, GWL_STYLE, static_cast<LONG>(wanted));
        }
        break;
    case WM_NCHITTEST:
        return OnNcHitTest(wParam, lParam);
    case WM_TIMER:
        if (wParam == kPressTimer) {
            // The button was held too long: OnLButtonUp will clear the press without telling the
            // parent.
            m_pressExpired = 1;
            ::KillTimer(m_wnd, kPressTimer);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: {
        // The casts to short keep the sign, as captured mouse coordinates can be negative.
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (OnLButtonDown(static_cast<UINT>(wParam), &point))
            return 0;
        // OnLButtonDown may have moved the point, so the message is rebuilt from it instead of
        // passing lParam on.
        return CSkinCtrl::WndProc(message, wParam, MAKELPARAM(point.x, point.y));
    }
    case WM_LBUTTONUP: {
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (OnLButtonUp(static_cast<UINT>(wParam), point))
            return 0;
        break;
    }
    case TCM_DELETEITEM:
    case TCM_DELETEALLITEMS:
    case TCM_REMOVEIMAGE:
    case TCM_SETITEMW:
    case TCM_INSERTITEMW: {
        // The system has to apply the change first, because RebuildItems reads the result back
        // from it. The messages RebuildItems sends are not among these cases, so it does not call
        // itself.
        const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
        RebuildItems();
        return result;
    }
    case TCM_ADJUSTRECT:
        return OnAdjustRect(wParam, reinterpret_cast<RECT*>(lParam));
    default:
        if (message == UWM_SKINTAB_GETITEMRECT)
            return GetItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
        break;
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

void CSkinTab::RebuildItems()
{
    const int count = static_cast<int>(::SendMessageW(m_wnd, TCM_GETITEMCOUNT, 0, 0));
    // The list keeps one entry per system item, under the same index; hit testing and
    // notifications rely on that. The system's tabs are asked to be squares of the strip's height,
    // so they do not lie where the drawn ones do.
    m_items.resize(static_cast<size_t>(std::max(count, 0)));
    ::SendMessageW(m_wnd, TCM_SETITEMSIZE, 0, MAKELPARAM(m_tabHeight, m_tabHeight));
    for (int i = 0; i < count; ++i) {
        // Room for 79 characters and the terminator; a longer title is cut.
        wchar_t text[80] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = text;
        item.cchTextMax = 80;
        ::SendMessageW(m_wnd, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        m_items[static_cast<size_t>(i)].text = text;
        m_items[static_cast<size_t>(i)].image = item.iImage;
    }
    Layout();
}

BOOL CSkinTab::Layout()
{
    RECT client = {};
    GetClientRectNormalized(&client);
    // The button first takes the right end to reserve its room, and moves up behind the last tab
    // once the tabs are placed.
    if (m_showStripButton) {
        m_stripButtonRect.right = client.right - m_gap / 2;
        m_stripButtonRect.left = m_stripButtonRect.right - m_tabHeight;
        m_stripButtonRect.top = client.top;
        m_stripButtonRect.bottom = m_tabHeight;
    } else {
        m_stripButtonRect = RECT{client.right, 0, client.right, 0};
    }
    // Without tabs the button goes to the left end: from 2 to 30 with a gap of 4 and a height of
    // 28.
    if (m_items.empty()) {
        m_stripButtonRect.left = m_gap / 2;
        m_stripButtonRect.right = m_stripButtonRect.left + m_tabHeight;
        return FALSE;
    }
    const int count = static_cast<int>(m_items.size());
    // Equal share of the room left of the button, less one gap, capped at the maximum width. In a
    // client 800 wide with default sizes the button starts at 770, so five tabs get 768 / 5 - 4 =
    // 149 each at most.
    const int limit = std::min(m_maxTabWidth, static_cast<int>(m_stripButtonRect.left - m_gap / 2) / count - m_gap);
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageW(m_wnd, TCM_GETIMAGELIST, 0, 0));
    int iconWidth = 0, iconHeight = 0;
    if (images != nullptr)
        ImageList_GetIconSize(images, &iconWidth, &iconHeight);
    int x = m_gap / 2;
    for (SkinTabItem& item : m_items) {
        int measured = 4 * m_gap + Utils::MeasureFontTextWidth(&m_font, item.text.c_str(), m_tabHeight) +
            static_cast<int>(item.closeRect.right - item.closeRect.left);
        if (item.image >= 0 && images != nullptr)
            measured += iconWidth + 2 * m_iconMargin;
        item.rect = RECT{x, 0, x + std::min(limit, measured), m_tabHeight};
        x = item.rect.right + m_gap;
        AddRectOutlinePath(item.path.get(), item.rect);
        RECT& close = item.closeRect;
        // A tab from 2 to 151 gets its close box from 137 to 143. In a narrow tab the left side
        // stops one gap inside the tab, and the box shrinks to zero width rather than turning
        // inside out.
        close.right = item.rect.right - 2 * m_gap;
        close.left = close.right - m_closeSize;
        if (close.left < item.rect.left + m_gap)
            close.left = item.rect.left + m_gap;
        if (close.left > close.right)
            close.left = close.right;
        close.top = (m_tabHeight - m_closeSize) / 2;
        close.bottom = close.top + m_closeSize;
    }
    if (m_showStripButton) {
        m_stripButtonRect.left = m_items.back().rect.right + m_gap;
        m_stripButtonRect.right = m_stripButtonRect.left + m_tabHeight;
    }
    return TRUE;
}

int CSkinTab::OnSize(UINT, int, int)
{
    Layout();
    ModifyStyle(0, TCS_OWNERDRAWFIXED);
    return 0;
}

LRESULT CSkinTab::OnAdjustRect(WPARAM wParam, RECT* rect)
{
    const LRESULT result = CallPrevWindowProc(TCM_ADJUSTRECT, wParam, reinterpret_cast<LPARAM>(rect));
    // Only for the conversion from window to display area: the page starts right below the drawn
    // strip, whatever height the system worked out for its own tabs.
    if (!wParam && rect != nullptr)
        rect->top = m_tabHeight;
    return result;
}

BOOL CSkinTab::GetItemRect(int index, RECT* rect)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()) || rect == nullptr)
        return FALSE;
    *rect = m_items[static_cast<size_t>(index)].rect;
    return TRUE;
}

RECT CSkinTab::StripRect() const
{
    RECT client = {};
    ::GetClientRect(m_wnd, &client);
    return RECT{0, 0, client.right, m_tabHeight};
}

RECT CSkinTab::GrownCloseRect(const SkinTabItem& item)
{
    // Widens the target for the mouse and for repainting. PtInRect leaves out the right and bottom
    // edges, so a box of 6 by 6 accepts 9 by 9 pixels.
    return RECT{item.closeRect.left - 1, item.closeRect.top - 1, item.closeRect.right + 2, item.closeRect.bottom + 2};
}

void CSkinTab::InvalidateStrip()
{
    const RECT strip = StripRect();
    ::InvalidateRect(m_wnd, &strip, FALSE);
}

HWND CSkinTab::NotifyTarget() const
{
    // A skinned parent is preferred; otherwise the direct parent window gets the notifications.
    CSubClassWnd* parent = GetParentSkinObject();
    return parent != nullptr ? parent->GetHwnd() : ::GetParent(m_wnd);
}

LRESULT CSkinTab::OnNcHitTest(WPARAM wParam, LPARAM lParam)
{
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(m_wnd, &point);
    // Claims the strip up to the button's right end as client area, since the system judges by its
    // own tabs and could turn away points over the drawn ones.
    const RECT area = {0, 0, m_stripButtonRect.right, m_stripButtonRect.bottom};
    if (::PtInRect(&area, point))
        return HTCLIENT;
    return CallPrevWindowProc(WM_NCHITTEST, wParam, lParam);
}

int CSkinTab::OnEraseBkgnd(Win32xx::CDC* dc)
{
    if (!m_items.empty())
        return 0;
    RECT client = {};
    GetClientRectNormalized(&client);
    dc->FillSolidRect(client, m_backColor);
    return 1;
}

int CSkinTab::OnMouseMove(UINT flags, POINT* point)
{
    // Leave tracking ends with each WM_MOUSELEAVE, so OnMouseLeave clears the flag and the next
    // move asks again.
    if (!m_tracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_wnd, 0};
        ::TrackMouseEvent(&track);
        m_tracking = 1;
    }
    // The flags must be the left button alone: releasing it outside, or holding Shift or Ctrl as
    // well, cancels the close press.
    if (flags != MK_LBUTTON)
        m_closePressed = 0;
    int hotItem = -1, hotClose = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const RECT grown = GrownCloseRect(m_items[i]);
        // Tested before the tab around it, because a point on the close box makes both hot.
        if (::PtInRect(&grown, *point)) {
            hotClose = static_cast<int>(i);
            hotItem = static_cast<int>(i);
            break;
        }
        if (::PtInRect(&m_items[i].rect, *point)) {
            hotItem = static_cast<int>(i);
            break;
        }
    }
    if (hotItem < 0 && ::PtInRect(&m_stripButtonRect, *point))
        hotItem = static_cast<int>(m_items.size());
    // OnMouseLeave clears m_closeHot but keeps m_hotClose, so the second test catches a return to
    // the same close box.
    if (hotClose != m_hotClose || (hotClose >= 0) != (m_closeHot != 0)) {
        // Tabs may have been removed since the last move, so the old index is checked before use.
        if (m_hotClose >= 0 && m_hotClose < static_cast<int>(m_items.size())) {
            const RECT old = GrownCloseRect(m_items[static_cast<size_t>(m_hotClose)]);
            ::InvalidateRect(m_wnd, &old, FALSE);
        }
        m_hotClose = hotClose;
        m_closeHot = hotClose >= 0 ? 1 : 0;
        if (hotClose >= 0) {
            const RECT grown = GrownCloseRect(m_items[static_cast<size_t>(hotClose)]);
            ::InvalidateRect(m_wnd, &grown, FALSE);
        }
    }
    if (hotItem != m_hotItem) {
        m_hotItem = hotItem;
        InvalidateStrip();
    }
    return 0;
}

int CSkinTab::OnMouseLeave()
{
    // Leaving also drops a press under way, so a release after coming back reports nothing.
    m_hotItem = m_pressedClose = -1;
    m_tracking = m_closePressed = m_closeHot = m_stripPressed = 0;
    InvalidateStrip();
    return 0;
}

// TRUE keeps the press from the system control, so pressing a close box does not select its tab.
// FALSE lets it through with the point as it now stands.
BOOL CSkinTab::OnLButtonDown(UINT, POINT* point)
{
    const RECT strip = StripRect();
    if (!::PtInRect(&strip, *point))
        return FALSE;
    if (m_showStripButton && ::PtInRect(&m_stripButtonRect, *point)) {
        m_stripPressed = 1;
        ::SetTimer(m_wnd, kPressTimer, 500, nullptr);
        // Setting a timer under the same id restarts it, so each press gets its full time and an
        // earlier press's timer cannot end it.
        m_pressExpired = 0;
        return TRUE;
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const RECT grown = GrownCloseRect(m_items[i]);
        if (::PtInRect(&grown, *point)) {
            m_closePressed = 1;
            m_pressedClose = static_cast<int>(i);
            ::SetTimer(m_wnd, kPressTimer, 500, nullptr);
            m_pressExpired = 0;
            ::InvalidateRect(m_wnd, &grown, FALSE);
            return TRUE;
        }
        if (::PtInRect(&m_items[i].rect, *point)) {
            // Moves the point to the middle of the system's tab of the same index, so the system
            // selects the tab that was drawn there. A system tab from 56 to 84 and 0 to 28 gives
            // (70, 14).
            RECT own = {};
            ::SendMessageW(m_wnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&own));
            *point = POINT{(own.left + own.right) / 2, (own.top + own.bottom) / 2};
            return FALSE;
        }
    }
    // Elsewhere in the strip: moved off the control so that no tab is selected.
    RECT client = {};
    ::GetClientRect(m_wnd, &client);
    *point = POINT{client.right + 1, client.top - 1};
    return FALSE;
}

BOOL CSkinTab::OnLButtonUp(UINT, POINT point)
{
    const RECT strip = StripRect();
    if (!::PtInRect(&strip, point))
        return FALSE;
    // Posted, not sent: the parent acts after this method has returned, so a tab it removes in
    // answer cannot change the list while it is in use here.
    if (!m_pressExpired) {
        if (m_stripPressed)
            ::PostMessageW(NotifyTarget(), UWM_SKINTAB_BUTTON, reinterpret_cast<WPARAM>(m_wnd), 0);
        if (m_closePressed && m_pressedClose >= 0)
            ::PostMessageW(NotifyTarget(), UWM_SKINTAB_CLOSE_ITEM, reinterpret_cast<WPARAM>(m_wnd), m_pressedClose);
    }
    if (m_closePressed) {
        // The tab may have gone between press and release, so the index is checked again before
        // its box is repainted.
        if (m_pressedClose >= 0 && m_pressedClose < static_cast<int>(m_items.size())) {
            const RECT grown = GrownCloseRect(m_items[static_cast<size_t>(m_pressedClose)]);
            ::InvalidateRect(m_wnd, &grown, FALSE);
        }
        m_closePressed = 0;
        m_pressedClose = -1;
    }
    if (m_stripPressed) {
        m_stripPressed = 0;
        ::InvalidateRect(m_wnd, &m_stripButtonRect, FALSE);
    }
    return TRUE;
}

} // namespace SkinLib
