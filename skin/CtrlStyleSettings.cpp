/*
 * Reaches a button's style through the skin object of its window; a window with another skin
 * object leaves the style null, and SetImage then refuses.
 */
#include "skin/CtrlStyleSettings.h"

#include "skin/SkinMessages.h"
#include "skin/SkinButton.h"

namespace SkinLib {

CButtonStyleSetting::CButtonStyleSetting(HWND wnd) : CStyleSetting(wnd), m_buttonStyle(nullptr)
{
    if (auto* button = dynamic_cast<CSkinButton*>(m_object))
        m_buttonStyle = button->GetStyle();
}

BOOL CButtonStyleSetting::SetImage(int stateCount, int drawMode, std::shared_ptr<Gdiplus::Bitmap> image)
{
    if (m_buttonStyle == nullptr)
        return FALSE;
    m_buttonStyle->SetImage(stateCount, drawMode, std::move(image));
    auto* button = dynamic_cast<CSkinButton*>(m_object);
    if (button == nullptr)
        return FALSE;
    // Tests the mode the style stored, not the argument, because the style reduces it: 6 also
    // counts as 2.
    if (m_buttonStyle->m_drawMode == kDrawImageStrip)
        button->m_textOverImage = 0;
    ::SendMessageW(button->GetHwnd(), UWM_SKINBUTTON_AUTOSIZE, 0, 0);
    return TRUE;
}

} // namespace SkinLib
