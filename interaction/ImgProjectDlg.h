#pragma once

// The photo projection popup: the photos the teacher's phone posted, one at a time in an image viewer,
// with "n/m" as its title. One for the whole process (kept in the projection slot of CoursePopups.h);
// whichever overlay's frame shows it adopts it and drops it again when it hides. UI thread only.

#include "interaction/PopupDlg.h"

#include <string>
#include <vector>

class CLayeredImgCtrl;

class CImgProjectDlg : public CPopupDlg {
public:
    explicit CImgProjectDlg(CLWidgetContainer* frame);

    void OnSize(int x, int y, int w, int h) override;
    // Loads the controller's photos when new ones arrived since the last showing; otherwise the
    // pictures and views stay as the teacher left them.
    bool OnShowing() override;
    bool OnHiding() override;

    // Replaces the pictures, shows the first and enables the showing frame's projection button exactly
    // when one loaded. Returns how many loaded.
    int LoadPhotos(const std::vector<std::wstring>& photos);
    // "n/m": the shown picture's number and the number loaded; "0/0" with none.
    std::wstring GetTitle(bool* pinned = nullptr) const override;
    // The counter at the left of the header, where the picture begins, instead of in its middle.
    void DrawTitle(Gdiplus::Graphics& graphics, const std::wstring& title, const RECT& rect) override;
    // The remote control's operations: 0 zoom in, 1 zoom out, 2 fit width, 3 fit, 4 one-to-one,
    // 5 and 6 a quarter turn right and left, 7 a half turn; other codes do nothing.
    void ApplyImageOp(int code);

    CLayeredImgCtrl* GetViewer() const { return m_viewer; }

protected:
    // The controller's photos to project and whether they are new since the last look (which clears that).
    virtual std::vector<std::wstring> TakeProjectionList(bool& newPictures);

private:
    // Set by the first hiding: the viewer keeps the size it was first shown at.
    int m_hiddenOnce = 0;
    CLayeredImgCtrl* m_viewer;
};
