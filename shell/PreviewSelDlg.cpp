/*
 * Shows a question, three picture buttons and a note, and ends with the code of the button
 * pressed. The constructor loads the pictures, SetTexts supplies the names for the question, and
 * OnInitDialog ties the buttons to their template controls. Layout then derives the two text boxes
 * from where the buttons stand, and OnDraw paints into them.
 */
#include "shell/PreviewSelDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"

namespace {

const int kMargin = 10;
const int kGap = 5;
const int kQuestionFontHeight = -20;
const int kNoteFontHeight = -18;
const Gdiplus::Color kTextColor(255, 50, 50, 50);

std::shared_ptr<Gdiplus::Bitmap> LoadPicture(const std::wstring& path)
{
    return std::shared_ptr<Gdiplus::Bitmap>(Utils::LoadBitmapFile(path.c_str()));
}

// The font description comes by value, so setting the height here leaves the caller's copy alone
// and one font can serve both texts. No no-wrap flag is set, so long text breaks within the box,
// and the whole block is centred vertically.
void DrawWrapped(Gdiplus::Graphics& graphics, HDC dc, const wchar_t* text, LOGFONTW font, int height, const RECT& rect)
{
    font.lfHeight = height;
    Gdiplus::Font gdiFont(dc, &font);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush brush(kTextColor);
    const Gdiplus::RectF box(static_cast<float>(rect.left), static_cast<float>(rect.top),
                             static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top));
    graphics.DrawString(text, -1, &gdiFont, box, &format, &brush);
}

} // namespace

// The folder is joined to the relative path as it is, so it must end with a backslash.
CPreviewSelDlg::CPreviewSelDlg(const std::wstring& programFolder)
    : CDialog(kPreviewSelDlgTemplate), m_continuePicture(LoadPicture(programFolder + L"Skins\\Client\\继续.png")),
      m_previewPicture(LoadPicture(programFolder + L"Skins\\Client\\只预览.png")),
      m_cancelPicture(LoadPicture(programFolder + L"Skins\\Client\\取消.png")),
      m_font(Utils::SystemFonts::Instance()->Caption())
{
}

CPreviewSelDlg::CPreviewSelDlg() : CPreviewSelDlg(Utils::GetAppFolder())
{
}

// Only stores the texts; nothing is repainted, so call it before the dialog is shown.
void CPreviewSelDlg::SetTexts(const std::string& startTime, const std::string& teacherName)
{
    m_startTime = Utils::Utf8ToWide(startTime).c_str();
    m_teacherName = Utils::Utf8ToWide(teacherName).c_str();
}

BOOL CPreviewSelDlg::OnInitDialog()
{
    // The table holds references, so the loop attaches the member buttons themselves and not
    // copies.
    const struct {
        Win32xx::CButton& button;
        int id;
        const std::shared_ptr<Gdiplus::Bitmap>& picture;
    } buttons[] = {
        {m_continueButton, kContinueButtonId, m_continuePicture},
        {m_previewButton, kPreviewOnlyButtonId, m_previewPicture},
        {m_cancelButton, kPreviewCancelButtonId, m_cancelPicture},
    };
    for (const auto& b : buttons) {
        // Attaching comes first, because the style setting needs the control's window handle.
        b.button.AttachDlgItem(b.id, GetHwnd());
        SkinLib::CButtonStyleSetting setting(b.button.GetHwnd());
        setting.SetImage(4, SkinLib::kDrawImageStrip, b.picture);
    }
    // Layout ignores sizes that arrive before the buttons are attached, so the first boxes are
    // worked out here.
    Layout();
    return TRUE;
}

INT_PTR CPreviewSelDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        Layout();
    return DialogProcDefault(message, wParam, lParam);
}

void CPreviewSelDlg::Layout()
{
    if (!m_continueButton.IsWindow())
        return;
    RECT client = GetClientRect();
    client.left += kMargin;
    client.right -= kMargin;
    RECT button = {};
    ::GetWindowRect(m_continueButton.GetHwnd(), &button);
    ::MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&button), 2);
    // The client edges were already moved in by one margin, so the texts stand two margins in. In
    // a client 400 wide, with buttons from y 100 to 130, both boxes run from x 20 to 380; the
    // question ends at y 95 and the note starts at 135.
    m_questionRect = {client.left + kMargin, client.top, client.right - kMargin, button.top - kGap};
    m_noteRect = {client.left + kMargin, button.bottom + kGap, client.right - kMargin, client.bottom};
}

BOOL CPreviewSelDlg::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case kContinueButtonId:
        EndDialog(kPreviewContinue);
        return TRUE;
    case kPreviewOnlyButtonId:
        EndDialog(kPreviewOnly);
        return TRUE;
    case kPreviewCancelButtonId:
        EndDialog(kPreviewCancel);
        return TRUE;
    default:
        return FALSE;
    }
}

void CPreviewSelDlg::OnDraw(Win32xx::CDC* dc)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Win32xx::CString question;
    // The arguments must follow the order of the sentence: the teacher's name first, then the
    // start time.
    question.Format(L"当前 %s 老师正在上课，开始时间 %s ,如果继续将影响当前老师的使用，是否继续？",
                    m_teacherName.c_str(), m_startTime.c_str());
    DrawWrapped(graphics, dc->GetHDC(), question.c_str(), m_font, kQuestionFontHeight, m_questionRect);
    DrawWrapped(graphics, dc->GetHDC(), L"注意：仅“预览”无法与学生互动，无法遥控。", m_font, kNoteFontHeight,
                m_noteRect);
}
