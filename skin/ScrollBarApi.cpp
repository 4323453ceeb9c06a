// The detours of the eight USER32 scroll-bar functions: a window with skinned bars is served from its
// record, any other window by the system function, reached through the hook's trampoline.

#include "skin/InlineHook.h"
#include "skin/ScrollBarMerge.h"
#include "skin/ScrollBarState.h"
#include "skin/SkinScrollBar.h"

#include <array>
#include <cstring>
#include <memory>

namespace SkinLib {

namespace {

using SetScrollInfoFn = int(WINAPI*)(HWND, int, LPCSCROLLINFO, BOOL);
using GetScrollInfoFn = BOOL(WINAPI*)(HWND, int, LPSCROLLINFO);
using SetScrollPosFn = int(WINAPI*)(HWND, int, int, BOOL);
using GetScrollPosFn = int(WINAPI*)(HWND, int);
using SetScrollRangeFn = BOOL(WINAPI*)(HWND, int, int, int, BOOL);
using GetScrollRangeFn = BOOL(WINAPI*)(HWND, int, LPINT, LPINT);
using ShowScrollBarFn = BOOL(WINAPI*)(HWND, int, BOOL);
using EnableScrollBarFn = BOOL(WINAPI*)(HWND, UINT, UINT);

// The system functions; while the detours are in place, their trampolines.
struct RealFunctions {
    // Until Install swaps in trampolines, the slots hold the plain imports, so a call through
    // Real() works whether or not the detours are in place.
    SetScrollInfoFn setScrollInfo = ::SetScrollInfo;
    GetScrollInfoFn getScrollInfo = ::GetScrollInfo;
    SetScrollPosFn setScrollPos = ::SetScrollPos;
    GetScrollPosFn getScrollPos = ::GetScrollPos;
    SetScrollRangeFn setScrollRange = ::SetScrollRange;
    GetScrollRangeFn getScrollRange = ::GetScrollRange;
    ShowScrollBarFn showScrollBar = ::ShowScrollBar;
    EnableScrollBarFn enableScrollBar = ::EnableScrollBar;
};

// Built on first use, so it is ready whatever order the program's globals are constructed in.
RealFunctions& Real()
{
    static RealFunctions functions;
    return functions;
}

// One row of Install's table. `name` is both the export looked up in USER32 and the start of the
// error text; `real` points at the RealFunctions slot that receives the trampoline.
struct DetourEntry {
    const char* name;
    void* detour;
    void** real;
};

// Slot i belongs to row i of Install's table. The slots are empty before Install and again after
// Remove or a failed Install.
std::array<std::unique_ptr<InlineHook>, 8> g_hooks;
bool g_installed = false;
std::wstring g_lastError;

// Every value but SB_HORZ gives the vertical style, so callers must pass only SB_HORZ or SB_VERT.
DWORD BarStyle(int bar)
{
    return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

// SB_CTL and SB_BOTH fail here: a record keeps one SCROLLINFO for each of the window's two bars,
// and the single-bar functions need to know which one is meant.
bool IsWindowBar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

// Sets or clears style bits without the window's own style handling reacting; true when they changed.
bool SetScrollStyle(SkinScrollBarState* state, DWORD bits, bool set)
{
    const LONG style = ::GetWindowLongW(state->wnd, GWL_STYLE);
    const LONG newStyle = set ? (style | static_cast<LONG>(bits)) : (style & ~static_cast<LONG>(bits));
    if (newStyle == style)
        return false;
    // SetWindowLongW sends WM_STYLECHANGED before it returns; with the guard up, OnStyleChanged
    // drops that message instead of passing it to the window's procedure.
    state->styleGuard = 1;
    ::SetWindowLongW(state->wnd, GWL_STYLE, newStyle);
    state->styleGuard = 0;
    return true;
}

// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, which is where OnNcCalcSize reserves or
// gives back the bar's strip. The other flags keep size, place, order and activation as they are.
void ApplyFrameChange(HWND wnd)
{
    ::SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Visibility is read from the window's style bit, the one SetScrollStyle changes, so there is no
// second flag to keep in step.
bool IsBarShown(SkinScrollBarState* state, int bar)
{
    return (::GetWindowLongW(state->wnd, GWL_STYLE) & static_cast<LONG>(BarStyle(bar))) != 0;
}

} // namespace

namespace RealScroll {

// Reaches the system's own bar without the record lookup of HookedSetScrollInfo. Detaching uses it
// to hand the stored values back.
int SetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    return Real().setScrollInfo(wnd, bar, info, redraw);
}

BOOL GetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info)
{
    return Real().getScrollInfo(wnd, bar, info);
}

BOOL EnableScrollBar(HWND wnd, UINT bar, UINT arrows)
{
    return Real().enableScrollBar(wnd, bar, arrows);
}

} // namespace RealScroll

// Merges the given values into the record, then brings the style bit, the frame and the painted
// bar into line with the result. A visibility change goes through a frame change, any other change
// through a direct repaint.
int WINAPI HookedSetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().setScrollInfo(wnd, bar, info, redraw);
    if (!IsWindowBar(bar) || info == nullptr)
        return 0;
    redraw = redraw && ::IsWindowVisible(wnd);
    const bool vertical = bar == SB_VERT;
    const bool wasShown = IsBarShown(state, bar);
    // A page or position alone cannot bring back a hidden bar; only a call that carries a range
    // gets past this point.
    if (!(info->fMask & SIF_RANGE) && !wasShown)
        return 0;
    SCROLLINFO& stored = BarInfo(state, vertical);
    // The merge writes into `stored` itself, so the lines below already read the new values.
    // `wasShown` is the visibility it keeps when the mask has neither range nor page.
    const ScrollMerge merge = MergeScrollInfo(stored, *info, wasShown);
    if (merge.changed || (info->fMask & SIF_DISABLENOSCROLL)) {
        // With SIF_DISABLENOSCROLL a bar that has nothing to scroll stays visible with both arrows
        // disabled instead of vanishing. This runs even when the merge changed nothing, because
        // the arrows may still have to follow.
        if (info->fMask & SIF_DISABLENOSCROLL) {
            const bool show = merge.show || wasShown;
            // Range 0..9 with page 10 is empty, as 9 < 10; range 0..10 with page 10 still has one
            // step to scroll.
            const bool empty = stored.nMax - stored.nMin < static_cast<int>(stored.nPage);
            // Both bars share one field: bits 0 and 1 are the horizontal arrows, bits 2 and 3 the
            // vertical ones. An empty vertical bar thus stores 3 << 2 = 12 and leaves the
            // horizontal bits alone.
            const int shift = vertical ? 2 : 0;
            state->disabledArrows =
                (state->disabledArrows & ~(ESB_DISABLE_BOTH << shift)) | ((empty ? ESB_DISABLE_BOTH : 0) << shift);
            if (SetScrollStyle(state, BarStyle(bar), show))
                ApplyFrameChange(wnd);
        } else if (merge.show != wasShown) {
            // The frame change recomputes the client area and has the frame painted anew, so this
            // path returns before the direct repaint.
            SetScrollStyle(state, BarStyle(bar), merge.show);
            ApplyFrameChange(wnd);
            return merge.reportedPos;
        }
        if (redraw && IsBarShown(state, bar))
            RepaintScrollBar(state, vertical);
        return stored.nPos;
    }
    return merge.reportedPos;
}

// Copies just the fields named in the mask and leaves the others as the caller had them. The
// result is TRUE when at least one was copied, so an empty mask gives FALSE.
BOOL WINAPI HookedGetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().getScrollInfo(wnd, bar, info);
    if (info == nullptr || info->cbSize != sizeof(SCROLLINFO) || !IsWindowBar(bar))
        return FALSE;
    const SCROLLINFO& stored = BarInfo(state, bar == SB_VERT);
    BOOL copied = FALSE;
    if (info->fMask & SIF_PAGE) {
        info->nPage = stored.nPage;
        copied = TRUE;
    }
    if (info->fMask & SIF_POS) {
        info->nPos = stored.nPos;
        copied = TRUE;
    }
    // During a thumb drag this is the full 32-bit position; the scroll message itself has room for
    // only 16 bits of it.
    if (info->fMask & SIF_TRACKPOS) {
        info->nTrackPos = stored.nTrackPos;
        copied = TRUE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = stored.nMin;
        info->nMax = stored.nMax;
        copied = TRUE;
    }
    return copied;
}

int WINAPI HookedSetScrollPos(HWND wnd, int bar, int pos, BOOL redraw)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().setScrollPos(wnd, bar, pos, redraw);
    if (!IsWindowBar(bar))
        return 0;
    SCROLLINFO& stored = BarInfo(state, bar == SB_VERT);
    // Saved before the overwrite, because the caller is owed the position from before the call.
    const int previous = stored.nPos;
    stored.nPos = pos;
    if (redraw)
        RepaintScrollBar(state, bar == SB_VERT);
    return previous;
}

int WINAPI HookedGetScrollPos(HWND wnd, int bar)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().getScrollPos(wnd, bar);
    return IsWindowBar(bar) ? BarInfo(state, bar == SB_VERT).nPos : 0;
}

BOOL WINAPI HookedSetScrollRange(HWND wnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().setScrollRange(wnd, bar, minPos, maxPos, redraw);
    if (!IsWindowBar(bar))
        return FALSE;
    SCROLLINFO& stored = BarInfo(state, bar == SB_VERT);
    stored.nMin = minPos;
    stored.nMax = maxPos;
    // A range of 0..0 hides the bar, any other range leaves its visibility alone. The style change
    // stands last in the condition so that it runs only for the empty range, and the frame is
    // recomputed only if the bit was really set.
    if (minPos == 0 && maxPos == 0 && SetScrollStyle(state, BarStyle(bar), false))
        ApplyFrameChange(wnd);
    if (redraw)
        RepaintScrollBar(state, bar == SB_VERT);
    return TRUE;
}

BOOL WINAPI HookedGetScrollRange(HWND wnd, int bar, LPINT minPos, LPINT maxPos)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().getScrollRange(wnd, bar, minPos, maxPos);
    if (!IsWindowBar(bar))
        return FALSE;
    const SCROLLINFO& stored = BarInfo(state, bar == SB_VERT);
    // Either pointer may be null when the caller wants just one end of the range.
    if (minPos != nullptr)
        *minPos = stored.nMin;
    if (maxPos != nullptr)
        *maxPos = stored.nMax;
    return TRUE;
}

BOOL WINAPI HookedShowScrollBar(HWND wnd, int bar, BOOL show)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().showScrollBar(wnd, bar, show);
    // With SB_CTL the window is itself a scroll bar control, so showing the bar means showing the
    // window.
    if (bar == SB_CTL) {
        ::ShowWindow(wnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    // Both bits are gathered first, so that SB_BOTH costs one style write and one frame change. An
    // unknown bar value leaves no bits and changes nothing.
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        bits |= WS_VSCROLL;
    if (bits != 0 && SetScrollStyle(state, bits, show != FALSE))
        ApplyFrameChange(wnd);
    return TRUE;
}

// Updates the arrow bits of one bar or, with SB_BOTH, of each in turn, repaints those that are
// visible and returns TRUE only if some bit changed.
BOOL WINAPI HookedEnableScrollBar(HWND wnd, UINT bar, UINT arrows)
{
    SkinScrollBarState* state = GetScrollBarState(wnd);
    if (state == nullptr)
        return Real().enableScrollBar(wnd, bar, arrows);
    if (bar == SB_CTL)
        return FALSE;
    BOOL changed = FALSE;
    for (int barIndex : {SB_HORZ, SB_VERT}) {
        if (bar != static_cast<UINT>(barIndex) && bar != SB_BOTH)
            continue;
        const int shift = barIndex == SB_VERT ? 2 : 0;
        const int old = (state->disabledArrows >> shift) & ESB_DISABLE_BOTH;
        // Disabling adds up and only ESB_ENABLE_BOTH clears: with the first arrow already off (1),
        // a call with ESB_DISABLE_RTDN (2) gives 3, both off.
        const int now = arrows == ESB_ENABLE_BOTH ? 0 : (old | static_cast<int>(arrows & ESB_DISABLE_BOTH));
        if (now != old) {
            state->disabledArrows = (state->disabledArrows & ~(ESB_DISABLE_BOTH << shift)) | (now << shift);
            changed = TRUE;
            if (IsBarShown(state, barIndex))
                RepaintScrollBar(state, barIndex == SB_VERT);
        }
    }
    return changed;
}

namespace ScrollBarDetours {

// Works in three passes: create all hooks, publish all trampolines, then enable the jumps. It is
// all or nothing: a failure in any pass leaves no detour behind and its reason in LastError.
bool Install()
{
    if (g_installed)
        return true;
    RealFunctions& real = Real();
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    const DetourEntry entries[8] = {
        {"SetScrollInfo", reinterpret_cast<void*>(HookedSetScrollInfo), reinterpret_cast<void**>(&real.setScrollInfo)},
        {"GetScrollInfo", reinterpret_cast<void*>(HookedGetScrollInfo), reinterpret_cast<void**>(&real.getScrollInfo)},
        {"SetScrollPos", reinterpret_cast<void*>(HookedSetScrollPos), reinterpret_cast<void**>(&real.setScrollPos)},
        {"GetScrollPos", reinterpret_cast<void*>(HookedGetScrollPos), reinterpret_cast<void**>(&real.getScrollPos)},
        {"SetScrollRange", reinterpret_cast<void*>(HookedSetScrollRange),
         reinterpret_cast<void**>(&real.setScrollRange)},
        {"GetScrollRange", reinterpret_cast<void*>(HookedGetScrollRange),
         reinterpret_cast<void**>(&real.getScrollRange)},
        {"ShowScrollBar", reinterpret_cast<void*>(HookedShowScrollBar), reinterpret_cast<void**>(&real.showScrollBar)},
        {"EnableScrollBar", reinterpret_cast<void*>(HookedEnableScrollBar),
         reinterpret_cast<void**>(&real.enableScrollBar)},
    };
    for (auto& hook : g_hooks)
        hook = std::make_unique<InlineHook>();
    for (int index = 0; index < 8; ++index) {
        void* exported =
            user32 != nullptr ? reinterpret_cast<void*>(::GetProcAddress(user32, entries[index].name)) : nullptr;
        // Wine exports SetScrollInfo, ShowScrollBar and EnableScrollBar as jump stubs into win32u, and its
        // own list boxes and edit boxes call the win32u functions directly: the hook goes on the
        // destination, so those calls reach the detour too.
        void* target = FollowJumpStubs(exported);
        // At this stage no jump is written and Real() is untouched, so dropping the hooks undoes
        // everything. The error text is copied first, because it comes from a hook about to be
        // destroyed.
        if (!g_hooks[index]->Create(target, entries[index].detour)) {
            g_lastError = std::wstring(entries[index].name, entries[index].name + std::strlen(entries[index].name)) +
                L": " + g_hooks[index]->Error();
            for (auto& hook : g_hooks)
                hook.reset();
            return false;
        }
    }
    // The trampolines take over as the system functions before any jump is written, so that a detour
    // entered the moment its jump appears already finds them.
    for (int index = 0; index < 8; ++index)
        *entries[index].real = g_hooks[index]->Trampoline();
    for (auto& hook : g_hooks) {
        // Earlier hooks of this loop may already be active, so a failure here needs the full
        // Remove, which leaves the error text in place.
        if (!hook->Enable()) {
            g_lastError = L"a scroll-bar function cannot be patched: " + hook->Error();
            Remove();
            return false;
        }
    }
    g_installed = true;
    g_lastError.clear();
    return true;
}

// The order matters: first the jumps go, then Real() returns to the system functions, and last the
// hooks that supplied the trampolines are dropped.
void Remove()
{
    for (auto& hook : g_hooks) {
        if (hook)
            hook->Disable();
    }
    // Were this done while a jump was still in place, a detour passing a call on would land in
    // itself again without end.
    Real() = RealFunctions();
    for (auto& hook : g_hooks)
        hook.reset();
    g_installed = false;
}

bool IsInstalled()
{
    return g_installed;
}

const std::wstring& LastError()
{
    return g_lastError;
}

} // namespace ScrollBarDetours

} // namespace SkinLib
