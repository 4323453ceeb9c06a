#pragma once

// Style settings: small stack objects through which dialog and panel code reaches the skin object of one
// of its windows during WM_INITDIALOG. A setting finds the window's skin object; the caller down-casts it
// to the skin class it expects (the derived setting names that class) and writes its public fields.
// A window without a skin object (skinning off, class not skinned, another thread's window) leaves the
// setting empty, and every down-cast yields null.

#include "skin/SubClassWnd.h"

#include <windows.h>

namespace SkinLib {

class CStyleSetting {
public:
    explicit CStyleSetting(HWND wnd);
    virtual ~CStyleSetting() = default;

    // FALSE without a skin object.
    virtual BOOL IsSkinEnabled();
    virtual void EnableSkin(BOOL enable);

    CSubClassWnd* GetSkinObject() const { return m_object; }

    // Looks `wnd` up in the skin map. Not a window: FALSE, `setting` unchanged; not found: the setting
    // becomes empty, FALSE; found: the setting takes the entry, TRUE when it is not null.
    static BOOL AttachSkinObject(HWND wnd, CStyleSetting* setting);

protected:
    CSubClassWnd* m_object;
};

// A dialog's skin object, a CSkinWnd.
class CWndStyleSetting : public CStyleSetting {
public:
    explicit CWndStyleSetting(HWND wnd) : CStyleSetting(wnd) { }
};

} // namespace SkinLib
