#pragma once

// The window of a picture material: the picture drawn with GDI+, either filling the window's width and
// scrolled vertically (the start), or fitted whole into the window and centred. The right-button menu
// switches between the two; keys, wheel and scroll bar scroll. The picture is drawn once per layout into
// a back buffer as tall as its displayed height, so scrolling only copies from that buffer: a step moves
// the pixels on screen and paints the uncovered strip. The scroll bar follows each step, drawn from a
// copy of the system's drawing of it (CScrollBarCopy) where one fits: the system's own redraw (its arrows
// and track through the window's frame) costs many times a step's copy. A burst of steps faster than the
// screen shows them redraws the bar once per frame: a position between two frames is never seen.

#include "foundation/MemDC.h"
#include "interaction/OpenResWnd.h"
#include "interaction/ScrollBarCopy.h"

#include <memory>
#include <string>

namespace Gdiplus {
class Image;
}

class COpenImgWnd : public COPenResWnd {
public:
    // The right-button menu and its two commands.
    static constexpr int kMenuId = 167;
    static constexpr int kCmdFillWidth = 32773;
    static constexpr int kCmdFitPage = 32774;
    // The scroll bar has about this many lines over the displayed picture.
    static constexpr int kLinesPerPicture = 50;
    // Steps within this long of the scroll bar's last redraw leave it to a timer, which draws the
    // position the burst ended at.
    static constexpr UINT kScrollBarFrameMs = 16;
    static constexpr UINT_PTR kScrollBarTimerId = 1;

    COpenImgWnd(CourseResPtr resource, ResWndOwner* owner);
    ~COpenImgWnd() override;

    void OnInitialUpdate() override;
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC* dc) override;
    void PreCreate(CREATESTRUCT& cs) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Lays the picture out for the client size and mode, keeping the scroll offset in pixels as far as
    // the new scroll range allows.
    virtual void Layout();
    // The right-button menu at the client point.
    virtual void ShowMenu(UINT message, int x, int y);

    bool IsFillWidth() const { return m_fillWidth != 0; }
    int GetLineUnit() const { return m_lineUnit; }
    int GetOffset() const { return m_offset; }
    SIZE GetDisplaySize() const { return {m_displayWidth, m_displayHeight}; }
    // The scroll bar shows an older position until its timer redraws it.
    bool IsScrollBarBehind() const { return m_scrollBarBehind; }

protected:
    // The clock the bar's frames are counted by, in milliseconds.
    virtual ULONGLONG FrameClockMs() const { return GetTickCount64(); }

private:
    void OnVScroll(int request);
    void OnKeyDown(WPARAM key);
    void OnMouseWheel(int delta);
    void SetMode(int fillWidth);
    // Sets the bar's position, drawn now (from the copy of the bar, or by the system) or, within a frame
    // of its last redraw, by its timer.
    void ShowScrollPosition(int position);
    // The bar drawn from its copy; where none fits, redrawn by the system and copied for the steps after.
    void DrawScrollBarCopy();
    void RedrawScrollBar();

    std::wstring m_path;
    std::shared_ptr<Gdiplus::Image> m_image;
    double m_ratio = 0.0;
    int m_lineUnit = 1;
    int m_offset = 0;
    std::unique_ptr<Utils::MemDC> m_backBuffer;
    int m_fillWidth = 1;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    ULONGLONG m_scrollBarDrawnAt = 0;
    bool m_scrollBarBehind = false;
    CScrollBarCopy m_scrollBarCopy;
};
