#include "WidgetTestSupport.h"

#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/RandomWidget.h"
#include "interaction/StudentShow.h"
#include "shell/AppMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A student whose picture is a square of one colour (no picture when `side` is 0; a broken one below 0).
std::shared_ptr<StudentInfo> Student(const std::string& name, int side, Gdiplus::ARGB colour = 0xFF20B040)
{
    WidgetTest::EnsureGdiplus();
    auto student = std::make_shared<StudentInfo>();
    student->uid = "u-" + name;
    student->realname = name;
    if (side > 0) {
        auto picture = std::make_shared<Gdiplus::Bitmap>(side, side, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(picture.get());
        graphics.Clear(Gdiplus::Color(colour));
        student->face_image = picture;
    } else if (side < 0) {
        student->face_image = std::make_shared<Gdiplus::Bitmap>(L"Z:\\no\\such\\picture.png");
    }
    return student;
}

TEST(TileSizeTest, TheGridGainsColumnsUntilEveryTileFitsAndNeverGoesBelowOnePixel)
{
    CStudentShow plain(nullptr, 1);
    plain.m_student = Student("a", 100);
    CStudentShow withText(nullptr, 1);
    withText.m_student = Student("b", 100);
    withText.m_showText = 1;
    CStudentShow broken(nullptr, 1);
    broken.m_student = Student("c", -1);
    struct Case {
        const char* what;
        const CStudentShow& tile;
        RECT area;
        int count, w, h;
    };
    const int face = broken.PictureWidth(); // the default face's width stands in
    const Case cases[] = {
        {"20 natural tiles fit", plain, {0, 0, 500, 500}, 20, 100, 125},
        // 6 columns: 83 x 103, 4 rows = 24; 7 columns: 71 x 88, 5 rows = 35.
        {"30 where 20 fit", plain, {0, 0, 500, 500}, 30, 71, 88},
        {"text line doubles the band", withText, {0, 0, 500, 600}, 20, 100, 150},
        {"500 in a small area", plain, {0, 0, 40, 30}, 500, 1, 1},
        {"no area at all", plain, {0, 0, 0, 0}, 3, 1, 1},
        {"nothing to place", plain, {0, 0, 0, 0}, 0, 100, 125},
        {"broken picture", broken, {0, 0, 10 * face, 10 * face}, 1, face, face + face / 4},
    };
    EXPECT_GT(face, 0);
    for (const Case& c : cases) {
        const SIZE size = ComputeTileSize(c.area, c.tile, c.count);
        EXPECT_EQ(c.w, size.cx) << c.what;
        EXPECT_EQ(c.h, size.cy) << c.what;
        const int columns = (c.area.right - c.area.left) / size.cx;
        if (c.w > 1 && c.count > 0)
            EXPECT_GE(columns * ((c.area.bottom - c.area.top) / size.cy), c.count) << c.what;
    }
}

class StudentTilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wnd = WidgetTest::MakeBareOverlay();
        WidgetTest::TakePosted(*m_wnd, UWM_STUDENT_TILE_CLICKED);
    }
    CLayeredFrame* Frame() { return m_wnd->GetFrame(); }
    uint32_t Pixel(int x, int y) { return WidgetTest::BackBufferPixel(*m_wnd, x, y); }
    // Columns of the band [top, bottom) that hold dark ink, from the first to the last.
    int InkSpan(int left, int right, int top, int bottom)
    {
        const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
        int first = -1, last = -1;
        for (int x = left; x < right; ++x) {
            for (int y = top; y < bottom; y += 1) {
                const uint32_t p = pixels.At(x, y);
                if ((p >> 24) > 0x80 && ((p >> 8) & 0xFF) < 0x60) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return first < 0 ? 0 : last - first + 1;
    }

    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(StudentTilesTest, ATileDrawsThePictureInACircleThenItsLinesAndThePin)
{
    // Single exercise with the answer text: text, then name. Group of three: name, then the counter.
    auto* single = new CStudentShow(Frame(), 1);
    single->m_student = Student("欧阳小明同学", 100);
    single->m_showText = 1;
    single->SetText("A");
    single->SetRect(100, 100, 200, 300);
    auto* group = new CStudentShow(Frame(), 3);
    group->m_student = Student("欧阳小明同学", 100);
    group->m_showText = 1;
    group->SetText("ABCD");
    group->m_counterValue = 2;
    group->SetRect(400, 100, 200, 300);
    auto* pinned = new CStudentShow(Frame(), 1);
    pinned->m_student = Student("王五", 100);
    pinned->SetRect(700, 100, 250, 320);
    pinned->AddPin();
    pinned->AddPin(); // once only
    m_wnd->Redraw();

    // d = 10, the picture's square is (110, 110) to (290, 290).
    EXPECT_EQ(0xFF20B040u, Pixel(200, 200));
    EXPECT_EQ(0u, Pixel(113, 113) >> 24); // the square's corner lies outside the circle
    // Bands of 50 pixels below the square.
    const int text = InkSpan(110, 290, 290, 340);
    const int name = InkSpan(110, 290, 340, 390);
    EXPECT_GT(text, 0);
    EXPECT_GT(name, 3 * text); // the one letter first, the six-glyph name after
    const int groupName = InkSpan(410, 590, 290, 340);
    const int counter = InkSpan(410, 590, 340, 390);
    EXPECT_NEAR(name, groupName, 2); // no text line on a group tile
    EXPECT_GT(counter, 0);
    EXPECT_LT(counter, groupName);
    EXPECT_EQ(0, InkSpan(110, 290, 390, 400));

    ASSERT_NE(nullptr, pinned->m_pin);
    EXPECT_EQ(2u, pinned->GetChildren().size() + 1); // the one pin
    CPin* pin = pinned->m_pin;
    EXPECT_EQ(2 * pin->m_naturalWidth, pin->m_w);
    EXPECT_EQ(2 * pin->m_naturalHeight, pin->m_h);
    EXPECT_EQ(950 - pin->m_w, pin->m_x);
    EXPECT_EQ(100, pin->m_y);
    pinned->RemovePin();
    EXPECT_EQ(nullptr, pinned->m_pin);
    EXPECT_TRUE(pinned->GetChildren().empty());
}

// Tiles of one size draw their look once and copy it: each tile still shows its own student's picture,
// filling its own circle and ring, and its name fitted to its own width, also once it is resized or shows
// another student.
TEST_F(StudentTilesTest, EachTileShowsItsOwnPictureAndNameAtItsOwnSizeWhateverTheOthersDrew)
{
    const std::shared_ptr<StudentInfo> green = Student("张三", 100, 0xFF20B040);
    const auto tileOf = [&](const std::shared_ptr<StudentInfo>& student, int x, int y, int w) {
        auto* tile = new CStudentShow(Frame(), 1);
        tile->m_student = student;
        tile->SetRect(x, y, w, w + w / 4);
        return tile;
    };
    CStudentShow* small = tileOf(green, 100, 100, 100);
    CStudentShow* other = tileOf(Student("李四", 100, 0xFFC02020), 300, 100, 100);
    tileOf(green, 500, 100, 200);
    m_wnd->Redraw();
    const int smallName = InkSpan(105, 195, 195, 220);
    other->m_student = Student("李四", 100, 0xFF2040C0);
    small->SetRect(800, 100, 200, 250);
    m_wnd->Redraw();

    // A tile w wide has its circle in the square from (x + w / 20, y + w / 20), w - w / 10 on a side.
    struct Case {
        const char* what;
        int x, y;
        uint32_t pixel;
    } cases[] = {
        {"a picture of its own beside a tile of the same size", 350, 150, 0xFF2040C0},
        {"the same picture larger: the centre", 600, 200, 0xFF20B040},
        {"the same picture larger: its circle's left edge", 513, 200, 0xFF20B040},
        {"resized: its circle's left edge", 813, 200, 0xFF20B040},
        {"resized: its circle's bottom edge", 900, 287, 0xFF20B040},
        {"resized: its old place is empty", 150, 150, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pixel, Pixel(c.x, c.y)) << c.what;
    // The ring, near-white, on the resized circle's edge.
    EXPECT_LE(0xE0u, Pixel(810, 200) & 0xFF);
    // Names of one length fill their own tile's width: twice as wide on a tile twice as wide.
    EXPECT_GT(smallName, 0);
    EXPECT_GT(InkSpan(510, 690, 290, 340), 3 * smallName / 2);
    EXPECT_GT(InkSpan(810, 990, 290, 340), 3 * smallName / 2);
}

TEST_F(StudentTilesTest, AClickPostsOnceAndOnlyOnAClickableTile)
{
    auto* tile = new CStudentShow(Frame(), 1);
    tile->m_student = Student("张三", 100);
    tile->SetRect(100, 100, 100, 125);
    auto* still = new CStudentShow(Frame(), 1);
    still->m_student = Student("李四", 100);
    still->SetRect(300, 100, 100, 125);
    still->m_clickable = 0;

    EXPECT_TRUE(Frame()->OnLButtonUp(0, 100, 100)); // left and top edges belong to the tile
    EXPECT_FALSE(Frame()->OnLButtonUp(0, 200, 150)); // the right edge does not
    EXPECT_FALSE(Frame()->OnLButtonUp(0, 350, 150));
    EXPECT_TRUE(tile->OnSetCursor(150, 150));
    EXPECT_FALSE(still->OnSetCursor(350, 150));
    const std::vector<MSG> posted = WidgetTest::TakePosted(*m_wnd, UWM_STUDENT_TILE_CLICKED);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(0u, posted[0].wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(tile), posted[0].lParam);

    // The random-pick display: label and idle frame only, until a student is set. Its frames here are
    // as large as the avatar insets expect.
    auto* display = new CRandomWidget(Frame());
    auto frame = std::make_shared<Gdiplus::Bitmap>(400, 400, PixelFormat32bppARGB);
    Gdiplus::Graphics(frame.get()).Clear(Gdiplus::Color(0xC0204080));
    display->m_idleFrame = frame;
    display->m_studentFrame = frame;
    const SIZE natural = display->NaturalSize();
    ASSERT_GT(natural.cx, 0);
    display->SetRect(500, 300, natural.cx, natural.cy);
    const int frameLeft = 500 + static_cast<int>(display->m_raceLabel->GetWidth()) + display->m_gap;
    const Gdiplus::Rect avatar = display->AvatarRect(frameLeft, static_cast<int>(display->m_idleFrame->GetWidth()));
    ASSERT_GT(avatar.Height - display->m_nameBand, 100);
    const int px = avatar.X + avatar.Width / 2, py = avatar.Y + 100;
    m_wnd->Redraw();
    Gdiplus::Color idle;
    display->m_idleFrame->GetPixel(px - frameLeft, py - 300, &idle);
    EXPECT_EQ(static_cast<uint32_t>(idle.GetA()), Pixel(px, py) >> 24);
    EXPECT_NE(0xFF20B040u, Pixel(px, py));
    display->m_student = Student("赵六", 100);
    display->Invalidate();
    EXPECT_EQ(0xFF20B040u, Pixel(px, py));
}

} // namespace
