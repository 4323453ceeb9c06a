/*
 * Switches one scrolling panel between the launcher and the class list and relays class list
 * messages. Both views are created once, with the panel's window; showing one only changes which
 * is active. Rebuild requests go down to the class view, selections go up to the parent. The panel
 * paints only while the class list shows, and its header text depends on whether that list is
 * empty.
 */
#include "workspace/SbViewsPanel.h"

#include "foundation/SystemFonts.h"
#include "workspace/ClientDlg.h"
#include "workspace/WorkspaceMessages.h"

#include <gdiplus.h>

namespace {

const Gdiplus::Color kBackColor(0xFE, 0xF3, 0xF3, 0xF3);
const Gdiplus::Color kShadeColor(0xFE, 0xE2, 0xE2, 0xE2);
const int kShadeHeight = 16;
const int kHeaderTop = 30;
const int kHeaderHeight = 32;
// The header is four font units larger than the caption font.
const int kHeaderFontGrowth = 4;

} // namespace

CSbViewsPanel::CSbViewsPanel(CClientDlg& dialog)
    : CScrollPanel(kViewPanelTemplate), m_dialog(dialog), m_appView(dialog), m_classView(dialog)
{
}

BOOL CSbViewsPanel::OnInitDialog()
{
    CPanel::OnInitDialog();
    m_appView.Create(GetHwnd());
    m_classView.Create(GetHwnd());
    // Activating the launcher last makes it the active view, matching m_launcherShown, which
    // starts true; the two must agree because OnDraw goes by the flag.
    SetActiveView(&m_classView);
    SetActiveView(&m_appView);
    return TRUE;
}

void CSbViewsPanel::ShowLauncher(bool launcher)
{
    m_launcherShown = launcher;
    if (launcher)
        SetActiveView(&m_appView);
    else
        SetActiveView(&m_classView);
    Invalidate();
}

INT_PTR CSbViewsPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posted, not sent, so the caller goes on before the class view handles it; whatever wParam
    // and lParam refer to must still hold then.
    if (message == UWM_REBUILD_CLASS_LIST) {
        ::PostMessageW(m_classView.GetHwnd(), message, wParam, lParam);
        return FALSE;
    }
    if (message == UWM_CLASS_SELECTED) {
        ::PostMessageW(GetParent(), message, wParam, lParam);
        return TRUE;
    }
    return CScrollPanel::DialogProc(message, wParam, lParam);
}

void CSbViewsPanel::OnDraw(Win32xx::CDC* dc)
{
    // The launcher covers the whole panel; only the class list leaves the header to paint.
    if (m_launcherShown)
        return;
    const RECT client = GetClientRect();
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    // Everything is drawn off screen and copied in one go, so the fill, shade and text don't
    // flicker.
    Gdiplus::Bitmap buffer(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&buffer);
        Gdiplus::SolidBrush back(kBackColor);
        graphics.FillRectangle(&back, 0, 0, width, height);
        Gdiplus::LinearGradientBrush shade(Gdiplus::Rect(0, 0, width, kShadeHeight), kShadeColor, kBackColor,
                                           Gdiplus::LinearGradientModeVertical);
        graphics.FillRectangle(&shade, 0, 0, width, kShadeHeight);
        LOGFONTW font = Utils::SystemFonts::Instance()->Caption();
        // A negative lfHeight gives the character height, so subtracting enlarges it: -12 becomes
        // -16. A positive height would shrink instead.
        font.lfHeight -= kHeaderFontGrowth;
        Gdiplus::Font headerFont(dc->GetHDC(), &font);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        Gdiplus::SolidBrush black(Gdiplus::Color(0xFE, 0, 0, 0));
        const wchar_t* header = m_classView.GetClassList().empty() ? L"没有上课班级" : L"请选择上课班级";
        graphics.DrawString(header, -1, &headerFont,
                            Gdiplus::RectF(0.0f, static_cast<float>(kHeaderTop), static_cast<float>(width),
                                           static_cast<float>(kHeaderHeight)),
                            &format, &black);
    }
    Gdiplus::Graphics target(dc->GetHDC());
    target.DrawImage(&buffer, 0, 0, width, height);
}
