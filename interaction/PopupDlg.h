#pragma once

// The base of the overlay's popups: a nine-grid frame (overlay picture 42) with an optional header that
// holds the title, a close button (command ID_BTN_POPUP_CLOSE to the overlay) and, while the frame
// anchors the popup to a side-bar button, an arrow in a strip along its right edge that points at that
// button. Subclasses lay their content out in BodyRect; the frame shows one popup at a time by id, asks
// OnShowing and OnHiding first and (for the popups shared between the windows of a lesson) takes the
// popup out of its children again when it hides.

#include "interaction/LayeredScrl.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

class CImgButton;

class CPopupDlg : public CLayeredScrlWidget {
public:
    // The transparent border of the frame picture on every side.
    static const int kInset = 11;
    // Space between the border and the content, and around the close button.
    static const int kGap = 14;
    static const Gdiplus::ARGB kBodyColour = 0xFEFCFCFC;

    // Hidden until the frame shows it.
    explicit CPopupDlg(CLWidgetContainer* parent);
    ~CPopupDlg() override;

    void Draw(HDC target) override;
    void OnSize(int x, int y, int w, int h) override;
    bool IsPopup() const override { return true; }
    // The body: scroll bars run along its edges.
    RECT GetScrollArea() const override;

    // Builds the content; a subclass sets m_contentLoaded when it need not be built again.
    virtual void LoadContent();
    // False refuses the change; the popup then stays as it was.
    virtual bool OnShowing();
    virtual bool OnHiding();
    // Where subclasses lay their content out, as left, top, right, bottom.
    virtual RECT BodyRect() const;
    virtual void SetTitle(const std::wstring& title, bool pinned);
    // "[title]", or empty while no title is stored.
    virtual std::wstring GetTitle(bool* pinned = nullptr) const;
    virtual void DrawTitle(Gdiplus::Graphics& graphics, const std::wstring& title, const RECT& rect);
    // The title centred between the left border and the close button, as wide as the text allows.
    virtual RECT TitleRect(const std::wstring& title) const;
    // The vertical centre of the button that opened the popup (negative: no arrow). Inside a frame the
    // popup moves so that the arrow fits along it, right-aligned in the frame's popup area.
    virtual void SetAnchor(int anchor);

    // Width of the arrow strip: the frame and the body are drawn this much narrower.
    int ArrowAllowance() const;
    int HeaderHeight() const;
    CImgButton* GetCloseButton() const { return m_closeButton; }

    int m_closeId = 2000;
    int m_anchor = -1;
    int m_gap = kGap;
    Gdiplus::ARGB m_titleColour = 0xFE3A9121;
    Gdiplus::ARGB m_headerTop = 0xFEFFFFFF;
    Gdiplus::ARGB m_headerBottom = 0xFEF0F0F0;
    bool m_contentLoaded = false;
    std::wstring m_title;
    bool m_pinned = false;
    int m_headerHeight = 0;
    // Set for popups kept outside the frame (resource list, race, random pick, projection).
    int m_removeOnHide = 0;
    // The shared overlay pictures; a popup whose frame picture is missing draws nothing of its own.
    std::shared_ptr<Gdiplus::Bitmap> m_frameImage;
    std::shared_ptr<Gdiplus::Bitmap> m_arrowImage;
    std::shared_ptr<Gdiplus::Bitmap> m_pinImage;
    LOGFONTW m_titleFont;

private:
    CImgButton* m_closeButton = nullptr;
};
