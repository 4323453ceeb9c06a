#pragma once

// Image buttons of the overlay: one picture out of a horizontal strip of state pictures (normal, hover,
// pressed, disabled, and for 8-picture toggles and radios the same four again while checked). A click
// posts WM_COMMAND (id, button) to the overlay window; resting the mouse on the button for a second shows
// its tooltip in the frame's tooltip widget for eight seconds.

#include "interaction/LayeredWidget.h"

#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CImgButton;

// The radio groups of one container: group id -> its buttons (not owned).
class CRadioGroup {
public:
    void Add(int group, CImgButton* button);
    // Checks `button` and unchecks the others of the group, repainting those that changed.
    void Select(int group, CImgButton* button);

private:
    std::map<int, std::vector<CImgButton*>> m_groups;
};

class CImgButton : public CLayeredWidget {
public:
    enum Kind { kPush = 0, kRadio = 1, kToggle = 2 };
    static const UINT kTooltipDelayMs = 1000;
    static const UINT kTooltipShowMs = 8000;

    explicit CImgButton(CLWidgetContainer* parent);
    ~CImgButton() override;

    void Draw(HDC target) override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnMouseHover(UINT flags, int x, int y) override;
    bool OnSetCursor(int x, int y) override;
    void OnMouseLeave() override;
    bool OnTimer(UINT_PTR id) override;
    bool IsButton() const override { return true; }
    virtual void SetKind(int kind, int group);

    // An empty image is ignored. Without keep size the button takes the size of one picture.
    void SetImage(bool keepSize, const std::shared_ptr<Gdiplus::Bitmap>& image, int frames);
    void SetChecked(bool checked);
    void SelectInGroup();
    std::wstring GetTooltipText() const;
    void HideTooltip();
    void StartTooltipTimer();
    // The picture of the strip that Draw uses for the current state.
    int GetStateIndex() const;

    std::shared_ptr<Gdiplus::Bitmap> m_image;
    int m_frames = 1;
    int m_keepSize = 0;
    int m_kind = kPush;
    std::wstring m_caption;
    std::wstring m_tooltip;
    int m_hover = 0;
    int m_pressed = 0;
    int m_checked = 0;
    int m_group = 0;
    int m_tooltipEnabled = 0;
    int m_tooltipShown = 0;
    int m_delayRunning = 0;
    int m_delayTimerId;
    int m_hideTimerId;
    // The overlay window the delay timer was set on. A handle, not the overlay object: a lesson's popup
    // (and its buttons) outlives the overlay that showed it, and a timer of a gone window is simply gone.
    HWND m_timerWnd = nullptr;

protected:
    // The picture's drawn size: the button's when keep size is set, else one picture's.
    void DrawPicture(HDC target, int index) const;

private:
    // The radio groups of the button's parent, made as the first button needs them.
    CRadioGroup& ParentGroups() const;
};

// A pin picture on student tiles: picture 51, stretched to the rectangle its owner gives it.
class CPin : public CImgButton {
public:
    explicit CPin(CLWidgetContainer* parent);

    int m_naturalWidth = 0;
    int m_naturalHeight = 0;
};
