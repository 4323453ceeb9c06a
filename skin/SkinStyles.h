#pragma once

// The shared style descriptions that the theme manager builds once from the skin configuration and that
// every new skinned control copies: the text-and-frame style of edits, combo boxes and statics, and the
// colours and metrics of drawn push buttons.

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

struct TextFrameStyle {
    // The system's look: message font, window colours, active and inactive borders, highlight for
    // hover and focus, a one-pixel frame without an image.
    TextFrameStyle();
    // Copies share the frame image.
    TextFrameStyle(const TextFrameStyle&) = default;
    TextFrameStyle& operator=(const TextFrameStyle&) = default;

    LOGFONTW m_font;
    COLORREF m_textColor;
    COLORREF m_disabledTextColor;
    COLORREF m_backColor;
    COLORREF m_disabledBackColor;
    COLORREF m_frameColor;
    COLORREF m_disabledFrameColor;
    COLORREF m_hoverFrameColor;
    COLORREF m_focusFrameColor;
    int m_frameWidth;
    std::shared_ptr<Gdiplus::Bitmap> m_frameImage;
    // Thickness of the nine-grid frame on each side.
    RECT m_frameMargins;
    RECT m_secondRect;
};

// Colours (COLORREF) and metrics of a drawn push button.
struct DefButtonSyle {
    int m_faceStart;
    int m_faceEnd;
    int m_disabledFace;
    int m_hoverStart;
    int m_hoverEnd;
    int m_pressedStart;
    int m_pressedEnd;
    int m_border;
    int m_borderDisabled;
    int m_borderHover;
    int m_borderPressed;
    int m_borderWidth;
    int m_cornerRadius;
};

} // namespace SkinLib
