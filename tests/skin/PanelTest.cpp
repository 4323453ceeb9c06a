/*
 * Tests the scroll panel, the splitter and the tooltip object with real windows placed under a
 * shared host window. ScrollFixture builds a panel with one view and a label in it; the tests send
 * wheel, bar and size messages to the panel and compare the scroll bar, the view's offset and the
 * label's place, which must agree. The splitter test drags the bar with mouse messages and
 * measures both panes, and the tooltip test ends the object and looks for its window.
 */
#include "CtrlTestSupport.h"
#include "SkinTestSupport.h"

#include "skin/Panel.h"
#include "skin/Splitter.h"
#include "skin/ToolTips.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

using SkinLib::CScrollPanel;
using SkinLib::CViewPanel;

namespace {

const WORD kRowId = 600;

// A view whose content is `height` pixels high, scrolled `unit` pixels per line, with one label at y 100.
class TestView : public CViewPanel {
public:
    TestView(LPCDLGTEMPLATEW dialogTemplate, int height, int unit)
        : CViewPanel(dialogTemplate), m_contentHeight(height), m_unit(unit)
    {
    }
    int GetHeight() override { return m_contentHeight; }
    int GetScrollUnit() override { return m_unit; }

private:
    int m_contentHeight;
    int m_unit;
};

// Counts the calls of Layout, so that a test can tell whether a size message led to a new layout
// or was ignored.
class TestScrollPanel : public CScrollPanel {
public:
    explicit TestScrollPanel(LPCDLGTEMPLATEW dialogTemplate) : CScrollPanel(dialogTemplate) { }
    BOOL Layout(UINT type, int cx, int cy) override
    {
        ++layouts;
        return CScrollPanel::Layout(type, cx, cy);
    }
    int layouts = 0;
};

SCROLLINFO ScrollInfo(HWND wnd)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(wnd, SB_VERT, &info);
    return info;
}

// The label's top in the view's client coordinates.
int RowTop(HWND view)
{
    // Scrolling moves the label within the view, so this value falls by the scrolled distance:
    // with a unit of 20, position 2 puts the label at 100 - 40 = 60.
    RECT row = {};
    ::GetWindowRect(::GetDlgItem(view, kRowId), &row);
    POINT top = {row.left, row.top};
    ::ScreenToClient(view, &top);
    return top.y;
}

// A shown panel of 300 x 200 pixels with the view active in it. The templates are declared before
// the panel and the view because members are built in that order and both constructors take
// pointers into the templates' data. Template positions are in dialog units, so the label is moved
// afterwards to have it at exactly 100 pixels.
struct ScrollFixture {
    explicit ScrollFixture(int unit, int contentHeight = 1000)
        : panelTemplate(CtrlTest::BuildTemplate(WS_CHILD | WS_VSCROLL, 150, 100, {})),
          viewTemplate(
              CtrlTest::BuildTemplate(WS_CHILD, 150, 100, {{L"Static", kRowId, SS_LEFT, 5, 0, 100, 10, L"第一行"}})),
          panel(reinterpret_cast<LPCDLGTEMPLATEW>(panelTemplate.data())),
          view(reinterpret_cast<LPCDLGTEMPLATEW>(viewTemplate.data()), contentHeight, unit)
    {
        SkinTest::EnabledManager();
        panel.DoModeless(CtrlTest::HostWindow());
        panel.MoveWindow(0, 0, 300, 200, TRUE);
        view.DoModeless(panel.GetHwnd());
        ::MoveWindow(::GetDlgItem(view.GetHwnd(), kRowId), 10, 100, 100, 16, FALSE);
        panel.SetActiveView(&view);
        FrameworkTest::PumpMessages();
    }

    std::vector<WORD> panelTemplate;
    std::vector<WORD> viewTemplate;
    TestScrollPanel panel;
    TestView view;
};

// The wheel delta travels as a signed 16-bit value in the high word, so a negative one goes
// through short first: -120 becomes 0xFF88. The point is in screen coordinates, as the system
// sends it.
void Wheel(HWND panel, int delta, POINT screen)
{
    ::SendMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                   MAKELPARAM(screen.x, screen.y));
}

} // namespace

TEST(ScrollPanelTest, WheelAndBarScrollTheViewByLines)
{
    ScrollFixture fixture(20);
    HWND panel = fixture.panel.GetHwnd();
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(::IsWindowVisible(fixture.view.GetHwnd()));
    const RECT client = fixture.panel.GetClientRect();
    SCROLLINFO info = ScrollInfo(panel);
    EXPECT_EQ(0, info.nMin);
    // The bar counts lines, not pixels, and its end is inclusive: 1000 pixels at 20 per line give
    // 50 lines, 0 to 49. The page is the number of whole lines that fit, 10 for a client height of
    // 200.
    EXPECT_EQ(1000 / 20 - 1, info.nMax);
    EXPECT_EQ(static_cast<UINT>(client.bottom / 20), info.nPage);
    EXPECT_EQ(0, info.nPos);
    EXPECT_EQ(100, RowTop(fixture.view.GetHwnd()));

    POINT inside = {client.right / 2, client.bottom / 2};
    ::ClientToScreen(panel, &inside);
    struct Step {
        int delta;
        int position; // after the step
    };
    // The steps build on each other. The offsets after them are -20, -20, -40 and -20, and the
    // label's tops are 80, 80, 60 and 80.
    const Step steps[] = {
        {-120, 1}, // one notch down
        {60, 1}, // less than a notch: taken, nothing scrolls
        {-360, 2}, // three notches: still one line
        {120, 1},
    };
    for (const Step& step : steps) {
        Wheel(panel, step.delta, inside);
        FrameworkTest::PumpMessages();
        EXPECT_EQ(step.position, ScrollInfo(panel).nPos) << "delta " << step.delta;
        EXPECT_EQ(-step.position * 20, fixture.view.m_yOffset) << "delta " << step.delta;
        EXPECT_EQ(100 - step.position * 20, RowTop(fixture.view.GetHwnd())) << "delta " << step.delta;
    }
    // Outside the panel the wheel is not taken.
    POINT outside = {client.right + 50, client.bottom / 2};
    ::ClientToScreen(panel, &outside);
    Wheel(panel, -120, outside);
    EXPECT_EQ(1, ScrollInfo(panel).nPos);

    // The bar: past the end is clamped, and the offset follows the position.
    ::SendMessageW(panel, WM_VSCROLL, SB_BOTTOM, 0);
    info = ScrollInfo(panel);
    // The last position leaves one full page in view. With a client height of 200 the page is 10,
    // so it is 49 - 10 + 1 = 40 and the offset is -800.
    EXPECT_EQ(static_cast<int>(info.nMax - info.nPage + 1), info.nPos);
    EXPECT_EQ(-info.nPos * 20, fixture.view.m_yOffset);
    ::SendMessageW(panel, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(info.nPos, ScrollInfo(panel).nPos);
    ::SendMessageW(panel, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(0, ScrollInfo(panel).nPos);
    EXPECT_EQ(0, fixture.view.m_yOffset);
    EXPECT_EQ(100, RowTop(fixture.view.GetHwnd()));
}

TEST(ScrollPanelTest, ResizeLaysTheViewOutAgain)
{
    ScrollFixture fixture(20);
    HWND panel = fixture.panel.GetHwnd();
    ::SendMessageW(panel, WM_VSCROLL, SB_BOTTOM, 0);
    // Taken after the scrolling, so that a difference later on comes from the size messages alone.
    const int layouts = fixture.panel.layouts;
    ::SendMessageW(panel, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(300, 300));
    EXPECT_EQ(layouts, fixture.panel.layouts) << "no layout while minimised";

    // Taller: at the end, the content's end lines up with the last whole line of the new height.
    fixture.panel.MoveWindow(0, 0, 300, 300, TRUE);
    EXPECT_GT(fixture.panel.layouts, layouts);
    const RECT client = fixture.panel.GetClientRect();
    const SCROLLINFO info = ScrollInfo(panel);
    EXPECT_EQ(static_cast<UINT>(client.bottom / 20), info.nPage);
    EXPECT_EQ(client.right, fixture.view.m_viewWidth);
    EXPECT_EQ(client.bottom, fixture.view.m_viewHeight);
    EXPECT_EQ(-info.nPos * 20, fixture.view.m_yOffset);
    // The old end position would leave empty space below the content of a taller panel. For a
    // client height of 300 the page is 15, so the position has to drop to 49 - 15 + 1 = 35.
    EXPECT_EQ(static_cast<int>(info.nMax - info.nPage + 1), info.nPos);
    RECT view = {};
    ::GetWindowRect(fixture.view.GetHwnd(), &view);
    EXPECT_EQ(client.right, view.right - view.left);
}

TEST(ScrollPanelTest, SmallUnitsCountTwoPixels)
{
    ScrollFixture fixture(1);
    const SCROLLINFO info = ScrollInfo(fixture.panel.GetHwnd());
    // A unit of 1 is counted as 2 pixels: 1000 / 2 gives 500 lines, 0 to 499.
    EXPECT_EQ(1000 / 2 - 1, info.nMax);
    const RECT client = fixture.panel.GetClientRect();
    EXPECT_EQ(static_cast<UINT>(client.bottom / 2), info.nPage);
}

TEST(ScrollPanelTest, EscapeNeverClosesAPanel)
{
    ScrollFixture fixture(20);
    MSG escape = {fixture.view.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    // TRUE means the message was taken, so it is not dispatched and cannot reach the dialog's own
    // handling of Escape.
    EXPECT_TRUE(fixture.panel.PreTranslateMessage(&escape));
    // Whatever the message: only its wParam counts.
    MSG mouse = {fixture.view.GetHwnd(), WM_MOUSEMOVE, 27, 0, 0, {0, 0}};
    // 27 is also the value of VK_ESCAPE, which is why this mouse message is taken too.
    EXPECT_TRUE(fixture.panel.PreTranslateMessage(&mouse));
    ::SendMessageW(fixture.panel.GetHwnd(), WM_COMMAND, IDCANCEL, 0);
    ::SendMessageW(fixture.panel.GetHwnd(), WM_COMMAND, IDOK, 0);
    // Lets a close that was only posted take effect before the window is checked.
    FrameworkTest::PumpMessages();
    EXPECT_TRUE(fixture.panel.IsWindow());
}

namespace {

// Opens the splitter's inherited state to the test. As the widths below show, m_splitPos is the
// width of pane 2, measured from the right end, and pane 1 gets what is left after the bar.
class TestSplitter : public SkinLib::CSplitter {
public:
    TestSplitter()
    {
        m_vertical = 1;
        m_splitPos = 150;
    }
    // Only the pointers are stored, so both panes must outlive their use by the splitter.
    void SetPanes(Win32xx::CWnd* pane1, Win32xx::CWnd* pane2)
    {
        m_pane1 = pane1;
        m_pane2 = pane2;
    }
    int IsDragging() const { return m_dragging; }
};

int Width(const Win32xx::CWnd& wnd)
{
    const RECT rect = wnd.GetWindowRect();
    return rect.right - rect.left;
}

} // namespace

TEST(SplitterTest, DraggingTheBarResizesBothPanesWithinLimits)
{
    TestSplitter splitter;
    ASSERT_NE(nullptr, splitter.Create(CtrlTest::HostWindow()));
    Win32xx::CWnd left, right;
    left.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, splitter.GetHwnd(), nullptr);
    right.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, splitter.GetHwnd(), nullptr);
    splitter.SetPanes(&left, &right);
    splitter.MoveWindow(0, 0, 400, 200, TRUE);
    EXPECT_EQ(150, Width(right));
    // The bar is 3 pixels wide: 400 - 150 - 3 = 247 is both pane 1's width and the bar's left
    // edge.
    EXPECT_EQ(400 - 150 - 3, Width(left));
    const RECT bar = splitter.GetBarRect();
    EXPECT_EQ(247, bar.left);
    EXPECT_EQ(250, bar.right);

    // A press outside the bar starts no drag.
    ::SendMessageW(splitter.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50));
    EXPECT_EQ(0, splitter.IsDragging());

    struct Move {
        int x;
        int rightWidth;
    };
    // All moves belong to one drag pressed at x 248. The first gives 150 + 50 = 200 and the limits
    // are 3 + 1 = 4 and 397 - 1 = 396. At the left limit the bar stands at x 1, so the way back to
    // 248 is 247 pixels and leaves 396 - 247 = 149, one less than at the start.
    const Move moves[] = {
        {198, 200}, // 50 pixels towards pane 1
        {1000, 4}, // limited to the right end: pane 2 keeps the bar width + 1
        {-500, 396}, // limited to the left end: pane 2 takes what is available - 1
        {248, 149}, // back by 247 pixels from the clamped end
    };
    ::SendMessageW(splitter.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(248, 50));
    ASSERT_EQ(1, splitter.IsDragging());
    for (const Move& move : moves) {
        ::SendMessageW(splitter.GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON,
                       MAKELPARAM(static_cast<WORD>(static_cast<short>(move.x)), 50));
        EXPECT_EQ(move.rightWidth, Width(right)) << "x " << move.x;
        EXPECT_EQ(400 - move.rightWidth - 3, Width(left)) << "x " << move.x;
    }
    ::SendMessageW(splitter.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(248, 50));
    EXPECT_EQ(0, splitter.IsDragging());
    ::SendMessageW(splitter.GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 50));
    EXPECT_EQ(149, Width(right)) << "no drag after the release";

    // Hiding pane 2 gives pane 1 the whole area and zero-sizes pane 2.
    splitter.ShowPane(2, FALSE);
    // 400 rather than 397: the bar's 3 pixels go to pane 1 as well.
    EXPECT_EQ(400, Width(left));
    EXPECT_EQ(0, Width(right));
    EXPECT_FALSE(right.IsWindowVisible());
    splitter.ShowPane(2, TRUE);
    // Hiding the pane did not change the split position, so the width from the drag comes back.
    EXPECT_EQ(149, Width(right));
    // This also destroys the two child windows, while the objects for them still exist.
    splitter.Destroy();
}

TEST(ToolTipsTest, TheTooltipWindowGoesWithTheObject)
{
    Win32xx::CWnd owner;
    owner.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, CtrlTest::HostWindow(), nullptr);
    // Held by pointer so that the test can end the object's life before the end of the scope.
    auto tips = std::make_unique<SkinLib::CToolTips>();
    ASSERT_NE(nullptr, tips->Create(CtrlTest::HostWindow()));
    EXPECT_TRUE(tips->AddTool(owner.GetHwnd(), L"提示"));
    // Copied now, because the object can no longer be asked for its handle after the reset.
    HWND wnd = tips->GetHwnd();
    ASSERT_TRUE(::IsWindow(wnd));
    tips.reset();
    EXPECT_FALSE(::IsWindow(wnd));
    // The framework's map from handles to objects must drop the entry too, or a lookup would
    // return a pointer to the deleted object.
    EXPECT_EQ(nullptr, Win32xx::CWnd::GetCWndPtr(wnd));
    owner.Destroy();
}
