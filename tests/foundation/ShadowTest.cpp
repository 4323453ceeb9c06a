/*
 * Checks the computed shadow, the window that shows it beside its owner, and the nine-grid frame
 * drawing. The shadow tests compute a bitmap in memory and compare single pixels with values
 * worked out by hand from size, sharpness and darkness. The window tests create real owner
 * windows, then move, hide, maximize and destroy them to see that the shadow window and the map of
 * shadows keep up. The nine-grid tests draw into memory surfaces and compare pixels, either with
 * known colours or with a second drawing made another way. The window and nine-grid tests share
 * one fixture, which starts GDI+ and initializes the shadow class before the first of them runs.
 */
#include "DrawingTestSupport.h"

#include "foundation/NineGrid.h"
#include "foundation/ShadowBitmap.h"
#include "foundation/ShadowWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using DrawingTest::Alpha;
using DrawingTest::Rgb;
using Utils::CShadowWnd;
using Utils::ShadowLook;
using Utils::ShadowPixel;
using Utils::ShadowShape;

namespace {

// Equal red, green and blue, so the expected pixels do not depend on the channel order.
const COLORREF kGrey = 0x969696;

// The computed shadow of a plain rectangle, read with the top row first.
class ShadowPixels {
public:
    // The bitmap is the owner widened by the shadow size on every side: a 40 x 30 owner with size
    // 5 gives 50 x 40. The offsets do not change these dimensions.
    ShadowPixels(int ownerWidth, int ownerHeight, const ShadowLook& look)
        : m_width(ownerWidth + 2 * look.size), m_height(ownerHeight + 2 * look.size),
          m_bits(static_cast<size_t>(m_width) * m_height, 0)
    {
        ShadowShape shape;
        shape.width = ownerWidth;
        shape.height = ownerHeight;
        // One row for each line of the owner, spanning its full width, which describes a plain
        // rectangle.
        shape.rows.assign(static_cast<size_t>(ownerHeight), ShadowShape::Row{0, ownerWidth});
        Utils::ComputeShadowBitmap(shape, look, m_bits.data());
    }
    // Wraps pixels computed elsewhere. The vector must hold width x height of them, stored bottom
    // row first, since At does not check its index.
    explicit ShadowPixels(std::vector<uint32_t> bits, int width, int height)
        : m_width(width), m_height(height), m_bits(std::move(bits))
    {
    }

    // The bitmap is stored bottom row first, so y is turned over: in a 50 x 40 shadow, At(0, 0)
    // reads index 39 x 50 = 1950.
    uint32_t At(int x, int y) const { return m_bits[static_cast<size_t>(m_height - 1 - y) * m_width + x]; }
    uint32_t MaxAlpha() const
    {
        uint32_t most = 0;
        for (uint32_t pixel : m_bits)
            most = std::max(most, Alpha(pixel));
        return most;
    }
    // The right and bottom limits are excluded, as in a RECT. The whole pixel must be zero, not
    // just its alpha.
    bool IsClear(int left, int top, int right, int bottom) const
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (At(x, y) != 0)
                    return false;
        return true;
    }

private:
    // Width and height must stay declared before the bits, because members are initialized in this
    // order and the buffer's size is computed from them.
    int m_width;
    int m_height;
    std::vector<uint32_t> m_bits;
};

// Darkness stays at 150, so each expected alpha below is a fraction of 150 with the decimals
// dropped.
ShadowLook Look(int size, int sharpness, int xOffset = 0, int yOffset = 0)
{
    ShadowLook look;
    look.size = size;
    look.sharpness = sharpness;
    look.darkness = 150;
    look.color = kGrey;
    look.xOffset = xOffset;
    look.yOffset = yOffset;
    return look;
}

TEST(ShadowBitmapTest, SharpnessAboveSizeErodesTheShapeAndBlursWithoutASolidZone)
{
    // Size 5, sharpness 10: eroded 5 times, then blurred over a radius of 10.
    const ShadowPixels shadow(40, 30, Look(5, 10));
    EXPECT_TRUE(shadow.IsClear(5, 5, 45, 35)); // the owner covers its own shadow
    // The owner starts at x 5 and erosion moves the shape's edge in to x 10, so x 4 is 6 pixels
    // away. With a radius of 10 the fade has 11 steps, and 68.18 is cut to 68.
    EXPECT_EQ(shadow.At(4, 20), ShadowPixel(kGrey, 68)); // (1 - 6/11) x 150 just outside the edge
    EXPECT_EQ(shadow.At(0, 20), ShadowPixel(kGrey, 13)); // (1 - 10/11) x 150 at the outer edge
    for (int x = 0; x < 4; ++x)
        EXPECT_LT(Alpha(shadow.At(x, 20)), Alpha(shadow.At(x + 1, 20))) << x;
    // The darkest place would be under the owner, which is cut out, so the ring just outside it
    // holds the highest alpha left.
    EXPECT_EQ(shadow.MaxAlpha(), 68u); // no pixel at full darkness
    // Curved corners: the corner fades out faster than the edges beside it.
    EXPECT_EQ(shadow.At(0, 0), 0u);
    EXPECT_GT(Alpha(shadow.At(4, 4)), 0u);
    EXPECT_LT(Alpha(shadow.At(4, 4)), Alpha(shadow.At(4, 20)));
}

TEST(ShadowBitmapTest, SizeAboveSharpnessHasASolidInnerZoneAndNoErosion)
{
    // Size 8, sharpness 3: kernel radius 8 with a solid centre of radius 5, stamped on the owner's edge.
    const ShadowPixels shadow(40, 30, Look(8, 3));
    EXPECT_TRUE(shadow.IsClear(8, 8, 48, 38));
    EXPECT_EQ(shadow.At(7, 23), ShadowPixel(kGrey, 150));
    EXPECT_EQ(shadow.At(4, 23), ShadowPixel(kGrey, 150));
    EXPECT_EQ(shadow.At(3, 23), ShadowPixel(kGrey, 150)); // distance 5: the zone's edge, still full
    // Without erosion the edge stays at x 8, so x 2 is 6 pixels away, one past the solid radius of
    // 5. The fade has sharpness + 1 = 4 steps, and 112.5 is cut to 112.
    EXPECT_EQ(shadow.At(2, 23), ShadowPixel(kGrey, 112)); // (1 - 1/4) x 150
    EXPECT_EQ(shadow.At(0, 23), ShadowPixel(kGrey, 37)); // (1 - 3/4) x 150
}

TEST(ShadowBitmapTest, OffsetsMoveTheCutOutSoTheShadowShowsOnTheFarSides)
{
    const ShadowPixels shadow(40, 30, Look(5, 10, 3, 4));
    // The owner sits at (size - x offset, size - y offset) in the shadow window.
    EXPECT_TRUE(shadow.IsClear(2, 1, 42, 31));
    // Only the cut-out moves; the eroded shape still covers x 10 to 39 and y 10 to 29. Row 0 is
    // therefore 10 pixels away as before, and row 31, now uncovered, is just 2 away.
    EXPECT_EQ(Alpha(shadow.At(20, 0)), 13u);
    EXPECT_EQ(Alpha(shadow.At(20, 31)), 122u); // (1 - 2/11) x 150 below the owner
    // On the right x 42 is 3 pixels from the shape, while on the left x 1 is 9 away.
    EXPECT_GT(Alpha(shadow.At(42, 20)), Alpha(shadow.At(1, 20)));
}

// A COLORREF keeps red in its low byte, while the pixel is alpha, red, green, blue from the top.
// Each channel is scaled by alpha / 255: green 128 at alpha 128 gives 64.25, stored as 0x40. At
// alpha 0 even white becomes a zero pixel, which is what IsClear looks for.
TEST(ShadowBitmapTest, PixelsArePremultiplied)
{
    EXPECT_EQ(ShadowPixel(RGB(255, 128, 0), 255), 0xFFFF8000u);
    EXPECT_EQ(ShadowPixel(RGB(255, 128, 0), 128), 0x80804000u);
    EXPECT_EQ(ShadowPixel(RGB(255, 255, 255), 0), 0u);
}

class ShadowWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DrawingTest::EnsureGdiplus();
        ASSERT_TRUE(CShadowWnd::Initialize(::GetModuleHandleW(nullptr)));
    }
    // Layered without content, so that showing and hiding it does not wait on the X server; the shadow
    // sees an ordinary top-level window.
    HWND MakeOwner(DWORD style, int x, int y, int width, int height)
    {
        return ::CreateWindowExW(WS_EX_LAYERED, L"Static", L"owner", style, x, y, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    static RECT ShadowRect(const CShadowWnd& shadow)
    {
        // Starts out zeroed, so a shadow window that no longer exists gives an empty rectangle
        // instead of random numbers.
        RECT rect = {};
        ::GetWindowRect(shadow.GetShadowWindow(), &rect);
        return rect;
    }
};

TEST_F(ShadowWndTest, TheShadowFollowsItsOwnerHidesWithItAndIsDestroyedWithIt)
{
    HWND owner = MakeOwner(WS_POPUP | WS_VISIBLE, 200, 200, 300, 200);
    CShadowWnd shadow(TRUE);
    shadow.Create(owner);
    HWND wnd = shadow.GetShadowWindow();
    ASSERT_NE(wnd, nullptr);
    // The map is keyed by the owner's handle and holds the address of the shadow object itself, so
    // an entry must not outlive that object.
    EXPECT_EQ(CShadowWnd::GetShadowMap().at(owner), &shadow);
    EXPECT_EQ(::GetWindow(wnd, GW_OWNER), owner);
    // Layered and transparent together let mouse clicks pass through the shadow to whatever lies
    // below it.
    EXPECT_EQ(::GetWindowLongPtrW(wnd, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
              WS_EX_LAYERED | WS_EX_TRANSPARENT);
    EXPECT_TRUE(::IsWindowVisible(wnd));
    RECT rect = ShadowRect(shadow);
    // With no size or offset set, the shadow reaches 5 pixels beyond the owner on each side: 200 -
    // 5 on the left and 200 + 300 + 5 on the right.
    EXPECT_EQ(rect.left, 195);
    EXPECT_EQ(rect.top, 195);
    EXPECT_EQ(rect.right, 505);
    EXPECT_EQ(rect.bottom, 405);

    // An offset of 20 either way is still accepted, and one more is refused on either axis.
    EXPECT_TRUE(shadow.SetPosition(20, -20));
    EXPECT_FALSE(shadow.SetPosition(21, 0));
    EXPECT_FALSE(shadow.SetPosition(0, -21));
    EXPECT_TRUE(shadow.SetPosition(3, 4));
    ::SetWindowPos(owner, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    rect = ShadowRect(shadow);
    // The window's corner is the owner's corner plus the offset less the shadow size, here 298.
    EXPECT_EQ(rect.left, 300 + 3 - 5);
    EXPECT_EQ(rect.top, 250 + 4 - 5);

    ::ShowWindow(owner, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(wnd));
    ::ShowWindow(owner, SW_SHOWNA);
    EXPECT_TRUE(::IsWindowVisible(wnd));

    ::ShowWindow(owner, SW_MAXIMIZE);
    // A maximized owner has no visible shadow, though the window itself is kept and comes back on
    // restore.
    EXPECT_FALSE(::IsWindowVisible(wnd));
    ::ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(::IsWindowVisible(wnd));

    ::DestroyWindow(owner);
    EXPECT_FALSE(::IsWindow(wnd));
    // The shadow object outlives its window here, so it has to drop the dead handle. The owner's
    // handle below serves just as a map key.
    EXPECT_EQ(shadow.GetShadowWindow(), nullptr);
    EXPECT_EQ(CShadowWnd::GetShadowMap().count(owner), 0u);
}

TEST_F(ShadowWndTest, TheShadowOfAHiddenOwnerStaysHiddenUntilTheOwnerShows)
{
    HWND owner = MakeOwner(WS_POPUP, 200, 200, 300, 200);
    CShadowWnd shadow(TRUE);
    shadow.Create(owner);
    HWND wnd = shadow.GetShadowWindow();
    ASSERT_NE(wnd, nullptr);
    // The shadow window exists from Create on, but takes its visibility from the owner.
    EXPECT_FALSE(::IsWindowVisible(wnd));

    ::ShowWindow(owner, SW_SHOWNA);
    EXPECT_TRUE(::IsWindowVisible(wnd));
    ::ShowWindow(owner, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(wnd));
    ::DestroyWindow(owner);
}

TEST_F(ShadowWndTest, AShadowObjectGoingFirstLeavesItsOwnerWorking)
{
    HWND owner = MakeOwner(WS_POPUP, 0, 0, 100, 80);
    HWND wnd = nullptr;
    {
        CShadowWnd shadow(FALSE);
        shadow.Create(owner);
        wnd = shadow.GetShadowWindow();
        ASSERT_NE(wnd, nullptr);
        // The owner was created without WS_VISIBLE, so the status must not claim that it shows.
        EXPECT_FALSE(shadow.GetStatus() & CShadowWnd::kOwnerVisible);
    }
    // Leaving the scope destroys the shadow object while its owner lives on; both the shadow
    // window and the map entry must go with it.
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(CShadowWnd::GetShadowMap().count(owner), 0u);
    ::SetWindowTextW(owner, L"还在");
    wchar_t text[8] = {};
    ::GetWindowTextW(owner, text, 8);
    // Setting and reading the text sends messages through the owner's window procedure, which must
    // no longer lead to the destroyed shadow object.
    EXPECT_STREQ(text, L"还在");
    EXPECT_TRUE(::DestroyWindow(owner));
}

// Puts its previous procedure back at WM_DESTROY, as the skin engine does, cutting the shadow out of the
// owner's chain before WM_NCDESTROY.
WNDPROC g_skinPrevious = nullptr;
LRESULT CALLBACK SkinLikeSubclass(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure that was in place when this one was installed. Every message is passed on to
    // it, including the WM_DESTROY that takes this procedure out.
    WNDPROC previous = g_skinPrevious;
    if (message == WM_DESTROY)
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
}

TEST_F(ShadowWndTest, TheShadowIsForgottenEvenWhenAnotherSubclasserCutsItOut)
{
    HWND owner = MakeOwner(WS_POPUP, 0, 0, 100, 80);
    CShadowWnd shadow(TRUE);
    shadow.Create(owner);
    HWND wnd = shadow.GetShadowWindow();
    ASSERT_NE(wnd, nullptr);
    // Installed after the shadow was created, so this procedure sits in front of it. The variable
    // has to be filled before the owner's next message, because SkinLikeSubclass forwards to it
    // without a check.
    g_skinPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SkinLikeSubclass)));
    ::DestroyWindow(owner);
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(shadow.GetShadowWindow(), nullptr);
    EXPECT_EQ(CShadowWnd::GetShadowMap().count(owner), 0u);
}

TEST_F(ShadowWndTest, TheComputedShadowFollowsTheOwnersWindowRegion)
{
    HWND owner = MakeOwner(WS_POPUP, 0, 0, 60, 40);
    CShadowWnd shadow(TRUE);
    shadow.SetSize(5);
    shadow.SetSharpness(10);
    const RECT base = {0, 0, 60, 40};
    // The owner is 60 x 40 and the shadow size 5, so the buffer needs 70 x 50 pixels.
    std::vector<uint32_t> rectangular(70 * 50, 0);
    shadow.MakeShadow(rectangular.data(), owner, base);
    // Round the owner: its corners no longer cover the shadow behind them.
    ::SetWindowRgn(owner, ::CreateEllipticRgn(0, 0, 61, 41), FALSE);
    std::vector<uint32_t> rounded(70 * 50, 0);
    // The owner rectangle is the same as in the first call, so any difference between the two
    // buffers comes from the window region.
    shadow.MakeShadow(rounded.data(), owner, base);
    ::DestroyWindow(owner);

    const ShadowPixels square(rectangular, 70, 50);
    const ShadowPixels round(rounded, 70, 50);
    EXPECT_TRUE(square.IsClear(5, 5, 65, 45));
    EXPECT_FALSE(round.IsClear(5, 5, 15, 15)); // shadow shows in the cut-off corner
    EXPECT_TRUE(round.IsClear(15, 10, 55, 40)); // the body of the owner still covers it
}

// A 30 x 30 nine-grid picture: distinct corners, yellow edges, a magenta centre.
std::unique_ptr<Gdiplus::Bitmap> NineGridImage()
{
    std::unique_ptr<Gdiplus::Bitmap> image(new Gdiplus::Bitmap(30, 30, PixelFormat32bppARGB));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Integer division turns a pixel position into its slice, 0 to 2. The corners are red,
            // green, blue and white in reading order, so a misplaced one shows by its colour.
            const int column = x / 10;
            const int row = y / 10;
            Gdiplus::Color color(255, 255, 255, 0); // edges
            if (column == 1 && row == 1)
                color = Gdiplus::Color(255, 255, 0, 255);
            else if (column == 0 && row == 0)
                color = Gdiplus::Color(255, 255, 0, 0);
            else if (column == 2 && row == 0)
                color = Gdiplus::Color(255, 0, 255, 0);
            else if (column == 0 && row == 2)
                color = Gdiplus::Color(255, 0, 0, 255);
            else if (column == 2 && row == 2)
                color = Gdiplus::Color(255, 255, 255, 255);
            image->SetPixel(x, y, color);
        }
    }
    return image;
}

using NineGridTest = ShadowWndTest;

TEST_F(NineGridTest, CornersAndTiledEdgesFrameTheRectangleAndLeaveTheCentre)
{
    std::unique_ptr<Gdiplus::Bitmap> image = NineGridImage();
    DrawingTest::Surface surface(80, 60);
    // The frame is 67 x 45. With corners of 10 pixels, the top edge runs from x 15 to 61, which is
    // four slices and 7 pixels of a fifth; the sides run from y 15 to 39, two slices and half a
    // third.
    Utils::DrawNineGridFrame(surface.Dc(), RECT{5, 5, 72, 50}, image.get());
    ::GdiFlush();
    EXPECT_EQ(Rgb(surface.At(5, 5)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.At(14, 14)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.At(71, 5)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.At(62, 14)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.At(5, 49)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.At(71, 49)), 0xFFFFFFu);
    // Edges repeat the middle slices, the last one cut where the corner begins.
    EXPECT_EQ(Rgb(surface.At(15, 5)), 0xFFFF00u);
    EXPECT_EQ(Rgb(surface.At(61, 14)), 0xFFFF00u);
    EXPECT_EQ(Rgb(surface.At(5, 39)), 0xFFFF00u);
    EXPECT_EQ(Rgb(surface.At(71, 25)), 0xFFFF00u);
    // The centre and the outside stay untouched.
    EXPECT_EQ(surface.At(30, 25), 0u);
    EXPECT_EQ(surface.At(4, 4), 0u);
    // The right and bottom of the rectangle are excluded: 71 and 49 are the last coordinates
    // drawn.
    EXPECT_EQ(surface.At(72, 50), 0u);
}

// A repaint of a small area draws in a buffer whose origin is the area's corner, clipped to the area:
// there the frame shows what a whole drawing shows, and nothing elsewhere.
TEST_F(NineGridTest, AFrameDrawnWithinAClipDrawsThereWhatTheWholeFrameDraws)
{
    std::unique_ptr<Gdiplus::Bitmap> image = NineGridImage();
    const RECT frame = {5, 5, 72, 50};
    DrawingTest::Surface whole(80, 60);
    Utils::DrawNineGridFrame(whole.Dc(), frame, image.get());
    const struct {
        const char* what;
        RECT clip;
        POINT origin;
    } cases[] = {
        {"across two edge slices", {20, 0, 33, 12}, {0, 0}},
        {"a corner alone", {60, 40, 80, 60}, {0, 0}},
        {"the left edge, buffer at the area's corner", {0, 20, 12, 37}, {0, 20}},
        {"the bottom edge's last slice, buffer at the area's corner", {50, 44, 66, 52}, {50, 44}},
        {"the centre alone, buffer at the area's corner", {20, 20, 50, 40}, {20, 20}},
    };
    for (const auto& c : cases) {
        DrawingTest::Surface part(80, 60);
        ::SetWindowOrgEx(part.Dc(), c.origin.x, c.origin.y, nullptr);
        // A clip region is in device units and ignores the window origin, so the origin is
        // subtracted by hand: {0, 20, 12, 37} with origin (0, 20) becomes {0, 0, 12, 17}.
        // SelectClipRgn works on a copy, which is why the region can be deleted at once.
        HRGN region = ::CreateRectRgn(c.clip.left - c.origin.x, c.clip.top - c.origin.y, c.clip.right - c.origin.x,
                                      c.clip.bottom - c.origin.y);
        ::SelectClipRgn(part.Dc(), region);
        ::DeleteObject(region);
        // The frame keeps its full coordinates; the window origin set above shifts it into the
        // buffer.
        Utils::DrawNineGridFrame(part.Dc(), frame, image.get());
        ::SelectClipRgn(part.Dc(), nullptr);
        ::GdiFlush();
        int differing = 0;
        for (int y = c.origin.y; y < 60; ++y) {
            for (int x = c.origin.x; x < 80; ++x) {
                const POINT at = {x, y};
                // Inside the clip the pixel must equal the whole drawing, elsewhere it must still
                // be zero. PtInRect leaves out the right and bottom edges, just as the region
                // does.
                const uint32_t expected = ::PtInRect(&c.clip, at) ? whole.At(x, y) : 0u;
                differing += part.At(x - c.origin.x, y - c.origin.y) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(0, differing) << c.what;
    }
}

// A frame's picture of soft, half-transparent pixels, every one of them different, over a background that
// is itself half transparent: each edge drawn in one call must blend there exactly what its slices drawn
// one by one blend, in either 32-bit format a picture may be held in.
TEST_F(NineGridTest, EachEdgeDrawnInOneCallShowsWhatItsSlicesDrawnOneByOneShow)
{
    // Edge lengths are the frame's less two corners. The first frame leaves 70 across and 40 down,
    // all whole slices; {3, 4, 90, 61} leaves 67 and 37, so both end in a slice cut to 7 pixels.
    const struct {
        const char* what;
        Gdiplus::PixelFormat format;
        RECT frame;
        RECT clip;
    } cases[] = {
        {"edges of whole slices", PixelFormat32bppARGB, {3, 4, 93, 64}, {0, 0, 100, 70}},
        {"edges ending in a cut slice", PixelFormat32bppARGB, {3, 4, 90, 61}, {0, 0, 100, 70}},
        {"a premultiplied picture", PixelFormat32bppPARGB, {3, 4, 90, 61}, {0, 0, 100, 70}},
        {"within a clip across an edge and a corner", PixelFormat32bppARGB, {3, 4, 90, 61}, {41, 0, 97, 30}},
    };
    for (const auto& c : cases) {
        Gdiplus::Bitmap image(30, 30, c.format);
        // The factors keep every channel within a byte for x and y up to 29: red reaches 243,
        // green 232 and alpha 203, while blue falls no lower than 105.
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x)
                image.SetPixel(x, y,
                               Gdiplus::Color(static_cast<BYTE>(40 + 7 * x), static_cast<BYTE>(8 * y),
                                              static_cast<BYTE>(250 - 5 * x), static_cast<BYTE>(3 * x + 4 * y)));
        }
        // Premultiplied like the surface's pixels: no colour channel exceeds the alpha of 0x80.
        const uint32_t background = 0x80402010;
        DrawingTest::Surface drawn(100, 70, background);
        DrawingTest::Surface sliced(100, 70, background);
        for (const DrawingTest::Surface* surface : {&drawn, &sliced}) {
            HRGN region = ::CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            ::SelectClipRgn(surface->Dc(), region);
            ::DeleteObject(region);
        }
        Utils::DrawNineGridFrame(drawn.Dc(), c.frame, &image);
        {
            // The reference drawing. The block ends the Graphics object before the pixels are
            // read, so nothing it drew is still pending.
            Gdiplus::Graphics graphics(sliced.Dc());
            graphics.SetPageUnit(Gdiplus::UnitPixel);
            // Nearest neighbour with the half-pixel offset copies each 10 x 10 slice pixel for
            // pixel; any smoothing would mix in neighbouring slices and spoil the comparison.
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            const RECT& f = c.frame;
            const int farX = f.right - 10, farY = f.bottom - 10;
            const POINT corners[] = {{f.left, f.top}, {farX, f.top}, {f.left, farY}, {farX, farY}};
            // i % 2 picks the column and i / 2 the row, matching the order of corners: i = 1 takes
            // the source at (20, 0) for the top right.
            for (int i = 0; i < 4; ++i)
                graphics.DrawImage(&image, Gdiplus::Rect(corners[i].x, corners[i].y, 10, 10), (i % 2) * 20,
                                   (i / 2) * 20, 10, 10, Gdiplus::UnitPixel);
            // What remains between the corners; TileImageEdge fills it by repeating one middle
            // slice.
            const int across = f.right - f.left - 20, down = f.bottom - f.top - 20;
            Utils::TileImageEdge(graphics, &image, f.left + 10, f.top, across, true, 10, 0, 10, 10);
            Utils::TileImageEdge(graphics, &image, f.left + 10, farY, across, true, 10, 20, 10, 10);
            Utils::TileImageEdge(graphics, &image, f.left, f.top + 10, down, false, 0, 10, 10, 10);
            Utils::TileImageEdge(graphics, &image, farX, f.top + 10, down, false, 20, 10, 10, 10);
        }
        ::GdiFlush();
        int differing = 0;
        for (int y = 0; y < 70; ++y) {
            for (int x = 0; x < 100; ++x)
                differing += drawn.At(x, y) != sliced.At(x, y) ? 1 : 0;
        }
        EXPECT_EQ(0, differing) << c.what;
        // Two surfaces left blank would also be equal, so this proves that something was drawn. x
        // 50 lies inside the clip in every case.
        EXPECT_NE(background, drawn.At(50, c.frame.top + 5)) << c.what; // the top edge was drawn
    }
}

TEST_F(NineGridTest, ARectangleSmallerThanTwoSlicesGetsClippedCornersThatMeet)
{
    std::unique_ptr<Gdiplus::Bitmap> image = NineGridImage();
    DrawingTest::Surface surface(40, 40);
    // 15 wide: columns of 8 and 7 pixels; 12 high: rows of 6 and 6.
    Utils::DrawNineGridFrame(surface.Dc(), RECT{2, 3, 17, 15}, image.get());
    ::GdiFlush();
    // The left column covers x 2 to 9 and the right one x 10 to 16, so the odd pixel goes to the
    // left. The rows meet between y 8 and 9.
    EXPECT_EQ(Rgb(surface.At(2, 3)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.At(9, 8)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.At(10, 3)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.At(16, 8)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.At(2, 9)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.At(16, 14)), 0xFFFFFFu);
    // No edges: nothing yellow anywhere.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NE(Rgb(surface.At(x, y)), 0xFFFF00u) << x << "," << y;

    // A null picture draws nothing and leaves the surface as it was.
    DrawingTest::Surface untouched(20, 20);
    Utils::DrawNineGridFrame(untouched.Dc(), RECT{0, 0, 20, 20}, nullptr);
    EXPECT_EQ(untouched.At(0, 0), 0u);
}

} // namespace
