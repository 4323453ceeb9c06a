#pragma once

// Keeps GDI+ started while any holder lives: process-wide picture caches give each picture's deleter a
// shared hold, so GDI+ stays up until the last picture is freed, wherever its last holder is destroyed.

#include <windows.h>

#include <gdiplus.h>

#include <memory>

class GdiplusHold {
public:
    GdiplusHold()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    ~GdiplusHold() { Gdiplus::GdiplusShutdown(m_token); }
    GdiplusHold(const GdiplusHold&) = delete;
    GdiplusHold& operator=(const GdiplusHold&) = delete;

    // The bitmap (null stays null) owned by a pointer that keeps `hold` until it is freed.
    static std::shared_ptr<Gdiplus::Bitmap> Share(Gdiplus::Bitmap* bitmap, const std::shared_ptr<GdiplusHold>& hold)
    {
        if (bitmap == nullptr)
            return nullptr;
        return std::shared_ptr<Gdiplus::Bitmap>(bitmap, [hold](Gdiplus::Bitmap* b) { delete b; });
    }

private:
    ULONG_PTR m_token = 0;
};
