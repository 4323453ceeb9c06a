// The view as the program sees it: opened by name in a window of the test's own, read back through
// WM_PRINTCLIENT, moved with keys and the wheel, focused and closed from another thread.

#include "tests/support/TempFolder.h"
#include "tests/vqpdf/PdfFixtures.h"
#include "tests/vqpdf/ViewerHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PdfTest;

namespace {

// Five 200 x 150 pt pages shown 400 px wide: each page is 300 px tall, exactly the view's height, and the
// pages sit 8 px apart.
constexpr int kPages = 5;
constexpr int kViewWidth = 400, kViewHeight = 300, kPageRows = 300, kGap = 8;
const RECT kViewRect = {20, 10, 20 + kViewWidth, 10 + kViewHeight};

class ViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Vqpdf().open) << "vqpdf.dll or its exports are missing";
        ASSERT_TRUE(folder.Write(L"pages.pdf", PdfFixture::Make(PdfFixture::ColouredPages(kPages, 200, 150))));
        ASSERT_TRUE(parent.hwnd);
    }
    void TearDown() override
    {
        if (handle)
            Vqpdf().close(handle);
    }
    void Open(const std::wstring& name = L"pages.pdf")
    {
        handle = Vqpdf().open(folder.File(name).c_str(), parent.hwnd, kViewRect);
        ASSERT_TRUE(handle);
        ASSERT_TRUE(parent.View());
    }
    void Key(WPARAM key) { SendMessageW(parent.View(), WM_KEYDOWN, key, 0); }
    void Wheel(int delta) { SendMessageW(parent.View(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); }

    TestSupport::TempFolder folder;
    Parent parent;
    VQPDF_HANDLE handle = nullptr;
};

TEST_F(ViewerTest, ExportsResolveByTheirPlainNamesAndInitialisingAgainIsHarmless)
{
    const Library& lib = Vqpdf();
    EXPECT_TRUE(lib.init && lib.open && lib.focus && lib.close);
    EXPECT_NE(lib.init(), 0);
    EXPECT_NE(lib.init(), 0);
}

TEST_F(ViewerTest, ViewIsAChildAtTheRectangleShowingTheFirstPageAtFitWidth)
{
    Open();
    HWND view = parent.View();
    EXPECT_EQ(GetParent(view), parent.hwnd);
    EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VISIBLE);
    RECT r;
    GetWindowRect(view, &r);
    MapWindowPoints(nullptr, parent.hwnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, kViewRect.left);
    EXPECT_EQ(r.top, kViewRect.top);
    EXPECT_EQ(r.right, kViewRect.right);
    EXPECT_EQ(r.bottom, kViewRect.bottom);

    Capture shot(view);
    ASSERT_EQ(shot.width, kViewWidth);
    // The page fills the view from edge to edge and from top to bottom.
    for (POINT p : {POINT{1, 1}, POINT{kViewWidth / 2, kViewHeight / 2}, POINT{kViewWidth - 2, kViewHeight - 2}})
        EXPECT_TRUE(Near(shot.Pixel(p.x, p.y), PdfFixture::Colour(0)))
            << p.x << "," << p.y << " " << Hex(shot.Pixel(p.x, p.y));
}

TEST_F(ViewerTest, KeysAndWheelMoveThePages)
{
    Open();
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int wheelRows = static_cast<int>(lines) * 40;
    const int pageStep = kPageRows + kGap;
    const int lastTop = kPages * kPageRows + (kPages - 1) * kGap - kViewHeight;
    struct Step {
        const char* what;
        std::function<void()> act;
        int top; // the document row expected at the view's top
    };
    const std::vector<Step> steps = {
        {"Page Down", [&] { Key(VK_NEXT); }, kViewHeight},
        {"Page Down again", [&] { Key(VK_NEXT); }, 2 * kViewHeight},
        {"Page Up", [&] { Key(VK_PRIOR); }, kViewHeight},
        {"Home", [&] { Key(VK_HOME); }, 0},
        {"Up at the top", [&] { Key(VK_UP); }, 0},
        {"Down arrow", [&] { Key(VK_DOWN); }, 40},
        {"Up arrow", [&] { Key(VK_UP); }, 0},
        {"wheel towards the user", [&] { Wheel(-WHEEL_DELTA); }, wheelRows},
        {"wheel away", [&] { Wheel(WHEEL_DELTA); }, 0},
        {"two half notches",
         [&] {
             Wheel(-WHEEL_DELTA / 2);
             Wheel(-WHEEL_DELTA / 2);
         },
         wheelRows},
        {"End", [&] { Key(VK_END); }, lastTop},
        {"Page Down at the end", [&] { Key(VK_NEXT); }, lastTop},
        {"Home from the end", [&] { Key(VK_HOME); }, 0},
    };
    for (const Step& step : steps) {
        step.act();
        Capture shot(parent.View());
        // Every fourth row of the view against where the pages and gaps must be.
        int wrong = 0, firstWrong = -1;
        for (int y = 0; y < kViewHeight; y += 4) {
            int row = step.top + y;
            int page = row / pageStep;
            bool gap = row % pageStep >= kPageRows;
            uint32_t expected = gap ? kBackground : PdfFixture::Colour(page);
            // Rows next to a page edge are blended by anti-aliasing.
            int edge = row % pageStep;
            if (edge == 0 || edge == kPageRows - 1 || edge == kPageRows || edge == pageStep - 1)
                continue;
            if (!Near(shot.Pixel(kViewWidth / 2, y), expected) && wrong++ == 0)
                firstWrong = y;
        }
        EXPECT_EQ(wrong, 0) << step.what << ": first wrong view row " << firstWrong << " is "
                            << Hex(shot.Pixel(kViewWidth / 2, firstWrong));
    }
}

TEST_F(ViewerTest, ResizingLaysThePagesOutAgainAtTheNewWidth)
{
    Open();
    HWND view = parent.View();
    // Half as wide: pages become 150 rows tall, so the second page starts at row 158.
    MoveWindow(view, kViewRect.left, kViewRect.top, kViewWidth / 2, kViewHeight, TRUE);
    Capture shot(view);
    ASSERT_EQ(shot.width, kViewWidth / 2);
    EXPECT_TRUE(Near(shot.Pixel(100, 75), PdfFixture::Colour(0))) << Hex(shot.Pixel(100, 75));
    EXPECT_TRUE(Near(shot.Pixel(100, 154), kBackground)) << Hex(shot.Pixel(100, 154));
    EXPECT_TRUE(Near(shot.Pixel(100, 230), PdfFixture::Colour(1))) << Hex(shot.Pixel(100, 230));
}

TEST_F(ViewerTest, PagesOfDifferentSizesEachTakeTheirOwnHeight)
{
    // A portrait page between two landscape ones: at 400 px wide it is 600 rows tall, at rows 308 to 908.
    std::vector<PdfFixture::Page> pages = PdfFixture::ColouredPages(3, 200, 150);
    pages[1].width = 100;
    ASSERT_TRUE(folder.Write(L"mixed.pdf", PdfFixture::Make(pages)));
    Open(L"mixed.pdf");
    Capture first(parent.View());
    EXPECT_TRUE(Near(first.Pixel(200, 150), PdfFixture::Colour(0))) << Hex(first.Pixel(200, 150));
    Key(VK_NEXT);
    Key(VK_NEXT);
    Capture second(parent.View());
    for (int y : {10, 150, 290})
        EXPECT_TRUE(Near(second.Pixel(200, y), PdfFixture::Colour(1))) << y << " " << Hex(second.Pixel(200, y));
    Key(VK_END);
    Capture end(parent.View());
    EXPECT_TRUE(Near(end.Pixel(200, 150), PdfFixture::Colour(2))) << Hex(end.Pixel(200, 150));
    EXPECT_TRUE(Near(end.Pixel(200, 2), PdfFixture::Colour(2))) << Hex(end.Pixel(200, 2));
}

TEST_F(ViewerTest, FocusFromAnotherThreadLandsOnTheView)
{
    Open();
    SetFocus(parent.hwnd);
    ASSERT_NE(GetFocus(), parent.View());
    EXPECT_TRUE(RunOnOtherThread([&] { Vqpdf().focus(handle); }, 3000));
    EXPECT_EQ(GetFocus(), parent.View());
}

TEST_F(ViewerTest, CloseFromAnotherThreadDestroysTheViewOnItsOwnThread)
{
    Open();
    HWND view = parent.View();
    VQPDF_HANDLE h = handle;
    handle = nullptr;
    EXPECT_TRUE(RunOnOtherThread([&] { Vqpdf().close(h); }, 3000));
    EXPECT_FALSE(IsWindow(view));
}

TEST_F(ViewerTest, CloseOnTheOwnThreadAndAfterTheParentIsGone)
{
    Open();
    HWND view = parent.View();
    Vqpdf().close(handle);
    handle = nullptr;
    EXPECT_FALSE(IsWindow(view));

    Open();
    view = parent.View();
    DestroyWindow(parent.hwnd);
    parent.hwnd = nullptr;
    EXPECT_FALSE(IsWindow(view));
    // The handle outlives its window: focusing and closing it now does nothing harmful.
    Vqpdf().focus(handle);
    Vqpdf().close(handle);
    handle = nullptr;
    Vqpdf().focus(nullptr);
    Vqpdf().close(nullptr);
}

TEST_F(ViewerTest, OpensAFileWithAChineseNameAndRotatedPages)
{
    std::vector<PdfFixture::Page> pages = PdfFixture::ColouredPages(2, 150, 200);
    pages[0].rotate = 90; // shown 200 x 150: fills the view like the other fixtures
    ASSERT_TRUE(folder.Write(L"课件 第一课.pdf", PdfFixture::Make(pages)));
    Open(L"课件 第一课.pdf");
    Capture shot(parent.View());
    EXPECT_TRUE(Near(shot.Pixel(200, 290), PdfFixture::Colour(0))) << Hex(shot.Pixel(200, 290));
}

} // namespace
