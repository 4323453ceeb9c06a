/*
 * Opens real HTML windows on a shared host and checks what loads, which clicks are reported and
 * how a hook can cancel the load. Each test sets a source on a CountingHtmlWnd and then calls
 * Open, which creates the window; the counters and the number of matching elements tell what
 * happened. The source and the stop flag must be set before Open, because the load runs during it.
 */
#include "interaction/HtmlWnd.h"

#include "tests/interaction/InteractionTestSupport.h"
#include "tests/interaction/WidgetTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An RT_HTML resource of the program: the exercise page template.
const UINT kPageResource = 203;

// With no body margin the button covers x 0 to 200 and y 0 to 60, and the div takes the next 100
// rows; the click coordinates in the tests rest on this layout.
const char kButtonPage[] = "<html><head><style>body { margin: 0; } "
                           "button { display: block; width: 200px; height: 60px; } "
                           "div { height: 100px; }</style></head>"
                           "<body><button name=\"ok\">确定</button><div>正文</div></body></html>";

// Counts what reaches the window's operations; can stop the load.
class CountingHtmlWnd : public HtmlWnd {
public:
    int OnBeforeLoad() override
    {
        ++m_beforeLoad;
        return m_stopLoad;
    }
    BOOL OnButtonClick(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS&) override
    {
        LPCWSTR name = nullptr;
        HTMLayoutGetAttributeByName(element, "name", &name);
        // A null name is recorded as an empty string, so a click on an unnamed button still
        // counts.
        m_clicks.push_back(name ? name : L"");
        return TRUE;
    }

    int m_beforeLoad = 0;
    int m_stopLoad = 0;
    std::vector<std::wstring> m_clicks;
};

// Elements of the loaded page that match the selector.
int CountElements(HWND wnd, const char* selector)
{
    struct Counter : htmlayout::dom::callback {
        int count = 0;
        bool on_element(HELEMENT) override
        {
            ++count;
            // False lets the engine go on to the next match; true would end the selection at a
            // count of 1.
            return false;
        }
    } counter;
    htmlayout::dom::element root = htmlayout::dom::element::root_element(wnd);
    // A window whose load failed or was stopped may have no root element; that counts as no
    // matches.
    if (!root.is_valid())
        return 0;
    root.select_elements(&counter, selector);
    return counter.count;
}

void Click(HWND wnd, int x, int y)
{
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

class HtmlWndTest : public ::testing::Test {
protected:
    void SetUp() override { WidgetTest::EnsureGdiplus(); }

    // Creates the window as a child of the shared host, 400 x 300.
    void Open(CountingHtmlWnd& wnd)
    {
        wnd.Create(InteractionTest::SharedHost());
        ASSERT_TRUE(wnd.IsWindow());
        wnd.MoveWindow(0, 0, 400, 300, TRUE);
        InteractionTest::PumpMessages();
    }

    TestSupport::TempFolder m_folder;
};

TEST_F(HtmlWndTest, APageLoadsFromAResourceIdOrAFileAndNotFromWhatIsMissing)
{
    ASSERT_TRUE(m_folder.Write(L"page.html", kButtonPage));
    struct Case {
        const char* what;
        std::wstring path; // empty: the resource id
        UINT resource;
        bool loads;
    };
    const Case cases[] = {
        {"resource", std::wstring(), kPageResource, true},
        {"missing resource", std::wstring(), 9999, false},
        {"file", m_folder.File(L"page.html"), 0, true},
        {"missing file", m_folder.File(L"nothing.html"), 0, false},
    };
    for (const Case& c : cases) {
        CountingHtmlWnd wnd;
        if (c.path.empty())
            wnd.SetSource(MAKEINTRESOURCEW(c.resource));
        else
            wnd.SetSource(c.path.c_str());
        Open(wnd);
        wchar_t className[64] = {};
        GetClassNameW(wnd.GetHwnd(), className, 64);
        EXPECT_STREQ(HtmlWnd::kClassName, className) << c.what;
        EXPECT_TRUE(wnd.GetStyle() & WS_CHILD) << c.what;
        // The hook runs once even for a missing resource or file, so it is asked whatever the
        // outcome of the load.
        EXPECT_EQ(1, wnd.m_beforeLoad) << c.what;
        EXPECT_EQ(c.loads, wnd.IsLoaded()) << c.what;
        EXPECT_EQ(c.loads, CountElements(wnd.GetHwnd(), "body") == 1) << c.what;
        wnd.Destroy();
    }
}

TEST_F(HtmlWndTest, APageButtonClickReachesOnButtonClickOnceAndOtherClicksNothing)
{
    ASSERT_TRUE(m_folder.Write(L"page.html", kButtonPage));
    CountingHtmlWnd wnd;
    wnd.SetSource(m_folder.File(L"page.html").c_str());
    Open(wnd);
    ASSERT_TRUE(wnd.IsLoaded());
    ASSERT_EQ(1, CountElements(wnd.GetHwnd(), "button"));

    Click(wnd.GetHwnd(), 50, 30);
    EXPECT_EQ(std::vector<std::wstring>{L"ok"}, wnd.m_clicks);
    // (50, 120) falls in the div and (300, 30) lies to the right of the button's 200 pixels, so
    // the count stays at 1.
    Click(wnd.GetHwnd(), 50, 120);
    Click(wnd.GetHwnd(), 300, 30);
    EXPECT_EQ(1u, wnd.m_clicks.size());
    wnd.Destroy();
    // Messages of a window that is gone do not reach the engine.
    BOOL handled = TRUE;
    // handled starts as TRUE, so the FALSE seen afterwards must come from ProcessMessage.
    EXPECT_EQ(0, wnd.ProcessMessage(WM_PAINT, 0, 0, handled));
    EXPECT_FALSE(handled);
}

TEST_F(HtmlWndTest, APreLoadHookThatAnswersNonzeroStopsTheLoad)
{
    ASSERT_TRUE(m_folder.Write(L"page.html", kButtonPage));
    CountingHtmlWnd wnd;
    wnd.m_stopLoad = 1;
    wnd.SetSource(m_folder.File(L"page.html").c_str());
    Open(wnd);
    EXPECT_EQ(1, wnd.m_beforeLoad);
    EXPECT_FALSE(wnd.IsLoaded());
    EXPECT_EQ(0, CountElements(wnd.GetHwnd(), "button"));
    wnd.Destroy();
}

} // namespace
