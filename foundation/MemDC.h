#pragma once

// Double-buffered drawing: a memory DC compatible with a target DC, with a 32-bit buffer (premultiplied
// alpha kept) of an area of the target. Its window origin is the area's top-left corner, so callers draw in target coordinates.
// The usual form copies the buffer to the target in one BitBlt when it is destroyed; the attached form
// (default constructor, then Attach) is a long-lived back buffer that is never copied back.

#include "framework/DC.h"
#include "framework/GdiObject.h"

#include <windows.h>

namespace Utils {

class MemDC : public Win32xx::CDC {
public:
    MemDC();
    // `target` must outlive the object. With `copyBackground` the buffer starts as a copy of the
    // target's pixels in the area.
    MemDC(const RECT& area, Win32xx::CDC* target, BOOL copyBackground);
    ~MemDC() override;

    // Sets area and target of a default-constructed buffer, which is then never copied back.
    void Attach(const RECT& area, Win32xx::CDC* target, BOOL copyBackground);
    // Makes the memory DC and the buffer; nothing once made.
    void Create();

    const RECT& GetArea() const { return m_area; }
    // The buffer bitmap, selected in the object's DC.
    HBITMAP GetBitmap() const { return m_bitmap.GetHandle(); }

private:
    Win32xx::CDC* m_target;
    RECT m_area;
    BOOL m_copyBackground;
    Win32xx::CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap;
    BOOL m_noCopyBack;
    BOOL m_created;
};

} // namespace Utils
