#pragma once

// The tooltip of a frame: the text of one image button in a small box beside it, on the side away from
// the screen's centre, kept inside the frame.

#include "interaction/LayeredWidget.h"

class CImgButton;

class CLayeredTooltip : public CLayeredWidget {
public:
    explicit CLayeredTooltip(CLWidgetContainer* parent);

    void Draw(HDC target) override;

    // Shows the button's text (nothing at all when it has none) or, with `show` clear, hides.
    void ShowFor(CImgButton* button, bool show, int x, int y);
    // The box for the target's text, beside the target and inside the frame.
    RECT ComputeRect() const;
    void ClampToFrame(RECT& rect) const;

    CImgButton* m_target = nullptr;
    int m_margin = 5;
};
