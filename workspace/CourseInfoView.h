#pragma once

// CourseInfoView: the owner-drawn list of the chosen day's lessons and homework, one tall card under the
// other, inside the lesson window's left column (CourseNavPanel). It remembers for every day which card
// was selected and how far the list was scrolled; the day comes from the owner's date source, asked on
// every read and write. A selection is sent to the parent as UWM_COURSE_SELECTED (wParam 0 selected,
// 1 reload asked; lParam the card, valid until the cards are rebuilt, or 0). UI thread only.

#include "datastore/DbRecords.h"
#include "skin/Panel.h"
#include "workspace/PerDayValue.h"

#include <windows.h>

namespace Gdiplus {
class Font;
}

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
} // namespace Gdiplus

namespace Utils {
class FontWidthFitter;
class MemDC;
} // namespace Utils

// What a card writes on its face: the subject, the title, the period, the detail lines and the creation
// band.
struct CourseCardTexts {
    std::wstring subject;
    std::wstring title;
    std::wstring period;
    std::vector<std::wstring> lines;
    std::wstring created;

    bool operator==(const CourseCardTexts& other) const
    {
        return subject == other.subject && title == other.title && period == other.period && lines == other.lines &&
            created == other.created;
    }
    bool operator!=(const CourseCardTexts& other) const { return !(*this == other); }
};

// One lesson's card; the lesson comes first, so a receiver of the card reads it from the card's address.
struct CourseCard {
    std::shared_ptr<CourseInfo> course;
    std::shared_ptr<Gdiplus::Bitmap> picture;
    // The whole card as a paint copies it: the picture, the homework or lesson label, the texts and the
    // frame over the view's white, for the selection and texts it was made for; made on the first paint
    // that reaches the card and drawn again when its size, texts or selection change, so that a paint is
    // one copy per card.
    std::shared_ptr<Utils::MemDC> look;
    CourseCardTexts lookTexts;
    bool lookSelected = false;
    // In content coordinates (before scrolling).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // The picture of the lesson's subject, or the default picture.
    void LoadBackground();
    // The card less its 16-pixel margin: the part that draws texts and takes clicks.
    RECT InnerRect() const;
};

constexpr UINT kRefreshCourseListCommand = 32780;
constexpr int kCardMargin = 16;

class CourseInfoView : public SkinLib::CPanel {
public:
    CourseInfoView();
    ~CourseInfoView() override;

    // The current day's text ("%d-%02d-%02d") that keys the remembered selection and scroll.
    void SetDaySource(std::function<std::string()> currentDay) { m_currentDay = std::move(currentDay); }
    // Whether the client is online; the refresh item of the context menu is grayed otherwise.
    void SetOnlineCheck(std::function<bool()> online) { m_online = std::move(online); }

    // New cards for the day; the day's remembered card is selected again (the last one when fewer cards
    // remain) and announced, 0 when there is none.
    void SetCourses(const CourseList& courses);
    // Places the cards in the client width and resets the day's scroll when everything fits.
    void LayoutCards();
    // The day's refresh: its remembered card becomes the first one when there are cards; nothing is sent.
    void RememberFirstCard();
    // The remote control's choice: selected, scrolled into view and announced; an unknown id, and the
    // card already selected, do nothing.
    void SelectCourseById(const std::string& courseId);

    // Submitted counts of homework by lesson id.
    void SetFinishCounts(const std::map<std::string, int>& counts) { m_finishCounts = counts; }
    void SetFinishCount(const std::string& courseId, int count) { m_finishCounts[courseId] = count; }
    // The count of the lesson, or -1.
    int GetFinishCount(const std::string& courseId) const;
    // `jieid` of the selected card's lesson; empty when no card is selected.
    std::string GetSelectedJieid() const;

    // One step (half a card) up or down; false when nothing moved.
    bool ScrollUp();
    bool ScrollDown();
    bool IsAtBottom() const;
    void EnsureVisible(int index);

    const std::vector<CourseCard>& GetCards() const { return m_cards; }
    int GetSelectedIndex() const { return m_selection.Get(); }
    int GetScrollOffset() const { return m_scroll.Get(); }
    int GetCardWidth() const { return m_cardWidth; }
    int GetCardHeight() const { return m_cardHeight; }
    // The titles' font height (lfHeight of the small-caption font), fitted to the card height once; the
    // subject is in it too, the period and detail lines two units smaller.
    int GetTitleFontHeight();
    // The card whose inner part holds the client point, or -1.
    int HitTest(POINT client) const;
    // The card at that address among the current cards, or null (a card of a list since rebuilt).
    const CourseCard* FindCard(LPARAM card) const;

    void OnDraw(Win32xx::CDC* dc) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL Layout(UINT type, int cx, int cy) override;
    virtual void OnClick(UINT flags, int x, int y);
    virtual void OnContextMenu(UINT flags, int x, int y);
    virtual BOOL OnSetCursor(POINT point);
    // Shows the menu at the screen point; its command reaches OnCommand.
    virtual void TrackMenu(HMENU menu, POINT screen);

private:
    // The card's look for the selection, made when missing or when its texts or the selection changed.
    const Utils::MemDC& GetCardLook(CourseCard& card, bool selected);
    // The card's own look buffer when it has one of the card's size, else a spare one, else a new one.
    std::shared_ptr<Utils::MemDC> TakeLookBuffer(CourseCard& card);
    // The frame picture premultiplied in a 32-bit buffer, made once; null without a frame picture.
    const Utils::MemDC* GetFrameLayer();
    // The card's picture and label scaled to its inner size over white, with the creation band's fill: the
    // same for every card of a subject and kind, and scaling them is most of a new card's drawing. Kept for
    // one inner size.
    const Utils::MemDC& GetCardBackdrop(const CourseCard& card, int w, int h);
    CourseCardTexts GetCardTexts(const CourseInfo& course) const;
    void DrawCardTexts(Gdiplus::Graphics& graphics, const CourseCardTexts& texts, int w, int h);
    // The fonts and line height of the cards' texts, made on the first paint and kept while the cards'
    // inner width stays.
    struct CardFonts {
        ~CardFonts();
        int innerWidth = 0;
        int lineHeight = 0;
        std::unique_ptr<Gdiplus::Font> subject;
        std::unique_ptr<Gdiplus::Font> title;
        std::unique_ptr<Gdiplus::Font> small;
        // The bands' fonts by height.
        std::map<int, std::unique_ptr<Gdiplus::Font>> band;
    };
    const CardFonts& GetCardFonts(int innerWidth);
    // The band's font height for its text, measured once per text and width.
    int GetBandFontHeight(const std::wstring& text, int width);
    int ScrollStep() const;
    // The largest offset: the last card's bottom less the client height (negative when all fits).
    int BottomPosition() const;
    void ScrollTo(int offset);
    void SendSelection(WPARAM reload);
    // Selects the card and repaints the two cards whose frame changes.
    void MoveSelection(int index);
    void InvalidateCard(int index);
    const CourseCard* SelectedCard() const;
    int ClientHeight() const;
    std::string CurrentDay() const { return m_currentDay ? m_currentDay() : std::string(); }

    std::vector<CourseCard> m_cards;
    // The look buffers of the cards a new day replaced, at most one per card of the day, for its cards to
    // draw into.
    std::vector<std::shared_ptr<Utils::MemDC>> m_spareLooks;
    PerDayValue m_selection;
    PerDayValue m_scroll;
    int m_cardWidth = 0;
    int m_cardHeight = 0;
    std::shared_ptr<Gdiplus::Bitmap> m_frame;
    std::unique_ptr<Utils::MemDC> m_frameLayer;
    std::map<std::string, int> m_finishCounts;
    int m_titleFontHeight = 0;
    std::unique_ptr<CardFonts> m_cardFonts;
    std::map<std::pair<std::wstring, int>, int> m_bandFontHeights;
    // Each band of a new day has a creation time of its own to fit.
    std::unique_ptr<Utils::FontWidthFitter> m_bandFitter;
    struct CardBackdrop {
        std::shared_ptr<Gdiplus::Bitmap> picture;
        std::shared_ptr<Gdiplus::Bitmap> label;
        std::unique_ptr<Utils::MemDC> pixels;
    };
    std::vector<CardBackdrop> m_backdrops;
    SIZE m_backdropSize = {};
    int m_contentHeight = 0;
    bool m_menuOpen = false;
    std::function<std::string()> m_currentDay;
    std::function<bool()> m_online;
};
