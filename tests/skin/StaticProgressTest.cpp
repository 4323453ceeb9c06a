/*
 * These tests create real dialogs holding static and progress controls, find the skin object of
 * each control through SubClassMap::Find, and judge the drawing by sampling pixels. Statics are
 * captured from their window, while a progress bar is asked to draw straight into a surface made
 * by the test. Messages such as PBM_SETPOS set the state first, and the checks then compare
 * colours at chosen columns. Controls that the skin leaves undrawn still have an object, which
 * says so through a return value or a flag.
 */
#include "CtrlTestSupport.h"

#include "skin/SkinConfig.h"
#include "skin/SkinProgress.h"
#include "skin/SkinStatic.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

using CtrlTest::Control;
using CtrlTest::Hex;
using CtrlTest::Near;

namespace {

const WORD kId = 200;

// Columns of the capture that hold a dark (text) pixel.
std::vector<int> DarkColumns(const DrawingTest::Surface& surface, int width, int height)
{
    // The columns come out in ascending order, and the break adds each at most once, so front() is
    // the leftmost text column and back() the rightmost. Without dark pixels the result is empty,
    // and callers must check that before using either.
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // Only the low byte is compared, which is enough to tell dark text from a light grey
            // ground: the dialog colour 0xEDEDED gives 0xED, well above 0x80.
            if ((surface.At(x, y) & 0xFF) < 0x80) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

} // namespace

TEST(StaticTest, TextStaticDrawsItsTextAlignedOverTheDialogBackground)
{
    struct Case {
        DWORD style;
        bool leftHalf; // text expected in the left half
        bool rightHalf; // and in the right half
    };
    // Centred text straddles the middle, so it is expected in both halves. The other two styles
    // must stay entirely within one half.
    const Case cases[] = {
        {SS_LEFT, true, false},
        {SS_RIGHT, false, true},
        {SS_CENTER, true, true},
    };
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Static", kId, test.style, 10, 10, 200, 12, L"课堂"}});
        ASSERT_NE(nullptr, dialog);
        HWND label = ::GetDlgItem(dialog, kId);
        ASSERT_NE(nullptr, dynamic_cast<SkinLib::CSkinStatic*>(SkinLib::SubClassMap::Find(label)));
        int width = 0, height = 0;
        auto surface = CtrlTest::CaptureWindow(label, width, height);
        const std::vector<int> dark = DarkColumns(*surface, width, height);
        // This must stop the test, because front() and back() on an empty vector are undefined.
        ASSERT_FALSE(dark.empty()) << "style " << test.style;
        // The outermost columns decide both halves. For SS_RIGHT even the first dark column must
        // lie at width / 2 or beyond, so text that merely reaches across the middle fails.
        EXPECT_EQ(test.leftHalf, dark.front() < width / 2) << "style " << test.style << " first " << dark.front();
        EXPECT_EQ(test.rightHalf, dark.back() >= width / 2) << "style " << test.style << " last " << dark.back();
        // No opaque label box: the dialog's client colour shows around the text.
        EXPECT_TRUE(Near(surface->At(test.style == SS_RIGHT ? 1 : width - 2, 1), 0xEDEDED)) << Hex(surface->At(1, 1));
        ::DestroyWindow(dialog);
    }
}

TEST(StaticTest, TextChangeRepaintsAndOnlyTextStaticsAreDrawn)
{
    // The label starts without text, so that dark pixels can only come from the text set later.
    // The icon and the etched frame are statics whose style marks them as something other than
    // text.
    HWND dialog = CtrlTest::CreateCtrlDialog({{L"Static", kId, SS_LEFT, 10, 10, 200, 12, L""},
                                              {L"Static", kId + 1, SS_ICON, 10, 30, 20, 20, L""},
                                              {L"Static", kId + 2, SS_ETCHEDFRAME, 10, 60, 20, 20, L""}});
    ASSERT_NE(nullptr, dialog);
    HWND label = ::GetDlgItem(dialog, kId);
    int width = 0, height = 0;
    EXPECT_TRUE(DarkColumns(*CtrlTest::CaptureWindow(label, width, height), width, height).empty());
    ::SetWindowTextW(label, L"已连接");
    ::UpdateWindow(label);
    EXPECT_FALSE(DarkColumns(*CtrlTest::CaptureWindow(label, width, height), width, height).empty())
        << "the new text is painted";

    auto* text = dynamic_cast<SkinLib::CSkinStatic*>(SkinLib::SubClassMap::Find(label));
    auto* icon = dynamic_cast<SkinLib::CSkinStatic*>(SkinLib::SubClassMap::Find(::GetDlgItem(dialog, kId + 1)));
    auto* frame = dynamic_cast<SkinLib::CSkinStatic*>(SkinLib::SubClassMap::Find(::GetDlgItem(dialog, kId + 2)));
    // Each cast gives null when the window has no skin object or one of another class. The icon
    // and the frame must have objects too, since the difference between them lies in
    // IsTextStatic() and not in whether they are attached.
    ASSERT_TRUE(text && icon && frame);
    EXPECT_TRUE(text->IsTextStatic());
    EXPECT_FALSE(icon->IsTextStatic());
    EXPECT_FALSE(frame->IsTextStatic());
    const SIZE measured = text->MeasureText();
    EXPECT_GT(measured.cx, 0);
    EXPECT_GT(measured.cy, 0);

    // A text static paints its own text on a transparent background; other statics get the client brush.
    HDC dc = ::GetDC(dialog);
    // A stock object keeps one handle for the whole process, so comparing the returned brush with
    // a fresh GetStockObject call is exact.
    EXPECT_EQ(reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH)),
              ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
    EXPECT_EQ(reinterpret_cast<LRESULT>(SkinLib::CSkinConfig::GetInstance()->m_clientBrush),
              ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(::GetDlgItem(dialog, kId + 1))));
    ::ReleaseDC(dialog, dc);
    ::DestroyWindow(dialog);
}

TEST(ProgressTest, PositionPaintsItsShareOfTheTrack)
{
    struct Case {
        int low, high, pos;
        double filledUpTo; // share of the width that is green; 0 for none
    };
    // The last case has an empty range, where a position has no share that could be computed by
    // division. The bar must then show nothing but track.
    const Case cases[] = {
        {0, 100, 50, 0.5},
        {0, 100, 100, 1.0},
        {0, 100, 25, 0.25},
        {0, 0, 0, 0.0},
    };
    // Green has to exceed red by more than 30 as well as being bright. The track colour 0xE2E2E2
    // has g = 226, but r = 226 is not below 196, so it does not count as green.
    auto green = [](uint32_t pixel) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return g > 150 && r < g - 30 && b < 100;
    };
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"msctls_progress32", kId, 0, 10, 10, 200, 20, nullptr}});
        ASSERT_NE(nullptr, dialog);
        HWND bar = ::GetDlgItem(dialog, kId);
        auto* object = dynamic_cast<SkinLib::CSkinProgress*>(SkinLib::SubClassMap::Find(bar));
        ASSERT_NE(nullptr, object);
        // The height checked below comes from this image, so a different image would make the
        // later numbers meaningless.
        ASSERT_EQ(12, object->m_imageHeight) << "the skin's track image";
        RECT window = {};
        ::GetWindowRect(bar, &window);
        EXPECT_EQ(12, window.bottom - window.top) << "the bar takes the track's height";
        ::SendMessageW(bar, PBM_SETRANGE32, test.low, test.high);
        ::SendMessageW(bar, PBM_SETPOS, test.pos, 0);
        RECT client = {};
        ::GetClientRect(bar, &client);
        const int width = client.right, height = client.bottom;
        DrawingTest::Surface surface(width, height);
        // Drawing into the test's own surface keeps the result independent of what is on the
        // screen. GDI may batch its calls, so the GdiFlush that follows has to come before the
        // first pixel is read.
        ASSERT_TRUE(object->DrawProgress(surface.Dc()));
        ::GdiFlush();
        const int y = height / 2;
        const std::string name = "pos " + std::to_string(test.pos) + " of " + std::to_string(test.high);
        // The exact comparison is sound because the value is the literal from the table and was
        // never calculated.
        if (test.filledUpTo == 0.0) {
            for (int x = 0; x < width; ++x)
                ASSERT_FALSE(green(surface.At(x, y))) << name << " x " << x;
            EXPECT_TRUE(Near(surface.At(width / 2, y), 0xE2E2E2)) << Hex(surface.At(width / 2, y));
            // Left up, it would cover the next test's controls on the screen its captures read.
            ::DestroyWindow(dialog);
            continue;
        }
        // Samples are taken 4 pixels to either side of the expected edge to allow for rounding and
        // a soft end. With a width of 301 and a share of 0.5, end is 150 and the samples are at
        // 146 and 154.
        const int end = static_cast<int>(test.filledUpTo * (width - 1));
        EXPECT_TRUE(green(surface.At(3, y))) << name << ": " << Hex(surface.At(3, y));
        EXPECT_TRUE(green(surface.At(end - 4, y))) << name << ": " << Hex(surface.At(end - 4, y));
        // A full bar has end = width - 1, so end + 4 would lie outside the surface and there is no
        // track left to look at.
        if (end + 4 < width) {
            EXPECT_FALSE(green(surface.At(end + 4, y))) << name << ": " << Hex(surface.At(end + 4, y));
            EXPECT_TRUE(Near(surface.At((end + width) / 2, y), 0xE2E2E2)) << name << " track";
        }
        ::DestroyWindow(dialog);
    }
}

TEST(ProgressTest, VerticalBarIsLeftToTheSystem)
{
    HWND dialog = CtrlTest::CreateCtrlDialog({{L"msctls_progress32", kId, PBS_VERTICAL, 10, 10, 14, 80, nullptr}});
    ASSERT_NE(nullptr, dialog);
    HWND bar = ::GetDlgItem(dialog, kId);
    auto* object = dynamic_cast<SkinLib::CSkinProgress*>(SkinLib::SubClassMap::Find(bar));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0, object->m_horizontal);
    RECT window = {};
    ::GetWindowRect(bar, &window);
    EXPECT_GT(window.bottom - window.top, 12) << "keeps the template's height";
    // The surface only supplies a DC here. What counts is that DrawProgress returns false for a
    // vertical bar.
    DrawingTest::Surface surface(10, 10);
    EXPECT_FALSE(object->DrawProgress(surface.Dc()));
    ::DestroyWindow(dialog);
}
