/*
 * Checks how a tree of layered widgets hands events to its children, finds them by id, saves and
 * restores their rectangles and enabled flags, and paints them into an overlay window's back
 * buffer. The routing tests build a small tree whose recording children write "name:event" into
 * one shared log, so the log's order shows who was offered an event and when. The drawing tests
 * hang widgets under a bare overlay's frame and read single pixels after Redraw or Invalidate.
 */
#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "foundation/WidgetIdCounter.h"
#include "interaction/PopupDlg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using WidgetTest::RecordingWidget;

namespace {

// A container with two recording children, a and b, in that order.
struct SmallTree {
    // Declaration order matters: a and b are constructed with the addresses of log and root, so
    // both must come first. Destruction runs in reverse, so log outlives root.
    std::vector<std::string> log;
    CLWidgetContainer root{nullptr};
    RecordingWidget* a = new RecordingWidget(&root, "a", &log);
    RecordingWidget* b = new RecordingWidget(&root, "b", &log);
};

TEST(WidgetIdCounterTest, AutomaticIdsStartAboveAThousandAndSkipTheCommandRange)
{
    CLWidgetContainer first(nullptr);
    EXPECT_GT(first.m_id, 1000);
    int previous = first.m_id;
    // From 1001, 1200 rising steps reach at least 2201, so a counter that starts below 2000 has to
    // jump over 2000 to 2051 within this loop.
    for (int i = 0; i < 1200; ++i) {
        const int id = Utils::WidgetIdCounter::Next();
        EXPECT_GT(id, previous);
        EXPECT_FALSE(id >= 2000 && id <= 2051) << id;
        previous = id;
    }
    EXPECT_GT(previous, 2051);
}

TEST(WidgetTreeTest, RoutingFollowsTheRulesOfEachEvent)
{
    // One routed event per row. Only a can be hidden or take an event; b stays visible and takes
    // nothing, so a true result comes from a.
    struct Case {
        const char* name;
        bool rootVisible;
        bool aVisible;
        std::vector<std::string> aTakes;
        std::function<bool(CLayeredWidget&)> send;
        bool expectedResult;
        std::vector<std::string> expectedLog;
    };
    auto down = [](CLayeredWidget& w) { return w.OnLButtonDown(0, 5, 5); };
    auto move = [](CLayeredWidget& w) { return w.OnMouseMove(0, 5, 5); };
    auto hover = [](CLayeredWidget& w) { return w.OnMouseHover(0, 5, 5); };
    auto cursor = [](CLayeredWidget& w) { return w.OnSetCursor(5, 5); };
    auto timer = [](CLayeredWidget& w) { return w.OnTimer(77); };
    auto command = [](CLayeredWidget& w) { return w.OnCommand(2040, 0); };
    // Moves and hovers give false even when a takes them, because b must get them too. Hiding the
    // root blocks clicks but not timers or commands; hiding a child skips it for set-cursor but
    // not for timers.
    const Case cases[] = {
        {"first taker stops a click", true, true, {"down"}, down, true, {"a:down"}},
        {"an untaken click reaches all", true, true, {}, down, false, {"a:down", "b:down"}},
        {"moves reach all even when taken", true, true, {"move"}, move, false, {"a:move", "b:move"}},
        {"hovers reach all even when taken", true, true, {"hover"}, hover, false, {"a:hover", "b:hover"}},
        {"a hidden container takes no clicks", false, true, {"down"}, down, false, {}},
        {"a hidden container passes timers", false, true, {"timer"}, timer, true, {"a:timer"}},
        {"a hidden container passes commands", false, true, {}, command, false, {"a:command", "b:command"}},
        {"a hidden child still gets timers", true, false, {"timer"}, timer, true, {"a:timer"}},
        {"set-cursor skips a hidden child", true, false, {"cursor"}, cursor, false, {"b:cursor"}},
        {"set-cursor first taker stops", true, true, {"cursor"}, cursor, true, {"a:cursor"}},
    };
    for (const Case& c : cases) {
        SmallTree tree;
        tree.root.m_visible = c.rootVisible ? 1 : 0;
        tree.a->m_visible = c.aVisible ? 1 : 0;
        tree.a->m_takes = c.aTakes;
        EXPECT_EQ(c.expectedResult, c.send(tree.root)) << c.name;
        EXPECT_EQ(c.expectedLog, tree.log) << c.name;
    }
}

TEST(WidgetTreeTest, AHandlerThatRemovesChildrenDoesNotBreakTheWalk)
{
    SmallTree tree;
    auto* c = new RecordingWidget(&tree.root, "c", &tree.log);
    // The first child removes itself and its sibling (a popup hiding itself while a command is offered).
    tree.a->m_onEvent = [&tree, c]() {
        CLayeredWidget::RemoveChild(&tree.root, c);
        // The closure is stored in a itself, so a is removed last and nothing captured is used
        // afterwards.
        CLayeredWidget::RemoveChild(&tree.root, tree.a);
    };
    EXPECT_FALSE(tree.root.OnCommand(2040, 0));
    // Although a has already removed c and itself, b and c are still offered the command: the walk
    // covers the children present when it began, and a removed child must stay usable until its
    // turn has passed.
    EXPECT_EQ((std::vector<std::string>{"a:command", "b:command", "c:command"}), tree.log);
    EXPECT_EQ(1u, tree.root.GetChildren().size());
}

TEST(WidgetTreeTest, LookupsByIdAndSavedRectangles)
{
    SmallTree tree;
    // These ids sit on real children, so a null result shows that the lookup refuses zero and
    // negative ids, not that nothing matched.
    tree.a->m_id = 0;
    tree.b->m_id = -3;
    EXPECT_EQ(nullptr, tree.root.FindChild(0));
    EXPECT_EQ(nullptr, tree.root.FindChild(-3));
    tree.a->m_id = 2001;
    tree.b->m_id = 2002;
    EXPECT_EQ(tree.b, tree.root.FindChild(2002));
    EXPECT_TRUE(CLayeredWidget::HasChild(&tree.root, tree.a));
    EXPECT_TRUE(CLayeredWidget::GetChildPtr(&tree.root, tree.a));
    EXPECT_FALSE(CLayeredWidget::GetChildPtr(tree.a, tree.b));

    // RECT holds left, top, right, bottom: {10, 20, 40, 60} gives a an x of 10 and a height of 60
    // - 20 = 40. No child has id 1999, and that entry must be passed over.
    std::map<int, RECT> rects = {{1999, RECT{1, 1, 2, 2}}, {2001, RECT{10, 20, 40, 60}}, {2002, RECT{0, 0, 5, 5}}};
    tree.root.RestoreChildRects(rects);
    EXPECT_EQ(10, tree.a->m_x);
    EXPECT_EQ(40, tree.a->m_h);
    EXPECT_EQ(5, tree.b->m_w);

    auto* popup = new CPopupDlg(&tree.root);
    popup->SetRect(1, 2, 3, 4);
    std::map<int, RECT> saved;
    tree.root.SaveChildRects(saved);
    EXPECT_EQ(2u, saved.size()); // popups are not part of the layout
    EXPECT_EQ(0u, saved.count(popup->m_id));
}

TEST(WidgetTreeTest, EnabledFlagsComeBackAsSaved)
{
    SmallTree tree;
    // b is saved disabled and a enabled, then both are flipped, so the restore has to work in both
    // directions.
    tree.b->m_enabled = 0;
    std::map<int, int> saved;
    tree.root.SaveChildEnabled(saved);
    tree.a->m_enabled = 0;
    tree.b->m_enabled = 1;
    auto* late = new RecordingWidget(&tree.root, "late", &tree.log);
    late->m_enabled = 0;
    tree.root.RestoreChildEnabled(saved);
    EXPECT_EQ(1, tree.a->m_enabled);
    EXPECT_EQ(0, tree.b->m_enabled);
    EXPECT_EQ(0, late->m_enabled); // not in the saved map: keeps its own
}

class WidgetDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { m_wnd = WidgetTest::MakeBareOverlay(); }
    CLayeredFrame* Frame() { return m_wnd->GetFrame(); }

    std::unique_ptr<CInteractWnd> m_wnd;
    std::vector<std::string> m_log;
};

TEST_F(WidgetDrawingTest, AChildIsDrawnOnlyInsideItsParent)
{
    auto* parent = new RecordingWidget(Frame(), "parent", &m_log);
    parent->SetRect(100, 100, 50, 50);
    auto* child = new RecordingWidget(parent, "child", &m_log);
    // Rectangles are in window coordinates: the parent covers 100 to 149 and the child 130 to 179
    // on both axes, so only 130 to 149 may be painted. The pixels at x 155 and y 170 lie in the
    // child but outside the parent.
    child->SetRect(130, 130, 50, 50);
    child->m_fill = 0xFFFF0000;
    m_wnd->Redraw();
    EXPECT_EQ(0xFFFF0000u, WidgetTest::BackBufferPixel(*m_wnd, 140, 140));
    EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*m_wnd, 155, 140) >> 24); // outside the parent
    EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*m_wnd, 140, 170) >> 24);
}

TEST_F(WidgetDrawingTest, InvalidateRepaintsOnlyItsRectangleAndNeedsAHostedTree)
{
    auto* left = new RecordingWidget(Frame(), "left", &m_log);
    left->SetRect(10, 10, 20, 20);
    auto* right = new RecordingWidget(Frame(), "right", &m_log);
    right->SetRect(40, 10, 20, 20);
    m_wnd->Redraw();
    left->m_fill = 0xFF00FF00;
    right->m_fill = 0xFF0000FF;
    // Both fills have changed by now, but only left asks for a repaint, so right's pixel must
    // still be empty.
    left->Invalidate();
    EXPECT_EQ(0xFF00FF00u, WidgetTest::BackBufferPixel(*m_wnd, 15, 15));
    EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*m_wnd, 45, 15)); // not repainted yet

    std::vector<std::string> log;
    // Without a parent the test owns this widget itself. It covers right's rectangle, so a repaint
    // wrongly reaching the window would show at 45,15, as white or as right's pending blue. The
    // orphan below has a parent, but one that hangs in no window.
    std::unique_ptr<RecordingWidget> detached(new RecordingWidget(nullptr, "detached", &log));
    detached->SetRect(40, 10, 20, 20);
    detached->m_fill = 0xFFFFFFFF;
    detached->Invalidate();
    CLWidgetContainer orphanParent(nullptr);
    auto* orphan = new RecordingWidget(&orphanParent, "orphan", &log);
    orphan->SetRect(40, 10, 20, 20);
    orphan->Invalidate();
    EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*m_wnd, 45, 15));
}

TEST_F(WidgetDrawingTest, EachRepaintStartsFromTransparentWhateverTheLastOneLeft)
{
    struct Case {
        const char* why;
        uint32_t first;
        uint32_t second;
    };
    const Case cases[] = {
        {"a fill taken away leaves the window's transparency, not the old fill", 0xFFFF0000, 0},
        {"a half-transparent fill drawn again blends over nothing, not over itself", 0x80FF0000, 0x80FF0000},
        {"an opaque fill after a half-transparent one is the opaque one alone", 0x80FF0000, 0xFF0000FF},
    };
    auto* widget = new RecordingWidget(Frame(), "widget", &m_log);
    widget->SetRect(10, 10, 20, 20);
    auto* other = new RecordingWidget(Frame(), "other", &m_log);
    other->SetRect(200, 150, 20, 20);
    m_wnd->Redraw();
    // Both repainted once before the cases, as in a run that has been going for a while.
    widget->Invalidate();
    other->Invalidate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The second fill alone, drawn on a fresh window, is what the repaint must show.
        widget->m_fill = c.second;
        m_wnd->Redraw();
        // The expected pixel is read from the window, so the test need not fix how a
        // half-transparent colour is stored. Drawn over its own remains, alpha 0x80 would grow to
        // about 0xC0 and fail the comparison.
        const uint32_t expected = WidgetTest::BackBufferPixel(*m_wnd, 15, 15);
        widget->m_fill = c.first;
        widget->Invalidate();
        // A repaint elsewhere in between: the areas one frame draws are not the next one's.
        other->m_fill = c.first;
        other->Invalidate();
        widget->m_fill = c.second;
        widget->Invalidate();
        EXPECT_EQ(expected, WidgetTest::BackBufferPixel(*m_wnd, 15, 15));
    }
}

} // namespace
