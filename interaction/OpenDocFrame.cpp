/*
 * Adds the answer tabs and the resource list tab to the side bar, then hides the answer ones on
 * each refresh before the common refresh runs.
 */
#include "interaction/OpenDocFrame.h"

COpenDocFrame::COpenDocFrame(FrameHost* host) : CLayeredFrame(host)
{
}

void COpenDocFrame::BuildSideTabs()
{
    static const ButtonLayout tabs[] = {
        {ID_BTN_WDT_XSDA, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, -2, 4, L"显示答案"},
        {ID_BTN_WDT_ZQDA, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, -2, 4, L"正确答案"},
        {ID_BTN_WDT_DAJX, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, -4, 4, L"答案解析"},
        {ID_BTN_RES_LIST, ToolBtnInfo::kRight, ToolBtnInfo::kCentre, 0, 4, L"资源列表"},
    };
    AddButtons(tabs, sizeof(tabs) / sizeof(tabs[0]));
}

void COpenDocFrame::SetChildVisible(int id, bool visible)
{
    // An id with no direct child is skipped, so callers may name buttons this frame never built.
    if (CLayeredWidget* child = FindChild(id)) {
        child->Show(visible);
        child->Invalidate();
    }
}

void COpenDocFrame::RefreshButtons()
{
    for (int id : {ID_BTN_ANSWER_TIME, ID_BTN_WDT_XSDA, ID_BTN_WDT_ZQDA, ID_BTN_WDT_DAJX})
        SetChildVisible(id, false);
    // Runs last, so whatever the base class sets on these buttons stands.
    CLayeredFrame::RefreshButtons();
}
