#pragma once

// The style settings of the skinned controls. Each names the skin class its caller expects; the button
// setting also holds the button's style and can give it an image strip.

#include "skin/StyleSetting.h"

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

class ButtonStyle;

// A button's skin object, a CSkinButton.
class CButtonStyleSetting : public CStyleSetting {
public:
    explicit CButtonStyleSetting(HWND wnd);

    // Gives the button an image strip of `stateCount` frames; with draw mode 2 the text is no longer
    // drawn over it and the button takes the size of one frame. FALSE without a skinned button.
    BOOL SetImage(int stateCount, int drawMode, std::shared_ptr<Gdiplus::Bitmap> image);

    ButtonStyle* GetButtonStyle() const { return m_buttonStyle; }

private:
    ButtonStyle* m_buttonStyle;
};

// A combo box's skin object, a CSkinCombobox.
class CComboStyleSetting : public CStyleSetting {
public:
    explicit CComboStyleSetting(HWND wnd) : CStyleSetting(wnd) { }
};

// An edit box's skin object, a CSkinEdit.
class CEditStyleSetting : public CStyleSetting {
public:
    explicit CEditStyleSetting(HWND wnd) : CStyleSetting(wnd) { }
};

// A static's skin object, a CSkinStatic.
class CStaticStyleSetting : public CStyleSetting {
public:
    explicit CStaticStyleSetting(HWND wnd) : CStyleSetting(wnd) { }
};

} // namespace SkinLib
