// Painting of the lesson cards: picture, label, texts and frame of each card, double-buffered and
// shifted by the day's scroll offset.

#include "workspace/CourseInfoView.h"

#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/PictureLayer.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "shell/LessonImageCache.h"

#include <gdiplus.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Gdiplus::ARGB kSubjectColor = 0xFF6AC4E4;
constexpr Gdiplus::ARGB kRuleColor = 0xFFE7E7E7;
constexpr Gdiplus::ARGB kTitleColor = 0xFF000000;
constexpr Gdiplus::ARGB kPeriodColor = 0xFF646464;
constexpr Gdiplus::ARGB kDetailColor = 0xFF141414;
// Alpha 0xFE is just short of opaque, so GDI+ blends the band and its text with what lies beneath.
constexpr Gdiplus::ARGB kBandColor = 0xFE08ADDA;
constexpr Gdiplus::ARGB kBandTextColor = 0xFEFFFFFF;
// Taken of the inner width less 8: an inner width of 108 gives the subject about 66 pixels.
constexpr float kSubjectWidthShare = 0.6606061f;
constexpr int kBandFontLargest = 20;
// The creation band's height inside the inner part, and how far it reaches below it, under the frame.
constexpr int kBandHeight = 18;
constexpr int kBandOverhang = 2;

// "%d-%02d-%02d %02d:%02d" of seconds since 1970 on the program's clock (UTC+8); empty for a text that
// is no such number.
std::wstring FormatCreateTime(const std::string& seconds)
{
    // strtoll leaves end at the first character it could not use, so "12x" is refused by the check
    // on *end. An empty text also ends in '\0' and needs its own check; a negative value must go
    // before the cast to unsigned.
    char* end = nullptr;
    const long long value = std::strtoll(seconds.c_str(), &end, 10);
    if (seconds.empty() || *end != '\0' || value < 0)
        return std::wstring();
    // FILETIME counts units of 100 ns from 1601, so the seconds are scaled by ten million and
    // moved on to 1970.
    const ULONGLONG ticks = static_cast<ULONGLONG>(value) * 10000000ULL + 116444736000000000ULL;
    FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc = {};
    if (!::FileTimeToSystemTime(&fileTime, &utc))
        return std::wstring();
    Utils::DateTime time;
    time.year = utc.wYear;
    time.month = utc.wMonth;
    time.day = utc.wDay;
    time.hour = utc.wHour;
    time.minute = utc.wMinute;
    time.second = utc.wSecond;
    const std::string text = Utils::FormatDateTime(Utils::ClockTimeFromUtc(time));
    // Cutting at the last colon drops the seconds; an input of "0" gives 1970-01-01 08:00.
    return Utils::Utf8ToWide(text.substr(0, text.rfind(':')));
}

// logFont is a copy, so the caller can pass the same base for several fonts. Weight and slant come
// from the style bits alone, whatever the base had.
std::unique_ptr<Gdiplus::Font> MakeFont(HDC dc, LOGFONTW logFont, int height, int style)
{
    logFont.lfHeight = height;
    logFont.lfWeight = (style & Gdiplus::FontStyleBold) ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = (style & Gdiplus::FontStyleItalic) ? TRUE : FALSE;
    return std::make_unique<Gdiplus::Font>(dc, &logFont);
}

// The text is fitted with the same graphics and font that draw it, so the cut agrees with the
// drawing. The box width loses its fraction on the way, which can only make the fit narrower than
// the box.
void DrawCardText(Gdiplus::Graphics& graphics, const std::wstring& text, const Gdiplus::Font& font, Gdiplus::ARGB color,
                  const Gdiplus::RectF& box, const Gdiplus::StringFormat& format)
{
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    // Every text of a card is one line: one longer than its box ends in "…".
    const std::wstring shown =
        Utils::FitTextToWidth(&graphics, const_cast<Gdiplus::Font*>(&font), text, static_cast<int>(box.Width));
    graphics.DrawString(shown.c_str(), static_cast<INT>(shown.size()), &font, box, &format, &brush);
}

} // namespace

int CourseInfoView::GetTitleFontHeight()
{
    // 0 means not measured yet. The height is fitted once, to a tenth of m_cardHeight as it stands
    // at the first call (205 gives 20), and later calls return the stored value.
    if (m_titleFontHeight == 0) {
        LOGFONTW logFont = Utils::SystemFonts::Instance()->SmallCaption();
        Utils::FitFontSizeToHeight(L"课程", logFont, m_cardHeight / 10);
        m_titleFontHeight = logFont.lfHeight + 1;
    }
    return m_titleFontHeight;
}

void CourseInfoView::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    if (client.right <= 0 || client.bottom <= 0)
        return;
    Utils::MemDC buffer(client, dc, FALSE);
    buffer.Create();
    // Only the cards the paint reaches get their looks: those below the client area wait for a scroll.
    RECT painted = client;
    RECT clip = {};
    // If the clip box can't be had, painted stays the whole client area and more cards are drawn,
    // not fewer.
    if (::GetClipBox(dc->GetHDC(), &clip) != ERROR)
        ::IntersectRect(&painted, &painted, &clip);
    // Read once, so that all cards of one paint share the same offset and selection.
    const int scroll = m_scroll.Get();
    const int selected = m_selection.Get();
    for (size_t i = 0; i < m_cards.size(); ++i) {
        CourseCard& card = m_cards[i];
        // card.y is a position in the unscrolled day. A card at 600, 200 high, with a scroll of
        // 450 covers 150 to 350 of the client area, and is skipped when the paint reaches only
        // down to 100.
        if (card.y - scroll >= painted.bottom || card.y + card.height - scroll <= painted.top)
            continue;
        const Utils::MemDC& look = GetCardLook(card, static_cast<int>(i) == selected);
        buffer.BitBlt(card.x, card.y - scroll, card.width, card.height, look.GetHDC(), 0, 0, SRCCOPY);
        // Taking the copied card out of the clip keeps the white fill after the loop from wiping
        // it; selecting a null region then lifts the exclusions.
        buffer.ExcludeClipRect(card.x, card.y - scroll, card.x + card.width, card.y + card.height - scroll);
    }
    // GDI fills the white, only around the cards' copies: GDI+ fills a 32-bit buffer pixel by pixel,
    // blending each.
    buffer.FillSolidRect(client, RGB(255, 255, 255));
    ::SelectClipRgn(buffer.GetHDC(), nullptr);
}

// Returns the card's finished picture, redrawn only when its selection, size or texts differ from
// those it was drawn with. The texts are put together on each call, as comparing them is how a
// changed lesson or finish count is noticed. A card that gains its picture goes from empty texts
// to filled ones and so is redrawn too.
const Utils::MemDC& CourseInfoView::GetCardLook(CourseCard& card, bool selected)
{
    const bool withFace = card.picture && card.course;
    CourseCardTexts texts = withFace ? GetCardTexts(*card.course) : CourseCardTexts();
    const RECT area = {0, 0, card.width, card.height};
    if (card.look && card.lookSelected == selected && ::EqualRect(&card.look->GetArea(), &area) &&
        card.lookTexts == texts)
        return *card.look;
    // This may move the buffer out of card.look, which then stays empty until the finished look is
    // stored at the end.
    std::shared_ptr<Utils::MemDC> look = TakeLookBuffer(card);
    const COLORREF white = RGB(255, 255, 255);
    if (withFace) {
        const RECT inner = card.InnerRect();
        const int w = inner.right - inner.left;
        const int h = inner.bottom - inner.top;
        // The white goes only around the inner part and band, which the backdrop covers.
        const int faceBottom = kCardMargin + h + kBandOverhang;
        // Four strips around the face: above, left, right and below. Together with the backdrop's
        // copy they must cover the whole card, since a reused buffer still holds its old drawing.
        // With h = 190 the lowest strip starts at kCardMargin + 192.
        look->FillSolidRect({0, 0, card.width, kCardMargin}, white);
        look->FillSolidRect({0, kCardMargin, kCardMargin, faceBottom}, white);
        look->FillSolidRect({kCardMargin + w, kCardMargin, card.width, faceBottom}, white);
        look->FillSolidRect({0, faceBottom, card.width, card.height}, white);
        look->BitBlt(kCardMargin, kCardMargin, w, h + kBandOverhang, GetCardBackdrop(card, w, h).GetHDC(), 0, 0,
                     SRCCOPY);
        // Lives only in this block, so GDI+ is done with the buffer before GDI blends the frame
        // into it.
        Gdiplus::Graphics graphics(look->GetHDC());
        // Moves the origin to the inner part's corner, from which DrawCardTexts measures.
        graphics.TranslateTransform(static_cast<Gdiplus::REAL>(kCardMargin), static_cast<Gdiplus::REAL>(kCardMargin));
        DrawCardTexts(graphics, texts, w, h);
    } else {
        look->FillSolidRect(area, white);
    }
    // Blended last, so that the frame lies over the face and the band's overhang. The layer holds
    // two frames side by side, the plain one at x = 0 and the selected one at m_cardWidth; without
    // a layer the card goes unframed.
    if (const Utils::MemDC* frame = GetFrameLayer()) {
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::GdiAlphaBlend(look->GetHDC(), 0, 0, card.width, card.height, frame->GetHDC(), selected ? m_cardWidth : 0, 0,
                        m_cardWidth, m_cardHeight, blend);
    }
    // The look and the values it was drawn from are stored together, because the check at the top
    // trusts them to belong to each other.
    card.look = std::move(look);
    card.lookSelected = selected;
    card.lookTexts = std::move(texts);
    return *card.look;
}

// Every pixel of a look is drawn over, the white and the backdrop first by copies, so a buffer drawn before
// ends as a new one would; a new buffer's first drawing costs about as much as all of a card's texts.
std::shared_ptr<Utils::MemDC> CourseInfoView::TakeLookBuffer(CourseCard& card)
{
    const RECT area = {0, 0, card.width, card.height};
    // A use count of 1 means that no one else holds the buffer; drawing over a shared one would
    // change the picture under its other holder.
    const auto fits = [&](const std::shared_ptr<Utils::MemDC>& buffer) {
        return buffer && buffer.use_count() == 1 && ::EqualRect(&buffer->GetArea(), &area);
    };
    if (fits(card.look))
        return std::move(card.look);
    // A spare that doesn't fit is let go as it is popped, so leftovers of a former card size clear
    // themselves out.
    while (!m_spareLooks.empty()) {
        std::shared_ptr<Utils::MemDC> spare = std::move(m_spareLooks.back());
        m_spareLooks.pop_back();
        if (fits(spare))
            return spare;
    }
    auto look = std::make_shared<Utils::MemDC>();
    look->Attach(area, nullptr, FALSE);
    return look;
}

// GDI blends the premultiplied copy over a new card in a fraction of the time GDI+ takes to draw the
// picture itself.
const Utils::MemDC* CourseInfoView::GetFrameLayer()
{
    // Made on first use and kept. Without m_frame the result is null, which GetCardLook takes as
    // no frame.
    if (!m_frameLayer && m_frame)
        m_frameLayer = Utils::MakePictureLayer(*m_frame);
    return m_frameLayer.get();
}

// Returns the picture, label and band as one ready bitmap, shared by the cards that have the same
// picture and label. card.course and card.picture must be set, which GetCardLook checks before it
// calls.
const Utils::MemDC& CourseInfoView::GetCardBackdrop(const CourseCard& card, int w, int h)
{
    // The cache holds one size at a time, and the search below compares no sizes, so another size
    // has to empty it first.
    if (m_backdropSize.cx != w || m_backdropSize.cy != h) {
        m_backdrops.clear();
        m_backdropSize = {w, h};
    }
    // The label may be null. It is part of the match, so a backdrop drawn without one is not used
    // once Find returns a label.
    const auto label = LessonImageCache::Instance().Find(card.course->lx == "1" ? L"作业" : L"课程");
    for (const CardBackdrop& backdrop : m_backdrops) {
        if (backdrop.picture == card.picture && backdrop.label == label)
            return *backdrop.pixels;
    }
    CardBackdrop backdrop{card.picture, label, std::make_unique<Utils::MemDC>()};
    const RECT area = {0, 0, w, h + kBandOverhang};
    backdrop.pixels->Attach(area, nullptr, FALSE);
    // White goes first, so that transparent parts of the picture or label show white and not what
    // the new bitmap happened to hold.
    backdrop.pixels->FillSolidRect(area, RGB(255, 255, 255));
    Gdiplus::Graphics graphics(backdrop.pixels->GetHDC());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.DrawImage(card.picture.get(), Gdiplus::Rect(0, 0, w, h));
    if (label)
        graphics.DrawImage(label.get(), Gdiplus::Rect(0, 0, w, h));
    // The band lies under no other text: a blended fill drawn once here rather than on every new card.
    Gdiplus::SolidBrush bandBrush{Gdiplus::Color(kBandColor)};
    // With h = 190 the band fills rows 172 to 191, the last two of them below the inner part.
    graphics.FillRectangle(&bandBrush, 0, h - kBandHeight, w, kBandHeight + kBandOverhang);
    m_backdrops.push_back(std::move(backdrop));
    // The pixels are held through a pointer, so adding backdrops leaves this reference valid; a
    // change of size ends it.
    return *m_backdrops.back().pixels;
}

// Defined here, where gdiplus.h makes Gdiplus::Font complete, as deleting the fonts through
// unique_ptr requires.
CourseInfoView::CardFonts::~CardFonts() = default;

// Keeps one set of fonts, for one inner width. Another width replaces the whole set, band fonts
// included, so a reference from an earlier call must not be kept across a change of width.
const CourseInfoView::CardFonts& CourseInfoView::GetCardFonts(int innerWidth)
{
    if (m_cardFonts && m_cardFonts->innerWidth == innerWidth)
        return *m_cardFonts;
    auto fonts = std::make_unique<CardFonts>();
    const LOGFONTW base = Utils::SystemFonts::Instance()->SmallCaption();
    const int titleHeight = GetTitleFontHeight();
    const HDC screen = ::GetDC(nullptr);
    fonts->subject = MakeFont(screen, base, titleHeight, Gdiplus::FontStyleBoldItalic);
    fonts->title = MakeFont(screen, base, titleHeight, Gdiplus::FontStyleRegular);
    fonts->small = MakeFont(screen, base, titleHeight - 2, Gdiplus::FontStyleRegular);
    ::ReleaseDC(nullptr, screen);
    // Has the same height as the small font above, so the measured line height suits the detail
    // lines drawn with it.
    LOGFONTW small = base;
    small.lfHeight = titleHeight - 2;
    fonts->innerWidth = innerWidth;
    fonts->lineHeight = Utils::MeasureFontTextHeight(&small, L"年级", innerWidth - 8);
    m_cardFonts = std::move(fonts);
    return *m_cardFonts;
}

int CourseInfoView::GetBandFontHeight(const std::wstring& text, int width)
{
    // Fitting tries the text against the width, so the result is remembered for the pair; the same
    // text in a wider card is fitted again.
    const auto key = std::make_pair(text, width);
    const auto found = m_bandFontHeights.find(key);
    if (found != m_bandFontHeights.end())
        return found->second;
    if (!m_bandFitter)
        m_bandFitter = std::make_unique<Utils::FontWidthFitter>(Utils::SystemFonts::Instance()->SmallCaption());
    const int height = m_bandFitter->Fit(text.c_str(), width, kBandFontLargest);
    m_bandFontHeights[key] = height;
    return height;
}

CourseCardTexts CourseInfoView::GetCardTexts(const CourseInfo& course) const
{
    CourseCardTexts texts;
    texts.subject = Utils::Utf8ToWide(course.xkname);
    texts.title = Utils::Utf8ToWide(course.title);
    const bool homework = course.lx == "1";
    // Homework shows no period, and the empty text makes DrawCardTexts leave that row blank.
    if (!homework && !course.ksname.empty())
        texts.period = L"(" + Utils::Utf8ToWide(course.ksname) + L")";
    texts.lines.push_back(Utils::Utf8ToWide(course.njname));
    if (homework) {
        const int count = GetFinishCount(course.id);
        // A negative count means nothing is to be handed in, while 0 is a real count and reads "0
        // 人提交".
        texts.lines.push_back(count >= 0 ? std::to_wstring(count) + L" 人提交" : std::wstring(L"无需提交"));
    } else {
        texts.lines.push_back(Utils::Utf8ToWide(course.dyname));
        texts.lines.push_back(Utils::Utf8ToWide(course.jiename));
    }
    // With an unreadable time only the caption remains, so the band is never without text.
    texts.created = L"创建：" + FormatCreateTime(course.create_time);
    return texts;
}

// Drawn on the card's face: its top-left corner is the inner part's.
void CourseInfoView::DrawCardTexts(Gdiplus::Graphics& graphics, const CourseCardTexts& texts, int w, int h)
{
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Called for its effect of making m_cardFonts fit w. The set is then used through the member,
    // because the band fonts are added to it below and the returned reference is const.
    GetCardFonts(w);
    CardFonts& fonts = *m_cardFonts;
    const Gdiplus::Font& subjectFont = *fonts.subject;
    const Gdiplus::Font& titleFont = *fonts.title;
    const Gdiplus::Font& smallFont = *fonts.small;
    const int bandHeight = GetBandFontHeight(texts.created, w);
    // Looking up a new height adds an empty slot, which is filled below. Keyed by height, so
    // different captions that fit at the same height share one font.
    std::unique_ptr<Gdiplus::Font>& bandSlot = fonts.band[bandHeight];
    if (!bandSlot) {
        LOGFONTW band = Utils::SystemFonts::Instance()->SmallCaption();
        band.lfHeight = bandHeight;
        // The graphics object can't be used between GetHDC and ReleaseHDC, so the DC is held just
        // long enough to make the font.
        const HDC dc = graphics.GetHDC();
        bandSlot = std::make_unique<Gdiplus::Font>(dc, &band);
        graphics.ReleaseHDC(dc);
    }
    const Gdiplus::Font& bandFont = *bandSlot;
    const int lineHeight = fonts.lineHeight;

    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    const auto box = [](int left, int top, float width, int height) {
        return Gdiplus::RectF(static_cast<float>(left), static_cast<float>(top), width, static_cast<float>(height));
    };

    // Left-aligned, unlike the texts after it. The box runs from 4 to 32, ending where the grey
    // rule is drawn.
    DrawCardText(graphics, texts.subject, subjectFont, kSubjectColor, box(4, 4, (w - 8) * kSubjectWidthShare, 28),
                 format);
    Gdiplus::Pen rule{Gdiplus::Color(kRuleColor), 1.0f};
    graphics.DrawLine(&rule, 4, 32, w - 4, 32);

    // The same format object serves the remaining texts, so this centres all of them, the band's
    // included.
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    const float innerWidth = static_cast<float>(w - 8);
    DrawCardText(graphics, texts.title, titleFont, kTitleColor, box(4, 42, innerWidth, 27), format);
    if (!texts.period.empty())
        DrawCardText(graphics, texts.period, smallFont, kPeriodColor, box(4, 73, innerWidth, 20), format);

    // The detail lines start at 99 whether or not there is a period, and step down by the measured
    // height: with 18 they begin at 99, 117 and, for a lesson's third line, 135.
    int top = 99;
    for (const std::wstring& line : texts.lines) {
        DrawCardText(graphics, line, smallFont, kDetailColor, box(4, top, innerWidth, lineHeight), format);
        top += lineHeight;
    }

    // The box matches the band painted into the backdrop, and its full width w is the width the
    // band font was fitted to.
    DrawCardText(graphics, texts.created, bandFont, kBandTextColor,
                 box(0, h - kBandHeight, static_cast<float>(w), kBandHeight + kBandOverhang), format);
}
