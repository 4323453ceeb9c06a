#include "shell/BlankDlg.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/PanelPictures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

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
