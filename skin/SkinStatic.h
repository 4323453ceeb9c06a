#pragma once

// CSkinStatic: the skin object of "Static" controls. A text static draws its text itself in its style's
// font over the dialog's background, so labels look transparent on skinned dialogs, and can carry the
// style's nine-grid frame. Icons, rectangles, frames, owner-drawn statics, bitmaps and metafiles are left
// to the system.

#include "skin/SkinStyles.h"
#include "skin/SubClassWnd.h"

#include <windows.h>

#include <memory>

namespace SkinLib {

class CSkinStatic : public CSkinCtrl {
public:
    CSkinStatic();

    Win32xx::CString GetClassName() override { return L"CSkinStatic"; }
    int OnPaint() override;
    void OnSubclassed(HWND wnd) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual int OnNcCalcSize(WPARAM wParam, RECT* rect);
    virtual BOOL PaintFrame();

    // The size of the window text in the style's font, for the client area's height and width.
    SIZE MeasureText();
    // SS_LEFT, SS_CENTER, SS_RIGHT, SS_SIMPLE or SS_LEFTNOWORDWRAP.
    bool IsTextStatic() const;
    // The font a text static paints in: one step smaller than its style's.
    static LOGFONTW PaintFont(const TextFrameStyle& style);

    int m_fitPending;
    std::shared_ptr<TextFrameStyle> m_frameStyle;
    int m_useFrameMargins;

private:
    void FitWindowToFrame();
};

} // namespace SkinLib
