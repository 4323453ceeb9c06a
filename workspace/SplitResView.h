#pragma once

// CSplitResView: the lesson window's resource area: the lesson's resources (pane 1) and, in group mode,
// the exercise group (pane 2) 200 pixels wide at the right. Made by the lesson window, which owns it;
// UI thread only.

#include "skin/Splitter.h"
#include "workspace/CourseResView.h"
#include "workspace/XtGroupPanel.h"

class CSplitResView : public SkinLib::CSplitter {
public:
    static constexpr int kGroupPaneWidth = 200;

    CSplitResView(ResRowHost& rows, XtGroupHost& group);
    ~CSplitResView() override;

    CCourseResPanel& GetResPanel() { return m_resPanel; }
    CXtGroupPanel& GetGroupPanel() { return m_groupPanel; }
    bool IsGroupPaneShown() const { return m_pane2Visible != 0; }

protected:
    int OnCreate(CREATESTRUCT* cs) override;

private:
    CCourseResPanel m_resPanel;
    CXtGroupPanel m_groupPanel;
};
