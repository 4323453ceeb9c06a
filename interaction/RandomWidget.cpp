/*
 * Draws the circle of the race and random-pick popups: a label on the left, then a frame holding
 * either the idle picture or a student's face and name. The popups steer it through its fields:
 * they set the student, the race popup swaps the idle frame to blink, and Invalidate follows each
 * change. Draw places label and frame, derives the avatar rectangle from the frame actually drawn,
 * and hands over to DrawStudent only when a student is set.
 */
#include "interaction/RandomWidget.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/WidgetResources.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The name box lies this far inside the avatar's sides and is this high.
const int kNameSideInset = 35;
const int kNameBoxHeight = 90;
const Gdiplus::ARGB kNameColour = 0xFE000000;
const Gdiplus::ARGB kRingColour = 0xFBFFFFFF;

// A missing image measures 0, so the layout closes up instead of failing on null.
int Width(const std::shared_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetWidth()) : 0;
}

int Height(const std::shared_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetHeight()) : 0;
}

} // namespace

// The font is held by pointer, not copied: whatever it points to must outlive the widget.
CRandomWidget::CRandomWidget(CLWidgetContainer* parent)
    : CLayeredWidget(parent), m_font(&Utils::SystemFonts::Instance()->Caption())
{
    InteractSkinImages* images = InteractSkinImages::GetInstance();
    m_raceLabel = images->Get(46);
    m_randomLabel = images->Get(47);
    m_studentFrame = images->Get(45);
    m_idleFrame = images->Get(44);
}

SIZE CRandomWidget::NaturalSize() const
{
    return SIZE{m_gap + Width(m_idleFrame) + Width(Label()), Height(m_idleFrame)};
}

// The insets run left, top, right, bottom. The height comes from the widget, the width from the
// frame.
Gdiplus::Rect CRandomWidget::AvatarRect(int frameLeft, int frameWidth) const
{
    return Gdiplus::Rect(frameLeft + m_insets[0], m_y + m_insets[1], frameWidth - m_insets[0] - m_insets[2],
                         m_h - m_insets[1] - m_insets[3]);
}

void CRandomWidget::Draw(HDC target)
{
    auto graphics = WidgetGraphics(target);
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const std::shared_ptr<Gdiplus::Bitmap>& label = Label();
    const int labelW = Width(label);
    if (label)
        graphics->DrawImage(label.get(), m_x, m_y + (m_h - Height(label)) / 2, labelW, Height(label));
    const std::shared_ptr<Gdiplus::Bitmap>& frame = m_student ? m_studentFrame : m_idleFrame;
    const int frameLeft = m_x + labelW + m_gap;
    if (frame)
        graphics->DrawImage(frame.get(), frameLeft, m_y, Width(frame), m_h);
    if (m_student)
        DrawStudent(*graphics, target, AvatarRect(frameLeft, Width(frame)));
}

void CRandomWidget::DrawStudent(Gdiplus::Graphics& graphics, HDC target, const Gdiplus::Rect& avatar) const
{
    Gdiplus::Region saved;
    graphics.GetClip(&saved);
    Gdiplus::GraphicsPath circle;
    // Both clips intersect, leaving the circle without its lowest strip: an avatar 400 high with a
    // band of 110 shows the top 290.
    circle.AddEllipse(avatar);
    // The picture stays above the name band.
    graphics.SetClip(&circle, Gdiplus::CombineModeIntersect);
    graphics.SetClip(Gdiplus::Rect(avatar.X, avatar.Y, avatar.Width, avatar.Height - m_nameBand),
                     Gdiplus::CombineModeIntersect);
    std::shared_ptr<Gdiplus::Image> picture = m_student->face_image;
    // A picture of zero width counts as absent too.
    if (!picture || picture->GetWidth() == 0)
        picture = InteractSkinImages::GetInstance()->Get(InteractSkinImages::kDefaultFace);
    // Stretched to the whole avatar, not just the visible part; proportions are not kept.
    if (picture)
        graphics.DrawImage(picture.get(), avatar);
    graphics.SetClip(&saved);

    const Gdiplus::Rect box(avatar.X + kNameSideInset, avatar.GetBottom() - m_nameBand,
                            avatar.Width - 2 * kNameSideInset, kNameBoxHeight);
    LOGFONTW logFont = {};
    if (m_font)
        logFont = *m_font;
    else
        ::GetObjectW(::GetCurrentObject(target, OBJ_FONT), sizeof(logFont), &logFont);
    const std::wstring name = Utils::Utf8ToWide(m_student->realname);
    // A LOGFONT height may be negative, so its magnitude is passed, at least 8: -90 gives 90, 0
    // gives 8.
    logFont.lfHeight =
        Utils::FitFontSizeToWidth(logFont, name.c_str(), box.Width, std::max(8L, std::labs(logFont.lfHeight)));
    Gdiplus::Font font(target, &logFont);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush ink{Gdiplus::Color(kNameColour)};
    // Only the circle this time, because the picture's clip shut out the name band.
    graphics.SetClip(&circle, Gdiplus::CombineModeIntersect);
    graphics.DrawString(name.c_str(), -1, &font,
                        Gdiplus::RectF(static_cast<Gdiplus::REAL>(box.X), static_cast<Gdiplus::REAL>(box.Y),
                                       static_cast<Gdiplus::REAL>(box.Width), static_cast<Gdiplus::REAL>(box.Height)),
                        &format, &ink);
    // Restored before the ring, whose outer half lies beyond the circle and would be cut off.
    graphics.SetClip(&saved);
    Gdiplus::Pen ring(Gdiplus::Color(kRingColour), 1.0f);
    graphics.DrawEllipse(&ring, avatar);
}
