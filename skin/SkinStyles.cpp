/*
 * Gives a text-and-frame style its starting values from the system's message font and colours.
 */
#include "skin/SkinStyles.h"

#include "foundation/SystemFonts.h"

namespace SkinLib {

// The colours are read once, here, so a later change of system colours does not reach an existing
// style.
TextFrameStyle::TextFrameStyle()
    : m_font(Utils::SystemFonts::GetInstance()->Message()), m_textColor(::GetSysColor(COLOR_WINDOWTEXT)),
      m_disabledTextColor(::GetSysColor(COLOR_GRAYTEXT)), m_backColor(::GetSysColor(COLOR_WINDOW)),
      m_disabledBackColor(::GetSysColor(COLOR_WINDOW)), m_frameColor(::GetSysColor(COLOR_ACTIVEBORDER)),
      m_disabledFrameColor(::GetSysColor(COLOR_INACTIVEBORDER)), m_hoverFrameColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_focusFrameColor(::GetSysColor(COLOR_HIGHLIGHT)), m_frameWidth(1), m_frameMargins(), m_secondRect()
{
}

} // namespace SkinLib
