/*
 * Runs the photo popup around a viewer widget that it creates and sizes to the scroll area. Each
 * showing asks the overlay host for its photo list and reloads the viewer only when the host
 * reports new pictures. The title is computed from the viewer's current index and count, and
 * remote operation codes become viewer calls. Without an overlay host nothing counts as new, and
 * the pictures already loaded stay.
 */
#include "interaction/ImgProjectDlg.h"

#include "interaction/ImgButton.h"
#include "interaction/OverlayCommands.h"
#include "interaction/PopupFrame.h"
#include "interaction/LayeredImgCtrl.h"
#include "interaction/OverlayHost.h"

#include <cwchar>

CImgProjectDlg::CImgProjectDlg(CLWidgetContainer* frame) : CPopupDlg(frame), m_viewer(new CLayeredImgCtrl(this))
{
    m_removeOnHide = 1;
}

void CImgProjectDlg::OnSize(int x, int y, int w, int h)
{
    CPopupDlg::OnSize(x, y, w, h);
    if (m_hiddenOnce)
        return;
    const RECT body = GetScrollArea();
    m_viewer->SetRect(body.left, body.top, body.right - body.left, body.bottom - body.top);
}

bool CImgProjectDlg::OnShowing()
{
    bool newPictures = false;
    const std::vector<std::wstring> photos = TakeProjectionList(newPictures);
    if (newPictures)
        LoadPhotos(photos);
    return true;
}

bool CImgProjectDlg::OnHiding()
{
    m_hiddenOnce = 1;
    return true;
}

std::vector<std::wstring> CImgProjectDlg::TakeProjectionList(bool& newPictures)
{
    OverlayHost* controller = GetOverlayHost();
    if (!controller) {
        newPictures = false;
        return {};
    }
    return controller->TakeProjectionList(newPictures);
}

int CImgProjectDlg::LoadPhotos(const std::vector<std::wstring>& photos)
{
    const int loaded = m_viewer->LoadImages(photos, false);
    PopupFrame* frame = ParentFrame(*this);
    // The popup may have no parent frame, or the frame no such button; the photos load all the
    // same.
    if (CImgButton* button = frame ? frame->FindButton(ID_BTN_PROJECTION) : nullptr) {
        button->m_enabled = loaded > 0 ? 1 : 0;
        button->Invalidate();
    }
    if (loaded > 0)
        m_viewer->SelectImage(0, true);
    return loaded;
}

std::wstring CImgProjectDlg::GetTitle(bool* pinned) const
{
    if (pinned)
        *pinned = m_pinned;
    const int count = m_viewer->GetPictureCount();
    wchar_t title[32] = {};
    // The viewer's index counts from zero, so index 2 of 5 pictures reads "3/5".
    swprintf(title, sizeof(title) / sizeof(title[0]), L"%d/%d", count > 0 ? m_viewer->GetCurrent() + 1 : 0, count);
    return title;
}

void CImgProjectDlg::DrawTitle(Gdiplus::Graphics& graphics, const std::wstring& title, const RECT& rect)
{
    RECT counter = rect;
    // Only the left edge moves; the right edge and the height stay those of the given rectangle.
    counter.left = BodyRect().left + m_gap;
    CPopupDlg::DrawTitle(graphics, title, counter);
}

void CImgProjectDlg::ApplyImageOp(int code)
{
    switch (code) {
    case 0:
        m_viewer->ZoomIn();
        break;
    case 1:
        m_viewer->ZoomOut();
        break;
    case 2:
        m_viewer->FitWidth();
        break;
    case 3:
        m_viewer->FitToView();
        break;
    case 4:
        m_viewer->SetScale(1.0f);
        break;
    case 5:
        m_viewer->Rotate(90);
        break;
    case 6:
        m_viewer->Rotate(-90);
        break;
    case 7:
        // Two quarter turns are made on the state itself, so the view is fitted only once, at the
        // end. From 270 the angle goes to 0 and then to 90. Without a current picture nothing
        // happens.
        if (const std::shared_ptr<ImageState> state = m_viewer->GetCurrentState()) {
            state->Rotate(90);
            state->Rotate(90);
            m_viewer->FitToView();
        }
        break;
    default:
        break;
    }
}
