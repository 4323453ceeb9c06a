/*
 * Shows the explanation and answer popups of an open question on a bare overlay and checks the
 * page they write, load and draw. A page model goes in through Logged, the popup writes it to a
 * file and loads it into the HTML engine, and the overlay's back buffer shows the result. The page
 * content is blocks of plain colour, so a single pixel tells which text is on view. Events of the
 * page's root element go into a PageLog that the fixture owns, which lets tests count attachments
 * and inspect mouse input.
 */
#include "InteractionTestSupport.h"
#include "ResWndTestSupport.h"
#include "WidgetTestSupport.h"

#include "datastore/XtParser.h"
#include "interaction/WdtHtmlPopup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The open question "wdt-1" with the explanation and correct answer given, as its page model writes them.
XtParserPtr PageModel(const std::string& explanation, const std::string& answer)
{
    // The resource and the question carry the same id and type. The explanation goes into dajx and
    // the answer into dastr, so one model can feed both kinds of popup.
    CourseResInfo res;
    res.zyid = "wdt-1";
    res.kcid = "lesson-1";
    res.groupKind = "1";
    res.tx = "wendt";
    XTInfo xt;
    xt.id = "wdt-1";
    xt.tx = "wendt";
    xt.dajx = explanation;
    xt.dastr = answer;
    return std::make_shared<CXtParser>(res, &xt);
}

// The markup has to reach the page unescaped for the colour to appear. A height of 3000 is used
// where the block should fill the body, wherever a pixel is sampled.
std::string Block(const char* colour, int height)
{
    return "<div style=\"background-color:" + std::string(colour) + ";height:" + std::to_string(height) +
        "px\">&nbsp;</div>";
}

// What reaches the handler the popup attaches to the page's root.
struct PageLog {
    // The two counts differ by one while a page's root has the handler and are equal once it has
    // been taken off.
    int attached = 0;
    int detached = 0;
    std::vector<HL_MOUSE_PARAMS> mouse;
};

// The page model is the test's; the root's events are logged.
template<typename Popup> class Logged : public Popup {
public:
    // The log is borrowed and must outlive the popup.
    explicit Logged(PageLog* log) : Popup(nullptr), m_log(log) { }

    void attached(HELEMENT) override { ++m_log->attached; }
    void detached(HELEMENT) override { ++m_log->detached; }
    BOOL handle_mouse(HELEMENT, HL_MOUSE_PARAMS& params) override
    {
        m_log->mouse.push_back(params);
        // FALSE reports the event as not handled, so the engine carries on with its own processing
        // after it is logged.
        return FALSE;
    }

    // Read at each GetPageModel call, so a test can replace it between showings and the next load
    // uses the new one.
    XtParserPtr m_model;

protected:
    XtParserPtr GetPageModel() const override { return m_model; }

private:
    PageLog* m_log;
};

class WdtHtmlPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.Ok());
        m_wnd = WidgetTest::MakeBareOverlay();
    }
    template<typename Popup> std::shared_ptr<Logged<Popup>> Add(const XtParserPtr& model)
    {
        auto popup = std::make_shared<Logged<Popup>>(&m_log);
        // Set before the popup joins the frame, so the frame never holds one without a model.
        popup->m_model = model;
        m_wnd->GetFrame()->AddPopup(popup, 700, 500);
        return popup;
    }
    bool Press(CWdtDajxDlg* popup)
    {
        const bool shown = m_wnd->GetFrame()->ShowPopup(popup->m_id, -1, false, true);
        // The back buffer holds the last drawing, so it is redrawn here before a test reads pixels
        // from it.
        m_wnd->Redraw();
        return shown;
    }
    void Hide(CWdtDajxDlg* popup)
    {
        m_wnd->GetFrame()->HidePopup(popup->m_id);
        m_wnd->Redraw();
    }
    // 0xRRGGBB of the back buffer at a point of the popup's body.
    uint32_t BodyPixel(const CWdtDajxDlg& popup, int dx, int dy)
    {
        const RECT body = popup.BodyRect();
        // The mask drops the alpha byte: an opaque red 0xFFFF0000 is compared as 0xFF0000.
        return WidgetTest::BackBufferPixel(*m_wnd, body.left + dx, body.top + dy) & 0xFFFFFF;
    }
    std::vector<UINT> MouseCommands() const
    {
        std::vector<UINT> commands;
        for (const HL_MOUSE_PARAMS& params : m_log.mouse)
            commands.push_back(params.cmd);
        return commands;
    }

    ResWndTest::DataRootScope m_root;
    // Declared before m_wnd because members are destroyed in reverse order: the overlay, with any
    // popup it still holds, goes first, while the log those popups write to still exists.
    PageLog m_log;
    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(WdtHtmlPopupTest, EachPressWritesAndLoadsItsPageAgainAndOnlyTheFrameDrawsBeforeTheFirst)
{
    // Both popups get red as the explanation and green as the answer, so the colour drawn shows
    // which of the two fields a popup uses.
    auto explanation = Add<CWdtDajxDlg>(PageModel(Block("#ff0000", 3000), Block("#00ff00", 3000)));
    auto answer = Add<CWdtZqdaDlg>(PageModel(Block("#ff0000", 3000), Block("#00ff00", 3000)));

    // Before any showing there is no page: rendering draws the frame and the plain body only.
    EXPECT_FALSE(explanation->IsPageLoaded());
    // Show is called directly instead of going through the frame's ShowPopup, which makes the
    // popup visible without loading a page.
    explanation->Show(true);
    m_wnd->Redraw();
    const uint32_t plain = BodyPixel(*explanation, 20, 20);
    EXPECT_EQ(plain & 0xFF, plain >> 16); // the body's light grey
    EXPECT_GT(plain & 0xFF, 0xF0u);
    explanation->Show(false);

    ASSERT_TRUE(Press(explanation.get()));
    EXPECT_TRUE(explanation->IsPageLoaded());
    EXPECT_FALSE(explanation->m_contentLoaded); // so that the next showing loads again
    EXPECT_EQ(0xFF0000u, BodyPixel(*explanation, 20, 20));
    // The pixel proves what was loaded, and the file proves what was written.
    EXPECT_NE(std::string::npos, TestSupport::TempFolder::Read(explanation->GetPagePath()).find("#ff0000"));
    Hide(explanation.get());

    // The teacher edited the explanation: the window's page model has the new text.
    explanation->m_model = PageModel(Block("#0000ff", 3000), Block("#00ff00", 3000));
    ASSERT_TRUE(Press(explanation.get()));
    EXPECT_EQ(0x0000FFu, BodyPixel(*explanation, 20, 20));
    EXPECT_NE(std::string::npos, TestSupport::TempFolder::Read(explanation->GetPagePath()).find("#0000ff"));
    Hide(explanation.get());

    ASSERT_TRUE(Press(answer.get()));
    EXPECT_EQ(0x00FF00u, BodyPixel(*answer, 20, 20));
    // With a shared path, showing one popup would overwrite the page of the other.
    EXPECT_NE(explanation->GetPagePath(), answer->GetPagePath());
}

TEST_F(WdtHtmlPopupTest, TheRootHandlerIsAttachedAtEachLoadAndDetachedAtEachHiding)
{
    auto popup = Add<CWdtDajxDlg>(PageModel(Block("#ff0000", 100), ""));
    // The first press gives 1 attached and 0 detached, and hiding makes it 1 and 1. The second
    // press gives 2 and 1, then 2 and 2.
    for (int press = 1; press <= 2; ++press) {
        ASSERT_TRUE(Press(popup.get()));
        EXPECT_EQ(press, m_log.attached);
        EXPECT_EQ(press - 1, m_log.detached);
        EXPECT_NE(nullptr, popup->GetAttachedRoot());
        Hide(popup.get());
        EXPECT_EQ(press, m_log.detached);
        EXPECT_EQ(nullptr, popup->GetAttachedRoot());
    }
    // A load while the page is shown takes the handler off the old root first.
    ASSERT_TRUE(Press(popup.get()));
    popup->LoadContent();
    // The third press made it 3 attached and 2 detached. The reload detaches the old root, giving
    // 3, and attaches the new one, giving 4.
    EXPECT_EQ(4, m_log.attached);
    EXPECT_EQ(3, m_log.detached);
}

TEST_F(WdtHtmlPopupTest, MouseInputReachesThePageRelativeToTheBodyOnlyWhileShown)
{
    auto popup = Add<CWdtDajxDlg>(PageModel(Block("#ff0000", 3000), ""));
    ASSERT_TRUE(Press(popup.get()));
    const RECT body = popup->BodyRect();
    const int w = body.right - body.left;
    const int h = body.bottom - body.top;
    struct Case {
        const char* what;
        UINT flags;
        UINT cmd;
        UINT buttons;
    };
    // The expected button state is a single value, not a combination: left wins over right, and
    // middle with right gives 2, not 2 + 4. The "up" case expects 1 although its flags are 0, so
    // the button must come from the event itself.
    const Case cases[] = {
        {"down", MK_LBUTTON, 4, 1},
        {"up", 0, 3, 1},
        {"move", 0, 2, 0},
        {"move", MK_LBUTTON | MK_RBUTTON, 2, 1},
        {"move", MK_MBUTTON | MK_RBUTTON, 2, 2},
        {"move", MK_RBUTTON, 2, 4},
    };
    for (const Case& c : cases) {
        m_log.mouse.clear();
        // The page is not scrolled yet, so a point 30 and 40 pixels into the body has the same
        // coordinates in the document.
        const int x = body.left + 30, y = body.top + 40;
        if (std::string(c.what) == "down")
            popup->OnLButtonDown(c.flags, x, y);
        else if (std::string(c.what) == "up")
            popup->OnLButtonUp(c.flags, x, y);
        else
            popup->OnMouseMove(c.flags, x, y);
        // The engine may tell the page of hovering too; the event itself is the one with the command.
        const HL_MOUSE_PARAMS* event = nullptr;
        // Keeps the last entry with the wanted command. The pointer leads into the log and is
        // valid only until the next case clears it.
        for (const HL_MOUSE_PARAMS& params : m_log.mouse)
            event = params.cmd == c.cmd ? &params : event;
        ASSERT_NE(nullptr, event) << c.what;
        EXPECT_EQ(c.buttons, event->button_state) << c.what << " " << c.flags;
        EXPECT_EQ(30, event->pos_document.x) << c.what;
        EXPECT_EQ(40, event->pos_document.y) << c.what;
    }

    // The wheel is told at the middle of the body's right edge, wherever it turned.
    for (const POINT at : {POINT{body.left + 1, body.top + 1}, POINT{body.left + w / 3, body.bottom - 2}}) {
        m_log.mouse.clear();
        popup->OnMouseWheel(-WHEEL_DELTA, at.x, at.y);
        ASSERT_EQ(std::vector<UINT>{6}, MouseCommands());
        // For a body 600 wide and 400 high both wheel positions are reported as (598, 200).
        EXPECT_EQ(w - 2, m_log.mouse[0].pos_document.x);
        EXPECT_EQ(h / 2, m_log.mouse[0].pos_document.y);
        // The wheel's signed distance travels in the unsigned button_state, so it is cast back
        // before the comparison.
        EXPECT_EQ(-WHEEL_DELTA, static_cast<int>(m_log.mouse[0].button_state));
    }

    // Hidden (but still loaded and attached), nothing reaches the page.
    popup->Show(false);
    // Discards whatever was logged up to and during the hiding, so the check below sees only the
    // four calls that follow.
    m_log.mouse.clear();
    popup->OnLButtonDown(MK_LBUTTON, body.left + 30, body.top + 40);
    popup->OnLButtonUp(0, body.left + 30, body.top + 40);
    popup->OnMouseMove(0, body.left + 31, body.top + 40);
    popup->OnMouseWheel(WHEEL_DELTA, body.left + 30, body.top + 40);
    EXPECT_TRUE(m_log.mouse.empty());
}

TEST_F(WdtHtmlPopupTest, AWheelOverAnyPointOfTheBodyScrollsThePage)
{
    // The sampled pixel starts in the red block and turns blue only after the page has moved up by
    // roughly 390 pixels, so a small scroll is not enough.
    auto popup = Add<CWdtDajxDlg>(PageModel(Block("#ff0000", 400) + Block("#0000ff", 3000), ""));
    ASSERT_TRUE(Press(popup.get()));
    ASSERT_EQ(0xFF0000u, BodyPixel(*popup, 10, 10));
    const RECT body = popup->BodyRect();
    // The notches go to the frame and not to the popup, so this also covers the way from the
    // overlay's wheel input to the popup under the pointer.
    for (int notch = 0; notch < 12; ++notch)
        m_wnd->GetFrame()->OnMouseWheel(-WHEEL_DELTA, body.left + 10, body.top + 10);
    InteractionTest::PumpMessages();
    m_wnd->Redraw();
    EXPECT_EQ(0x0000FFu, BodyPixel(*popup, 10, 10));
}

TEST_F(WdtHtmlPopupTest, OnlyTheEngineTimersAreTakenAndCursorTypesMapOntoSystemCursors)
{
    auto popup = Add<CWdtDajxDlg>(PageModel(Block("#ff0000", 100), ""));
    ASSERT_TRUE(Press(popup.get()));
    for (UINT_PTR id : {1, 2})
        EXPECT_TRUE(popup->OnTimer(id)) << id;
    for (UINT_PTR id : {0, 3, 2001})
        EXPECT_FALSE(popup->OnTimer(id)) << id;
    // The engine's ids are killed on the overlay window before the engine gets them.
    ASSERT_NE(0u, ::SetTimer(m_wnd->GetHwnd(), 2, 60000, nullptr));
    EXPECT_TRUE(popup->OnTimer(2));
    // KillTimer fails because no timer with this id is left, which shows that OnTimer had already
    // removed it.
    EXPECT_FALSE(::KillTimer(m_wnd->GetHwnd(), 2));

    struct Case {
        UINT type;
        LPCWSTR cursor;
    };
    // The value 14, just past the hand, and the largest UINT both give the arrow, the fallback for
    // a type without a cursor of its own.
    const Case cases[] = {{0, IDC_ARROW}, {1, IDC_IBEAM},  {9, IDC_SIZEALL},
                          {13, IDC_HAND}, {14, IDC_ARROW}, {0xFFFFFFFFu, IDC_ARROW}};
    for (const Case& c : cases)
        EXPECT_EQ(c.cursor, EngineCursorId(c.type)) << c.type;
}

} // namespace
