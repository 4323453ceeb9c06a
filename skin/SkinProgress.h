#pragma once

#include "skin/SubClassWnd.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

// CSkinProgress: the skin object of horizontal progress bars. The track is drawn from the skin's
// progress image (caps from its ends, the middle repeated) and the position as a rounded gradient bar.
// Without the image, and for vertical bars, the system paints.
class CSkinProgress : public CSkinCtrl {
public:
    CSkinProgress();

    Win32xx::CString GetClassName() override { return L"CSkinCtrl"; }
    int OnPaint() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Paints the bar into `dc` at (0, 0); FALSE when the system paints it.
    BOOL DrawProgress(HDC dc);

    COLORREF m_startColor;
    COLORREF m_endColor;
    std::shared_ptr<Gdiplus::Bitmap> m_image;
    int m_imageHeight;
    int m_capWidth;
    int m_horizontal;
};

} // namespace SkinLib
