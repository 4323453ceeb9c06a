/*
 * Builds the two panes of the resource area and starts with the group pane hidden.
 */
#include "workspace/SplitResView.h"

#include "workspace/PanelPlacement.h"

CSplitResView::CSplitResView(ResRowHost& rows, XtGroupHost& group) : m_resPanel(rows), m_groupPanel(group)
{
    m_splitPos = kGroupPaneWidth;
}

CSplitResView::~CSplitResView()
{
    if (IsWindow())
        Destroy();
}

int CSplitResView::OnCreate(CREATESTRUCT* cs)
{
    const int result = SkinLib::CSplitter::OnCreate(cs);
    const RECT client = GetClientRect();
    // Both panels are made children of this window up front, so showing the group pane later needs
    // no creation.
    CreateChildPanel(m_resPanel, GetHwnd(), client);
    CreateChildPanel(m_groupPanel, GetHwnd(), RECT{0, 0, 0, 0});
    m_pane1 = &m_resPanel;
    m_pane2 = &m_groupPanel;
    // The group pane shows only in group mode.
    m_pane2Visible = 0;
    m_groupPanel.ShowWindow(SW_HIDE);
    return result;
}
