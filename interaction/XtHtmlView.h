#pragma once

// The HTML view of the exercise windows: it knows what a click on the group pages means (a result row
// opens its exercise, the return button goes back to the group) and how a page is zoomed (the body's
// font size by the last factor, the pictures' widths by the product of all factors from their natural
// widths).

#include "interaction/HtmlWnd.h"

#include <vector>

// Collects the elements a selection reports, held while the object lives; with collect-all 0 the
// selection stops after the first.
class SelCallback : public htmlayout::dom::callback {
public:
    explicit SelCallback(int collectAll) : m_collectAll(collectAll) { }
    bool on_element(HELEMENT element) override;

    const std::vector<htmlayout::dom::element>& Elements() const { return m_elements; }

private:
    int m_collectAll;
    std::vector<htmlayout::dom::element> m_elements;
};

class CXtHtmlView : public HtmlWnd {
public:
    static constexpr double kZoomInFactor = 1.15;
    static constexpr double kZoomOutFactor = 0.8695652173913044;

    // The scale is multiplied by the factor, the step becomes it, and the page is zoomed.
    void Zoom(double factor);
    // Applies the step to the body's font size and the scale to the pictures' widths.
    void ApplyZoom();
    BOOL OnButtonClick(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS& params) override;
    // Opens the n-th exercise (1-based) of the group whose window holds this view; 1 when it was handed
    // on to the open-resource list, 0 when there is no such exercise or no group window.
    int OpenGroupEntry(int n, bool showStatistics);

    double GetZoomStep() const { return m_zoomStep; }
    double GetZoomScale() const { return m_zoomScale; }

private:
    void ScalePictures(HELEMENT root);

    double m_zoomStep = 1.0;
    double m_zoomScale = 1.0;
};
