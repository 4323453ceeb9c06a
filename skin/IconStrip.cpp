/*
 * Loads the icon first and replaces the old one only on success, so a failed load changes nothing.
 */
#include "skin/IconStrip.h"

#include "foundation/DrawingHelpers.h"

namespace SkinLib {

BOOL CIconStrip::SetIconImage(const wchar_t* path)
{
    std::shared_ptr<Gdiplus::Bitmap> image(Utils::LoadBitmapFile(path));
    if (!image)
        return FALSE;
    m_iconImage = image;
    m_iconStateCount = 2;
    return TRUE;
}

} // namespace SkinLib
