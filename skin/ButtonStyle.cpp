/*
 * Gives a button style its starting look from the skin and lets callers replace its image later.
 * The constructor picks images for radio buttons and check boxes by kind, while other kinds start
 * without one. The image, its frame count and the draw mode belong together, so both setters deal
 * with all three.
 */
#include "skin/SkinButton.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/SystemFonts.h"
#include "skin/SkinAccessors.h"
#include "skin/SkinConfig.h"
#include "skin/ThemeManager.h"

namespace SkinLib {

ButtonStyle::ButtonStyle(int kind)
    : m_iconGap(4), m_stateCount(4), m_iconStateCount(2), m_multiLine(0), m_kind(kind), m_iconPosition(kIconLeft),
      m_drawMode(kDrawShape), m_borderSides(0xF), m_textAlign(kAlignCenter),
      m_font(Utils::SystemFonts::GetInstance()->Message()), m_focusRect(1), m_ellipsis(1)
{
    std::shared_ptr<DefButtonSyle> defaults = CThemeManager::GetInstance()->GetDefaultButtonStyle();
    // A copy, so that changing this button's colours leaves the theme's shared defaults alone.
    m_colors = defaults ? std::make_shared<DefButtonSyle>(*defaults) : std::make_shared<DefButtonSyle>();
    const CSkinConfig* config = CSkinConfig::GetInstance();
    if (kind == kRadioButton) {
        m_image = config->GetImage(kImageButtonRadio);
        m_stateCount = GetSkinInt(kRadioButtonImageCount, 8);
    } else if (kind == kCheckBox) {
        m_image = config->GetImage(kImageButtonCheck);
        m_stateCount = GetSkinInt(kCheckBoxImageCount, 8);
    }
    m_textColor = GetSkinColorRef(kButtonTextColor, ::GetSysColor(COLOR_BTNTEXT));
    // The hover and pressed colours are given the normal colour to fall back on, so m_textColor
    // must be set first.
    m_hoverTextColor = GetSkinColorRef(kButtonTextColorHover, m_textColor);
    m_pressedTextColor = GetSkinColorRef(kButtonTextColorPressed, m_textColor);
    m_disabledTextColor = GetSkinColorRef(kButtonTextGrayedColor, ::GetSysColor(COLOR_GRAYTEXT));
}

DWORD ButtonStyle::SetImageFile(const wchar_t* path)
{
    m_stateCount = 4;
    m_drawMode = kDrawImageStrip;
    std::shared_ptr<Gdiplus::Bitmap> image(Utils::LoadBitmapFile(path));
    if (!image)
        return 0;
    m_image = image;
    // Width in the low word, height in the high word; 0 means that no image was loaded.
    return MAKELONG(m_image->GetWidth(), m_image->GetHeight());
}

void ButtonStyle::SetImage(int stateCount, int drawMode, std::shared_ptr<Gdiplus::Bitmap> image)
{
    m_image = std::move(image);
    m_stateCount = stateCount;
    // Keeps a mode from 0 up within 0 to 3: 6 becomes 2.
    m_drawMode = drawMode % 4;
}

} // namespace SkinLib
