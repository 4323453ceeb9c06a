#pragma once

// Scrolling widgets of the overlay: a base for widgets whose content can be larger than their area,
// with a vertical bar along the right edge and a horizontal bar along the bottom, both drawn from the
// cells of the skin's scroll-bar picture. A bar's position always stays within 0 .. max(0, total - page).

#include "interaction/LayeredWidget.h"

#include <gdiplus.h>

#include <memory>

class CLayeredScrlWidget;
class GdiplusSession;

class CLayeredScrlbar : public CLayeredWidget {
public:
    enum Part { kNone = 0, kFirstArrow = 1, kSecondArrow = 2, kThumb = 3, kPageBefore = 4, kPageAfter = 5 };

    CLayeredScrlbar(CLayeredScrlWidget* parent, bool horizontal);
    ~CLayeredScrlbar() override;

    void Draw(HDC target) override;
    void OnSize(int x, int y, int w, int h) override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    void OnMouseLeave() override;
    bool OnMouseWheel(int delta, int x, int y) override;
    bool IsScrollbar() const override { return true; }

    // Rebuilds the parts from the rectangle, the total and the page.
    void Layout();
    void PositionThumb();
    // Moves to `position` (limited) exactly, without telling the widget: a widget that scrolls its
    // content itself keeps positions finer than the thumb's pixels.
    void SetPosition(int position);
    int HitTestPart(int x, int y) const;
    // The largest position: total - page, never below 0.
    int MaxPosition() const;
    void SetTotal(int total);

    int m_horizontal;
    // GDI+ stays up while the bar holds the skin's picture (declared first: released last).
    std::shared_ptr<GdiplusSession> m_gdiplus;
    std::shared_ptr<Gdiplus::Bitmap> m_image;
    int m_captured = 0;
    int m_dragging = 0;
    RECT m_thumb = {};
    RECT m_firstArrow = {};
    RECT m_secondArrow = {};
    RECT m_pageBefore = {};
    RECT m_pageAfter = {};
    RECT m_track = {};
    int m_trackLength = 0;
    int m_thumbLength = 0;
    int m_lineStep = 30;
    int m_position = 0;
    int m_total = 0;
    int m_page = 0;
    int m_previousPage = 0;
    int m_minThumbLength = 0;
    int m_arrowsShown = 1;
    int m_cellWidth = 10;
    int m_cellHeight = 10;
    int m_dragStart = 0;
    int m_hotFirst = 0;
    int m_hotSecond = 0;
    int m_hotThumb = 0;
    int m_pressedFirst = 0;
    int m_pressedSecond = 0;
    int m_pressedThumb = 0;

private:
    // Moves to `position` (limited) and tells the widget when it changed.
    void ScrollTo(int position);
    // Places the thumb for the position; returns the track's free length.
    int PlaceThumb();
    int Along(int x, int y) const { return m_horizontal ? x : y; }
    void DrawCell(Gdiplus::Graphics& graphics, int column, const RECT& to) const;
    void DrawThumb(Gdiplus::Graphics& graphics) const;
    void DrawTrack(Gdiplus::Graphics& graphics) const;
};

class CLayeredScrlWidget : public CLWidgetContainer {
public:
    explicit CLayeredScrlWidget(CLWidgetContainer* parent);

    void Draw(HDC target) override;

    virtual void OnScrolled();
    virtual RECT GetScrollArea() const;
    virtual void DrawContent(HDC target);
    virtual void DrawOverlay(HDC target);
    virtual RECT GetViewRect() const;

    // Content width -1: only the vertical bar is managed.
    void SetContentSize(int contentHeight, int contentWidth);
    void LayoutScrollBars(const RECT& rect);

    CLayeredScrlbar* m_vertBar = nullptr;
    CLayeredScrlbar* m_horzBar = nullptr;
};
