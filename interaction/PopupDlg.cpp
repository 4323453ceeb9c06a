#include "interaction/PopupDlg.h"

CPopupDlg::CPopupDlg(CLWidgetContainer* parent) : CLayeredScrlWidget(parent)
{
}

void CPopupDlg::SetAnchor(int anchor)
{
    m_anchor = anchor;
}

bool CPopupDlg::OnShowing()
{
    return true;
}

bool CPopupDlg::OnHiding()
{
    return true;
}
