#pragma once

// CSplitResView: the lesson window's resource area, the lesson's resources (pane 1) filling it. Pane 2
// is the exercise group's place, hidden until the group mode shows it, 200 pixels wide at the right.
// Made by the lesson window, which owns it; UI thread only.

#include "skin/Splitter.h"
#include "workspace/CourseResView.h"

class CSplitResView : public SkinLib::CSplitter {
public:
    static constexpr int kGroupPaneWidth = 200;

    explicit CSplitResView(ResRowHost& host);
    ~CSplitResView() override;

    CCourseResPanel& GetResPanel() { return m_resPanel; }

protected:
    int OnCreate(CREATESTRUCT* cs) override;

private:
    CCourseResPanel m_resPanel;
};
