// Attaching skinned scroll bars to a window and the subclass procedure that computes, paints, hit-tests
// and tracks them, sending the window the same WM_HSCROLL and WM_VSCROLL messages the system bars would.

#include "skin/ScrollBarState.h"
#include "skin/SkinAccessors.h"
#include "skin/SkinConfig.h"
#include "skin/SkinScrollBar.h"
#include "skin/WndProcChain.h"

#include <algorithm>

namespace SkinLib {

namespace {

// The property under which WndProcChain is asked to find the previous procedure. It is separate
// from the record, so SkinScrollBarProc can still forward messages once the record is gone.
const wchar_t kPrevProcProperty[] = L"SkinLib.ScrollBarPrevProc";
// OnRepeatTimers consumes both ids, so a skinned window must not use them for timers of its own.
const UINT_PTR kRepeatDelayTimer = 60000;
const UINT_PTR kRepeatTimer = 60001;

void ApplyFrameChange(HWND wnd)
{
    ::SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Sets the window's style with the record's guard up, so that our own change is not taken for the program's.
void SetStyleGuarded(HWND wnd, LONG style)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state != nullptr)
        state->styleGuard = 1;
    ::SetWindowLongW(wnd, GWL_STYLE, style);
    // Setting the style sends messages to the window's procedure, which may have freed the record,
    // so it is looked up again before the guard is lowered.
    if ((state = GetScrollBarState(wnd)) != nullptr)
        state->styleGuard = 0;
}

// Runs the previous procedure with the scroll styles taken off, so that the system neither reserves nor
// paints its own bars. The procedure runs the program's code, which may take the skin off or destroy the
// window: the caller looks the record up again.
LRESULT CallWithoutScrollStyles(SkinScrollBarState* state, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied out of the record, which may no longer exist after the call below.
    const HWND wnd = state->wnd;
    const LONG style = ::GetWindowLongW(wnd, GWL_STYLE);
    const LONG scroll = style & (WS_HSCROLL | WS_VSCROLL);
    if (scroll != 0)
        SetStyleGuarded(wnd, style & ~scroll);
    const LRESULT result = ::CallWindowProcW(state->prevWndProc, wnd, message, wParam, lParam);
    // The style is read anew and only the scroll bits are added, so other style changes made by
    // the procedure survive.
    if (scroll != 0 && ::IsWindow(wnd))
        SetStyleGuarded(wnd, ::GetWindowLongW(wnd, GWL_STYLE) | scroll);
    return result;
}

void RepaintPart(SkinScrollBarState* state, int code)
{
    if (code != kPartNone)
        RepaintScrollBar(state, (code & kPartVertical) != 0);
}

// The new code is stored before either repaint, because PartState reads hotPart: the old part must
// already count as normal when its bar is drawn.
void SetHotPart(SkinScrollBarState* state, int code)
{
    if (state->hotPart == code)
        return;
    const int old = state->hotPart;
    state->hotPart = code;
    RepaintPart(state, old);
    RepaintPart(state, code);
}

// The pointer's offset along a bar from the bar's start, for a screen point.
int AlongBar(SkinScrollBarState* state, bool vertical, POINT screen)
{
    // The layout is in window coordinates, so the screen point is shifted by the window's corner
    // and then by the bar's start.
    RECT window = {};
    ::GetWindowRect(state->wnd, &window);
    const BarLayout layout = GetBarLayout(state, vertical);
    return vertical ? screen.y - window.top - layout.rect.top : screen.x - window.left - layout.rect.left;
}

// The casts to short keep the sign: on a monitor left of the primary one, a low word of 0xFFF6
// means -10, not 65526.
POINT MessagePoint()
{
    const DWORD position = ::GetMessagePos();
    return POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
}

// The window's handler runs the program's code, which may destroy the window or take its skin off and so
// free the record: the record as it is after the send, nullptr when it is gone.
SkinScrollBarState* SendScroll(HWND wnd, bool vertical, WORD code, WORD position)
{
    ::SendMessageW(wnd, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position), 0);
    return GetScrollBarState(wnd);
}

// Lists of combo boxes need their own treatment of the mouse capture, on button release and on
// loss of focus.
bool IsComboList(HWND wnd)
{
    return IsWindowClass(wnd, L"ComboLBox") || IsParentComboBox(wnd);
}

// The previous procedure first computes the client area as if there were no bars; the strips for
// the skinned bars are then cut from its result. GetBarLayout later finds the bars in exactly
// these strips.
LRESULT OnNcCalcSize(SkinScrollBarState* state, WPARAM wParam, LPARAM lParam)
{
    const HWND wnd = state->wnd;
    const LRESULT result = CallWithoutScrollStyles(state, WM_NCCALCSIZE, wParam, lParam);
    if ((state = GetScrollBarState(wnd)) == nullptr)
        return result;
    // Works for both forms of the message: when wParam is TRUE, lParam points to an
    // NCCALCSIZE_PARAMS, whose first member is this same rectangle.
    RECT* client = reinterpret_cast<RECT*>(lParam);
    const ScrollMetrics& metrics = GetScrollMetrics();
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(state->wnd, GWL_STYLE));
    // A strip is cut only if some client area remains: with bars 17 high, a client of 17 is left
    // whole and one of 18 keeps 1.
    if ((style & WS_HSCROLL) && client->bottom - client->top > metrics.horizontalHeight)
        client->bottom -= metrics.horizontalHeight;
    if ((style & WS_VSCROLL) && client->right - client->left > metrics.verticalWidth) {
        if (state->leftScrollBar)
            client->left += metrics.verticalWidth;
        else
            client->right -= metrics.verticalWidth;
    }
    return result;
}

// Keeps the part under the pointer highlighted. Bars without a usable range and points on disabled
// arrows end here, the rest goes on to the window's previous procedure.
LRESULT OnNcMouseMove(SkinScrollBarState* state, WPARAM wParam, LPARAM lParam)
{
    // A TrackMouseEvent request ends with the leave message it delivers, so it is made once and
    // again only after WM_NCMOUSELEAVE has cleared the flag.
    if (!state->leaveTracking && !state->tracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE | TME_NONCLIENT, state->wnd, HOVER_DEFAULT};
        state->leaveTracking = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    if (wParam == HTSIZE) {
        SetHotPart(state, kPartNone);
    } else if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
        const bool vertical = wParam == HTVSCROLL;
        if (!HasUsableRange(BarInfo(state, vertical)))
            return 0;
        bool onBar = false;
        bool barVertical = vertical;
        const int code = HitTestScreenPoint(
            state, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}, onBar, barVertical);
        if (code == kPartNone)
            return 0;
        SetHotPart(state, code);
    }
    return ::CallWindowProcW(state->prevWndProc, state->wnd, WM_NCMOUSEMOVE, wParam, lParam);
}

// Takes a press on a bar away from the system, whose default handling would run its own scroll
// loop. A thumb press records where it was grabbed; any other part scrolls once right away and
// starts the repeat. Capture then turns the following moves and the release into client messages,
// which SkinScrollBarProc routes to the tracking functions.
LRESULT OnNcLButtonDown(SkinScrollBarState* state, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam != HTHSCROLL && wParam != HTVSCROLL)
        return ::CallWindowProcW(state->prevWndProc, state->wnd, message, wParam, lParam);
    const bool vertical = wParam == HTVSCROLL;
    SCROLLINFO& info = BarInfo(state, vertical);
    if (!HasUsableRange(info))
        return 0;
    const POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    bool onBar = false;
    bool barVertical = vertical;
    const int code = HitTestScreenPoint(state, screen, onBar, barVertical);
    if (code == kPartNone)
        return 0;
    state->hotPart = code;
    // The low four bits name the part; kPartVertical, which lies outside them, names the bar.
    const int part = code & 0x0F;
    if (part == kPartThumb) {
        const BarLayout layout = GetBarLayout(state, vertical);
        state->pressedTrackPos = info.nPos;
        info.nTrackPos = info.nPos;
        // Where inside the thumb it was grabbed, so that it does not jump on the first move: a
        // press at 110 on a thumb starting at 97 gives 13.
        state->dragOffset = AlongBar(state, vertical, screen) - layout.thumbStart;
    } else {
        // SB_LINEUP and the page codes have the same values as their left and right counterparts,
        // so one set serves both bars.
        WORD scrollCode = SB_LINEUP;
        if (part == kPartSecondArrow)
            scrollCode = SB_LINEDOWN;
        else if (part == kPartTrackBefore)
            scrollCode = SB_PAGEUP;
        else if (part == kPartTrackAfter)
            scrollCode = SB_PAGEDOWN;
        // Low word the message, high word the scroll code; OnRepeatTimer reads the code back.
        state->repeatMessage = MAKELONG(vertical ? WM_VSCROLL : WM_HSCROLL, scrollCode);
        const HWND wnd = state->wnd;
        // The handler may have removed the skin or the window; then neither timer nor capture is
        // set up. Otherwise the rest continues with the record as it is now.
        if ((state = SendScroll(wnd, vertical, scrollCode, 0)) == nullptr)
            return 0;
        ::SetTimer(wnd, kRepeatDelayTimer, 400, nullptr);
    }
    state->pressedPart = code;
    state->tracking = 1;
    RepaintPart(state, code);
    ::SetCapture(state->wnd);
    return 0;
}

// For a held arrow or track it only notes whether the pointer is still on the pressed part; for
// the thumb it turns the pointer's place into a position and reports it.
void OnTrackingMouseMove(SkinScrollBarState* state)
{
    const bool vertical = (state->pressedPart & kPartVertical) != 0;
    const POINT screen = MessagePoint();
    if ((state->pressedPart & 0x0F) != kPartThumb) {
        bool onBar = false;
        bool barVertical = vertical;
        const int code = HitTestScreenPoint(state, screen, onBar, barVertical);
        // Off the pressed part the hot part becomes none, which draws the part as normal and makes
        // OnRepeatTimer pause until the pointer returns.
        SetHotPart(state, code == state->pressedPart ? code : kPartNone);
        return;
    }
    SCROLLINFO& info = BarInfo(state, vertical);
    const BarLayout layout = GetBarLayout(state, vertical);
    const int cell = GetScrollMetrics().cell;
    // The pixels the thumb can travel. With none left there is nothing to drag, and the return
    // below also avoids dividing by zero.
    const int free = layout.length - 2 * cell - layout.thumbLength;
    if (free <= 0)
        return;
    // Continuing with cell 17, grab offset 13 and 160 free pixels: a pointer at 150 gives 150 - 13
    // - 17 = 120, and for range 0..99 with page 20 the position is 120 * 80 / 160 = 60.
    const int offset = std::max(0, AlongBar(state, vertical, screen) - state->dragOffset - cell);
    int position = info.nMin;
    // The difference is taken in 64 bits because it can overflow an int; for such a range the
    // position stays at nMin.
    if (static_cast<long long>(info.nMax) - info.nMin <= 0x7FFFFFFE) {
        position += ::MulDiv(std::min(offset, free), info.nMax - info.nMin - static_cast<int>(info.nPage) + 1, free);
    }
    // Moves that do not reach another position send nothing.
    if (position != info.nTrackPos) {
        // Stored before the send, so that a handler asking for SIF_TRACKPOS gets the full value;
        // the message carries only its low 16 bits. The thumb itself is drawn from nPos and so
        // follows once the handler sets the position.
        info.nTrackPos = position;
        state->pressedTrackPos = position;
        SendScroll(state->wnd, vertical, static_cast<WORD>(state->richEdit ? SB_THUMBPOSITION : SB_THUMBTRACK),
                   static_cast<WORD>(position));
    }
}

// Ends a press: gives up the capture, sends the closing scroll messages and only then clears the
// tracking fields.
void OnTrackingButtonUp(SkinScrollBarState* state)
{
    // These copies are taken up front because releasing the capture and each send run the window's
    // code, after which the record may be gone.
    const HWND wnd = state->wnd;
    const bool vertical = (state->pressedPart & kPartVertical) != 0;
    const int part = state->pressedPart & 0x0F;
    const WORD trackPos = static_cast<WORD>(state->pressedTrackPos);
    bool release = true;
    // A combo box's list keeps the capture after a scroll, except for a ComboLBox whose parent is
    // a ComboBox with both low style bits set, which is CBS_DROPDOWNLIST.
    if (IsComboList(wnd)) {
        const HWND parent = ::GetParent(wnd);
        release = IsWindowClass(wnd, L"ComboLBox") && IsWindowClass(parent, L"ComboBox") &&
            (::GetWindowLongW(parent, GWL_STYLE) & 3) == 3;
    }
    // Losing the capture sends WM_CAPTURECHANGED to the window's own handler.
    if (release)
        ::ReleaseCapture();
    if (part == kPartThumb) {
        // A drag ends with two messages, the final position and then SB_ENDSCROLL; the other parts
        // send only the latter. Each send can lose the record.
        if (SendScroll(wnd, vertical, SB_THUMBPOSITION, trackPos) == nullptr)
            return;
        if ((state = SendScroll(wnd, vertical, SB_ENDSCROLL, 0)) == nullptr)
            return;
        bool onBar = false;
        bool barVertical = vertical;
        // After a drag the pointer may rest anywhere, so the highlight is worked out again from
        // where it is.
        state->hotPart = HitTestScreenPoint(state, MessagePoint(), onBar, barVertical);
    } else {
        ::KillTimer(wnd, kRepeatDelayTimer);
        ::KillTimer(wnd, kRepeatTimer);
        if ((state = SendScroll(wnd, vertical, SB_ENDSCROLL, 0)) == nullptr)
            return;
    }
    // Cleared only after the sends, so that the window's handlers could still read the tracking
    // position while they dealt with the last messages.
    state->pressedPart = kPartNone;
    state->dragOffset = 0;
    state->repeatMessage = 0;
    state->tracking = 0;
    state->pressedTrackPos = 0;
    BarInfo(state, vertical).nTrackPos = 0;
    RepaintScrollBar(state, vertical);
}

// One tick of the repeat: it stops for good when nothing is pressed or a paged thumb has arrived,
// and otherwise sends the stored scroll code again.
void OnRepeatTimer(SkinScrollBarState* state)
{
    if (state->pressedPart == kPartNone) {
        ::KillTimer(state->wnd, kRepeatTimer);
        return;
    }
    // The pointer has left the pressed part: this tick is skipped, but the timer keeps running so
    // that scrolling resumes when it comes back.
    if (state->pressedPart != state->hotPart)
        return;
    const bool vertical = (state->pressedPart & kPartVertical) != 0;
    const WORD code = HIWORD(state->repeatMessage);
    // Paging ends once the thumb reaches the pointer; otherwise it would run on past the place the
    // user is holding. With the pointer at 50, paging up goes on while the thumb starts beyond 50.
    if (code == SB_PAGEUP || code == SB_PAGEDOWN) {
        const BarLayout layout = GetBarLayout(state, vertical);
        const int along = AlongBar(state, vertical, [] {
            POINT cursor = {};
            ::GetCursorPos(&cursor);
            return cursor;
        }());
        const bool reached =
            code == SB_PAGEUP ? along >= layout.thumbStart : along <= layout.thumbStart + layout.thumbLength;
        // Without a thumb there is nothing to arrive, so the repeat goes on.
        if (layout.thumbLength > 0 && reached) {
            ::KillTimer(state->wnd, kRepeatTimer);
            return;
        }
    }
    SendScroll(state->wnd, vertical, code, 0);
}

// A press's repeat: the first after a longer delay, the others at the repeat's pace. False for the
// window's own timers.
bool OnRepeatTimers(SkinScrollBarState* state, WPARAM id)
{
    // The first tick comes 400 ms after the press and swaps this timer for the 50 ms one without
    // scrolling itself.
    if (id == kRepeatDelayTimer) {
        ::KillTimer(state->wnd, kRepeatDelayTimer);
        ::SetTimer(state->wnd, kRepeatTimer, 50, nullptr);
        return true;
    }
    if (id == kRepeatTimer) {
        OnRepeatTimer(state);
        return true;
    }
    return false;
}

// The window paints its frame with the bars' styles off, then the bars are painted over it; its painting
// may have detached them.
LRESULT OnNcPaint(HWND wnd, SkinScrollBarState* state, WPARAM wParam, LPARAM lParam)
{
    if (!::IsWindowVisible(wnd))
        return 0;
    const LRESULT result = CallWithoutScrollStyles(state, WM_NCPAINT, wParam, lParam);
    // Looked up again because the window's own painting may have freed the record passed in.
    if ((state = GetScrollBarState(wnd)) != nullptr)
        RepaintScrollBars(state);
    return result;
}

// The size box's and the bars' hit codes for the screen point in `lParam`; HTNOWHERE elsewhere, where the
// window's own procedure answers.
LRESULT HitTestBars(SkinScrollBarState* state, LPARAM lParam)
{
    const POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT window = {};
    ::GetWindowRect(state->wnd, &window);
    const POINT point = {screen.x - window.left, screen.y - window.top};
    const RECT box = GetSizeBoxRect(state);
    if (::PtInRect(&box, point))
        return HTSIZE;
    // These codes decide what follows: the system puts them into the wParam of the non-client
    // mouse messages, where OnNcMouseMove and OnNcLButtonDown look for HTVSCROLL and HTHSCROLL.
    for (bool vertical : {true, false}) {
        const BarLayout layout = GetBarLayout(state, vertical);
        if (layout.shown && ::PtInRect(&layout.rect, point))
            return vertical ? HTVSCROLL : HTHSCROLL;
    }
    return HTNOWHERE;
}

// Watches for the program moving the vertical bar to the other side. Changes made under the guard
// are the skin's own and are not passed on to the window.
LRESULT OnStyleChanged(SkinScrollBarState* state, WPARAM wParam, LPARAM lParam)
{
    if (state->styleGuard)
        return 0;
    if (wParam == static_cast<WPARAM>(GWL_EXSTYLE)) {
        const STYLESTRUCT* styles = reinterpret_cast<const STYLESTRUCT*>(lParam);
        const int left = (styles->styleNew & WS_EX_LEFTSCROLLBAR) != 0 ? 1 : 0;
        if (left != state->leftScrollBar) {
            state->leftScrollBar = left;
            // The strip has to move to the other edge, which takes a new WM_NCCALCSIZE.
            ApplyFrameChange(state->wnd);
        }
    }
    return ::CallWindowProcW(state->prevWndProc, state->wnd, WM_STYLECHANGED, wParam, lParam);
}

} // namespace

bool HasSkinScrollBars(HWND wnd)
{
    return GetScrollBarState(wnd) != nullptr;
}

// Takes over the current values of the system's bars, subclasses the window and attaches the
// record. Returns false, with the window left as it was, for an invalid window, one already
// skinned, a missing sprite or a failed property.
bool AttachSkinScrollBars(HWND wnd)
{
    if (!::IsWindow(wnd)) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (GetScrollBarState(wnd) != nullptr)
        return false;
    std::shared_ptr<Gdiplus::Bitmap> image = CSkinConfig::GetInstance()->GetImage(kImageScrollBack);
    // Without the sprite there is nothing to draw the bars with: the system keeps them.
    if (!image || GetScrollMetrics().cell <= 0)
        return false;
    auto* state = new SkinScrollBarState();
    state->wnd = wnd;
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(wnd, GWL_STYLE));
    state->horz.cbSize = state->vert.cbSize = sizeof(SCROLLINFO);
    state->horz.fMask = state->vert.fMask = SIF_ALL;
    // Only bars that are showing have their values read from the system, so that the skinned bar
    // starts where the system's stood.
    if (style & WS_HSCROLL)
        RealScroll::GetScrollInfo(wnd, SB_HORZ, &state->horz);
    if (style & WS_VSCROLL)
        RealScroll::GetScrollInfo(wnd, SB_VERT, &state->vert);
    state->leftScrollBar = (::GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0 ? 1 : 0;
    state->image = image;
    state->backBitmap = CreateScrollBackBitmap(image.get());
    // Installed before the property is set: until then SkinScrollBarProc finds no record and
    // simply forwards. If setting the property fails, the steps are undone in reverse.
    state->prevWndProc = WndProcChain::Install(wnd, SkinScrollBarProc, kPrevProcProperty);
    state->richEdit = IsWindowClass(wnd, L"RichEdit20A") || IsWindowClass(wnd, L"RichEdit20W");
    if (!::SetPropW(wnd, kScrollStateProperty, state)) {
        WndProcChain::Remove(wnd, SkinScrollBarProc, state->prevWndProc, kPrevProcProperty);
        ::DeleteObject(state->backBitmap);
        delete state;
        return false;
    }
    // Has the client area computed again, now by OnNcCalcSize with the skinned strips.
    ApplyFrameChange(wnd);
    return true;
}

// Gives the window back to the system's bars. The values are copied first, then the procedure, the
// property and the record go, and only then does the system receive the values. Returns false if
// there was no record.
bool DetachSkinScrollBars(HWND wnd)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return false;
    SCROLLINFO horz = state->horz;
    SCROLLINFO vert = state->vert;
    // The tracking position is left out, as it matters only during a drag.
    horz.fMask = vert.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const int arrows = state->disabledArrows;
    WndProcChain::Remove(wnd, SkinScrollBarProc, state->prevWndProc, kPrevProcProperty);
    ::RemovePropW(wnd, kScrollStateProperty);
    if (state->backBitmap != nullptr)
        ::DeleteObject(state->backBitmap);
    delete state;
    if (::IsWindow(wnd)) {
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(wnd, GWL_STYLE));
        if (style & WS_VSCROLL)
            RealScroll::SetScrollInfo(wnd, SB_VERT, &vert, TRUE);
        if (style & WS_HSCROLL)
            RealScroll::SetScrollInfo(wnd, SB_HORZ, &horz, TRUE);
        // The two bits of each bar are unpacked again: a field of 12 disables both vertical arrows
        // and, as its low bits are 0, enables the horizontal ones.
        if (style & WS_VSCROLL)
            RealScroll::EnableScrollBar(wnd, SB_VERT, static_cast<UINT>((arrows >> 2) & ESB_DISABLE_BOTH));
        if (style & WS_HSCROLL)
            RealScroll::EnableScrollBar(wnd, SB_HORZ, static_cast<UINT>(arrows & ESB_DISABLE_BOTH));
        ApplyFrameChange(wnd);
    }
    return true;
}

// The window's procedure while it is skinned. Cases that return have dealt with the message; those
// that break let it go on to the previous procedure.
LRESULT CALLBACK SkinScrollBarProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    // The record can be gone while this procedure is still called, so the previous one is found
    // through its own property.
    if (state == nullptr)
        return WndProcChain::Forward(wnd, message, wParam, lParam, kPrevProcProperty);
    switch (message) {
    case WM_NCCALCSIZE:
        return OnNcCalcSize(state, wParam, lParam);
    case WM_NCPAINT:
        return OnNcPaint(wnd, state, wParam, lParam);
    case WM_NCHITTEST:
        if (const LRESULT hit = HitTestBars(state, lParam); hit != HTNOWHERE)
            return hit;
        break;
    case WM_NCMOUSEMOVE:
        return OnNcMouseMove(state, wParam, lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        return OnNcLButtonDown(state, message, wParam, lParam);
    case WM_MOUSEMOVE:
        // Captured moves arrive as client messages. Without the left button held they are ordinary
        // moves and go to the window.
        if (state->tracking && (wParam & MK_LBUTTON)) {
            OnTrackingMouseMove(state);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (state->tracking) {
            OnTrackingButtonUp(state);
            return 0;
        }
        break;
    case WM_TIMER:
        if (OnRepeatTimers(state, wParam))
            return 0;
        break;
    case WM_NCMOUSELEAVE:
        state->leaveTracking = 0;
        // During a press the tracking functions decide the hot part, so leaving the frame must not
        // clear it.
        if (!state->tracking)
            SetHotPart(state, kPartNone);
        // The window's own non-client tracking (a skinned dialog frame's) ends with the same leave.
        break;
    case WM_KILLFOCUS:
        // OnTrackingButtonUp may have left the capture with the list; losing the focus gives it
        // up.
        if (IsComboList(wnd))
            ::ReleaseCapture();
        break;
    case WM_STYLECHANGED:
        return OnStyleChanged(state, wParam, lParam);
    case WM_NCDESTROY: {
        // The previous procedure sees the last message while the record still exists. Detaching
        // comes after it, and the property holding the previous procedure goes last, since
        // forwarding depends on it.
        const LRESULT result = ::CallWindowProcW(state->prevWndProc, wnd, message, wParam, lParam);
        DetachSkinScrollBars(wnd);
        ::RemovePropW(wnd, kPrevProcProperty);
        return result;
    }
    default:
        break;
    }
    return ::CallWindowProcW(state->prevWndProc, wnd, message, wParam, lParam);
}

} // namespace SkinLib
