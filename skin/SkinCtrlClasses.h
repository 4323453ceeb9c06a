#pragma once

// The small skin classes of list-type and other standard controls. They add no painting of their own:
// they take part in the skin map and give their window skinned scroll bars (except the spin button,
// which only hides itself inside a tab control).

#include "skin/SubClassWnd.h"

namespace SkinLib {

// Base of the classes whose windows get skinned scroll bars as soon as they are subclassed.
class CSkinScrollingCtrl : public CSkinCtrl {
public:
    void OnSubclassed(HWND wnd) override;
};

// The window that shows an opened resource ("VqOpenResWnd").
class CSkinVqDocView : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinVqDocView"; }
};

class CSkinComboboxex : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinComboboxex"; }
};

class CSkinRichedit : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinRichedit"; }
};

class CSkinListbox : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinListbox"; }
};

class CSkinTreeview : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinTreeview"; }
};

class CSkinListview : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinListview"; }
};

// The drop-down list of a combo box ("ComboLBox").
class CSkinCombolbox : public CSkinScrollingCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinCombolbox"; }
};

// An up-down control. Inside a tab control (its scroll arrows) it hides and disables itself whenever it
// is placed, so the tab control's arrows never show.
class CSkinSpinButton : public CSkinCtrl {
public:
    Win32xx::CString GetClassName() override { return L"CSkinSpinButton"; }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

} // namespace SkinLib
