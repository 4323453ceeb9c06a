#pragma once

// Drawing resources that every overlay widget shares, made on first use and kept for the process.
//
// GDI+ lifetime: each holder of process-wide GDI+ objects (these resources, the overlay images) keeps a
// GdiplusSession, and every object it hands out keeps that session alive as well. GDI+ therefore shuts
// down only after the last of its objects is gone, whatever order the process's static objects are
// destroyed in at exit (the per-lesson popups, kept in process-wide maps, hold images too).

#include <windows.h>

#include <gdiplus.h>

#include <memory>

class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();

    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    // The session of the widget library; GDI+ is up while any copy of it lives.
    static std::shared_ptr<GdiplusSession> Shared();

private:
    ULONG_PTR m_token = 0;
};

// White with alpha 254: the text of image buttons and of the answering clock.
Gdiplus::SolidBrush* GetWidgetBrush();
// Centred both ways, trimmed with an ellipsis.
Gdiplus::StringFormat* GetWidgetStringFormat();
// The caption font with lfHeight -20, for tooltips.
Gdiplus::Font* GetTooltipFont();
// The height of a two-glyph CJK sample text, measured with the font of the first call and kept for the
// process: later calls return it whatever font they pass.
int MeasureSampleTextHeight(Gdiplus::Font* font);
// Fits lfHeight so that a one-glyph sample fills a box 4 x height wide and height high.
void FitFontToGlyphBox(int height, LOGFONTW& logFont);

// A GDI+ graphics on `dc` that keeps to the DC's current clip box (the region the tree selected).
std::unique_ptr<Gdiplus::Graphics> WidgetGraphics(HDC dc);
