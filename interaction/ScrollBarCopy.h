#pragma once

// CScrollBarCopy: a window's vertical scroll bar drawn at a new position from the system's own pixels.
// The system's redraw of a window's bar goes through the window's frame and costs many times a step's
// copy of a picture; once it has drawn the bar, the track and thumb between the arrows are copied from
// what it drew: the track with a slice of itself laid over the thumb, then the thumb at its new place.
// Only for a bar whose track repeats every 8 rows (the classic pattern or a plain fill: a themed track
// that is not is left to the system), never while the system tracks the bar or the mouse is over it
// (the system draws pressed and hot parts itself), and only while the bar keeps the size, arrows and
// thumb length it had when copied. UI thread only.

#include "foundation/MemDC.h"

#include <windows.h>

#include <memory>

class CScrollBarCopy {
public:
    // Copies the bar as the system last drew it; forgets an earlier copy, and keeps none of a bar it
    // cannot copy.
    void Take(HWND wnd);
    // Draws the bar at its current position from the copy; false, with nothing drawn, when it does not fit.
    bool Draw(HWND wnd) const;

private:
    // The bar in window coordinates, its arrows' length and its thumb's place (top and bottom, window rows).
    struct Shape {
        RECT bar = {};
        int arrow = 0;
        int thumbTop = 0;
        int thumbBottom = 0;
    };
    static bool ReadShape(HWND wnd, Shape& shape);
    bool SameShape(const Shape& shape) const;

    Shape m_shape;
    // The bar's column without a thumb, and the thumb's rows, as the system drew them.
    std::unique_ptr<Utils::MemDC> m_track;
    std::unique_ptr<Utils::MemDC> m_thumb;
};
