/*
 * Lets the user pick a number of minutes with two columns of radio buttons, one for the tens and
 * one for the units. The checked buttons hold the value: SetMinutes checks them, GetMinutes reads
 * them, and a click only asks for a new drawing. m_tens and m_units are copies that Draw refreshes
 * for the large number and that stand in when a column has no checked button.
 */
#include "interaction/TimerSettingPopup.h"

#include "foundation/SystemFonts.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/WidgetResources.h"

#include <algorithm>
#include <cwchar>

namespace {

const unsigned kDigitImage = 35;
const int kDigitFrames = 8;
const int kTensGroup = 0;
const int kUnitsGroup = 1;
// The columns start this far below the body's top: their headings "10X" and "1X" sit above them.
const int kColumnTop = 40;
const Gdiplus::ARGB kTextColour = 0xFE000000;
const Gdiplus::ARGB kHeadingColour = 0xFE1BC2D9;
// The large number is this much higher than the message font, the word "分钟" this high.
const int kNumberGrowth = 120;
const int kWordHeight = -50;
const int kWordBand = 50;

Gdiplus::RectF Box(int left, int top, int width, int height)
{
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(left), static_cast<Gdiplus::REAL>(top),
                          static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
}

void DrawLabel(Gdiplus::Graphics& graphics, const wchar_t* text, const LOGFONTW& logFont, const Gdiplus::RectF& box,
               const Gdiplus::StringFormat& format, const Gdiplus::Brush& brush)
{
    HDC screen = ::GetDC(nullptr);
    Gdiplus::Font font(screen, &logFont);
    ::ReleaseDC(nullptr, screen);
    graphics.DrawString(text, -1, &font, box, &format, &brush);
}

} // namespace

CTimerSettingPopup::CTimerSettingPopup(CLWidgetContainer* parent) : CPopupDlg(parent)
{
    // Made at construction, so the other methods can use both button arrays without testing for
    // null.
    BuildDigitButtons();
}

void CTimerSettingPopup::BuildDigitButtons()
{
    const std::shared_ptr<Gdiplus::Bitmap> image = InteractSkinImages::GetInstance()->Get(kDigitImage);
    for (int digit = 0; digit < 10; ++digit) {
        for (int column = 0; column < 2; ++column) {
            auto* button = new CImgButton(this);
            button->SetImage(false, image, kDigitFrames);
            // Each column is a radio group of its own, so a tens digit and a units digit can be
            // checked at the same time.
            button->SetKind(CImgButton::kRadio, column == 0 ? kTensGroup : kUnitsGroup);
            button->m_id = (column == 0 ? kTensFirstId : kUnitsFirstId) + digit;
            button->m_checked = digit == (column == 0 ? m_tens : m_units) ? 1 : 0;
            (column == 0 ? m_tensButtons : m_unitsButtons)[digit] = button;
        }
    }
}

void CTimerSettingPopup::OnSize(int x, int y, int w, int h)
{
    CPopupDlg::OnSize(x, y, w, h);
    const int left = x + kGap + 10;
    int top = y + kGap + kColumnTop;
    for (int digit = 0; digit < 10; ++digit) {
        CImgButton* tens = m_tensButtons[digit];
        tens->SetRect(left, top, tens->m_w, tens->m_h);
        CImgButton* units = m_unitsButtons[digit];
        // Placed from the tens button's width, so the space between the columns is exactly
        // kColumnGap.
        units->SetRect(left + tens->m_w + kColumnGap, top, units->m_w, units->m_h);
        top += tens->m_h + kButtonGap;
    }
}

bool CTimerSettingPopup::OnCommand(int id, LPARAM param)
{
    // One range covers both columns and whatever lies between them: the tens ids must come before
    // the units ids, and no other command may have an id in between.
    if (id >= kTensFirstId && id < kUnitsFirstId + 10) {
        // The drawing reads the checked buttons.
        Invalidate();
        return true;
    }
    return CPopupDlg::OnCommand(id, param);
}

void CTimerSettingPopup::SelectDigit(CImgButton* const (&column)[10], int digit)
{
    // Unchecks the other nine as well. A digit outside 0 to 9 would leave the column with none
    // checked, and CheckedDigit would then return its fallback.
    for (int i = 0; i < 10; ++i)
        column[i]->SetChecked(i == digit);
}

int CTimerSettingPopup::CheckedDigit(CImgButton* const (&column)[10], int fallback)
{
    for (int i = 0; i < 10; ++i) {
        if (column[i]->m_checked)
            return i;
    }
    return fallback;
}

void CTimerSettingPopup::SetMinutes(int minutes)
{
    // Out-of-range values are clamped: -5 becomes 0. 37 splits into 3 and 7. The limit must not
    // pass 99, since a tens digit above 9 has no button.
    minutes = std::max(0, std::min(minutes, kMaxMinutes));
    m_tens = minutes / 10;
    m_units = minutes % 10;
    SelectDigit(m_tensButtons, m_tens);
    SelectDigit(m_unitsButtons, m_units);
    if (m_visible)
        Invalidate();
}

int CTimerSettingPopup::GetMinutes() const
{
    // Reads the buttons and not the copies, so a click counts even before the next drawing.
    return CheckedDigit(m_tensButtons, m_tens) * 10 + CheckedDigit(m_unitsButtons, m_units);
}

void CTimerSettingPopup::Draw(HDC target)
{
    CPopupDlg::Draw(target);
    m_tens = CheckedDigit(m_tensButtons, m_tens);
    m_units = CheckedDigit(m_unitsButtons, m_units);
    auto graphics = WidgetGraphics(target);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush ink{Gdiplus::Color(kTextColour)};
    LOGFONTW font = Utils::SystemFonts::Instance()->Message();
    // Kept apart because `font` is reused with other heights below, each worked out from the
    // message font's own.
    const int messageHeight = font.lfHeight;

    wchar_t text[8];
    for (int digit = 0; digit < 10; ++digit) {
        std::swprintf(text, 8, L"%d", digit);
        for (const CImgButton* button : {m_tensButtons[digit], m_unitsButtons[digit]})
            DrawLabel(*graphics, text, font,
                      Box(button->m_x + button->m_w + 2, button->m_y - 3, button->m_w, button->m_h + 10), format, ink);
    }

    const CImgButton* tens = m_tensButtons[0];
    const CImgButton* units = m_unitsButtons[0];
    Gdiplus::SolidBrush heading{Gdiplus::Color(kHeadingColour)};
    font.lfHeight = messageHeight - 2;
    // From the right edge of the tens button to the left edge of the units button, which after
    // OnSize is kColumnGap.
    const int headingWidth = units->m_x - tens->m_w - tens->m_x;
    DrawLabel(*graphics, L"10X", font, Box(tens->m_x - 5, tens->m_y - 30, headingWidth, 20), format, heading);
    DrawLabel(*graphics, L"1X", font, Box(units->m_x - 5, tens->m_y - 30, headingWidth + 50, 20), format, heading);

    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    const int numberLeft = units->m_x + units->m_w;
    // The box starts kGap + 50 below the popup's top but is m_h - 2 * kGap high, so the number is
    // centred 50 pixels below the popup's middle. The word uses the top band of the same box.
    const Gdiplus::RectF numberBox = Box(numberLeft, m_y + kGap + 50, m_x + m_w - numberLeft - kGap, m_h - 2 * kGap);
    // A negative height gives the character height, so subtracting makes the font larger: a
    // message font of -12 leads to -134.
    font.lfHeight = messageHeight - 2 - kNumberGrowth;
    // Two separate digits keep the leading zero: 5 minutes show as "05".
    std::swprintf(text, 8, L"%d%d", m_tens, m_units);
    DrawLabel(*graphics, text, font, numberBox, format, ink);
    font.lfHeight = kWordHeight;
    const Gdiplus::RectF wordBox(numberBox.X, numberBox.Y, numberBox.Width, static_cast<Gdiplus::REAL>(kWordBand));
    DrawLabel(*graphics, L"分钟", font, wordBox, format, ink);
}
