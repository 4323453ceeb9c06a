#pragma once

// One row of the overlay's resource list: the file-type icon of a material, the display title and the
// download mark, laid out and drawn as the lesson window's rows are. Only the title reacts to the
// pointer: pressed and released on it, the row has its resource opened by the overlay (a copy of the
// resource pointer travels with the posted message, so the record outlives the popup).
//
// Positions are the view's content coordinates (see LayeredResView.h); repainting a row repaints the
// whole view. UI thread only.

#include "datastore/CourseResInfo.h"
#include "interaction/LayeredWidget.h"

#include <gdiplus.h>

#include <memory>
#include <string>

class CLayeredResInfoPane : public CLayeredWidget {
public:
    static constexpr int kIndicatorWidth = 30;
    static constexpr Gdiplus::ARGB kTitleColour = 0xFE000000;
    static constexpr Gdiplus::ARGB kHoverColour = 0xFE4D8DF4;
    static constexpr Gdiplus::ARGB kSeparatorColour = 0xFEF9F9F9;

    // A row of `view`, the resource list's scrolled view, which it repaints whole.
    CLayeredResInfoPane(CLWidgetContainer* view, CourseResPtr res);

    void OnSize(int x, int y, int w, int h) override;
    void Invalidate() override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnMouseHover(UINT flags, int x, int y) override;
    bool OnSetCursor(int x, int y) override;
    void OnMouseLeave() override;
    // Over the title of a visible, enabled row.
    bool HitTest(int x, int y) const override;

    // The row height while visible, else 0.
    virtual int GetHeight() const;
    // Places icon, title and mark in the row's rectangle; returns the title's measured width.
    virtual int Layout();
    // The row at its content position.
    void DrawRow(Gdiplus::Graphics& graphics) const;
    // The download percentage the overlay reports (-1 before the first report).
    void SetPercentage(int percentage) { m_percentage = percentage; }

    const CourseResPtr& GetResource() const { return m_resource; }
    const std::wstring& GetTitle() const { return m_title; }
    bool IsExercise() const;
    int GetPercentage() const { return m_percentage; }
    bool IsHovered() const { return m_hover != 0; }
    bool IsPressed() const { return m_pressed != 0; }
    const RECT& GetTitleRect() const { return m_titleRect; }
    const RECT& GetIconRect() const { return m_iconRect; }
    const RECT& GetIndicatorRect() const { return m_indicatorRect; }

private:
    // Stores the flag and repaints when it changed.
    void SetFlag(int& flag, bool value);
    // Posts the resource to the overlay, which has it opened.
    void OpenResource() const;

    CLWidgetContainer* m_view;
    CourseResPtr m_resource;
    std::shared_ptr<Gdiplus::Bitmap> m_icon;
    std::shared_ptr<Gdiplus::Bitmap> m_doneImage;
    std::shared_ptr<Gdiplus::Bitmap> m_failedImage;
    std::wstring m_title;
    int m_titleWidth = 0;
    int m_percentage = -1;
    int m_hover = 0;
    int m_pressed = 0;
    RECT m_titleRect = {};
    RECT m_iconRect = {};
    RECT m_indicatorRect = {};
};
