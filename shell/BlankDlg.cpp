/*
 * Paints an empty-state panel: an icon over a title, and for a notice also a hint and a button.
 * GetBands is the single source of positions, which OnDraw uses for the painted parts and Layout
 * for the button, the panel's only child control here. SetNotice stores the texts, brings the
 * button up to date and asks for a repaint; it may run before the window exists, as OnInitDialog
 * catches up. The icon is shared by the process, so its size affects every panel's bands.
 */
#include "shell/BlankDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/SystemFonts.h"
#include "shell/NoticeButton.h"

#include <algorithm>
#include <memory>

namespace {

const wchar_t kIconPicture[] = L"Skins\\Client\\空白页图标.png";
const wchar_t kNoLessonsText[] = L"暂无相关课程和作业!";
const int kIconRaise = 50;
const int kTextGap = 25;
const int kTextHeight = 25;
// A notice's hint: up to two lines under the title, no wider than a reader's line; its button under it.
const int kHintGap = 8;
const int kHintHeight = 44;
const int kHintMaxWidth = 560;
const int kHintMargin = 20;
const int kButtonGap = 12;
const SIZE kButtonSize = {120, 32};
const Gdiplus::Color kHintColour(255, 102, 102, 102);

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
    // Deletes the bitmap and zeroes its size together, so pointers got earlier from
    // GetSharedPicture must no longer be used.
    Icon() = SharedPicture();
}

BOOL CBlankDlg::OnInitDialog()
{
    const BOOL result = CPanel::OnInitDialog();
    SharedPicture& icon = Icon();
    // A failed load leaves the picture null, so the next panel to be initialised tries the file
    // again.
    if (!icon.picture) {
        icon.picture.reset(Utils::LoadBitmapFile((m_programFolder + kIconPicture).c_str()));
        if (icon.picture) {
            icon.width = static_cast<int>(icon.picture->GetWidth());
            icon.height = static_cast<int>(icon.picture->GetHeight());
        }
    }
    // A notice set before the window was made gets its button now, placed by the icon's size.
    UpdateActionButton();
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
    // A negative lfHeight is a character height, so subtracting 4 makes such a font larger: -12
    // becomes -16.
    font.lfHeight -= 4;
    Gdiplus::Font textFont(memory.GetHDC(), &font);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    Gdiplus::RectF band(0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom));
    const Bands bands = GetBands(client.right, client.bottom);
    const SharedPicture& icon = Icon();
    // Draws the icon only when it fits whole above the title. An icon 100 high needs a title top
    // of at least 125, which puts it at y = 0.
    if (icon.picture && bands.title.top >= icon.height + kTextGap) {
        const int x = (client.right - icon.width) / 2;
        const int y = bands.title.top - kTextGap - icon.height;
        graphics.DrawImage(icon.picture.get(), x, y, icon.width, icon.height);
    }
    // With neither icon nor notice the band stays the whole client area, which centres the text in
    // the panel.
    if (icon.picture || !m_notice.title.empty())
        band = Gdiplus::RectF(static_cast<float>(bands.title.left), static_cast<float>(bands.title.top),
                              static_cast<float>(bands.title.right - bands.title.left),
                              static_cast<float>(bands.title.bottom - bands.title.top));
    graphics.DrawString(m_text.c_str(), -1, &textFont, band, &format, &black);
    if (m_notice.hint.empty())
        return;
    Gdiplus::Font hintFont(memory.GetHDC(), &Utils::SystemFonts::Instance()->Caption());
    Gdiplus::StringFormat wrapped;
    wrapped.SetAlignment(Gdiplus::StringAlignmentCenter);
    wrapped.SetLineAlignment(Gdiplus::StringAlignmentNear);
    wrapped.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush grey(kHintColour);
    const Gdiplus::RectF hint(static_cast<float>(bands.hint.left), static_cast<float>(bands.hint.top),
                              static_cast<float>(bands.hint.right - bands.hint.left),
                              static_cast<float>(bands.hint.bottom - bands.hint.top));
    graphics.DrawString(m_notice.hint.c_str(), -1, &hintFont, hint, &wrapped, &grey);
}

CBlankDlg::Bands CBlankDlg::GetBands(int cx, int cy) const
{
    Bands bands = {};
    const SharedPicture& icon = Icon();
    if (m_notice.title.empty()) {
        // For cy = 600 and an icon 100 high the title starts at 250 - 50 + 100 + 25 = 325, so
        // OnDraw puts the icon at 200. Without an icon the title band is the full height.
        const int top = icon.picture ? (cy - icon.height) / 2 - kIconRaise + icon.height + kTextGap : 0;
        bands.title = {0, top, cx, icon.picture ? top + kTextHeight : cy};
        return bands;
    }
    // A notice stands as one group in the middle: the icon only where the whole group has room for it.
    const int below =
        kTextHeight + kHintGap + kHintHeight + (m_notice.action.empty() ? 0 : kButtonGap + kButtonSize.cy);
    const int withIcon = icon.picture ? icon.height + kTextGap + below : below;
    const int group = withIcon <= cy ? withIcon : below;
    // Top of the title, below the room kept for the icon. With a button, below is 25 + 8 + 44 + 12
    // + 32 = 121, and an icon 100 high makes 246. At cy = 600 the title starts at 177 + 125 = 302;
    // at cy = 200 the group is 121 and the title starts at 39, too high for OnDraw to show the
    // icon.
    const int top = (cy - group) / 2 + (group - below);
    bands.title = {0, top, cx, top + kTextHeight};
    // A panel 800 wide gives a hint 560 wide at 120; one 400 wide gives 360 at 20.
    const int hintWidth = std::min(cx - 2 * kHintMargin, kHintMaxWidth);
    const int hintLeft = (cx - hintWidth) / 2;
    bands.hint = {hintLeft, bands.title.bottom + kHintGap, hintLeft + hintWidth,
                  bands.title.bottom + kHintGap + kHintHeight};
    const int buttonLeft = (cx - kButtonSize.cx) / 2;
    bands.button = {buttonLeft, bands.hint.bottom + kButtonGap, buttonLeft + kButtonSize.cx,
                    bands.hint.bottom + kButtonGap + kButtonSize.cy};
    return bands;
}

void CBlankDlg::SetNotice(const Notice& notice)
{
    m_notice = notice;
    m_text = notice.title.empty() ? kNoLessonsText : notice.title.c_str();
    UpdateActionButton();
    if (IsWindow())
        Invalidate();
}

HWND CBlankDlg::GetActionButton() const
{
    return NoticeButtonHwnd(m_actionButton);
}

void CBlankDlg::UpdateActionButton()
{
    if (!IsWindow() || !UpdateNoticeButton(m_actionButton, GetHwnd(), m_notice.action, m_notice.command))
        return;
    const RECT client = GetClientRect();
    // A new notice brings no resize, so the button is placed here from the current client size.
    // Layout ignores the size type.
    Layout(SIZE_RESTORED, client.right, client.bottom);
}

BOOL CBlankDlg::Layout(UINT, int cx, int cy)
{
    // Without a button there is nothing to move, because the icon and texts are placed afresh at
    // each paint.
    if (!m_actionButton || !m_actionButton->IsWindow())
        return FALSE;
    m_actionButton->MoveWindow(GetBands(cx, cy).button, TRUE);
    return TRUE;
}

BOOL CBlankDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A click the relay takes ends here; other commands go on to the base panel.
    if (RelayNoticeClick(m_actionButton, GetHwnd(), m_notice.command, wParam, lParam))
        return TRUE;
    return SkinLib::CPanel::OnCommand(wParam, lParam);
}
