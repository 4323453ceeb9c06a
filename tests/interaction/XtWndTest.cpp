/*
 * Exercises the exercise window, the exercise group window and the HTML view they show, from a
 * stored exercise to the rendered page. Exercises are saved through the database singleton before
 * a window opens, since the window is given only a resource carrying the exercise's id. The page
 * is then examined by running selectors on the view's window and reading element styles. The group
 * test goes on through zoom messages, an answering run and clicks on named elements, with a
 * recording owner noting the calls the window makes.
 */
#include "interaction/InteractWnd.h"
#include "interaction/OpenXtGrpWnd.h"
#include "interaction/OpenXtWnd.h"
#include "interaction/OverlayFrames.h"

#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "shell/AppMessages.h"
#include "tests/interaction/InteractionTestSupport.h"
#include "tests/interaction/ResWndTestSupport.h"
#include "tests/interaction/WidgetTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ResWndTest;

namespace {

// The elements of the view's page that match the selector, held.
std::vector<htmlayout::dom::element> Select(HWND view, const char* selector)
{
    SelCallback found(1);
    htmlayout::dom::element root = htmlayout::dom::element::root_element(view);
    // An invalid root yields an empty list instead of a failure here, so callers check the size
    // before indexing or use at(), which throws.
    if (root.is_valid())
        root.select_elements(&found, selector);
    return found.Elements();
}

std::wstring StyleOf(const htmlayout::dom::element& element, const char* name)
{
    // An attribute that is not set comes back as null, from which a wstring must not be built; the
    // marker text lets tests compare that case like the others.
    const wchar_t* value = element.get_style_attribute(name);
    return value ? value : L"(none)";
}

XTInfo StoreExercise(const std::string& id, const std::string& stem)
{
    XTInfo xt;
    xt.id = id;
    xt.tg = stem;
    xt.tx = "danxt";
    xt.title = stem;
    // The id is appended so that exercises saved within the same clock tick still get different
    // update times.
    xt.update_time = std::to_string(GetTickCount()) + id;
    // EXPECT rather than ASSERT: ASSERT returns without a value, which a function returning XTInfo
    // cannot do.
    EXPECT_TRUE(CDbManager::GetInstance()->SaveExercise(xt));
    return xt;
}

CourseResPtr ExerciseRes(const std::string& id, int order)
{
    auto res = std::make_shared<CourseResInfo>();
    // Must be the id the exercise was stored under: the page test expects the window's parser to
    // hold the exercise with this same id.
    res->zyid = id;
    res->kcid = "lesson-1";
    res->zyqf = "2";
    res->groupKind = "1";
    res->order = order;
    res->title = L"习题";
    res->tx = "danxt";
    return res;
}

// An exercise window that records where it was each time it moved or sized while shown.
template<typename Window> class PlacementRecording : public Window {
public:
    using Window::Window;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The base class handles the message first, so the rectangle noted below is the one left
        // after its own adjustments. A move it makes meanwhile comes through here as a nested call
        // and is recorded before the outer one.
        const LRESULT result = Window::WndProc(message, wParam, lParam);
        if (message == WM_WINDOWPOSCHANGED && IsWindowVisible(this->GetHwnd()))
            shownAt.push_back(this->GetWindowRect());
        return result;
    }

    std::vector<RECT> shownAt;
};

// Whether the window's background erase fills a black surface (the class's white brush).
bool ErasesUnderThePage(HWND wnd)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC, because a fresh memory DC holds a monochrome bitmap and a bitmap
    // compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
    SendMessageW(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const COLORREF pixel = GetPixel(dc, 4, 4);
    // The bitmap has to be selected out of the DC before it is deleted, as GDI does not delete one
    // still in use.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixel != RGB(0, 0, 0);
}

class XtWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetTest::EnsureGdiplus();
        ASSERT_TRUE(m_root.Ok());
    }

    DataRootScope m_root;
    // Windows get this object's address. They are locals of the test bodies, so they are gone
    // before the fixture destroys it.
    RecordingOwner m_owner;
    TestSupport::TempFolder m_folder;
};

TEST_F(XtWndTest, AnExerciseShowsItsPageAndAHomeworkRequirementItsContentPage)
{
    const XTInfo xt = StoreExercise("xt-page", "<p>一加一等于几？</p>");
    COpenXtWnd exercise(ExerciseRes(xt.id, 3), &m_owner, nullptr);
    ASSERT_TRUE(exercise.OpenShow());
    EXPECT_EQ(xt.id, exercise.GetParser()->GetXt().id);
    EXPECT_TRUE(exercise.GetView().IsLoaded());
    const RECT client = exercise.GetClientRect();
    const RECT view = exercise.GetView().GetClientRect();
    // Client rectangles start at 0,0, so equal right and bottom edges mean that the view fills the
    // window exactly.
    EXPECT_EQ(client.right, view.right);
    EXPECT_EQ(client.bottom, view.bottom);
    EXPECT_EQ(1u, Select(exercise.GetView().GetHwnd(), "p").size());
    exercise.Close();

    auto requirement = std::make_shared<CourseResInfo>();
    requirement->zyid = "req-1";
    requirement->kcid = "lesson-hw";
    requirement->zyqf = "4";
    requirement->groupKind = "4";
    // This requirement is not saved to the store: its page has to come from the resource's own
    // content, hence one h3 and two p elements.
    requirement->content = "<h3>作业要求</h3><p>朗读课文</p><p>抄写生字</p>";
    COpenXtWnd homework(requirement, &m_owner, nullptr);
    ASSERT_TRUE(homework.OpenShow());
    EXPECT_TRUE(homework.GetView().IsLoaded());
    EXPECT_EQ(1u, Select(homework.GetView().GetHwnd(), "h3").size());
    EXPECT_EQ(2u, Select(homework.GetView().GetHwnd(), "p").size());
    homework.Close();
}

// A page is laid out and painted for the size of its window, and the screen-sized window's frame and
// background are drawn each time it changes while shown: an exercise window shows only once it covers the
// screen, and nothing is filled under its page.
TEST_F(XtWndTest, AnExercisesWindowShowsOnlyOnceItCoversTheScreenAndFillsNothingUnderItsPage)
{
    const XTInfo xt = StoreExercise("xt-placed", "<p>二加二等于几？</p>");
    XtGroupData group;
    group.groupRes = std::make_shared<CourseResInfo>();
    group.groupRes->zyid = "Exercise_Resourse";
    group.groupRes->kcid = "Exercise_Group";
    auto entry = std::make_shared<XtGroupInfo>();
    entry->res = ExerciseRes(xt.id, 1);
    group.exercises.push_back(entry);
    PlacementRecording<COpenXtWnd> exercise(ExerciseRes(xt.id, 1), &m_owner, nullptr);
    PlacementRecording<COpenXtGrpWnd> groupWnd(group, &m_owner);
    const struct {
        const char* what;
        COPenResWnd& wnd;
        // A reference, because the list is still empty when the table is built and fills only once
        // OpenShow runs.
        const std::vector<RECT>& shownAt;
    } cases[] = {
        {"an exercise", exercise, exercise.shownAt},
        {"the exercise group", groupWnd, groupWnd.shownAt},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.wnd.OpenShow()) << c.what;
        // With an empty list the loop below would pass without having checked anything.
        ASSERT_FALSE(c.shownAt.empty()) << c.what;
        const RECT placed = c.wnd.GetWindowRect();
        EXPECT_GE(placed.right - placed.left, GetSystemMetrics(SM_CXSCREEN)) << c.what;
        // The rectangle after opening is the yardstick: a window shown small and then enlarged
        // would leave an earlier entry that differs from it.
        for (const RECT& at : c.shownAt)
            EXPECT_TRUE(EqualRect(&at, &placed)) << c.what << ": shown at " << at.left << "," << at.top << " "
                                                 << at.right - at.left << "x" << at.bottom - at.top;
        EXPECT_FALSE(ErasesUnderThePage(c.wnd.GetHwnd())) << c.what;
        c.wnd.Close();
    }
}

TEST_F(XtWndTest, ZoomingScalesTheBodyFontByTheStepAndPicturesByTheScaleFromTheirNaturalWidth)
{
    ASSERT_TRUE(m_folder.Write(L"wide.png", MakePng(100, 10, [](int, int) { return 0xFF336699u; })));
    ASSERT_TRUE(m_folder.Write(L"narrow.png", MakePng(40, 10, [](int, int) { return 0xFF996633u; })));
    std::wstring url = L"file:///" + m_folder.Path();
    for (wchar_t& c : url)
        c = c == L'\\' ? L'/' : c;
    const std::string base(url.begin(), url.end());
    // The four pictures are read back in document order: 0 and 1 load inside the div, 2 names a
    // file that was not written, and 3 loads but stands outside the div.
    const std::string page = "<html><head><style>body { font-size: 12pt; }</style></head><body>"
                             "<div><img src=\"" +
        base + "/wide.png\"><img src=\"" + base + "/narrow.png\"><img src=\"" + base +
        "/missing.png\" style=\"width: 33px\"></div><img src=\"" + base + "/wide.png\"></body></html>";
    ASSERT_TRUE(m_folder.Write(L"zoom.html", page));

    CXtHtmlView view;
    view.SetSource(m_folder.File(L"zoom.html").c_str());
    view.Create(InteractionTest::SharedHost());
    view.MoveWindow(0, 0, 600, 400, TRUE);
    ASSERT_TRUE(view.IsLoaded());

    struct Step {
        double factor;
        const wchar_t* fontSize;
        const wchar_t* wide;
        const wchar_t* narrow;
    };
    // The font grows from its current size: 12 x 1.15 = 13.80, then 13.80 x 1.15 = 15.87. Pictures
    // are computed from the natural width and cut to whole pixels: 100 x 1.3225 = 132.25 gives
    // 132px, whereas stepping on from 114px would give 131px. The first step gives 114px because
    // 100 x 1.15 falls just below 115 in floating point.
    const Step steps[] = {
        {CXtHtmlView::kZoomInFactor, L"13.80pt", L"114px", L"46px"},
        {CXtHtmlView::kZoomInFactor, L"15.87pt", L"132px", L"52px"},
        {CXtHtmlView::kZoomOutFactor, L"13.80pt", L"114px", L"46px"},
        {CXtHtmlView::kZoomOutFactor, L"12.00pt", L"100px", L"40px"},
    };
    for (const Step& step : steps) {
        view.Zoom(step.factor);
        const auto body = Select(view.GetHwnd(), "body");
        ASSERT_EQ(1u, body.size());
        EXPECT_EQ(step.fontSize, StyleOf(body[0], "font-size"));
        const auto pictures = Select(view.GetHwnd(), "img");
        ASSERT_EQ(4u, pictures.size());
        EXPECT_EQ(step.wide, StyleOf(pictures[0], "width"));
        EXPECT_EQ(step.narrow, StyleOf(pictures[1], "width"));
        // A picture that does not load keeps its width; one outside a div is not a page picture.
        EXPECT_EQ(L"33px", StyleOf(pictures[2], "width"));
        EXPECT_EQ(L"(none)", StyleOf(pictures[3], "width"));
    }
    // Compared with a tolerance, since two steps in and two steps out need not multiply to exactly
    // 1 in floating point.
    EXPECT_NEAR(1.0, view.GetZoomScale(), 1e-12);
    view.Destroy();
}

TEST_F(XtWndTest, TheGroupWindowZoomsOnRequestShowsResultsOnceItsRunStopsAndOpensTheExerciseARowNames)
{
    XtGroupData group;
    group.groupRes = std::make_shared<CourseResInfo>();
    group.groupRes->zyid = "Exercise_Resourse";
    group.groupRes->kcid = "Exercise_Group";
    group.groupRes->title = L"习题组";
    for (int i = 1; i <= 3; ++i) {
        const XTInfo xt = StoreExercise("grp-xt" + std::to_string(i), "<p>第" + std::to_string(i) + "题</p>");
        auto entry = std::make_shared<XtGroupInfo>();
        entry->res = ExerciseRes(xt.id, i);
        // Numbers run from 1, and the result page's element names, such as "2-title", are built on
        // them.
        entry->res->groupNumber = i;
        group.exercises.push_back(entry);
    }
    // The program's frames: the group's overlay runs the group's answering.
    InstallOverlayFrames();
    COpenXtGrpWnd wnd(group, &m_owner);
    // The result is kept and asserted only after the frame factory is cleared. A failing ASSERT
    // leaves the test at once and would otherwise leave the factory installed for later tests.
    const bool shown = wnd.OpenShow();
    CInteractWnd::SetOverlayFrameFactory(nullptr);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(wnd.IsGroupWindow());
    ASSERT_TRUE(wnd.GetView().IsLoaded());
    const HWND view = wnd.GetView().GetHwnd();
    const std::wstring before = StyleOf(Select(view, "body").at(0), "font-size");
    const double size = std::wcstod(before.c_str(), nullptr);
    ASSERT_GT(size, 0.0);

    // A WPARAM of 1 zooms in one step and 0 zooms out one step, so two steps in and one out leave
    // the scale at 1.15.
    SendMessageW(wnd.GetHwnd(), UWM_XTGROUP_ZOOM, 1, 0);
    SendMessageW(wnd.GetHwnd(), UWM_XTGROUP_ZOOM, 1, 0);
    EXPECT_DOUBLE_EQ(1.15 * 1.15, wnd.GetView().GetZoomScale());
    const std::wstring after = StyleOf(Select(view, "body").at(0), "font-size");
    // 1.3225 is 1.15 squared. The tolerance allows for the size being written into the style as
    // rounded text.
    EXPECT_NEAR(size * 1.3225, std::wcstod(after.c_str(), nullptr), 0.01);
    // The unit stays what the page declared.
    EXPECT_EQ(before.substr(before.find_first_not_of(L"0123456789.")),
              after.substr(after.find_first_not_of(L"0123456789.")));
    SendMessageW(wnd.GetHwnd(), UWM_XTGROUP_ZOOM, 0, 0);
    EXPECT_DOUBLE_EQ(1.15, wnd.GetView().GetZoomScale());

    // The group's run ends on the result page.
    const std::shared_ptr<CInteractWnd> groupOverlay = wnd.GetOverlay();
    ASSERT_NE(nullptr, groupOverlay);
    ASSERT_TRUE(groupOverlay->StartAnswering());
    // Starting the run must leave the results hidden; stopping it is what brings them up.
    EXPECT_FALSE(wnd.IsResultsShown());
    ASSERT_TRUE(groupOverlay->StopAnswering());
    EXPECT_TRUE(wnd.IsResultsShown());
    for (int i = 1; i <= 3; ++i) {
        const std::string title = "[name=\"" + std::to_string(i) + "-title\"]";
        const std::string rate = "[name=\"" + std::to_string(i) + "-rate\"]";
        EXPECT_EQ(1u, Select(view, title.c_str()).size()) << title;
        EXPECT_EQ(1u, Select(view, rate.c_str()).size()) << rate;
    }

    // What a click on an element of each name does.
    ASSERT_TRUE(m_folder.Write(L"names.html",
                               "<html><body><a name=\"2-rate\">a</a><a name=\"2-title\">b</a>"
                               "<a name=\"0-title\">c</a><a name=\"x-title\">d</a>"
                               "<a name=\"9-rate\">e</a><a name=\"ret-button\">f</a>"
                               "<a name=\"other\">g</a></body></html>"));
    // Replaces the result page inside the group window's own view, so the clicks below reach its
    // handler while the group still has its three exercises.
    ASSERT_TRUE(HTMLayoutLoadFile(view, m_folder.File(L"names.html").c_str()));
    struct Case {
        const char* name;
        BOOL answer;
        const char* call; // the list's last call afterwards
    };
    // A number from 1 up followed by "-title" or "-rate" is a row's name, so 2 opens the second
    // exercise. 9 is well formed but beyond the three exercises: the click is answered, yet
    // nothing opens. 0 and x are not row numbers, and such clicks are left unanswered.
    const Case cases[] = {
        {"2-rate", TRUE, "open grp-xt2"},
        {"2-title", TRUE, "open grp-xt2"},
        {"0-title", FALSE, ""},
        {"x-title", FALSE, ""},
        {"9-rate", TRUE, ""},
        {"ret-button", TRUE, "group"},
        {"other", FALSE, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a call left from the previous click cannot satisfy this
        // one.
        m_owner.m_calls.clear();
        const std::string selector = std::string("[name=\"") + c.name + "\"]";
        const auto elements = Select(view, selector.c_str());
        ASSERT_EQ(1u, elements.size()) << c.name;
        // The event is built by hand and given straight to the handler, which makes its return
        // value visible to the test.
        HL_BEHAVIOR_EVENT_PARAMS params = {};
        params.cmd = HL_BUTTON_CLICK;
        params.heTarget = elements[0];
        params.he = elements[0];
        EXPECT_EQ(c.answer, wnd.GetView().OnButtonClick(elements[0], params)) << c.name;
        EXPECT_EQ(std::string(c.call), m_owner.m_calls.empty() ? std::string() : m_owner.m_calls.back()) << c.name;
    }

    // A page's handler that ends in closing its own window: the windows go once the handler is done.
    m_owner.m_onActivateGroup = [&wnd] { wnd.PostClose(); };
    const auto back = Select(view, "[name=\"ret-button\"]");
    ASSERT_EQ(1u, back.size());
    HL_BEHAVIOR_EVENT_PARAMS params = {};
    params.cmd = HL_BUTTON_CLICK;
    EXPECT_TRUE(wnd.GetView().OnButtonClick(back[0], params));
    // PostClose only queues the close, so the view whose handler has just run must still exist
    // here.
    EXPECT_TRUE(IsWindow(view));
    // Fetched before messages are pumped, because the queued close also takes the overlay's
    // window, and the old handle is needed to check that.
    const HWND overlay = wnd.GetOverlay()->GetHwnd();
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return !IsWindow(view); }));
    EXPECT_FALSE(IsWindow(overlay));
    EXPECT_EQ("closed", m_owner.m_calls.back());
}

} // namespace
