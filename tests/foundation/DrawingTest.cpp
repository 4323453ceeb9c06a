#include "DrawingTestSupport.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/SystemFonts.h"
#include "framework/GdiObject.h"
#include "framework/Wnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using DrawingTest::Rgb;
using DrawingTest::Surface;
using Utils::MemDC;

namespace {

const uint32_t kWhite = 0xFFFFFF;
const uint32_t kRed = 0xFF0000;

class DrawingTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DrawingTest::EnsureGdiplus(); }
};

using MemDCTest = DrawingTestBase;

TEST_F(MemDCTest, AnAreaAwayFromTheOriginIsDrawnAndCopiedBackInTargetCoordinates)
{
    Surface surface(100, 100, 0xFFFFFFFF);
    Win32xx::CDC target(surface.Dc());
    {
        MemDC buffer(RECT{20, 30, 60, 70}, &target, FALSE);
        buffer.FillSolidRect(RECT{20, 30, 40, 50}, RGB(255, 0, 0));
    }
    ::GdiFlush();
    EXPECT_EQ(Rgb(surface.At(20, 30)), kRed);
    EXPECT_EQ(Rgb(surface.At(39, 49)), kRed);
    EXPECT_EQ(Rgb(surface.At(40, 50)), 0u); // the rest of the area: the fresh buffer's black
    EXPECT_EQ(Rgb(surface.At(59, 69)), 0u);
    EXPECT_EQ(Rgb(surface.At(19, 30)), kWhite); // outside the area nothing changed
    EXPECT_EQ(Rgb(surface.At(60, 69)), kWhite);
    EXPECT_EQ(Rgb(surface.At(59, 70)), kWhite);
}

TEST_F(MemDCTest, TheBackgroundCopyStartsTheBufferWithTheTargetsPixels)
{
    Surface surface(50, 50, 0xFF00FF00);
    Win32xx::CDC target(surface.Dc());
    {
        MemDC buffer(RECT{10, 10, 40, 40}, &target, TRUE);
        buffer.FillSolidRect(RECT{10, 10, 20, 20}, RGB(255, 0, 0));
    }
    ::GdiFlush();
    EXPECT_EQ(Rgb(surface.At(15, 15)), kRed);
    EXPECT_EQ(Rgb(surface.At(30, 30)), 0x00FF00u);
}

TEST_F(MemDCTest, AnAttachedBufferNeverWritesIntoItsTarget)
{
    Surface surface(60, 60, 0xFFFFFFFF);
    Win32xx::CDC target(surface.Dc());
    HBITMAP bitmap = nullptr;
    HDC memory = nullptr;
    {
        MemDC buffer;
        buffer.Attach(RECT{10, 10, 50, 50}, &target, FALSE);
        bitmap = buffer.GetBitmap();
        memory = buffer.GetHDC();
        buffer.FillSolidRect(RECT{10, 10, 50, 50}, RGB(255, 0, 0));
        ::GdiFlush();
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = DrawingTest::ReadPixels(bitmap, width, height);
        ASSERT_EQ(width, 40);
        ASSERT_EQ(height, 40);
        EXPECT_EQ(Rgb(pixels[0]), kRed);
    }
    ::GdiFlush();
    EXPECT_EQ(Rgb(surface.At(20, 20)), kWhite);
    // The buffer bitmap and the memory DC are gone, even though the bitmap was still selected.
    EXPECT_EQ(::GetObjectType(bitmap), 0u);
    EXPECT_EQ(::GetObjectType(memory), 0u);
}

// Paints the way the program's custom-drawn views do: a double buffer, GDI objects selected into it,
// GDI+ text and shapes.
class PaintedWnd : public Win32xx::CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override { wc.lpszClassName = L"OlvixDrawingTestWnd"; }
    void PreCreate(CREATESTRUCT& cs) override
    {
        cs.style = WS_POPUP;
        cs.cx = 120;
        cs.cy = 80;
    }
    void OnDraw(Win32xx::CDC* dc) override
    {
        const RECT client = GetClientRect();
        MemDC buffer(client, dc, FALSE);
        Win32xx::CBrush brush(RGB(10, 20, 30));
        buffer.FillRect(client, brush);
        LOGFONTW logFont = Utils::SystemFonts::Instance()->Message();
        logFont.lfHeight = -14;
        Win32xx::CFont font(logFont);
        Win32xx::CPen pen(PS_SOLID, 2, RGB(200, 0, 0));
        buffer.SelectObject(font);
        buffer.SelectObject(pen);
        buffer.SetBkMode(TRANSPARENT);
        RECT text = {0, 0, 120, 20};
        buffer.DrawText(L"课程 lesson", -1, &text, DT_LEFT | DT_SINGLELINE);
        buffer.MoveTo(0, 40);
        buffer.LineTo(120, 40);
        Gdiplus::Graphics graphics(buffer.GetHDC());
        Gdiplus::SolidBrush fill(Gdiplus::Color(200, 0, 128, 255));
        graphics.FillEllipse(&fill, 10, 10, 60, 40);
        Gdiplus::Font gdiplusFont(buffer.GetHDC(), &logFont);
        graphics.DrawString(L"文字", -1, &gdiplusFont, Gdiplus::PointF(60, 50), &fill);
        ++paints;
    }
    int paints = 0;
};

TEST_F(MemDCTest, RepaintingThousandsOfTimesKeepsTheGdiObjectCountFlat)
{
    PaintedWnd wnd;
    ASSERT_NE(wnd.Create(), nullptr);
    // Caches that GDI and GDI+ fill on first use are not leaks.
    for (int i = 0; i < 20; ++i)
        wnd.SendMessage(WM_PAINT);
    const int before = DrawingTest::FreeGdiHandles();
    const DWORD countBefore = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    for (int i = 0; i < 3000; ++i)
        wnd.SendMessage(WM_PAINT);
    const DWORD countAfter = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const int after = DrawingTest::FreeGdiHandles();
    EXPECT_EQ(wnd.paints, 3020);
    EXPECT_LE(before - after, 2) << "GDI objects leaked over 3000 paints";
    EXPECT_LE(countAfter, countBefore + 2);
}

using SystemFontsTest = DrawingTestBase;

TEST_F(SystemFontsTest, TheTableIsReadOnceAndSharedByEveryThread)
{
    std::vector<Utils::SystemFonts*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&seen, i] { seen[i] = i % 2 ? Utils::SystemFonts::Instance() : Utils::SystemFonts::GetInstance(); });
    for (std::thread& thread : threads)
        thread.join();
    for (Utils::SystemFonts* fonts : seen)
        EXPECT_EQ(fonts, seen[0]);

    const Utils::SystemFonts& fonts = *seen[0];
    for (int i = 0; i < Utils::SystemFonts::kCount; ++i) {
        const LOGFONTW& entry = fonts.Get(static_cast<Utils::SystemFonts::Index>(i));
        EXPECT_NE(entry.lfFaceName[0], L'\0') << i;
        EXPECT_NE(entry.lfHeight, 0) << i;
        // Already completed by the font mapper: completing it again changes nothing.
        Win32xx::CFont font(entry);
        const LOGFONTW again = font.GetLogFont();
        EXPECT_EQ(again.lfHeight, entry.lfHeight) << i;
        EXPECT_STREQ(again.lfFaceName, entry.lfFaceName) << i;
    }
    EXPECT_EQ(&fonts.Message(), &fonts.Get(Utils::SystemFonts::kMessage));
}

using TextFitTest = DrawingTestBase;

// A text to fit into `width`, with heights up to `largest`.
struct FitCase {
    const wchar_t* text;
    int width;
    int largest;
};

LOGFONTW MessageFont()
{
    return Utils::SystemFonts::Instance()->Message();
}

int SingleLineWidth(int height, const wchar_t* text)
{
    LOGFONTW logFont = MessageFont();
    logFont.lfHeight = height;
    return Utils::MeasureFontTextWidth(&logFont, text, 1000);
}

TEST_F(TextFitTest, FittingToAWidthFindsTheLargestHeightThatFits)
{
    const FitCase cases[] = {
        {L"手机输入验证码", 200, 100},
        {L"Phone code 1234", 200, 100},
        {L"张三丰", 90, 60},
        {L"Wang Xiaoming", 90, 60},
    };
    for (const FitCase& c : cases) {
        const LOGFONTW original = MessageFont();
        const int height = Utils::FitFontSizeToWidth(original, c.text, c.width, c.largest);
        EXPECT_EQ(original.lfHeight, MessageFont().lfHeight); // the caller's font is left alone
        ASSERT_GE(height, 8);
        ASSERT_LE(height, c.largest);
        EXPECT_LE(SingleLineWidth(height, c.text), c.width) << static_cast<const void*>(c.text);
        if (height + 4 <= c.largest) {
            EXPECT_GT(SingleLineWidth(height + 4, c.text), c.width) << static_cast<const void*>(c.text);
        }
    }
}

// A card's title in a box too narrow for it must show that it goes on.
TEST_F(TextFitTest, ALineTooWideForItsBoxEndsInAnEllipsisAndOneThatFitsIsLeftAlone)
{
    Surface surface(10, 10, 0xFFFFFFFF);
    Gdiplus::Graphics graphics(surface.Dc());
    LOGFONTW logFont = MessageFont();
    logFont.lfHeight = -20;
    Gdiplus::Font font(surface.Dc(), &logFont);
    const std::wstring title = L"Unit 3 \"My Friends\" 第二课时 (复习)";
    const int full = Utils::MeasureTextWidth(&graphics, &font, title.c_str(), 100);
    struct Case {
        const char* what;
        int width;
        bool cut;
    } cases[] = {
        {"room to spare", full + 20, false}, {"exactly its width", full, false},      {"half of it", full / 2, true},
        {"one pixel short", full - 1, true}, {"narrower than the ellipsis", 2, true},
    };
    for (const Case& c : cases) {
        const std::wstring shown = Utils::FitTextToWidth(&graphics, &font, title, c.width);
        if (!c.cut) {
            EXPECT_EQ(title, shown) << c.what;
            continue;
        }
        ASSERT_FALSE(shown.empty()) << c.what;
        EXPECT_EQ(L'…', shown.back()) << c.what;
        const std::wstring kept = shown.substr(0, shown.size() - 1);
        EXPECT_EQ(0u, title.find(kept)) << c.what;
        if (!kept.empty()) {
            EXPECT_LE(Utils::MeasureTextWidth(&graphics, &font, shown.c_str(), 100), c.width) << c.what;
            // The longest start that fits: one more character does not.
            const std::wstring longer = title.substr(0, kept.size() + 1) + L"…";
            EXPECT_GT(Utils::MeasureTextWidth(&graphics, &font, longer.c_str(), 100), c.width) << c.what;
        }
    }
    EXPECT_GT(Utils::FitTextToWidth(&graphics, &font, title, full / 2).size(), 3u);
}

// One fitter keeps the fonts of every height it tried, across texts, widths and bounds, and tries the
// height the text before got first: each text must still get the height a fit of its own finds, never a
// kept font of another height nor the height of the text before when its own differs.
TEST_F(TextFitTest, AFitterKeepingItsFontsFitsEachTextAsAFitOfItsOwn)
{
    const FitCase cases[] = {
        {L"创建：2024-03-15 08:00", 160, 20},
        {L"创建：2023-11-14 22:13", 160, 20},
        {L"创建：2024-03-15 08:00", 90, 20}, // the same text narrower: other heights
        {L"Wang Xiaoming", 200, 60}, // heights above all those tried so far
        {L"张三丰", 30, 12},
        {L"创建：2024-03-15 08:00", 160, 20}, // back to the first, every font it needs kept
        {L"创建", 160, 20}, // far narrower at the width and bound of the text before: a larger height
        {L"创建：2024-03-15 08:00 第三节", 160, 20}, // far wider: a smaller one
    };
    Utils::FontWidthFitter fitter(MessageFont());
    for (const FitCase& c : cases) {
        EXPECT_EQ(Utils::FitFontSizeToWidth(MessageFont(), c.text, c.width, c.largest),
                  fitter.Fit(c.text, c.width, c.largest))
            << c.width << " " << c.largest << " " << static_cast<const void*>(c.text);
    }
}

TEST_F(TextFitTest, TheBisectionEndsAtItsBounds)
{
    // A largest height of 8 is settled by the first trial.
    EXPECT_EQ(Utils::FitFontSizeToWidth(MessageFont(), L"很长很长很长很长很长的文本", 10, 8), 8);
    // A text narrower than the target at every height gets the largest height.
    EXPECT_EQ(Utils::FitFontSizeToWidth(MessageFont(), L"i", 2000, 30), 30);
}

TEST_F(TextFitTest, FittingToAHeightOrABoxWritesTheHeightIntoTheFont)
{
    LOGFONTW byHeight = MessageFont();
    Utils::FitFontSizeToHeight(L"一行文字 text", byHeight, 30);
    EXPECT_GE(byHeight.lfHeight, 8);
    EXPECT_LE(byHeight.lfHeight, 30);
    const int width = Utils::MeasureFontTextWidth(&byHeight, L"一行文字 text", 30);
    EXPECT_LE(Utils::MeasureFontTextHeight(&byHeight, L"一行文字 text", width), 30);

    LOGFONTW byBox = MessageFont();
    const RECT box = {0, 0, 120, 60};
    const wchar_t* name = L"随机点名的学生名字可能很长";
    Utils::FitFontSizeToRect(name, byBox, box, 80);
    EXPECT_GE(byBox.lfHeight, 8);
    EXPECT_LE(byBox.lfHeight, 80);
    EXPECT_LE(Utils::MeasureFontTextHeight(&byBox, name, box.right), box.bottom);
    LOGFONTW larger = byBox;
    larger.lfHeight += 6;
    if (larger.lfHeight <= 80) {
        EXPECT_GT(Utils::MeasureFontTextHeight(&larger, name, box.right), box.bottom);
    }
}

TEST_F(TextFitTest, MeasuringWithoutAFontUsesTheScreenDCsFont)
{
    HDC screen = ::GetDC(nullptr);
    LOGFONTW current = {};
    ::GetObjectW(::GetCurrentObject(screen, OBJ_FONT), sizeof(current), &current);
    ::ReleaseDC(nullptr, screen);
    const wchar_t* text = L"默认字体 default";
    EXPECT_EQ(Utils::MeasureFontTextWidth(nullptr, text, 100), Utils::MeasureFontTextWidth(&current, text, 100));
    EXPECT_GT(Utils::MeasureFontTextWidth(nullptr, text, 100), 0);

    // Wrapping at a narrow width makes the text taller.
    LOGFONTW font = MessageFont();
    EXPECT_GT(Utils::MeasureFontTextHeight(&font, L"很多个字很多个字很多个字", 30),
              Utils::MeasureFontTextHeight(&font, L"很多个字很多个字很多个字", 1000));
    Gdiplus::Font gdiplusFont(L"Arial", 12);
    const SIZE size = Utils::MeasureTextSize(L"Size", &gdiplusFont);
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    EXPECT_EQ(Utils::MeasureTextSize(L"", &gdiplusFont).cx, 0);
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

void WriteFile(const std::wstring& path, const void* data, size_t size)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(data, 1, size, file);
    fclose(file);
}

using ImageFileTest = DrawingTestBase;

TEST_F(ImageFileTest, LoadingAnImageFileGivesABitmapOrNull)
{
    EXPECT_EQ(Utils::LoadBitmapFile(TempFile(L"olvix-no-such-image.png").c_str()), nullptr);

    const std::wstring corrupt = TempFile(L"olvix-corrupt-image.png");
    const char garbage[] = "\x89PNG\r\n\x1a\nthis is not really a picture";
    WriteFile(corrupt, garbage, sizeof(garbage));
    EXPECT_EQ(Utils::LoadBitmapFile(corrupt.c_str()), nullptr);
    ::DeleteFileW(corrupt.c_str());

    // A 2 x 1 24-bit BMP: a blue and a red pixel.
    const std::wstring valid = TempFile(L"olvix-valid-image.bmp");
    unsigned char bmp[62] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                             0,   0,   0,  2, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
    bmp[34] = 8; // image size
    const unsigned char pixels[8] = {255, 0, 0, 0, 0, 255, 0, 0};
    std::copy(pixels, pixels + 8, bmp + 54);
    WriteFile(valid, bmp, sizeof(bmp));
    std::unique_ptr<Gdiplus::Bitmap> loaded(Utils::LoadBitmapFile(valid.c_str()));
    ::DeleteFileW(valid.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 2u);
    EXPECT_EQ(loaded->GetHeight(), 1u);
    Gdiplus::Color color;
    loaded->GetPixel(1, 0, &color);
    EXPECT_EQ(color.GetRed(), 255);
    EXPECT_EQ(color.GetBlue(), 0);
}

} // namespace
