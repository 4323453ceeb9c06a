#pragma once

// CManualDlg: the phone-connection panel. It shows the code a teacher types into the phone app (the
// third and fourth octets of this computer's IPv4 address as one number) and the same code as a QR
// picture, written to a file in the temp folder that the panel deletes again.

#include "framework/Button.h"
#include "framework/CString.h"
#include "skin/Panel.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

constexpr UINT kManualDlgTemplate = 179;

class CManualDlg : public SkinLib::CPanel {
public:
    CManualDlg();
    ~CManualDlg() override;

    // The computer's IPv4 address in dotted form: sets the code and writes a new QR file.
    void SetConnectText(const std::string& address);
    void SetState(int state);

    const Win32xx::CString& GetCodeText() const { return m_codeText; }
    const Win32xx::CString& GetQrPath() const { return m_qrPath; }
    bool HasQrPicture() const { return m_qrPicture != nullptr; }

    // "%d" of the parsed address shifted right by 16 bits; 65535 when the text is not an address.
    static Win32xx::CString MakeVerifyCode(const std::string& address);

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    BOOL Layout(UINT type, int cx, int cy) override;
    // The close button ends the panel as a dialog's OK does; Escape stays swallowed by the panel.
    void OnOK() override { EndDialog(IDOK); }

private:
    void RefreshQrCode();
    void ReleaseQrCode();

    int m_state = 0;
    std::string m_connectText;
    Win32xx::CString m_codeText;
    Win32xx::CString m_qrPath;
    std::shared_ptr<Gdiplus::Bitmap> m_qrPicture;
    Win32xx::CButton m_closeButton;
    LOGFONTW m_font;
    Gdiplus::Rect m_titleRect, m_statusRect, m_bandRect, m_qrPanelRect, m_codePanelRect, m_codeLabelRect, m_qrLabelRect,
        m_qrRect, m_codeRect;
    int m_codeLabelHeight = 35;
    int m_codeTextHeight = 35;
};
