#include "shell/BlankDlg.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/PanelPictures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

using ShellTest::PictureFolder;

namespace {

const int kSide = 400;

class VisibleBlankDlg : public CBlankDlg {
public:
    using CBlankDlg::CBlankDlg;
    using CBlankDlg::OnDraw;
};

struct Extent {
    int top = kSide, bottom = -1, left = kSide, right = -1;
};

// Where the text's dark pixels are (the icon is red, the background white).
Extent DarkPixels(const DrawingTest::Surface& surface)
{
    Extent extent;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t pixel = surface.At(x, y);
            if (((pixel >> 16) & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128 && (pixel & 0xFF) < 128) {
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
            }
        }
    return extent;
}

} // namespace

TEST(BlankDlgTest, TheIconStandsAboveTheTextAndWithoutItTheTextIsCentred)
{
    DrawingTest::EnsureGdiplus();
    const HWND parent = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kSide, kSide,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    const struct {
        const char* name;
        bool icon;
        int textTop, textBottom; // the band the text's pixels must lie in
    } cases[] = {
        // A 64 x 120 icon at y (400 - 120) / 2 - 50 = 90; the text band 25 below it, 25 high.
        {"with the icon", true, 235, 260},
        {"without the icon", false, 185, 215},
    };
    for (const auto& c : cases) {
        PictureFolder folder;
        if (c.icon) {
            ASSERT_TRUE(folder.Write(L"Skins\\Client\\空白页图标.png", 64, 120, {0xFF0000}));
        }
        CBlankDlg::ReleaseSharedPicture();
        VisibleBlankDlg panel(folder.ProgramFolder());
        ASSERT_NE(nullptr, panel.Create(parent)) << c.name;
        panel.SetWindowPos(nullptr, 0, 0, kSide, kSide, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_STREQ(L"暂无相关课程和作业!", panel.GetText().c_str());
        DrawingTest::Surface surface(kSide, kSide, 0xFF000000);
        Win32xx::CDC dc(surface.Dc());
        panel.OnDraw(&dc);
        EXPECT_EQ(0xFFFFFFu, DrawingTest::Rgb(surface.At(5, 5))) << c.name;
        if (c.icon) {
            EXPECT_EQ(0xFF0000u, DrawingTest::Rgb(surface.At(200, 150))) << c.name;
        }
        const Extent text = DarkPixels(surface);
        EXPECT_GE(text.top, c.textTop) << c.name;
        EXPECT_LE(text.bottom, c.textBottom) << c.name;
        EXPECT_NEAR(kSide / 2, (text.left + text.right) / 2, 4) << c.name;
        EXPECT_GT(text.right - text.left, 60) << c.name << ": the whole line is drawn";
    }
    CBlankDlg::ReleaseSharedPicture();
    DestroyWindow(parent);
}

// A notice takes the text's place: its title, its hint under it and its button under the hint, as one
// group in the middle of the panel; where the panel is too low for the icon as well, the icon goes and the
// rest stays whole. The button's click reaches the parent as the notice's command.
TEST(BlankDlgTest, ANoticeStandsWholeWithItsButtonUnderTheHint)
{
    DrawingTest::EnsureGdiplus();
    const HWND parent = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kSide, kSide,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    PictureFolder folder;
    ASSERT_TRUE(folder.Write(L"Skins\\Client\\空白页图标.png", 64, 120, {0xFF0000}));
    CBlankDlg::ReleaseSharedPicture();
    VisibleBlankDlg panel(folder.ProgramFolder());
    CBlankDlg::Notice notice;
    notice.title = L"无法连接课程服务，未能取得当天的课程";
    notice.hint = L"这不表示当天没有课程。请检查网络连接，然后点击“重试”。";
    notice.action = L"重试";
    notice.command = 32782;
    panel.SetNotice(notice);
    ASSERT_NE(nullptr, panel.Create(parent));
    const struct {
        int height;
        bool icon;
    } cases[] = {{kSide, true}, {200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        panel.SetWindowPos(nullptr, 0, 0, kSide, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_STREQ(notice.title.c_str(), panel.GetText().c_str());
        DrawingTest::Surface surface(kSide, kSide, 0xFFFFFFFF);
        Win32xx::CDC dc(surface.Dc());
        panel.OnDraw(&dc);
        // Rows by their darkest grey: only the title is black; the hint's grey comes in the rows under it.
        bool red = false;
        std::vector<int> darkest(c.height, 255);
        int titleBottom = -1;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const uint32_t rgb = DrawingTest::Rgb(surface.At(x, y));
                red = red || rgb == 0xFF0000;
                if (rgb != 0xFF0000)
                    darkest[y] = std::min(darkest[y], static_cast<int>(rgb & 0xFF));
            }
            if (darkest[y] < 40)
                titleBottom = y;
        }
        EXPECT_EQ(c.icon, red);
        ASSERT_GE(titleBottom, 0) << "the title is drawn";
        int greyBottom = -1;
        for (int y = titleBottom + 4; y < c.height; ++y) {
            if (darkest[y] < 200)
                greyBottom = y;
        }
        ASSERT_GT(greyBottom, titleBottom) << "the hint is drawn under the title";
        const HWND button = panel.GetActionButton();
        ASSERT_NE(nullptr, button);
        RECT place = {};
        GetWindowRect(button, &place);
        MapWindowPoints(nullptr, panel.GetHwnd(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_GT(place.top, greyBottom) << "the button under the hint";
        EXPECT_LE(place.bottom, c.height) << "the button inside the panel";
        EXPECT_NEAR(kSide / 2, (place.left + place.right) / 2, 1);
    }
    // Without a notice the day without lessons is back, with no button.
    panel.SetNotice(CBlankDlg::Notice());
    EXPECT_STREQ(L"暂无相关课程和作业!", panel.GetText().c_str());
    EXPECT_EQ(nullptr, panel.GetActionButton());
    CBlankDlg::ReleaseSharedPicture();
    DestroyWindow(parent);
}
