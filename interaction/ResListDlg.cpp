/*
 * Gives the popup's body to one list view and fits the view again at each resize, leaving room for
 * the close button.
 */
#include "interaction/ResListDlg.h"

#include "interaction/ImgButton.h"
#include "interaction/LayeredResView.h"

CResListDlg::CResListDlg(CLWidgetContainer* frame, bool group)
    : CPopupDlg(frame), m_view(new CLayeredResView(this, group))
{
    m_removeOnHide = 1;
}

CResListDlg::~CResListDlg() = default;

void CResListDlg::OnSize(int x, int y, int w, int h)
{
    CPopupDlg::OnSize(x, y, w, h);
    const CImgButton* close = GetCloseButton();
    const int c = close != nullptr && close->m_visible ? close->m_w : 0;
    const RECT body = BodyRect();
    // With a body 400 by 300 and c = 30, the view starts 30 in and is 340 wide and 270 high.
    m_view->SetRect(body.left + c, body.top, (body.right - body.left) - 2 * c, (body.bottom - body.top) - c);
}
