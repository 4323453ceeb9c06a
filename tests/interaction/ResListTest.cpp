#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "interaction/CoursePopups.h"
#include "interaction/LayeredResRow.h"
#include "interaction/LayeredResView.h"
#include "interaction/OverlayToggles.h"
#include "interaction/ResListDlg.h"
#include "shell/AppMessages.h"
#include "shell/ResPaneStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ties the fixture together: Res stores it as the lesson id of every resource, the overlay's host
// included, and SetUp and TearDown look up and forget popups by the same value.
const char kLesson[] = "lesson-list";

CourseResPtr Res(const std::string& zyid, int order, const char* zyqf = "1", int state = 0)
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = zyid;
    res->kcid = kLesson;
    res->zyqf = zyqf;
    res->order = order;
    res->state = state;
    res->fileType = L".pdf";
    // The id is widened character by character, which holds for the plain ASCII ids used here. The
    // title is never empty, so a row has text to measure and click.
    res->title = Win32xx::CString(L"资源") + Win32xx::CString(std::wstring(zyid.begin(), zyid.end()).c_str());
    return res;
}

// The tree as text: "group{*category:row,row|category:row}", a star for a shown category header.
std::string Describe(const CLayeredResView& view)
{
    std::string text;
    // Cuts each wide character down to a char, so only trees with ASCII titles can be compared
    // this way.
    const auto narrow = [](const std::wstring& wide) { return std::string(wide.begin(), wide.end()); };
    for (const auto& group : view.GetGroups()) {
        text += narrow(group->GetHeader()->GetTitle()) + "{";
        bool firstCategory = true;
        for (const auto& category : group->GetCategories()) {
            text += firstCategory ? "" : "|";
            firstCategory = false;
            // The star needs both the category's own flag and the header pane's visibility; if the
            // two disagree, the star is missing and the comparison shows it.
            text += (category->IsHeaderShown() && category->GetHeader()->m_visible ? "*" : "") +
                narrow(category->GetHeader()->GetTitle()) + ":";
            bool firstRow = true;
            for (const CLayeredResInfoPane* row : category->GetItems()) {
                text += (firstRow ? "" : ",") + row->GetResource()->zyid;
                firstRow = false;
            }
        }
        text += "}";
    }
    return text;
}

TEST(ResListTest, AddingAndSortingBuildTheTreeTheLessonWindowAsksFor)
{
    WidgetTest::EnsureGdiplus();
    std::unique_ptr<CLayeredResView> view(new CLayeredResView(nullptr, false));
    ASSERT_EQ("", Describe(*view)); // no lesson window: nothing to copy

    // The order numbers run against the order of adding: a, b, c carry 3, 1, 2, so sorting must
    // give b, c, a and cannot pass by leaving the rows alone.
    const CourseResPtr a = Res("a", 3), b = Res("b", 1), c = Res("c", 2), d = Res("d", 1);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* tree;
    };
    // The steps build on one another: each expected tree is the state after all the steps before
    // it, so a step cannot be moved or removed without rewriting the later ones.
    const Step steps[] = {
        {"a new category shows its header although none was asked for",
         [&] { view->AddResource(L"G", L"C1", a, false); }, "G{*C1:a}"},
        {"the same resource again leaves one row", [&] { view->AddResource(L"G", L"C1", Res("a", 3), true); },
         "G{*C1:a}"},
        {"a second add without a header hides it", [&] { view->AddResource(L"G", L"C1", b, false); }, "G{C1:a,b}"},
        {"a later add may show it again", [&] { view->AddResource(L"G", L"C1", c, true); }, "G{*C1:a,b,c}"},
        {"another category under the same group", [&] { view->AddResource(L"G", L"C2", d, false); },
         "G{*C1:a,b,c|*C2:d}"},
        {"an empty group title and category name are titles too", [&] { view->AddResource(L"", L"", d, false); },
         "G{*C1:a,b,c|*C2:d}{*:d}"},
        {"a missing group sorts nothing", [&] { view->SortCategory(L"H", L"C1"); }, "G{*C1:a,b,c|*C2:d}{*:d}"},
        {"a missing category sorts nothing", [&] { view->SortCategory(L"G", L"C3"); }, "G{*C1:a,b,c|*C2:d}{*:d}"},
        {"titles compare exactly", [&] { view->SortCategory(L"g", L"C1"); }, "G{*C1:a,b,c|*C2:d}{*:d}"},
        {"sorting orders by the resources' order numbers", [&] { view->SortCategory(L"G", L"C1"); },
         "G{*C1:b,c,a|*C2:d}{*:d}"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(step.tree, Describe(*view)) << step.what;
    }
    // Every row and header is a pane of the view; the view draws them, the tree does not.
    EXPECT_EQ(0, view->m_drawChildren);
    // Four rows under G and one under the untitled group. The resource d counts twice because it
    // was added in two places; headers are not counted.
    EXPECT_EQ(5u, view->GetRows().size());
}

TEST(ResListTest, HeightsAndPositionsFollowTheShownHeadersAndTheScrollStepIsARow)
{
    WidgetTest::EnsureGdiplus();
    // All expected heights and tops are multiples of this unit, so the test does not depend on the
    // style's actual row height.
    const int r = ResPaneStyle::Get().rowHeight;
    ASSERT_GT(r, 0);
    std::unique_ptr<CLayeredResView> view(new CLayeredResView(nullptr, false));
    view->AddResource(L"G", L"C1", Res("a", 1), true);
    view->AddResource(L"G", L"C1", Res("b", 2), false); // header hidden
    view->AddResource(L"G", L"C2", Res("c", 3), true);
    view->AddResource(L"H", L"C1", Res("d", 4), true);
    // Only three rows high for eight rows of content, which is what makes the scroll bar appear
    // below.
    view->SetRect(100, 50, 400, 3 * r);

    // G: its header, C1's two rows, C2's header and row; H: its header, C1's header and row.
    EXPECT_EQ(r * (1 + 2 + 2) + r * (1 + 2), view->GetContentHeight());
    const std::vector<CLayeredResInfoPane*> rows = view->GetRows();
    ASSERT_EQ(4u, rows.size());
    // Counting from the view's top at 50: G's header, a at one row down, b at two, C2's header at
    // three, c at four, H's header at five, C1's header at six, d at seven. C1's hidden header
    // under G takes no slot.
    const int expectedTops[] = {50 + r, 50 + 2 * r, 50 + 4 * r, 50 + 7 * r};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(expectedTops[i], rows[i]->m_y) << i;
        EXPECT_EQ(r, rows[i]->m_h) << i;
        EXPECT_EQ(100, rows[i]->m_x) << i;
        EXPECT_EQ(400, rows[i]->m_w) << i;
    }
    const CLayeredResInfoGroup* h = view->FindGroup(L"H");
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(50 + 5 * r, h->GetHeader()->m_y);
    // A hidden header stays in the tree but must have no height, or the rows below it would be
    // pushed down.
    EXPECT_EQ(0, view->FindGroup(L"G")->GetCategories()[0]->GetHeader()->m_h);
    EXPECT_EQ(r, view->m_vertBar->m_lineStep);
    EXPECT_EQ(1, view->m_vertBar->m_visible);

    // A row's title starts after its icon and is no wider than its text; the mark sits 30 from the edge.
    const CLayeredResInfoPane& row = *rows[0];
    EXPECT_EQ(100 + r, row.GetIconRect().left);
    EXPECT_EQ(row.GetIconRect().right + 4, row.GetTitleRect().left);
    // The mark begins 30 before the right edge, so a limit of 34 leaves a gap of 4 between title
    // and mark.
    EXPECT_LE(row.GetTitleRect().right, 100 + 400 - 34);
    EXPECT_EQ(100 + 400 - 30, row.GetIndicatorRect().left);
}

// A list overlay whose choice goes to windows of the test.
class ListOverlay : public CInteractWnd {
public:
    ListOverlay() : CInteractWnd(nullptr, kDocument, Res("host", 1)) { }

    // Both handles stay null until SetUp has created the target windows, which happens after the
    // overlay itself is created.
    HWND lesson = nullptr;
    HWND controller = nullptr;

protected:
    HWND GetControllerHwnd() const override { return controller; }
    HWND GetLessonWindowHwnd() const override { return lesson; }
};

class ResListPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetTest::EnsureGdiplus();
        CInteractWnd::SetOverlayFrameFactory(
            [](CInteractWnd* host, int) { return std::unique_ptr<CLayeredFrame>(new WidgetTest::BareFrame(host)); });
        m_wnd.reset(new ListOverlay());
        m_wnd->Create(nullptr);
        CInteractWnd::SetOverlayFrameFactory(nullptr);
        // Message-only windows serve as mailboxes: what the overlay posts to them stays in this
        // thread's queue until a test takes it out.
        m_lesson = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_controller = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_wnd->lesson = m_lesson;
        m_wnd->controller = m_controller;
        m_wnd->ShowWindow(SW_SHOWNOACTIVATE);
        m_wnd->Redraw();
        InteractionTest::PumpMessages();
        // Null when no popup is registered or it is of another type. Tests therefore assert m_list
        // before calling View(), which dereferences it.
        m_list = std::dynamic_pointer_cast<CResListDlg>(FindCoursePopup(kLesson, CoursePopupKind::kResList));
    }

    void TearDown() override
    {
        ForgetCoursePopups(kLesson);
        // The fixture's own reference goes before the overlay does, so it does not keep the popup
        // alive past its host. The target windows are destroyed last.
        m_list.reset();
        m_wnd.reset();
        ::DestroyWindow(m_lesson);
        ::DestroyWindow(m_controller);
    }

    CLayeredResView& View() { return *m_list->GetView(); }

    void Show()
    {
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_wnd->GetFrame()->ShowResList(-1, true, true));
        ASSERT_TRUE(m_list->m_visible);
        // Empties the queue of earlier open requests, so that Click returns only what its own
        // press and release caused.
        WidgetTest::TakePosted(m_wnd->GetHwnd(), UWM_OPEN_RESOURCE);
    }

    // A press and a release at client points; the resources the overlay was posted.
    std::vector<CourseResPtr> Click(POINT down, POINT up)
    {
        m_wnd->GetFrame()->OnLButtonDown(MK_LBUTTON, down.x, down.y);
        m_wnd->GetFrame()->OnLButtonUp(0, up.x, up.y);
        std::vector<CourseResPtr> opened;
        for (const MSG& msg : WidgetTest::TakePosted(m_wnd->GetHwnd(), UWM_OPEN_RESOURCE)) {
            // The message's lParam is a heap copy of the shared pointer. Taking the message out of
            // the queue means taking ownership, so the copy is freed here after the resource is
            // noted.
            std::unique_ptr<CourseResPtr> res(reinterpret_cast<CourseResPtr*>(msg.lParam));
            opened.push_back(*res);
        }
        return opened;
    }

    // The client point inside a row's box (content coordinates) under the current scroll position.
    POINT On(const RECT& box) { return POINT{box.left + 2, (box.top + box.bottom) / 2 - View().m_vertBar->m_position}; }

    std::unique_ptr<ListOverlay> m_wnd;
    std::shared_ptr<CResListDlg> m_list;
    HWND m_lesson = nullptr;
    HWND m_controller = nullptr;
};

TEST_F(ResListPopupTest, ATitleClickReachesTheLessonWindowAndOtherPressesDoNothing)
{
    ASSERT_TRUE(m_list);
    EXPECT_EQ(1, m_list->m_removeOnHide);
    const CourseResPtr material = Res("m", 1, "1", 2);
    View().AddResource(L"课程", L"讲课资源", material, false);
    Show();
    const CLayeredResInfoPane& row = *View().GetRows()[0];
    // An empty title or mark box would make the clicks below miss their target and the "nothing
    // opened" checks pass for the wrong reason.
    ASSERT_GT(row.GetTitleRect().right, row.GetTitleRect().left);
    ASSERT_GT(row.GetIndicatorRect().right, row.GetIndicatorRect().left);
    const POINT title = On(row.GetTitleRect());

    EXPECT_TRUE(Click(On(row.GetIconRect()), On(row.GetIconRect())).empty()) << "icon";
    EXPECT_TRUE(Click(On(row.GetIndicatorRect()), On(row.GetIndicatorRect())).empty()) << "indicator";
    EXPECT_TRUE(Click(title, On(row.GetIndicatorRect())).empty()) << "pressed on the title, released elsewhere";
    // Releasing elsewhere must clear the pressed state; otherwise the next case, a release on the
    // title without a press there, could count as a click.
    EXPECT_FALSE(row.IsPressed());
    EXPECT_TRUE(Click(On(row.GetIconRect()), title).empty()) << "pressed elsewhere, released on the title";

    // The copy the row posts outlives the popup; the overlay hands it to the lesson window.
    const std::vector<CourseResPtr> opened = Click(title, title);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(material, opened[0]);
    // Click has already removed the row's own message from the queue, so the overlay never handled
    // it. Sending a fresh copy runs its handler at once and hands that copy over.
    m_wnd->SendMessage(UWM_OPEN_RESOURCE, 0, reinterpret_cast<LPARAM>(new CourseResPtr(opened[0])));
    const std::vector<MSG> toLesson = WidgetTest::TakePosted(m_lesson, UWM_OPEN_RESOURCE);
    ASSERT_EQ(1u, toLesson.size());
    std::unique_ptr<CourseResPtr> handed(reinterpret_cast<CourseResPtr*>(toLesson[0].lParam));
    EXPECT_EQ(material, *handed);
    EXPECT_EQ(1u, WidgetTest::TakePosted(m_controller, UWM_HIDE_CURRENT_RESWND).size());
    // The hide request is taken from the queue and not carried out, so the overlay still reports
    // the list as its own at the end.
    const std::vector<MSG> hide = WidgetTest::TakePosted(m_wnd->GetHwnd(), UWM_HIDE_POPUP);
    ASSERT_EQ(1u, hide.size());
    EXPECT_EQ(static_cast<WPARAM>(m_list->m_id), hide[0].wParam);
    EXPECT_EQ(&View(), m_wnd->GetResList());
}

TEST_F(ResListPopupTest, TheRemoteHidesAShownListAndCannotOpenOneWithoutTheButton)
{
    ASSERT_TRUE(m_list);
    // This frame has no tool bar: the list cannot be opened through its button.
    EXPECT_EQ(0, ClickResListButton(*m_wnd));
    EXPECT_EQ(0, ToggleResListPopup(*m_wnd));
    // Pumping first lets anything posted take effect, so a list that opened late would be noticed.
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_list->m_visible);

    Show();
    // With the list shown the toggle reports 1, against 0 above where nothing could be opened.
    EXPECT_EQ(1, ToggleResListPopup(*m_wnd));
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_list->m_visible);
}

TEST_F(ResListPopupTest, AClickAfterScrollingOpensTheRowUnderThePointer)
{
    ASSERT_TRUE(m_list);
    for (int i = 1; i <= 80; ++i)
        View().AddResource(L"课程", L"讲课资源", Res("r" + std::to_string(i), i), false);
    Show();
    ASSERT_TRUE(View().m_vertBar->m_visible);
    const std::vector<CLayeredResInfoPane*> rows = View().GetRows();
    // Worked out while the list is unscrolled and then kept as a fixed client point, because On()
    // would follow the row after scrolling.
    const POINT first = On(rows[0]->GetTitleRect());
    for (int i = 0; i < 5; ++i)
        m_wnd->GetFrame()->OnMouseWheel(-120, first.x, first.y);
    const int r = ResPaneStyle::Get().rowHeight;
    const int position = View().m_vertBar->m_position;
    // A wheel step is a row (the thumb's pixels may round it a little).
    EXPECT_NEAR(5 * r, position, r / 2);

    // The pointer stays where the first row was: the row scrolled under it opens.
    const CLayeredResInfoPane* under = nullptr;
    // Row boxes are in content coordinates, so the scroll position is added to the pointer. Top is
    // inclusive and bottom exclusive: a point on a shared edge belongs to one row only.
    for (const CLayeredResInfoPane* row : rows) {
        if (row->GetRect().top <= first.y + position && first.y + position < row->GetRect().bottom)
            under = row;
    }
    ASSERT_NE(nullptr, under);
    // Without this the test would also pass if the wheel had not moved the list at all.
    ASSERT_NE(rows[0], under);
    const std::vector<CourseResPtr> opened = Click(first, first);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(under->GetResource(), opened[0]);
}

// Whether a pixel of the overlay's buffer is the pie's green (premultiplied, so only its hue counts).
bool IsPieGreen(uint32_t pixel)
{
    // For red 100, green 180, blue 60 both tests hold (180 > 140 and 180 > 160); white fails
    // because 255 is not above 295. Green must be at least 101, so very dark or faint pixels never
    // count.
    const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return green > red + 40 && green > blue + 100;
}

TEST_F(ResListPopupTest, ExerciseRowsShowNoIconOrMarkAndADownloadShowsItsPie)
{
    ASSERT_TRUE(m_list);
    // This row and the next share a state and later a percentage; only zyqf differs ("2" against
    // "1"), so a difference in icon or pie comes from that alone.
    View().AddResource(L"第三课 光的折射", L"讲课资源", Res("x", 1, "2", 4), false);
    View().AddResource(L"第三课 光的折射", L"讲课资源", Res("m", 2, "1", 4), false);
    // The other download states, for the eye.
    const struct {
        const char* zyid;
        const char* zyqf;
        int state;
        const wchar_t* title;
        const wchar_t* type;
    } others[] = {
        {"p", "1", 2, L"课件 光的折射", L".ppt"},
        {"v", "1", 3, L"实验视频 折射角的测量", L".mp4"},
        {"d", "1", 1, L"拓展阅读 海市蜃楼", L".doc"},
        {"q", "2", 0, L"习题 入射角与折射角", L""},
    };
    int order = 3;
    for (const auto& other : others) {
        const CourseResPtr res = Res(other.zyid, order++, other.zyqf, other.state);
        res->title = other.title;
        res->fileType = other.type;
        View().AddResource(L"第三课 光的折射", L"学习资料、基础习题", res, true);
    }
    Show();
    const std::vector<CLayeredResInfoPane*> rows = View().GetRows();
    ASSERT_EQ(6u, rows.size());
    const CLayeredResInfoPane& exercise = *rows[0];
    const CLayeredResInfoPane& material = *rows[1];
    EXPECT_EQ(exercise.GetIconRect().left, exercise.GetIconRect().right);
    EXPECT_GT(material.GetIconRect().right, material.GetIconRect().left);

    // A quarter from the top, clockwise: the upper right quarter of the mark is filled, the upper left not.
    rows[1]->SetPercentage(25);
    rows[0]->SetPercentage(25);
    m_wnd->Redraw();
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    // dx and dy of 1 or -1 choose a quarter of the mark, sampled halfway between centre and edge:
    // in a box from 0 to 20, dx 1 gives 10 + 5 = 15. On() supplies only the scrolled y, since its
    // x lies near the left edge.
    const auto sample = [&](const CLayeredResInfoPane& row, int dx, int dy) {
        const RECT& box = row.GetIndicatorRect();
        const POINT centre = On(box);
        return pixels.At((box.left + box.right) / 2 + dx * (box.right - box.left) / 4,
                         centre.y + dy * (box.bottom - box.top) / 4);
    };
    EXPECT_TRUE(IsPieGreen(sample(material, 1, -1))) << std::hex << sample(material, 1, -1);
    EXPECT_FALSE(IsPieGreen(sample(material, -1, -1))) << std::hex << sample(material, -1, -1);
    EXPECT_FALSE(IsPieGreen(sample(material, -1, 1))) << std::hex << sample(material, -1, 1);
    EXPECT_FALSE(IsPieGreen(sample(exercise, 1, -1))) << std::hex << sample(exercise, 1, -1);
    WidgetTest::HoldForScreenshot("reslist", *m_list);
}

TEST_F(ResListPopupTest, TheLastDownloadReportSetsTheRowsStateByItsFinishedFlag)
{
    ASSERT_TRUE(m_list);
    // Two separate objects share the id "m" in different categories, so a report has to reach rows
    // by id and not by object.
    const CourseResPtr material = Res("m", 1, "1", 0);
    View().AddResource(L"课程", L"讲课资源", material, false);
    View().AddResource(L"课程", L"扩展", Res("m", 1, "1", 0), false); // the same material elsewhere
    View().AddResource(L"课程", L"讲课资源", Res("other", 2, "1", 0), false);
    Show();
    struct Case {
        const char* what;
        int percent;
        bool finished;
        int state;
    };
    // The finished flag decides the state, not the percentage: 40 unfinished gives 4, 60 finished
    // gives 3. The cases run on the same rows, so the last one starts at state 3 and shows its
    // effect in the percentage falling to -1.
    const Case cases[] = {
        {"another transfer has started", 40, false, 4},
        {"ended short of the whole file", 60, true, 3},
        {"failed", -1, true, 3},
    };
    for (const Case& c : cases) {
        auto report = std::make_unique<ResProgressInfo>();
        report->zyid = "m";
        report->percent = c.percent;
        report->finished = c.finished;
        // Sending runs the handler before the call returns, so the rows can be checked at once.
        // Ownership of the report goes with the message.
        m_wnd->SendMessage(UWM_RES_DOWNLOAD_PROGRESS, 0, reinterpret_cast<LPARAM>(report.release()));
        // Rows come category by category, not in the order of adding: "other" was added last but
        // is rows[1], and the second "m" is rows[2].
        const std::vector<CLayeredResInfoPane*> rows = View().GetRows();
        ASSERT_EQ(3u, rows.size());
        EXPECT_EQ(c.state, material->state) << c.what;
        EXPECT_EQ(c.state, rows[2]->GetResource()->state) << c.what;
        EXPECT_EQ(c.percent, rows[0]->GetPercentage()) << c.what;
        EXPECT_EQ(0, rows[1]->GetResource()->state) << c.what;
        EXPECT_EQ(-1, rows[1]->GetPercentage()) << c.what;
    }
}

} // namespace
