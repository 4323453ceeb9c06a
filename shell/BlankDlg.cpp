#include "shell/BlankDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/SystemFonts.h"

#include <memory>

namespace {

const wchar_t kIconPicture[] = L"Skins\\Client\\空白页图标.png";
const wchar_t kNoLessonsText[] = L"暂无相关课程和作业!";
const int kIconRaise = 50;
const int kTextGap = 25;
const int kTextHeight = 25;

struct SharedPicture {
    std::unique_ptr<Gdiplus::Bitmap> picture;
    int width = 0;
    int height = 0;
};

// Panels are made and drawn on the UI thread only.
SharedPicture& Icon()
{
    static SharedPicture icon;
    return icon;
}

} // namespace

CBlankDlg::CBlankDlg(const std::wstring& programFolder)
    : CPanel(kBlankDlgTemplate), m_programFolder(programFolder), m_text(kNoLessonsText)
{
}

CBlankDlg::CBlankDlg() : CBlankDlg(Utils::GetAppFolder())
{
}

CBlankDlg::~CBlankDlg() = default;

Gdiplus::Bitmap* CBlankDlg::GetSharedPicture()
{
    return Icon().picture.get();
}

void CBlankDlg::ReleaseSharedPicture()
{
    Icon() = SharedPicture();
}

BOOL CBlankDlg::OnInitDialog()
{
    const BOOL result = CPanel::OnInitDialog();
    SharedPicture& icon = Icon();
    if (!icon.picture) {
        icon.picture.reset(Utils::LoadBitmapFile((m_programFolder + kIconPicture).c_str()));
        if (icon.picture) {
            icon.width = static_cast<int>(icon.picture->GetWidth());
            icon.height = static_cast<int>(icon.picture->GetHeight());
        }
    }
    return result;
}

void CBlankDlg::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    Utils::MemDC memory(client, dc, FALSE);
    Gdiplus::Graphics graphics(memory.GetHDC());
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    graphics.FillRectangle(&white, 0, 0, client.right, client.bottom);
    LOGFONTW font = Utils::SystemFonts::Instance()->Caption();
    font.lfHeight -= 4;
    Gdiplus::Font textFont(memory.GetHDC(), &font);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    Gdiplus::RectF band(0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom));
    const SharedPicture& icon = Icon();
    if (icon.picture) {
        const int x = (client.right - icon.width) / 2;
        const int y = (client.bottom - icon.height) / 2 - kIconRaise;
        graphics.DrawImage(icon.picture.get(), x, y, icon.width, icon.height);
        band = Gdiplus::RectF(0, static_cast<float>(y + icon.height + kTextGap), static_cast<float>(client.right),
                              static_cast<float>(kTextHeight));
    }
    graphics.DrawString(m_text.c_str(), -1, &textFont, band, &format, &black);
}
