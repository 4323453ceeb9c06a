#pragma once

// CSubClassWnd: the skin object of one window. It replaces the window's procedure with SkinWindowProc,
// keeps the previous one, and turns the messages it cares about into calls of its virtual operations;
// what it does not handle goes on to the previous procedure, so the standard control keeps working under
// its new painting. SubClassMap finds the object of a window: for the common procedure, for a parent
// that reflects its children's notifications to them, and for UI code through the style settings.
// Everything here runs on the UI thread.

#include "framework/CString.h"
#include "framework/DC.h"

#include <windows.h>
// <windowsx.h> defines SubclassWindow as a macro of two arguments; it is read here first and the macro
// dropped, so that the member of that name below works in files that include both.
#include <windowsx.h>
#undef SubclassWindow

#include <cstddef>

namespace SkinLib {

class CSubClassWnd {
public:
    CSubClassWnd();
    // Unsubclasses the window when the object is still attached to it.
    virtual ~CSubClassWnd();

    CSubClassWnd(const CSubClassWnd&) = delete;
    CSubClassWnd& operator=(const CSubClassWnd&) = delete;

    virtual Win32xx::CString GetClassName();
    // Handlers of the base window procedure: non-zero marks the message handled.
    virtual int OnEraseBkgnd(Win32xx::CDC* dc);
    virtual int OnSize(UINT type, int cx, int cy);
    virtual int OnMouseMove(UINT flags, POINT* point);
    virtual int OnMouseHover(UINT flags, POINT* point);
    virtual int OnMouseLeave();
    virtual int OnPaint();
    virtual void OnWinIniChange(WPARAM wParam, LPARAM lParam);
    virtual void SetHwnd(HWND wnd);
    // Replaces the window's scroll bars by skinned ones; the result is kept.
    virtual int AttachScrollBars();
    virtual void OnSubclassed(HWND wnd);
    virtual void DetachScrollBars();
    virtual void OnUnsubclassed();
    // Around the theme manager's removal of the object at WM_NCDESTROY.
    virtual void OnDetaching();
    virtual void OnDetached();
    virtual BOOL IsSkinEnabled();
    // Switches the skin on or off (the window is repainted); off, every message goes straight to the
    // previous procedure.
    virtual void EnableSkin(BOOL enable);
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A notification the parent reflected to this window; non-zero when handled.
    virtual LRESULT OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // With a window: FALSE when this object is attached already or `wnd` is not a window; otherwise the
    // window gets the common procedure (unless it has a skin object already) and TRUE. With null: the
    // object lets go of its window, TRUE.
    BOOL SubclassWindow(HWND wnd);

    HWND GetHwnd() const { return m_wnd; }
    CSubClassWnd* GetParentSkinObject() const;
    // The skin object of the nearest "#32770" ancestor; null without one.
    CSubClassWnd* GetDialogSkinObject() const;
    // FALSE when there is no window or the style stays the same.
    BOOL ModifyStyle(DWORD remove, DWORD add);
    // The client rectangle, never inverted; false when it holds no pixels (nothing to paint).
    bool GetClientRectNormalized(RECT* rect) const;
    // The window text, up to 1023 characters.
    Win32xx::CString GetWindowText() const;

    // Takes the object off its window: scroll bars detached, previous procedure back, map entry erased.
    static void Unsubclass(CSubClassWnd* object);

protected:
    LRESULT CallPrevWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_wnd;
    WNDPROC m_prevWndProc;
    int m_skinEnabled;
    int m_skinScrollBars;

private:
    friend LRESULT CALLBACK SkinWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// Base of every skinned child control.
class CSkinCtrl : public CSubClassWnd {
public:
    CSkinCtrl();

    virtual int OnDrawItem(DRAWITEMSTRUCT* item);
    // Copies the part of the dialog's background under this control to (0, 0) of `dc`.
    void DrawParentBackground(Win32xx::CDC* dc);
    // WM_DRAWITEM goes to OnDrawItem; WM_CTLCOLORSTATIC gets a transparent background and the skin's
    // client brush.
    LRESULT OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CSubClassWnd* m_dialogObject;
};

// The common procedure of every skinned window.
LRESULT CALLBACK SkinWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// The process-wide map from window to the skin object subclassing it. It does not own the objects.
namespace SubClassMap {

CSubClassWnd* Find(HWND wnd);
void Set(HWND wnd, CSubClassWnd* object);
void Erase(HWND wnd);
size_t Count();

} // namespace SubClassMap

} // namespace SkinLib
