#pragma once

// The icon an edit box or a combo box draws at the left of its frame: a strip of two frames, the first
// for the resting state and the last for hover and focus.

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

class CIconStrip {
public:
    // FALSE (nothing changed) when the file cannot be read.
    BOOL SetIconImage(const wchar_t* path);

    std::shared_ptr<Gdiplus::Bitmap> m_iconImage;
    int m_iconStateCount = 2;
};

} // namespace SkinLib
