#pragma once

// CLoadingDlg: the half-transparent overlay that covers the lesson window while a lesson's resources
// load: a picture on a background card, an animated text and a close button. The owner creates, shows,
// hides and destroys it; its close button destroys it too (pressed on the button, released anywhere).

#include "foundation/LayeredWnd.h"
#include "framework/CString.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

class CLoadingDlg : public Utils::CLayeredWnd {
public:
    // `owner` is the window to cover (not owned, may be null); the pictures are read from
    // `programFolder`'s skin folders.
    explicit CLoadingDlg(HWND owner, const std::wstring& programFolder);
    explicit CLoadingDlg(HWND owner);
    ~CLoadingDlg() override;

    void SetText(const Win32xx::CString& text) { m_text = text; }
    const Win32xx::CString& GetText() const { return m_text; }
    int GetDotCount() const { return m_dotCount; }
    // Its buffer holds what a drawing would draw now (it keeps its buffer while hidden): its size and text.
    bool IsDrawnAsItIs() const;

    const Gdiplus::Rect& GetCloseRect() const { return m_closeRect; }
    const Gdiplus::Rect& GetBackRect() const { return m_backRect; }
    const Gdiplus::Rect& GetLoadingRect() const { return m_loadingRect; }
    const Gdiplus::RectF& GetTextRect() const { return m_textRect; }

protected:
    int OnCreate(CREATESTRUCT* cs) override;
    void PreCreate(CREATESTRUCT& cs) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(Win32xx::CDC* dc) override;
    // Places the pictures, the close button and the text in a client area of cx by cy; FALSE without a
    // background picture.
    virtual BOOL Layout(UINT type, int cx, int cy);

private:
    void OnCloseButtonHover(POINT point);
    void OnCloseButtonPress(POINT point);
    void OnCloseButtonRelease();
    // The text with its dots, over whatever lies in its place.
    void DrawDots(HDC dc);
    // The text's place within the client area.
    RECT TextBox() const;
    // Keeps what the drawing left in the text's place before the text went on.
    void KeepTextBackdrop(HDC dc);
    // The dots' step: only the text's place is drawn and updated, unless there is no drawing to start from.
    void RedrawDots();

    HWND m_owner;
    std::unique_ptr<Gdiplus::Bitmap> m_loadingPicture;
    std::unique_ptr<Gdiplus::Bitmap> m_backPicture;
    std::unique_ptr<Gdiplus::Bitmap> m_closeStrip;
    Gdiplus::Rect m_closeRect;
    Gdiplus::Rect m_backRect;
    Gdiplus::Rect m_loadingRect;
    Gdiplus::RectF m_textRect;
    int m_hover = 0;
    int m_pressed = 0;
    int m_dotCount = 1;
    Win32xx::CString m_text;
    // The text's place as the last whole drawing left it before the text went on.
    std::unique_ptr<Utils::MemDC> m_textBackdrop;
    // The text the buffer shows.
    Win32xx::CString m_drawnText;
};
