#pragma once

// The picture viewer of the overlay: one picture at a time with previous and next, or all pictures of
// a list stacked into one page; rotation in quarter turns, a ladder of zoom levels, one-to-one, fit,
// fit width and fit height, dragging to scroll, double click for one-to-one and right click to zoom.
// The current view is rendered once into an off-screen bitmap at its scale and rotation; a paint (and
// so a scroll) only copies the visible part of it. UI thread only.

#include "foundation/CriticalSection.h"
#include "interaction/ImageState.h"
#include "interaction/LayeredScrl.h"

#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

namespace Utils {
class MemDC;
}
class CImgButton;
class GdiplusSession;

// Command ids of the control's buttons (2000 + the index of their overlay picture).
enum ImgCtrlCommandId {
    ID_IMG_PREV = 2010,
    ID_IMG_NEXT = 2011,
    ID_IMG_ZOOM_IN = 2012,
    ID_IMG_ZOOM_OUT = 2013,
    ID_IMG_ROTATE_LEFT = 2014,
    ID_IMG_ROTATE_RIGHT = 2015,
    ID_IMG_ONE_TO_ONE = 2016,
    ID_IMG_FIT = 2017,
    ID_IMG_FIT_WIDTH = 2018,
    ID_IMG_FIT_HEIGHT = 2019,
};

class CLayeredImgCtrl : public CLayeredScrlWidget {
public:
    static const int kButtonCount = 10;
    // The colour around a picture smaller than the view (the popups' body colour).
    static const Gdiplus::ARGB kPageBackground = 0xFEFCFCFC;
    // The largest off-screen rendering, in bytes: the program is a 32-bit process whose address space
    // the open documents share. A zoom step that would need more is refused.
    static const long long kLargestRenderBytes = 256LL * 1024 * 1024;
    // The program's cursor resources over the picture.
    static const int kDragCursor = 185;
    static const int kHandCursor = 186;

    explicit CLayeredImgCtrl(CLWidgetContainer* parent);
    ~CLayeredImgCtrl() override;

    void OnSize(int x, int y, int w, int h) override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnRButtonUp(UINT flags, int x, int y) override;
    bool OnSetCursor(int x, int y) override;
    bool OnCommand(int id, LPARAM param) override;
    void OnScrolled() override;
    void DrawContent(HDC target) override;

    // Replaces every picture and view with the files that load; a file that is there but cannot be shown
    // (no picture, a broken one, one too large) shows the placeholder instead, a missing one is skipped.
    // One state per picture, or with `onePage` a single state for all of them stacked. Returns how many
    // pictures (placeholders included) it holds now.
    int LoadImages(const std::vector<std::wstring>& files, bool onePage);
    // Shows a picture (the index limited to the loaded ones) with the view it was left in.
    void SelectImage(int index, bool repaint);
    // Gives the current picture the view of `saved` and shows it.
    void ApplyViewState(const ImageState& saved);
    // Zooms the current view, keeping the point at the view's centre in place as far as scrolling
    // allows. False, with everything as it was, when there is no picture, the scale is not a usable
    // one, or its rendering cannot be made.
    bool SetScale(float scale);
    void ZoomIn();
    void ZoomOut();
    void FitToView();
    void FitWidth();
    void FitHeight();
    // A quarter turn (+90 or -90 degrees), after which the picture is fitted again.
    void Rotate(int step);
    // Lays the buttons out and sets which are enabled and selected.
    void UpdateButtons(bool repaint);

    // The fit scales of the current picture in the control's rectangle (1 without a picture or area).
    float FitScale() const;
    float FitWidthScale() const;
    float FitHeightScale() const;

    int GetCurrent() const { return m_current; }
    int GetPictureCount() const { return static_cast<int>(m_pictures.size()); }
    // The current view's state; empty when nothing is loaded.
    std::shared_ptr<ImageState> GetCurrentState() const;
    // The rendering of the current view; empty before the first one.
    const std::shared_ptr<Utils::MemDC>& GetRenderedView() const { return m_rendered; }
    CImgButton* GetButton(int id) const;

protected:
    virtual bool RenderPage(float scale);
    virtual bool RenderPicture(float scale);
    virtual void OnButtonsLaidOut();

private:
    float FitScaleOf(const ImageState& state, int w, int h) const;
    float FitWidthScaleOf(const ImageState& state, int w, int h) const;
    // A new off-screen bitmap of the size, or empty when it cannot (or must not) be made.
    std::shared_ptr<Utils::MemDC> MakeRendering(int width, int height) const;
    bool Render(float scale);
    void LayoutButtons(const RECT& r);
    void UpdateNavButtons();
    // The popup the control sits in repaints (its header shows the control's state), else the control.
    void Repaint();
    // Visible, enabled, with a picture and the point in the view.
    bool TakesMouseAt(int x, int y) const;
    bool InView(int x, int y) const;
    void SetCursorForState() const;

    // GDI+ stays up while the control holds pictures (declared first: released last).
    std::shared_ptr<GdiplusSession> m_gdiplus;
    std::vector<CImgButton*> m_buttons;
    int m_dragging = 0;
    POINT m_dragPoint = {};
    int m_onePage = 0;
    std::shared_ptr<Utils::MemDC> m_rendered;
    std::vector<std::shared_ptr<Gdiplus::Bitmap>> m_pictures;
    Utils::CriticalSection m_lock;
    int m_current = -1;
    std::vector<std::shared_ptr<ImageState>> m_states;
};
