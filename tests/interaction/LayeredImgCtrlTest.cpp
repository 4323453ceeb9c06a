/*
 * Drives the picture control through its loading calls, toolbar commands and mouse handlers, and
 * checks the view state, the buttons and the pixels that result. A test writes bitmaps to a
 * temporary folder, loads them either one by one or stacked as a single page, and selects one;
 * only then is there a state to read. Pixels are read at two stages: from the scaled bitmap the
 * control keeps, and from what it paints after centring or scrolling that bitmap. Unless a test
 * calls SetRect, its expected numbers rest on the fixture's area of 400 x 300.
 */
#include "ImgTestPictures.h"
#include "WidgetTestSupport.h"

#include "foundation/MemDC.h"
#include "framework/DC.h"
#include "interaction/ImgButton.h"
#include "interaction/LayeredImgCtrl.h"
#include "tests/support/BadPictures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ImportSwap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Colours are written 0xRRGGBB, the form the pixel helpers return once the top byte is masked off.
const uint32_t kRed = 0xFF0000;
const uint32_t kBlue = 0x0000FF;

// The placeholder's fill, away from its frame, cross and text.
bool IsPlaceholderGrey(uint32_t rgb)
{
    // Looks at blue, green and red in turn; the shift binds tighter than the mask.
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>(rgb >> shift & 0xFF);
        if (channel < 0xE0 || channel > 0xEC)
            return false;
    }
    return true;
}

// The page colour, drawn nearly opaque onto the rendering: every channel close to 0xFC.
bool IsBackground(uint32_t rgb)
{
    // The limit of 0xF0 lies above the 0xEC allowed for the placeholder, so no pixel can pass as
    // both.
    return (rgb >> 16 & 0xFF) >= 0xF0 && (rgb >> 8 & 0xFF) >= 0xF0 && (rgb & 0xFF) >= 0xF0;
}

// A viewer in a widget tree of its own (no window: repaints go nowhere), read back through the
// memory bitmaps it renders into and draws from.
class LayeredImgCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetTest::EnsureGdiplus();
        m_ctrl = new CLayeredImgCtrl(&m_root);
        m_ctrl->SetRect(0, 0, 400, 300);
    }

    // Without a pixel function the picture is red on the left and blue on the right, so that a
    // turn can be seen in its colours.
    std::wstring Picture(const std::wstring& name, int w, int h, WidgetTest::PixelFunction pixel = nullptr)
    {
        if (!pixel)
            pixel = [w](int x, int) { return WidgetTest::RedLeftBlueRight(w, x); };
        const std::wstring path = m_folder.File(name);
        EXPECT_TRUE(WidgetTest::WriteBmp(path, w, h, pixel));
        return path;
    }

    // Loads one picture and shows it.
    void Show(int w, int h, WidgetTest::PixelFunction pixel = nullptr)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, and it requires a
        // function returning void.
        ASSERT_EQ(1, m_ctrl->LoadImages({Picture(L"p.bmp", w, h, pixel)}, false));
        m_ctrl->SelectImage(0, false);
    }

    // Needs a selected picture, as the current state is null when nothing could be loaded. The
    // reference is to the live state, so a test can write an angle into it without the control
    // refitting or rendering.
    ImageState& State() { return *m_ctrl->GetCurrentState(); }

    // The coordinates are those of the scaled bitmap, before any scrolling or centring.
    uint32_t RenderedPixel(int x, int y) const
    {
        return WidgetTest::BitmapPixel(m_ctrl->GetRenderedView()->GetBitmap(), x, y) & 0xFFFFFF;
    }

    // What the control paints at (x, y) of its tree.
    uint32_t ViewPixel(int x, int y) const
    {
        Win32xx::CClientDC screen(nullptr);
        Utils::MemDC buffer;
        buffer.Attach(m_ctrl->GetRect(), &screen, FALSE);
        m_ctrl->DrawContent(buffer.GetHDC());
        // The bitmap starts at the control's corner, so the control's position is taken off the
        // tree coordinates.
        return WidgetTest::BitmapPixel(buffer.GetBitmap(), x - m_ctrl->m_x, y - m_ctrl->m_y) & 0xFFFFFF;
    }

    bool Visible(int id) const { return m_ctrl->GetButton(id)->m_visible != 0; }
    bool Enabled(int id) const { return m_ctrl->GetButton(id)->m_enabled != 0; }
    bool Checked(int id) const { return m_ctrl->GetButton(id)->m_checked != 0; }
    // The thickness of a scroll bar, which the view loses when that bar is needed.
    int BarW() const { return m_ctrl->m_vertBar->m_cellWidth; }
    int BarH() const { return m_ctrl->m_horzBar->m_cellHeight; }

    TestSupport::TempFolder m_folder;
    CLWidgetContainer m_root{nullptr};
    CLayeredImgCtrl* m_ctrl = nullptr;
};

TEST_F(LayeredImgCtrlTest, FitScalesFollowTheShapeAndTheRotationOfThePicture)
{
    // Filling one direction can overflow the other, and the bar then needed takes room. A 200 x
    // 100 picture filling a height of 300 would be 600 wide, over the 400 there are, so the
    // horizontal bar's height comes off the 300 first.
    const float wide = (300.0f - BarH()) / 100;
    const float tall = (400.0f - BarW()) / 100;
    const struct {
        int w, h, angle;
        float fit, fitWidth, fitHeight;
    } cases[] = {
        // Smaller than the view and wider than it is tall: enlarged until the width fills the view.
        {200, 100, 0, 2.0f, 2.0f, wide},
        {100, 200, 0, 1.5f, tall, 1.5f},
        {100, 200, 90, 2.0f, 2.0f, wide},
        {200, 100, -270, 1.5f, tall, 1.5f},
        {200, 100, 180, 2.0f, 2.0f, wide},
        // The view's own shape: no bar is needed either way.
        {800, 600, 0, 0.5f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        Show(c.w, c.h);
        // The picture has just been loaded upright, so its opening scale can be compared with the
        // fit only in rows whose angle keeps width and height in place. The other rows compare the
        // scale with itself.
        EXPECT_FLOAT_EQ(c.angle % 180 == 0 ? c.fit : State().scale, State().scale) << c.w << "x" << c.h;
        // Written straight into the state: the three functions below must work from the angle
        // alone. At 90 degrees a 100 x 200 picture counts as 200 x 100, which gives 400 / 200 = 2.
        State().angle = c.angle;
        EXPECT_FLOAT_EQ(c.fit, m_ctrl->FitScale()) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_FLOAT_EQ(c.fitWidth, m_ctrl->FitWidthScale()) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_FLOAT_EQ(c.fitHeight, m_ctrl->FitHeightScale()) << c.w << "x" << c.h << " at " << c.angle;
    }
}

TEST_F(LayeredImgCtrlTest, APictureIsDrawnCentredAndTurnedClockwiseForPlusNinety)
{
    Show(200, 100);
    // 400 x 200 in the middle of 400 x 300.
    EXPECT_EQ(kRed, ViewPixel(100, 150));
    EXPECT_EQ(kBlue, ViewPixel(300, 150));
    EXPECT_TRUE(IsBackground(ViewPixel(200, 20)));
    EXPECT_TRUE(IsBackground(ViewPixel(200, 280)));
    EXPECT_TRUE(Checked(ID_IMG_FIT));

    m_ctrl->OnCommand(ID_IMG_ROTATE_RIGHT, 0);
    // Upright now, 150 x 300, the left half on top.
    EXPECT_FLOAT_EQ(1.5f, State().scale);
    // A clockwise turn brings the left half to the top, so red is now above the middle row 150 and
    // blue below it.
    EXPECT_EQ(kRed, ViewPixel(200, 60));
    EXPECT_EQ(kBlue, ViewPixel(200, 240));
    // The upright picture covers x from 125 to 274, so 50 is beside it.
    EXPECT_TRUE(IsBackground(ViewPixel(50, 150)));
    EXPECT_TRUE(Checked(ID_IMG_FIT));

    // Two turns back from +90 end at -90, where the right half is on top.
    m_ctrl->OnCommand(ID_IMG_ROTATE_LEFT, 0);
    m_ctrl->OnCommand(ID_IMG_ROTATE_LEFT, 0);
    EXPECT_EQ(kBlue, ViewPixel(200, 60));
    EXPECT_EQ(kRed, ViewPixel(200, 240));
}

TEST_F(LayeredImgCtrlTest, MixedRotationsKeepTheAngleWithinThreeQuarterTurns)
{
    // The angle is a running sum that starts over at a full turn and keeps its sign: three left
    // turns stay -270 and do not become 90. In the last row 270 - 450 gives -180.
    const struct {
        std::vector<int> steps;
        int angle;
    } cases[] = {
        {{90, 90, 90, 90}, 0},
        {{-90, -90, -90}, -270},
        {{-90, -90, -90, -90}, 0},
        {{90, -90, -90}, -90},
        {{-90, -90, -90, 90, 90, 90, 90}, 90},
        {{90, 90, 90, -90, -90, -90, -90, -90}, -180},
    };
    Show(200, 100);
    for (const auto& c : cases) {
        State().angle = 0;
        for (int step : c.steps)
            m_ctrl->OnCommand(step > 0 ? ID_IMG_ROTATE_RIGHT : ID_IMG_ROTATE_LEFT, 0);
        EXPECT_EQ(c.angle, State().angle) << c.steps.size() << " steps";
        // Each turn refits the picture, so the scale must match the fit for the angle reached.
        EXPECT_FLOAT_EQ(m_ctrl->FitScale(), State().scale);
    }
}

TEST_F(LayeredImgCtrlTest, TheLadderEndsStopZoomingAndRightClicksWalkUpThenDown)
{
    // Resized before the load because the zoom levels follow from the fit: 200 / 40 and 150 / 30
    // are both 5.
    m_ctrl->SetRect(0, 0, 200, 150);
    Show(40, 30);
    const std::vector<float> levels = State().levels->Levels();
    ASSERT_EQ(11u, levels.size());
    EXPECT_FLOAT_EQ(5.0f, State().scale);
    // The lowest level is 0.2 times the fit, here 1, and the highest ten times the fit, here 50.
    EXPECT_FLOAT_EQ(1.0f, levels[0] / 5.0f / 0.2f);
    EXPECT_FLOAT_EQ(50.0f, levels[10]);

    // Right clicks: up to the top, down to the bottom, then up again.
    std::vector<int> walked;
    // Six clicks reach the top level 10, ten more go down to 0, and the seventeenth turns upwards
    // again.
    for (int click = 0; click < 17; ++click) {
        ASSERT_TRUE(m_ctrl->OnRButtonUp(0, 100, 60));
        // The comparison is exact, so a scale that is not one of the levels would show up as index
        // 11.
        walked.push_back(static_cast<int>(std::find(levels.begin(), levels.end(), State().scale) - levels.begin()));
    }
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1}), walked);

    m_ctrl->SetScale(levels[10]);
    EXPECT_FALSE(Enabled(ID_IMG_ZOOM_IN));
    EXPECT_TRUE(Enabled(ID_IMG_ZOOM_OUT));
    // At an end of the ladder the command must leave the scale alone, even when it arrives despite
    // the disabled button.
    m_ctrl->OnCommand(ID_IMG_ZOOM_IN, 0);
    EXPECT_FLOAT_EQ(levels[10], State().scale);

    m_ctrl->SetScale(levels[0]);
    EXPECT_TRUE(Enabled(ID_IMG_ZOOM_IN));
    EXPECT_FALSE(Enabled(ID_IMG_ZOOM_OUT));
    m_ctrl->OnCommand(ID_IMG_ZOOM_OUT, 0);
    EXPECT_FLOAT_EQ(levels[0], State().scale);
    m_ctrl->OnCommand(ID_IMG_ZOOM_IN, 0);
    EXPECT_FLOAT_EQ(levels[1], State().scale);
}

TEST_F(LayeredImgCtrlTest, ZoomingKeepsTheCentreAndDraggingScrollsWhatIsDrawn)
{
    // A gradient: every pixel tells where it came from.
    Show(400, 300, [](int x, int y) { return static_cast<uint32_t>((x * 255 / 400) << 16 | (y * 255 / 300) << 8); });
    // The picture has exactly the size of the control, so actual size and fit are the same scale
    // and both buttons are checked.
    EXPECT_FLOAT_EQ(1.0f, State().scale);
    EXPECT_TRUE(Checked(ID_IMG_ONE_TO_ONE));
    EXPECT_TRUE(Checked(ID_IMG_FIT));

    // Gives the picture coordinate in the middle of the view: half the view plus the scroll
    // position, divided by the scale. At 1.5 the picture's middle, 200, lies at 300 in the
    // rendering, so the scroll position has to be 300 less half the view.
    auto centre = [&](bool horizontal) {
        const RECT view = m_ctrl->GetViewRect();
        const int half = horizontal ? (view.right - view.left) / 2 : (view.bottom - view.top) / 2;
        return (half + (horizontal ? State().horzPos : State().vertPos)) / State().scale;
    };
    m_ctrl->OnCommand(ID_IMG_ZOOM_IN, 0);
    EXPECT_FLOAT_EQ(1.5f, State().scale);
    // Scroll positions are whole pixels, so the centre may be off by a fraction.
    EXPECT_NEAR(200, centre(true), 1);
    EXPECT_NEAR(150, centre(false), 1);
    EXPECT_FALSE(Checked(ID_IMG_ONE_TO_ONE));
    EXPECT_FALSE(Checked(ID_IMG_FIT));

    const int h = State().horzPos;
    const int v = State().vertPos;
    ASSERT_TRUE(m_ctrl->OnLButtonDown(0, 200, 150));
    // The picture follows the pointer: 37 pixels to the left and 21 up raise the scroll positions
    // by the same amounts.
    EXPECT_TRUE(m_ctrl->OnMouseMove(0, 163, 129));
    EXPECT_EQ(h + 37, State().horzPos);
    EXPECT_EQ(v + 21, State().vertPos);
    EXPECT_EQ(State().horzPos, m_ctrl->m_horzBar->m_position);
    // The rendering, 600 x 450, is larger than the view, so nothing is centred and a view pixel is
    // the rendered one shifted by the scroll positions.
    for (const POINT p : {POINT{10, 10}, POINT{200, 100}, POINT{350, 250}})
        EXPECT_EQ(RenderedPixel(p.x + State().horzPos, p.y + State().vertPos), ViewPixel(p.x, p.y)) << p.x;

    // Leaving the view ends the drag.
    EXPECT_FALSE(m_ctrl->OnMouseMove(0, 200, 299));
    // Back inside the view, but without a new press a move must not scroll.
    EXPECT_FALSE(m_ctrl->OnMouseMove(0, 100, 100));
    EXPECT_EQ(h + 37, State().horzPos);
    m_ctrl->OnLButtonUp(0, 100, 100);

    // After the drag the view is off the picture's middle, so the next zoom shows that it keeps
    // the point in view and does not jump back to the middle.
    const float x = centre(true);
    const float y = centre(false);
    m_ctrl->OnCommand(ID_IMG_ZOOM_IN, 0);
    EXPECT_FLOAT_EQ(2.0f, State().scale);
    EXPECT_NEAR(x, centre(true), 1);
    EXPECT_NEAR(y, centre(false), 1);

    EXPECT_TRUE(m_ctrl->OnLButtonDblClk(0, 200, 150));
    EXPECT_FLOAT_EQ(1.0f, State().scale);
    EXPECT_TRUE(Checked(ID_IMG_ONE_TO_ONE));
}

TEST_F(LayeredImgCtrlTest, PreviousAndNextShowWhereThereIsSomewhereToGo)
{
    const std::wstring a = Picture(L"a.bmp", 40, 30);
    const std::wstring b = Picture(L"b.bmp", 60, 30);
    const std::wstring c = Picture(L"c.bmp", 80, 30);
    ASSERT_EQ(3, m_ctrl->LoadImages({a, b, c}, false));
    m_ctrl->SelectImage(0, false);
    // Command 0 only checks the state just after selecting. The second step to the next picture at
    // index 2 is still handled, but it neither moves on nor wraps round to the first.
    const struct {
        int command;
        int current;
        bool prev, next;
    } walk[] = {
        {0, 0, false, true},           {ID_IMG_NEXT, 1, true, true}, {ID_IMG_NEXT, 2, true, false},
        {ID_IMG_NEXT, 2, true, false}, {ID_IMG_PREV, 1, true, true},
    };
    for (const auto& step : walk) {
        if (step.command)
            EXPECT_TRUE(m_ctrl->OnCommand(step.command, 0));
        EXPECT_EQ(step.current, m_ctrl->GetCurrent());
        EXPECT_EQ(step.prev, Visible(ID_IMG_PREV)) << step.current;
        EXPECT_EQ(step.next, Visible(ID_IMG_NEXT)) << step.current;
    }
    // Each picture keeps its own view.
    m_ctrl->OnCommand(ID_IMG_ZOOM_IN, 0);
    // The walk ended on picture 1, so it is the one zoomed; it must still have this scale after
    // two other pictures were shown.
    const float zoomed = State().scale;
    // An index out of range is brought to the nearest end: 99 becomes 2 and -5 becomes 0.
    m_ctrl->SelectImage(99, false);
    EXPECT_EQ(2, m_ctrl->GetCurrent());
    m_ctrl->SelectImage(-5, false);
    EXPECT_EQ(0, m_ctrl->GetCurrent());
    m_ctrl->SelectImage(1, false);
    EXPECT_FLOAT_EQ(zoomed, State().scale);

    ASSERT_EQ(1, m_ctrl->LoadImages({a}, false));
    EXPECT_FALSE(Visible(ID_IMG_PREV));
    EXPECT_FALSE(Visible(ID_IMG_NEXT));

    // Loaded as one page there is nothing to step to and no turning, so all four buttons go,
    // although there are three files.
    ASSERT_EQ(3, m_ctrl->LoadImages({a, b, c}, true));
    m_ctrl->SelectImage(0, false);
    for (int id : {ID_IMG_PREV, ID_IMG_NEXT, ID_IMG_ROTATE_LEFT, ID_IMG_ROTATE_RIGHT})
        EXPECT_FALSE(Visible(id)) << id;
    // The bottom row closes up around the hidden rotate buttons.
    EXPECT_EQ(m_ctrl->GetButton(ID_IMG_ZOOM_OUT)->m_x + m_ctrl->GetButton(ID_IMG_ZOOM_OUT)->m_w,
              m_ctrl->GetButton(ID_IMG_ONE_TO_ONE)->m_x);

    // Loading one by one again has to bring back the buttons the page mode hid.
    ASSERT_EQ(3, m_ctrl->LoadImages({a, b, c}, false));
    m_ctrl->SelectImage(0, false);
    EXPECT_TRUE(Visible(ID_IMG_ROTATE_LEFT));
    EXPECT_TRUE(Visible(ID_IMG_ROTATE_RIGHT));
}

TEST_F(LayeredImgCtrlTest, ANarrowPageOpensAtOneToOneAndAWideOneAtFitWidth)
{
    const std::wstring red = Picture(L"red.bmp", 100, 80, [](int, int) { return kRed; });
    const std::wstring blue = Picture(L"blue.bmp", 150, 60, [](int, int) { return kBlue; });
    ASSERT_EQ(2, m_ctrl->LoadImages({red, blue}, true));
    m_ctrl->SelectImage(0, false);
    EXPECT_FLOAT_EQ(1.0f, State().scale);
    // The page is as wide as its widest picture and as high as all of them together: 80 + 60.
    EXPECT_EQ(150, State().width);
    EXPECT_EQ(140, State().height);
    // Stacked without a gap in the middle of the view: red rows 80 .. 159, blue rows 160 .. 219.
    EXPECT_EQ(kRed, ViewPixel(200, 81));
    // The page is centred, from x 125 to 274, and each picture is centred within it, so red covers
    // only 150 to 249. That leaves (140, 100) as background beside red, while blue reaches out to
    // 130.
    EXPECT_EQ(kRed, ViewPixel(155, 158));
    EXPECT_EQ(kBlue, ViewPixel(200, 161));
    EXPECT_EQ(kBlue, ViewPixel(130, 218));
    EXPECT_TRUE(IsBackground(ViewPixel(140, 100)));
    EXPECT_TRUE(IsBackground(ViewPixel(200, 230)));

    const std::wstring wide = Picture(L"wide.bmp", 600, 400, [](int, int) { return kRed; });
    ASSERT_EQ(2, m_ctrl->LoadImages({wide, wide}, true));
    m_ctrl->SelectImage(0, false);
    // The page is 600 x 800. Fitted to the width it is still taller than the view, so the vertical
    // bar shows and its width is taken off the 400 before dividing.
    EXPECT_FLOAT_EQ((400.0f - BarW()) / 600, State().scale);
    EXPECT_TRUE(m_ctrl->m_vertBar->m_visible);
    EXPECT_FALSE(m_ctrl->m_horzBar->m_visible);
}

TEST_F(LayeredImgCtrlTest, FilesThatAreNotThereLeaveTheControlEmpty)
{
    // Starts with a picture shown, so that the failed load has a state and a rendering to clear.
    Show(200, 100);
    EXPECT_EQ(0, m_ctrl->LoadImages({m_folder.File(L"missing.bmp"), m_folder.File(L"gone.jpg")}, false));
    EXPECT_EQ(-1, m_ctrl->GetCurrent());
    EXPECT_FALSE(m_ctrl->GetCurrentState());
    EXPECT_FALSE(m_ctrl->GetRenderedView());
    m_ctrl->UpdateButtons(false);
    // Relies on the command ids from the first to the last button being consecutive. Each command
    // counts as handled even with no picture, while the mouse handlers below report that they did
    // nothing.
    for (int id = ID_IMG_PREV; id <= ID_IMG_FIT_HEIGHT; ++id) {
        EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(m_ctrl->OnCommand(id, 0)) << id;
    }
    m_ctrl->SelectImage(0, true);
    EXPECT_FALSE(m_ctrl->SetScale(2.0f));
    EXPECT_FALSE(m_ctrl->OnLButtonDown(0, 200, 150));
    EXPECT_FALSE(m_ctrl->OnRButtonUp(0, 200, 150));
}

// A phone's photo that is no picture the program can show (random bytes between JPEG markers once
// crashed the process, a huge claimed size froze it) takes its place as the placeholder, in both modes,
// the ones whose header gives them away without a decoder's look; the pictures around it load as they are.
TEST_F(LayeredImgCtrlTest, EveryBadPictureAPhoneCanSendShowsThePlaceholderInItsPlace)
{
    const std::wstring good = Picture(L"good.bmp", 480, 360, [](int, int) { return kRed; });
    for (const TestSupport::BadPicture& picture : TestSupport::BadPictures()) {
        // Every round writes to the same name, which also needs the control not to keep the
        // previous file open.
        ASSERT_TRUE(m_folder.Write(L"bad.jpg", picture.bytes)) << picture.kind;
        const std::wstring bad = m_folder.File(L"bad.jpg");
        // Set up before the load, so that a decoder call made during it is counted.
        TestSupport::DecodeTally decodes;
        ASSERT_TRUE(decodes.Ok());
        ASSERT_EQ(1, m_ctrl->LoadImages({bad}, false)) << picture.kind;
        m_ctrl->SelectImage(0, false);
        EXPECT_TRUE(IsPlaceholderGrey(ViewPixel(33, 50))) << picture.kind;
        if (picture.refusedByItsHeader) {
            EXPECT_EQ(0, decodes.Calls()) << picture.kind;
        }
        // One page, as a student's answer is shown: the good picture under the placeholder.
        ASSERT_EQ(2, m_ctrl->LoadImages({bad, good}, true)) << picture.kind;
        m_ctrl->SelectImage(0, false);
        // The good picture's 360 rows and another 360 for the placeholder above it.
        EXPECT_EQ(720, State().height) << picture.kind;
        const float scale = State().scale;
        // The point (40, 60) of the unscaled page, brought to the rendering's scale. At the single
        // picture's 400 / 480 the same point is the (33, 50) probed above.
        EXPECT_TRUE(IsPlaceholderGrey(RenderedPixel(static_cast<int>(40 * scale), static_cast<int>(60 * scale))))
            << picture.kind;
        // Row 500 lies below the placeholder's 360 rows, so it belongs to the good picture.
        EXPECT_EQ(kRed, RenderedPixel(200, static_cast<int>(500 * scale))) << picture.kind;
    }
}

TEST_F(LayeredImgCtrlTest, AShownPictureFileCanBeReplaced)
{
    Show(200, 100);
    // A phone's next photos arrive under the same names.
    EXPECT_TRUE(WidgetTest::WriteBmp(m_folder.File(L"p.bmp"), 10, 10, [](int, int) { return kBlue; }));
    // The new file is all blue, so red here shows that the view is drawn from memory and not from
    // the file.
    EXPECT_EQ(kRed, ViewPixel(100, 150));
}

TEST_F(LayeredImgCtrlTest, AScaleThatCannotBeRenderedIsRefusedAndTheViewStays)
{
    Show(400, 300);
    m_ctrl->OnCommand(ID_IMG_ZOOM_IN, 0);
    // Holding the rendering keeps its address in use, so an equal pointer later proves that no new
    // one was made.
    const std::shared_ptr<Utils::MemDC> rendered = m_ctrl->GetRenderedView();
    const int h = m_ctrl->m_horzBar->m_position;
    const int v = m_ctrl->m_vertBar->m_position;
    const int total = m_ctrl->m_horzBar->m_total;

    // 400 x 300 at 200 times would need 19 GB.
    EXPECT_FALSE(m_ctrl->SetScale(200.0f));
    EXPECT_FALSE(m_ctrl->SetScale(0.0f));
    EXPECT_FALSE(m_ctrl->SetScale(INFINITY));
    EXPECT_FLOAT_EQ(1.5f, State().scale);
    EXPECT_EQ(rendered, m_ctrl->GetRenderedView());
    EXPECT_EQ(h, m_ctrl->m_horzBar->m_position);
    EXPECT_EQ(v, m_ctrl->m_vertBar->m_position);
    EXPECT_EQ(total, m_ctrl->m_horzBar->m_total);
    // A refusal must not block later changes: a scale that can be rendered is still accepted.
    EXPECT_TRUE(m_ctrl->SetScale(2.0f));

    // A view of 9000 x 8000 cannot be rendered at any scale: a turn's refit fails and the turn with it,
    // so that the picture shown keeps the angle it was drawn at.
    const std::shared_ptr<Utils::MemDC> upright = m_ctrl->GetRenderedView();
    // Changing the area does not render anything yet; the turn below is what triggers the refit.
    m_ctrl->SetRect(0, 0, 9000, 8000);
    m_ctrl->OnCommand(ID_IMG_ROTATE_RIGHT, 0);
    EXPECT_EQ(0, State().angle);
    EXPECT_FLOAT_EQ(2.0f, State().scale);
    EXPECT_EQ(upright, m_ctrl->GetRenderedView());
    m_ctrl->SetRect(0, 0, 400, 300);

    // A control without area yet: the pictures load at a usable scale.
    CLayeredImgCtrl* empty = new CLayeredImgCtrl(&m_root);
    ASSERT_EQ(1, empty->LoadImages({m_folder.File(L"p.bmp")}, false));
    // A view without area would give a fit of 0, a scale that is refused above, so both ways of
    // loading have to open at 1.
    EXPECT_FLOAT_EQ(1.0f, empty->GetCurrentState()->scale);
    ASSERT_EQ(1, empty->LoadImages({m_folder.File(L"p.bmp")}, true));
    EXPECT_FLOAT_EQ(1.0f, empty->GetCurrentState()->scale);
}

TEST_F(LayeredImgCtrlTest, ASavedViewComesBackAsItWasLeft)
{
    const std::wstring a = Picture(L"a.bmp", 300, 400);
    const std::wstring b = Picture(L"b.bmp", 300, 400);
    ASSERT_EQ(2, m_ctrl->LoadImages({a, b}, true));
    m_ctrl->SelectImage(0, false);
    const float base = State().scale;
    // The page of 300 x 800 becomes 600 x 1600, larger than the view both ways, so the drag below
    // can move both scroll positions.
    ASSERT_TRUE(m_ctrl->SetScale(2.0f));
    m_ctrl->OnLButtonDown(0, 200, 150);
    m_ctrl->OnMouseMove(0, 180, 100);
    m_ctrl->OnLButtonUp(0, 180, 100);
    // A copy, not a reference, because the next load replaces the state it is taken from.
    const ImageState saved = State();

    ASSERT_EQ(2, m_ctrl->LoadImages({a, b}, true));
    m_ctrl->SelectImage(0, false);
    // Loading alone starts afresh, so what follows is the work of ApplyViewState.
    EXPECT_FLOAT_EQ(base, State().scale);
    m_ctrl->ApplyViewState(saved);
    EXPECT_FLOAT_EQ(2.0f, State().scale);
    EXPECT_EQ(saved.horzPos, m_ctrl->m_horzBar->m_position);
    EXPECT_EQ(saved.vertPos, m_ctrl->m_vertBar->m_position);
    // Compares the pointers: the restored view uses the very ladder that was saved, not an equal
    // one.
    EXPECT_EQ(saved.levels, State().levels);
    BITMAP data = {};
    ::GetObjectW(m_ctrl->GetRenderedView()->GetBitmap(), sizeof(data), &data);
    // Checks the bitmap itself, since the scale could be restored in the state without the page
    // being rendered at it.
    EXPECT_EQ(600, data.bmWidth);
    EXPECT_EQ(1600, data.bmHeight);
}

TEST(ImgCtrlCursorTest, TheProgramCarriesBothHandCursors)
{
    // The null module name stands for the running executable, so the cursors must be linked into
    // the test program as resources; LoadCursorW returns null for an id that is not there.
    for (int id : {CLayeredImgCtrl::kDragCursor, CLayeredImgCtrl::kHandCursor})
        EXPECT_NE(nullptr, ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id))) << id;
}

} // namespace
