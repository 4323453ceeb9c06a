#include "workspace/SplitResView.h"

#include "workspace/PanelPlacement.h"

CSplitResView::CSplitResView(ResRowHost& host) : m_resPanel(host)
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
    CreateChildPanel(m_resPanel, GetHwnd(), client);
    m_pane1 = &m_resPanel;
    m_pane2Visible = 0;
    return result;
}
