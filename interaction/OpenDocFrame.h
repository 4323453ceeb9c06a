#pragma once

// The frame over a document or an image: the common bars plus the side tabs, of which it shows only the
// resource list. The open-question tabs are built here because the exercise frames of open questions
// and homework requirements share this side bar.

#include "interaction/LayeredFrame.h"

class COpenDocFrame : public CLayeredFrame {
public:
    explicit COpenDocFrame(FrameHost* host);

    void RefreshButtons() override;
    void BuildSideTabs() override;

protected:
    // Shows or hides a direct child when there is one, and repaints it.
    void SetChildVisible(int id, bool visible);
};
