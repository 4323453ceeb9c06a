// The card column in a plain parent window standing for the lesson window, with the program's lesson
// pictures: what a day's cards announce, the selection and scroll each day keeps, clicks and their
// margins, the page buttons, the wheel, the refresh menu and the selection frame's pixels.

#include "workspace/CourseNavPanel.h"

#include "shell/AppMessages.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/workspace/PanelTestSupport.h"
#include "shell/LessonImageCache.h"
#include "workspace/PanelPlacement.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using PanelTest::RecordingParent;

namespace {

const int kColumnHeight = 600;

std::shared_ptr<CourseInfo> CardLesson(const std::string& id, const char* subject, const char* lx = "0")
{
    auto course = std::make_shared<CourseInfo>();
    course->id = id;
    course->lx = lx;
    course->xkname = subject;
    course->title = "勾股定理 & 应用";
    course->ksname = "第1节";
    course->njname = "初一";
    course->dyname = "第一单元";
    course->jiename = "第1课时";
    course->create_time = "1710460800"; // 2024-03-15 08:00 on the program's clock
    return course;
}

CourseList Lessons(int count)
{
    const char* const subjects[] = {"语文", "数学", "英语", "物理", "化学"};
    CourseList courses;
    for (int i = 0; i < count; ++i)
        courses.push_back(CardLesson("k" + std::to_string(i), subjects[i % 5], i == count - 1 ? "1" : "0"));
    return courses;
}

// The refresh menu is recorded, not shown (a shown menu would hold the test in its loop).
class RecordingView : public CourseInfoView {
public:
    std::vector<bool> m_menusGrayed;

protected:
    void TrackMenu(HMENU menu, POINT /*screen*/) override
    {
        m_menusGrayed.push_back((GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) != 0);
    }
};

class CourseCardsTest : public ::testing::Test {
protected:
    // Skinned as in the program.
    ShellTest::SkinScope m_skin{1};

    void SetUp() override
    {
        DrawingTest::EnsureGdiplus();
        m_parent = std::make_unique<RecordingParent>(300, kColumnHeight);
        auto view = std::make_unique<RecordingView>();
        m_view = view.get();
        m_view->SetDaySource([this] { return m_day; });
        m_view->SetOnlineCheck([this] { return m_online; });
        m_panel = std::make_unique<CourseNavPanel>(std::move(view));
        ASSERT_NE(nullptr, CreateChildPanel(*m_panel, m_parent->Hwnd(), {0, 0, 210, kColumnHeight}));
        ASSERT_GT(m_view->GetCardHeight(), 0) << "the card frame picture is missing";
    }
    void TearDown() override
    {
        m_panel.reset();
        m_parent.reset();
    }

    void ShowDay(const std::string& day, const CourseList& courses)
    {
        m_day = day;
        m_panel->SetCourseList(courses);
        PanelTest::Pump(30);
    }
    // The lesson ids of the selections the parent was posted ("" for none), then forgets them.
    std::vector<std::string> Selections(WPARAM reload = 0)
    {
        std::vector<std::string> ids;
        for (const auto& received : m_parent->Of(UWM_COURSE_SELECTED)) {
            if (received.wParam == reload)
                ids.push_back(received.courseId);
        }
        m_parent->Clear();
        return ids;
    }
    // Client point of the view inside card `index`, `dx` from its left edge, as the card lies now.
    POINT InCard(int index, int dx, int dy = 100) const
    {
        const CourseCard& card = m_view->GetCards()[index];
        return {card.x + dx, card.y + dy - m_view->GetScrollOffset()};
    }
    void ClickAt(POINT client)
    {
        SendMessageW(m_view->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        PanelTest::Pump(30);
    }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(m_panel->GetHwnd(), id)) != 0; }
    int Step() const { return m_view->GetCardHeight() / 2 + 2; }
    int Bottom() const
    {
        RECT client = {};
        GetClientRect(m_view->GetHwnd(), &client);
        return static_cast<int>(m_view->GetCards().size()) * (m_view->GetCardHeight() + 2) - client.bottom;
    }

    std::unique_ptr<RecordingParent> m_parent;
    std::unique_ptr<CourseNavPanel> m_panel;
    RecordingView* m_view = nullptr;
    std::string m_day = "2024-03-15";
    bool m_online = true;
};

TEST_F(CourseCardsTest, ColumnTakesThePageButtonsPlacesAndTheCardsBetweenThem)
{
    const auto pageUp = LessonImageCache::Instance().Find(L"翻课程上");
    ASSERT_TRUE(pageUp);
    EXPECT_EQ(static_cast<int>(pageUp->GetWidth() / 4), m_panel->GetButtonWidth());
    EXPECT_EQ(static_cast<int>(pageUp->GetHeight()), m_panel->GetButtonHeight());
    RECT view = {};
    GetWindowRect(m_view->GetHwnd(), &view);
    MapWindowPoints(nullptr, m_panel->GetHwnd(), reinterpret_cast<POINT*>(&view), 2);
    const int buttonHeight = m_panel->GetButtonHeight();
    EXPECT_EQ(buttonHeight + 1, view.top);
    EXPECT_EQ(kColumnHeight - 2 * buttonHeight - 2, view.bottom - view.top);
    EXPECT_EQ(m_panel->GetButtonWidth(), view.right - view.left);

    ShowDay("2024-03-15", Lessons(3));
    for (int i = 0; i < 3; ++i) {
        const CourseCard& card = m_view->GetCards()[i];
        EXPECT_EQ((m_panel->GetButtonWidth() - m_view->GetCardWidth()) / 2, card.x);
        EXPECT_EQ(2 + i * (m_view->GetCardHeight() + 2), card.y);
    }
    EXPECT_EQ(LessonImageCache::Instance().Find(L"语文"), m_view->GetCards()[0].picture);
    EXPECT_EQ(LessonImageCache::Instance().Find(L"所有课程"), m_view->GetCards()[1].picture) << "数学 has no picture";
}

TEST_F(CourseCardsTest, DayWithoutLessonsSelectsNothingAndDisablesBothPageButtons)
{
    ShowDay("2024-03-17", {});
    EXPECT_EQ(std::vector<std::string>{""}, Selections());
    EXPECT_EQ(-1, m_view->GetSelectedIndex());
    EXPECT_FALSE(Enabled(kPageUpButtonId));
    EXPECT_FALSE(Enabled(kPageDownButtonId));
}

TEST_F(CourseCardsTest, EachDayKeepsItsCardAndScrollAndAStaleIndexTakesTheLastCard)
{
    ShowDay("2024-03-15", Lessons(4));
    EXPECT_EQ(std::vector<std::string>{"k0"}, Selections()) << "no card remembered: the first";
    m_view->SelectCourseById("k3");
    PanelTest::Pump(30);
    EXPECT_EQ(std::vector<std::string>{"k3"}, Selections());
    EXPECT_EQ(3, m_view->GetSelectedIndex());
    const int friday = m_view->GetScrollOffset();
    EXPECT_GT(friday, 0) << "the fourth card was scrolled into view";
    const CourseCard& fourth = m_view->GetCards()[3];
    RECT client = {};
    GetClientRect(m_view->GetHwnd(), &client);
    EXPECT_LE(fourth.y + fourth.height, friday + client.bottom);

    ShowDay("2024-03-14", Lessons(2));
    EXPECT_EQ(std::vector<std::string>{"k0"}, Selections());
    EXPECT_EQ(0, m_view->GetScrollOffset());

    ShowDay("2024-03-15", Lessons(3));
    EXPECT_EQ(std::vector<std::string>{"k2"}, Selections()) << "remembered 3 of now three cards";
    EXPECT_EQ(2, m_view->GetSelectedIndex());
    EXPECT_EQ(friday, m_view->GetScrollOffset());

    m_view->SelectCourseById("nowhere");
    PanelTest::Pump(30);
    EXPECT_TRUE(Selections().empty());
    EXPECT_EQ(2, m_view->GetSelectedIndex());
}

// A day shown again announces the card it remembers; the remote, which still saw the lesson before, asks
// for that card too. A second announcement would have the lesson window clear the lesson's resources and
// load them again, and an open the remote sends meanwhile would find none.
TEST_F(CourseCardsTest, TheRemoteChoosingTheCardAlreadySelectedSendsNothing)
{
    ShowDay("2024-03-14", Lessons(3));
    m_view->SelectCourseById("k1");
    PanelTest::Pump(30);
    ShowDay("2024-03-15", Lessons(2));
    Selections();
    ShowDay("2024-03-14", Lessons(3));
    EXPECT_EQ(std::vector<std::string>{"k1"}, Selections()) << "the day's remembered card, announced once";
    m_view->SelectCourseById("k1");
    PanelTest::Pump(30);
    EXPECT_TRUE(Selections().empty());
    EXPECT_EQ(1, m_view->GetSelectedIndex());
    m_view->SelectCourseById("k2");
    PanelTest::Pump(30);
    EXPECT_EQ(std::vector<std::string>{"k2"}, Selections()) << "another card is still chosen";
}

TEST_F(CourseCardsTest, ClicksInsideTheMarginDoNothingAndTheSameCardSendsNothing)
{
    ShowDay("2024-03-15", Lessons(3));
    Selections();
    const int card = m_view->GetCardWidth();
    for (int dx : {1, kCardMargin - 1, card - kCardMargin, card - 2}) {
        SCOPED_TRACE(dx);
        ClickAt(InCard(1, dx));
        EXPECT_EQ(0, m_view->GetSelectedIndex());
    }
    ClickAt(InCard(1, 100, kCardMargin - 1));
    EXPECT_EQ(0, m_view->GetSelectedIndex());
    EXPECT_TRUE(Selections().empty());

    ClickAt(InCard(1, kCardMargin));
    EXPECT_EQ(1, m_view->GetSelectedIndex());
    EXPECT_EQ(std::vector<std::string>{"k1"}, Selections());
    ClickAt(InCard(1, 100));
    EXPECT_TRUE(Selections().empty()) << "the selected card again";
}

TEST_F(CourseCardsTest, PageButtonsStepHalfACardAndStopAtEitherEnd)
{
    ShowDay("2024-03-15", Lessons(4));
    EXPECT_FALSE(Enabled(kPageUpButtonId));
    EXPECT_TRUE(Enabled(kPageDownButtonId));
    HWND down = GetDlgItem(m_panel->GetHwnd(), kPageDownButtonId);
    HWND up = GetDlgItem(m_panel->GetHwnd(), kPageUpButtonId);
    SendMessageW(down, BM_CLICK, 0, 0);
    EXPECT_EQ(Step(), m_view->GetScrollOffset());
    EXPECT_TRUE(Enabled(kPageUpButtonId));
    for (int i = 0; i < 20 && Enabled(kPageDownButtonId); ++i)
        SendMessageW(down, BM_CLICK, 0, 0);
    EXPECT_EQ(Bottom(), m_view->GetScrollOffset());
    EXPECT_FALSE(m_view->ScrollDown());
    EXPECT_TRUE(m_view->IsAtBottom());

    SendMessageW(up, BM_CLICK, 0, 0);
    EXPECT_EQ(Bottom() - Step(), m_view->GetScrollOffset());
    EXPECT_TRUE(Enabled(kPageDownButtonId));
    for (int i = 0; i < 20 && Enabled(kPageUpButtonId); ++i)
        SendMessageW(up, BM_CLICK, 0, 0);
    EXPECT_EQ(0, m_view->GetScrollOffset());
    EXPECT_FALSE(m_view->ScrollUp());

    // Two cards fit: nothing scrolls.
    ShowDay("2024-03-16", Lessons(2));
    EXPECT_FALSE(Enabled(kPageDownButtonId));
    EXPECT_FALSE(m_view->ScrollDown());
}

TEST_F(CourseCardsTest, WheelStepsOncePerMessageInsideTheColumnOnly)
{
    ShowDay("2024-03-15", Lessons(4));
    RECT column = {};
    GetWindowRect(m_panel->GetHwnd(), &column);
    RECT pageUp = {};
    GetWindowRect(GetDlgItem(m_panel->GetHwnd(), kPageUpButtonId), &pageUp);
    auto wheel = [&](int delta, POINT screen) {
        SendMessageW(m_panel->GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(screen.x, screen.y));
    };
    const POINT middle = {(column.left + column.right) / 2, (column.top + column.bottom) / 2};
    wheel(-WHEEL_DELTA, middle);
    EXPECT_EQ(Step(), m_view->GetScrollOffset());
    wheel(-3 * WHEEL_DELTA, {pageUp.left + 2, pageUp.top + 2});
    EXPECT_EQ(2 * Step(), m_view->GetScrollOffset()) << "over the page button, one step for the message";
    EXPECT_TRUE(Enabled(kPageUpButtonId));
    wheel(-WHEEL_DELTA, {column.right + 5, middle.y});
    wheel(WHEEL_DELTA / 2, middle);
    EXPECT_EQ(2 * Step(), m_view->GetScrollOffset()) << "outside the column, or less than a notch";
    wheel(2 * WHEEL_DELTA, middle);
    EXPECT_EQ(Step(), m_view->GetScrollOffset());
}

TEST_F(CourseCardsTest, RefreshItemOnlyOnTheSelectedCardOnlineAndItAsksForAReload)
{
    ShowDay("2024-03-15", Lessons(3));
    Selections();
    const struct {
        bool online;
        int card;
        bool grayed;
    } cases[] = {{true, 0, false}, {true, 1, true}, {false, 0, true}};
    for (const auto& c : cases) {
        m_online = c.online;
        m_view->m_menusGrayed.clear();
        const POINT at = InCard(c.card, 50);
        SendMessageW(m_view->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(std::vector<bool>{c.grayed}, m_view->m_menusGrayed) << c.online << " " << c.card;
    }
    m_view->m_menusGrayed.clear();
    const POINT margin = InCard(0, 4);
    SendMessageW(m_view->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(margin.x, margin.y));
    EXPECT_TRUE(m_view->m_menusGrayed.empty());

    SendMessageW(m_view->GetHwnd(), WM_COMMAND, kRefreshCourseListCommand, 0);
    PanelTest::Pump(30);
    EXPECT_EQ(std::vector<std::string>{"k0"}, Selections(1));
}

// The frame picture's right half marks the selected card, the left half the others; drawn over the
// scrolled content, and moved with the selection.
TEST_F(CourseCardsTest, SelectedCardHasTheBlueFrameWhereverItIsScrolled)
{
    ShowDay("2024-03-15", Lessons(4));
    ClickAt(InCard(1, 100));
    m_view->ScrollDown();
    RECT client = {};
    GetClientRect(m_view->GetHwnd(), &client);
    DrawingTest::Surface surface(client.right, client.bottom);
    Win32xx::CDC dc(surface.Dc());
    m_view->OnDraw(&dc);
    GdiFlush();
    auto frameAt = [&](int index) {
        const CourseCard& card = m_view->GetCards()[index];
        return surface.At(card.x + 13, card.y + 60 - m_view->GetScrollOffset()) & 0xFFFFFF;
    };
    const uint32_t selected = frameAt(1);
    const uint32_t other = frameAt(2);
    EXPECT_LT((selected >> 16) & 0xFF, 60u) << std::hex << selected;
    EXPECT_GT(selected & 0xFF, 180u) << std::hex << selected;
    EXPECT_EQ((other >> 16) & 0xFF, other & 0xFF) << std::hex << other;
    EXPECT_LT(other & 0xFF, 240u) << std::hex << other;
    // Between the cards the view is white.
    const CourseCard& second = m_view->GetCards()[1];
    EXPECT_EQ(0xFFFFFFu, surface.At(second.x - 1, second.y + 60 - m_view->GetScrollOffset()) & 0xFFFFFF);

    // Each card keeps its painted look: a new selection moves the frame on the next paint.
    ClickAt(InCard(2, 100));
    m_view->OnDraw(&dc);
    GdiFlush();
    EXPECT_EQ(selected, frameAt(2)) << std::hex << frameAt(2);
    EXPECT_EQ(other, frameAt(1)) << std::hex << frameAt(1);
}

// Only the card losing the frame and the card getting it reach the screen again, whether the teacher
// clicks or the remote chooses; a card that must scroll into view repaints the column.
TEST_F(CourseCardsTest, ASelectionRepaintsOnlyTheTwoCardsWhoseFrameMoves)
{
    ShowDay("2024-03-15", Lessons(4));
    RECT client = {};
    GetClientRect(m_view->GetHwnd(), &client);
    ASSERT_LT(m_view->GetCards()[1].y + m_view->GetCardHeight(), client.bottom) << "two cards fit the column";
    auto cardRect = [&](int index) {
        const CourseCard& card = m_view->GetCards()[index];
        const int top = card.y - m_view->GetScrollOffset();
        return RECT{card.x, top, card.x + card.width, top + card.height};
    };
    auto both = [&](int a, int b) {
        RECT rect = {};
        const RECT first = cardRect(a);
        const RECT second = cardRect(b);
        UnionRect(&rect, &first, &second);
        return rect;
    };
    const struct {
        const char* why;
        std::function<void()> choose;
        std::function<RECT()> repainted;
    } cases[] = {
        {"a click on the second card",
         [&] { SendMessageW(m_view->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(InCard(1, 100).x, InCard(1, 100).y)); },
         [&] { return both(0, 1); }},
        {"the remote back to the first", [&] { m_view->SelectCourseById("k0"); }, [&] { return both(0, 1); }},
        {"the remote to the last, below the column", [&] { m_view->SelectCourseById("k3"); }, [&] { return client; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        UpdateWindow(m_view->GetHwnd());
        RECT pending = {};
        ASSERT_FALSE(GetUpdateRect(m_view->GetHwnd(), &pending, FALSE)) << "nothing waits before the choice";
        c.choose();
        RECT invalid = {};
        GetUpdateRect(m_view->GetHwnd(), &invalid, FALSE);
        const RECT expected = c.repainted();
        EXPECT_TRUE(EqualRect(&expected, &invalid))
            << invalid.left << "," << invalid.top << "," << invalid.right << "," << invalid.bottom;
    }
}

// A card draws its subject picture inside the margin, the creation band at the inner bottom and the
// frame over all.
TEST_F(CourseCardsTest, CardShowsPictureBandAndFrameInTheirPlaces)
{
    ShowDay("2024-03-15", Lessons(3));
    RECT client = {};
    GetClientRect(m_view->GetHwnd(), &client);
    DrawingTest::Surface surface(client.right, client.bottom);
    Win32xx::CDC dc(surface.Dc());
    m_view->OnDraw(&dc);
    GdiFlush();
    const CourseCard& first = m_view->GetCards()[0];
    const RECT inner = first.InnerRect();
    // The subject picture's coloured edge at the inner top-left, under no text.
    const uint32_t edge = surface.At(inner.left + 1, inner.top + 20) & 0xFFFFFF;
    EXPECT_NE(0xFFFFFFu, edge) << std::hex << edge;
    const uint32_t band = surface.At(inner.left + 1, inner.bottom - 2) & 0xFFFFFF;
    EXPECT_LT((band >> 16) & 0xFF, 40u) << std::hex << band;
    EXPECT_GT(band & 0xFF, 190u) << std::hex << band;
    const uint32_t margin = surface.At(first.x + 2, first.y + 100) & 0xFFFFFF;
    EXPECT_GT(margin & 0xFF, 200u) << "outside the frame: white or the faint shadow";
}

// A paint reaches only its update region: a strip of one row of a card and one row of the next draws both
// rows as a whole paint does, wherever the column is scrolled.
TEST_F(CourseCardsTest, APaintOfAStripAcrossTwoCardsDrawsTheEdgeRowsOfBoth)
{
    ShowDay("2024-03-15", Lessons(4));
    RECT client = {};
    GetClientRect(m_view->GetHwnd(), &client);
    DrawingTest::Surface whole(client.right, client.bottom);
    DrawingTest::Surface strip(client.right, client.bottom);
    Win32xx::CDC wholeDc(whole.Dc());
    Win32xx::CDC stripDc(strip.Dc());
    for (int steps = 0; steps < 3; ++steps) {
        SCOPED_TRACE(steps);
        m_view->OnDraw(&wholeDc);
        GdiFlush();
        // The first card whose bottom row lies inside the client, and the next card's top row.
        const int scroll = m_view->GetScrollOffset();
        const auto& cards = m_view->GetCards();
        size_t first = 0;
        while (first + 1 < cards.size() && cards[first].y + cards[first].height - scroll <= 0)
            ++first;
        ASSERT_LT(first + 1, cards.size());
        const int top = cards[first].y + cards[first].height - 1 - scroll;
        const int bottom = cards[first + 1].y + 1 - scroll;
        ASSERT_LT(bottom, client.bottom);
        strip.Fill(0);
        const HRGN region = ::CreateRectRgn(0, top, client.right, bottom);
        ::SelectClipRgn(strip.Dc(), region);
        ::DeleteObject(region);
        m_view->OnDraw(&stripDc);
        GdiFlush();
        ::SelectClipRgn(strip.Dc(), nullptr);
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < client.right; ++x)
                ASSERT_EQ(whole.At(x, y), strip.At(x, y)) << x << "," << y;
        }
        m_view->ScrollDown();
    }
}

// A new day's cards are drawn into the buffers the cards of the day before leave: nothing of those, their
// texts, their period line or the selected frame, may show through.
TEST_F(CourseCardsTest, ADayDrawnOverTheBuffersOfAnotherDayLooksAsDrawnFresh)
{
    RECT client = {};
    GetClientRect(m_view->GetHwnd(), &client);
    DrawingTest::Surface surface(client.right, client.bottom);
    Win32xx::CDC dc(surface.Dc());
    auto paint = [&] {
        m_view->OnDraw(&dc);
        GdiFlush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x)
                pixels.push_back(surface.At(x, y));
        }
        return pixels;
    };
    CourseList homework = Lessons(3);
    for (auto& course : homework)
        course->lx = "1";
    ShowDay("2024-03-15", homework);
    const std::vector<uint32_t> fresh = paint();

    CourseList other = Lessons(4);
    for (auto& course : other) {
        course->xkname = "物理";
        course->title = "匀变速直线运动的速度与时间的关系及其图像";
        course->njname = "高一年级";
        course->create_time = "1700000000";
    }
    ShowDay("2024-03-16", other);
    m_view->SelectCourseById("k1");
    paint();
    ShowDay("2024-03-15", homework);
    EXPECT_EQ(fresh, paint());
}

// A card keeps its drawn face between paints; a change of what it writes (the homework's submitted count,
// the lesson's own texts changed in place) shows on the next paint.
TEST_F(CourseCardsTest, CardShowsItsChangedTextsOnTheNextPaint)
{
    struct Case {
        const char* change;
        int card;
        std::function<void(CourseInfoView&, CourseInfo&)> apply;
    };
    const Case cases[] = {
        {"submitted count", 2, [](CourseInfoView& view, CourseInfo& course) { view.SetFinishCount(course.id, 12); }},
        {"title", 0, [](CourseInfoView&, CourseInfo& course) { course.title = "一元一次方程"; }},
        {"unit", 1, [](CourseInfoView&, CourseInfo& course) { course.dyname = "第二单元"; }},
    };
    for (const Case& c : cases) {
        ShowDay("2024-03-15", Lessons(3));
        RECT client = {};
        GetClientRect(m_view->GetHwnd(), &client);
        DrawingTest::Surface surface(client.right, client.bottom);
        Win32xx::CDC dc(surface.Dc());
        m_view->EnsureVisible(c.card);
        // The card's inner part as it lies in the client, within it.
        RECT inner = m_view->GetCards()[c.card].InnerRect();
        ::OffsetRect(&inner, 0, -m_view->GetScrollOffset());
        ASSERT_TRUE(::IntersectRect(&inner, &inner, &client)) << c.change;
        auto innerPixels = [&] {
            m_view->OnDraw(&dc);
            GdiFlush();
            std::vector<uint32_t> pixels;
            for (int y = inner.top; y < inner.bottom; ++y) {
                for (int x = inner.left; x < inner.right; ++x)
                    pixels.push_back(surface.At(x, y));
            }
            return pixels;
        };
        const std::vector<uint32_t> before = innerPixels();
        EXPECT_EQ(before, innerPixels()) << c.change << ": a paint with nothing changed draws the same";
        c.apply(*m_view, *m_view->GetCards()[c.card].course);
        EXPECT_NE(before, innerPixels()) << c.change << ": the card still shows the old text";
    }
}

} // namespace
