// The windowless interface: an exercise page drawn into a DIB section, data requests, input.
#include "tests/htmlengine/HtmlTestSupport.h"
#include "tests/support/BadPictures.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TempFolder.h"

#include "platform/htmlengine/include/htmlayout_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using HtmlTest::Dib;

namespace {

// Shaped like the exercise page the page generator writes: the page template's style sheet, the
// numbered stem with a picture, a table of options and a return button.
const char* kExercisePage = u8R"(<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>习题</title>
<style>
body { font-family: "SimSun"; font-size: 24px; font-weight: 600; margin: 0; margin-right: 55px; }
img { max-width: 100%; }
#pic { display: block; width: 80px; height: 60px; }
table { border: 2px solid #ff0000; border-spacing: 0; margin-top: 10px; width: 300px; }
a[name="ret-button"] { behavior: button; display: block; width: 100px; height: 30px; background: #00ff00; }
a[name="ret-button"]:hover { background: #0000ff; }
</style>
</head>
<body>
<div style="height: 40px">1.【单选题】下列哪个选项是正确的？</div>
<img id="pic" src="pic.png">
<table><tr><td>A</td><td>选项一</td></tr><tr><td>B</td><td>选项二</td></tr></table>
<a name="ret-button">返回</a>
</body>
</html>)";

// Each colour byte is no larger than the alpha byte 0x80, as premultiplied pixels require. Opaque
// drawing would turn the alpha to 0xFF, so comparing the whole 32-bit value shows whether a pixel
// was touched at all, even by a similar colour.
const uint32_t kFill = 0x80402010; // premultiplied: half-transparent dark colour

// Plays the host. The HTMLite callback turns the engine's notifications into calls of these
// overrides, which only write down what came, so a test can load a page first and look at the
// record afterwards.
struct Recorder : HTMLite {
    std::vector<UINT> codes;
    std::vector<std::wstring> requested;
    // The engine is handed a pointer into this vector, so it must be filled before the page is
    // loaded and left alone while the engine may still read it.
    std::vector<unsigned char> answer; // handed back for requests of "res:" URLs
    // -1 means that no cursor notification has arrived yet.
    int cursor = -1;
    LRESULT on_load_data(HL_NM_LOAD_DATA* nm) override
    {
        // Recorded before the decision to answer, so requests the host leaves unanswered are
        // counted too.
        requested.push_back(nm->uri);
        // The comparison covers only the first four characters; a shorter URL simply compares
        // unequal. With an empty answer even a "res:" request goes unanswered.
        if (std::wstring(nm->uri).compare(0, 4, L"res:") == 0 && !answer.empty()) {
            nm->outData = answer.data();
            nm->outDataSize = static_cast<UINT>(answer.size());
        }
        // The result is 0 with or without data: an answer travels only through outData and
        // outDataSize. For other URLs these keep the values they came with, and the engine goes on
        // to look for the data itself.
        return 0;
    }
    LRESULT on_refresh_area(HL_NM_REFRESH_AREA*) override
    {
        codes.push_back(HL_NOTIFY_REFRESH_AREA);
        return 0;
    }
    LRESULT on_set_cursor(HL_NM_SET_CURSOR* nm) override
    {
        cursor = static_cast<int>(nm->cursorType);
        return 0;
    }
    LRESULT on_document_complete() override
    {
        codes.push_back(HL_NOTIFY_DOCUMENT_COMPLETE);
        return 0;
    }
};

// Attached to the root element, it hears clicks of elements further down. The clicked element is
// therefore taken from the event's p.he, not from the element the handler sits on.
struct ClickCounter : htmlayout::event_handler {
    int clicks = 0;
    std::wstring name;
    BOOL handle_event(HELEMENT, HL_BEHAVIOR_EVENT_PARAMS& p) override
    {
        if (p.cmd != HL_BUTTON_CLICK)
            return FALSE;
        ++clicks;
        LPCWSTR v = nullptr;
        // The text is copied into the string at once, so nothing here depends on how long the
        // engine keeps its pointer valid. An element without the attribute leaves the name of the
        // earlier click in place.
        if (HTMLayoutGetAttributeByName(p.he, "name", &v) == HL_DOM_OK && v)
            name = v;
        return TRUE;
    }
};

class LiteTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Page and picture go into the same folder because the page names its picture by the
        // relative address pic.png.
        ASSERT_TRUE(folder.Write(L"page.html", kExercisePage));
        // One opaque blue over all 8 x 6 pixels: the page's style stretches the picture to 80 x
        // 60, and a single colour stays exact inside it however the scaling is done.
        std::vector<unsigned char> png = HtmlTest::MakePng(8, 6, 0xFF0000FF);
        ASSERT_TRUE(folder.Write(L"pic.png", std::string(png.begin(), png.end())));
        host.hLite = HTMLiteCreateInstance();
        ASSERT_NE(nullptr, host.hLite);
        // The callback is a plain function without an object, and the tag leads it back to this
        // recorder. It is stored as a pointer to the base class, the type the callback belongs to,
        // and before the callback is set, so no notification can find it absent.
        HTMLiteSetTag(host.hLite, static_cast<HTMLite*>(&host));
        HTMLiteSetMediaType(host.hLite, "screen");
        HTMLiteSetCallback(host.hLite, &HTMLite::callback);
    }

    // Sends one mouse event in page coordinates. The assertion inside leaves only this helper when
    // it fails: the test is marked as failed but runs on. Whether the event was handled is not
    // passed back; tests look at its effects instead.
    void Mouse(UINT cmd, int x, int y, UINT buttons)
    {
        HL_MOUSE_PARAMS p = {};
        p.cmd = cmd;
        p.pos_document = {x, y};
        p.button_state = buttons;
        BOOL handled = FALSE;
        ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteTraverseUIEvent(host.hLite, HL_GROUP_MOUSE, &p, &handled));
    }

    // Declared before the host, so it is destroyed after it: the files stay on disk for as long as
    // the host object exists.
    TestSupport::TempFolder folder;
    Recorder host;
};

} // namespace

TEST_F(LiteTest, ExercisePageRendersTextPictureBordersAndKeepsUntouchedAlpha)
{
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"page.html").c_str()));
    // The order is load, measure, render: layout needs a width, and drawing needs the layout. The
    // view has the same size as the bitmap, so page and bitmap coordinates are the same below.
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteMeasure(host.hLite, 800, 600));
    Dib dib(800, 600, kFill);
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 0, 0, 800, 600));

    int dark = 0;
    // The stem's block takes rows 0 to 39. The alpha test matters because the fill is itself a
    // dark colour: its pixels have alpha 0x80 and are not counted, while drawn text must be fully
    // opaque.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 600; ++x)
            dark += HtmlTest::IsDark(dib.Pixel(x, y)) && (dib.Pixel(x, y) >> 24) == 0xFF;
    EXPECT_GT(dark, 100) << "the stem's text is drawn in the first 40 pixels";
    EXPECT_EQ(0xFF0000FFu, dib.Pixel(40, 70)) << "the picture fills 0,40 - 80,100";
    // The picture ends at row 100 and the table's margin adds 10, so the 2-pixel border takes rows
    // 110 and 111. Column 150 is the middle of the 300-pixel table.
    EXPECT_EQ(0xFFFF0000u, dib.Pixel(150, 110)) << "the table's top border";
    // Row 130 is below the top border and beside the cells, so at column 0 only the left border
    // can give red.
    EXPECT_EQ(0xFFFF0000u, dib.Pixel(0, 130)) << "the table's left border";
    EXPECT_EQ(0, dib.CountNot(500, 300, 300, 300, kFill)) << "the untouched area keeps colour and alpha";
    // The body keeps 55 pixels free on the right, so its content ends at column 745 and column 790
    // stays untouched even beside the first line.
    EXPECT_EQ(kFill, dib.Pixel(790, 5));
    // The picture was asked of the host first, then loaded from the page's folder.
    ASSERT_FALSE(host.requested.empty());
    EXPECT_NE(std::wstring::npos, host.requested[0].find(L"pic.png"));
    // A result of 0 means the URL starts with this text: the relative src was already resolved
    // against the page's file before the host was asked.
    EXPECT_EQ(0u, host.requested[0].find(L"file:///"));
}

// An exercise page whose pictures are each a bad picture a phone could send: the page still renders
// to its end, quickly, with a broken picture's frame in each picture's box.
TEST_F(LiteTest, BadPicturesShowTheirFramesAndThePageRendersToItsEnd)
{
    const std::vector<TestSupport::BadPicture> bad = TestSupport::BadPictures();
    // Writes a page of one 10 x 10 picture per file and a red block after them, and renders it into `dib`:
    // the milliseconds the load, layout and drawing took.
    const auto render = [&](const std::string& page, const std::vector<std::string>& pictures,
                            const Dib& dib) -> ULONGLONG {
        std::string html = "<html><body style='margin:0'>";
        for (size_t i = 0; i < pictures.size(); ++i) {
            // The page's name is part of each file name, as in good0.jpg and bad0.jpg, so nothing
            // kept from the first page can stand in for a picture of the second.
            const std::string name = page + std::to_string(i) + ".jpg";
            // The fatal assertions return without a value and cannot be used in a lambda that
            // returns a number, so the checks in here are the non-fatal ones. Widening the name
            // character by character works because it is plain ASCII.
            EXPECT_TRUE(folder.Write(std::wstring(name.begin(), name.end()), pictures[i])) << name;
            // No space is left between the tags: a space would be laid out as text and push the
            // boxes apart.
            html += "<img src='" + name + "' width=10 height=10>";
        }
        html += "<div style='height:10px;background:#ff0000'></div></body></html>";
        const std::wstring file(page.begin(), page.end());
        EXPECT_TRUE(folder.Write(file + L".html", html));
        // The clock starts after the files are written, so disk writes by the test don't count
        // against the engine.
        const ULONGLONG started = GetTickCount64();
        EXPECT_EQ(static_cast<UINT>(HL_LITE_OK),
                  HTMLiteLoadHtmlFromFile(host.hLite, folder.File(file + L".html").c_str()));
        EXPECT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteMeasure(host.hLite, 400, 100));
        EXPECT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 0, 0, 400, 100));
        return GetTickCount64() - started;
    };
    // Quickly means like the same page of sound pictures on this machine now, never a picture decoded at
    // the size it claims (seconds and hundreds of megabytes): that page's time many times over, above a floor.
    const ULONGLONG sound =
        render("good", std::vector<std::string>(bad.size(), TestSupport::SmallJpeg()), Dib(400, 100, kFill));
    // Same number of pictures as on the page timed before, so the two times differ only by what
    // the pictures contain.
    std::vector<std::string> pictures;
    for (const TestSupport::BadPicture& picture : bad)
        pictures.push_back(picture.bytes);
    const Dib dib(400, 100, kFill);
    // The floor is needed because the tick count moves in steps of several milliseconds and a
    // quick page may measure 0. With 0 ms the limit is 10000 ms, with 50 ms it is 10000 + 20 * 50
    // = 11000 ms.
    EXPECT_LT(render("bad", pictures, dib), 10000 + 20 * sound) << "the sound page took " << sound << " ms";
    const int boxes = static_cast<int>(bad.size());
    // Each box shows the grey frame of a picture that cannot be shown: 36 pixels round a 10 x 10 box, less
    // where two boxes side by side share a column.
    int framePixels = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x)
            framePixels += dib.Pixel(x, y) == 0xFFC0C0C0u ? 1 : 0;
    // The outline of a 10 x 10 box has 10 + 10 + 8 + 8 = 36 pixels. With five pictures, for
    // example, the count must lie between 160 and 180, so a single box without its frame would be
    // noticed.
    EXPECT_GE(framePixels, 32 * boxes);
    EXPECT_LE(framePixels, 36 * boxes);
    int redRows = 0;
    // Starts under the first row of boxes and follows one column down. Exactly 10 red rows mean
    // that the block was reached, kept its full height and was not pushed out of the bitmap.
    for (int y = 10; y < 100; ++y)
        redRows += dib.Pixel(5, y) == 0xFFFF0000u ? 1 : 0;
    EXPECT_EQ(10, redRows) << "the block after the pictures";
}

// A picture cut short inside its scan data (an upload that broke off) shows the rows it holds, as any
// viewer shows it, rather than the frame of a picture that cannot be shown.
TEST_F(LiteTest, APictureCutInsideItsScanDataShowsTheRowsItHolds)
{
    const std::string cut = TestSupport::JpegCutInItsScanData();
    // Without this check an empty result would quietly turn the test into one about an empty file.
    ASSERT_FALSE(cut.empty());
    ASSERT_TRUE(folder.Write(L"cut.jpg", cut));
    ASSERT_TRUE(folder.Write(L"cut.html",
                             "<html><body style='margin:0'><img src='cut.jpg' width=64 height=64>"
                             "</body></html>"));
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"cut.html").c_str()));
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteMeasure(host.hLite, 100, 100));
    const Dib dib(100, 100, kFill);
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 0, 0, 100, 100));
    // A point near the top of the 64 x 64 picture, in the rows stored before the cut. The pixel's
    // alpha, red, green, blue order is the one Gdiplus::Color takes.
    const uint32_t top = dib.Pixel(10, 8);
    EXPECT_TRUE(TestSupport::IsCutJpegTopRed(Gdiplus::Color(top))) << std::hex << top;
}

TEST_F(LiteTest, ButtonClickReachesTheRootHandlerOnceAndHoverRestyles)
{
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"page.html").c_str()));
    HTMLiteMeasure(host.hLite, 800, 600);
    HELEMENT root = nullptr;
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteGetRootElement(host.hLite, &root));
    // The engine gets the address of this local object, so it has to be detached before the test
    // ends, as is done further down.
    ClickCounter counter;
    ASSERT_EQ(static_cast<UINT>(HL_DOM_OK),
              HTMLayoutAttachEventHandlerEx(root, &htmlayout::event_handler::element_proc, &counter, 0xffff));

    // The button sits under the table: find it by its colour.
    Dib before(800, 600, 0xFFFFFFFF);
    // The button's height on the page depends on the height of the table's text, which varies with
    // the fonts, so its position is read from a drawing.
    HTMLiteRenderOnBitmap(host.hLite, before.Handle(), 0, 0, 800, 600);
    int bx = -1, by = -1;
    // The search starts where the picture ends. Column 95 is inside the 100-pixel button but away
    // from its text on the left. The first green row ends the loop, and 3 is added to step off the
    // edge: green at row 180 gives by = 183.
    for (int y = 100; y < 600 && by < 0; ++y)
        if (before.Pixel(95, y) == 0xFF00FF00u) {
            bx = 95;
            by = y + 3;
        }
    ASSERT_GE(by, 0) << "the green button is drawn";

    Mouse(HL_MOUSE_MOVE, bx, by, 0);
    EXPECT_EQ(HL_CURSOR_HAND, host.cursor) << "links show the hand";
    Dib hovered(800, 600, 0xFFFFFFFF);
    HTMLiteRenderOnBitmap(host.hLite, hovered.Handle(), 0, 0, 800, 600);
    // The same point was green in the first drawing. The page is not measured again, as the hover
    // rule changes only a colour.
    EXPECT_EQ(0xFF0000FFu, hovered.Pixel(bx, by)) << ":hover applies";

    Mouse(HL_MOUSE_DOWN, bx, by, HL_MAIN_BUTTON);
    Mouse(HL_MOUSE_UP, bx, by, HL_MAIN_BUTTON);
    EXPECT_EQ(1, counter.clicks);
    // The handler is attached to the root, so this name shows that the event carries the link that
    // was clicked.
    EXPECT_EQ(L"ret-button", counter.name);

    // Pressed on the button, released elsewhere: no click.
    Mouse(HL_MOUSE_DOWN, bx, by, HL_MAIN_BUTTON);
    // Column 700 is far to the right of the button, which ends at 100.
    Mouse(HL_MOUSE_UP, 700, 20, HL_MAIN_BUTTON);
    EXPECT_EQ(1, counter.clicks);

    // The function and the object's address together name the attachment, so both must be the ones
    // given when attaching.
    EXPECT_EQ(static_cast<UINT>(HL_DOM_OK),
              HTMLayoutDetachEventHandler(root, &htmlayout::event_handler::element_proc, &counter));
    Mouse(HL_MOUSE_DOWN, bx, by, HL_MAIN_BUTTON);
    Mouse(HL_MOUSE_UP, bx, by, HL_MAIN_BUTTON);
    EXPECT_EQ(1, counter.clicks) << "a detached handler hears nothing";
}

TEST_F(LiteTest, WheelScrollsATallPageAndTimersGoToHandlers)
{
    std::string tall = "<html><body style='margin:0'><div style='height:2000px;background:#ff0000'></div>"
                       "<div style='height:100px;background:#00ff00'></div></body></html>";
    ASSERT_TRUE(folder.Write(L"tall.html", tall));
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"tall.html").c_str()));
    HTMLiteMeasure(host.hLite, 200, 100);
    // The page is 2100 pixels high and the view 100, which leaves 2000 to scroll. 200 steps reach
    // the end if each moves at least 10 pixels; further steps must leave the page at its end.
    for (int i = 0; i < 200; ++i) {
        HL_MOUSE_PARAMS p = {};
        p.cmd = HL_MOUSE_WHEEL;
        p.pos_document = {198, 50};
        // For the wheel this field carries the turn instead of buttons. A negative turn scrolls
        // down, and the cast keeps its bits: -120 becomes 0xFFFFFF88.
        p.button_state = static_cast<UINT>(-WHEEL_DELTA);
        BOOL handled = FALSE;
        HTMLiteTraverseUIEvent(host.hLite, HL_GROUP_MOUSE, &p, &handled);
    }
    Dib dib(200, 100, 0);
    HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 0, 0, 200, 100);
    // At the end the view shows page rows 2000 to 2099, exactly the green block, so row 50 is page
    // row 2050.
    EXPECT_EQ(0xFF00FF00u, dib.Pixel(100, 50)) << "scrolled to the end";

    struct TimerHandler : htmlayout::event_handler {
        UINT_PTR last = 0;
        BOOL handle_timer(HELEMENT, HL_TIMER_PARAMS& p) override
        {
            last = p.timerId;
            return TRUE;
        }
    } timers;
    HELEMENT root = nullptr;
    HTMLiteGetRootElement(host.hLite, &root);
    HTMLayoutAttachEventHandlerEx(root, &htmlayout::event_handler::element_proc, &timers, HL_GROUP_TIMER);
    HL_TIMER_PARAMS t = {2};
    BOOL handled = FALSE;
    // The timer id 2 differs from the handler's initial 0, so finding it there proves that the
    // event arrived with its data.
    EXPECT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteTraverseUIEvent(host.hLite, HL_GROUP_TIMER, &t, &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(2u, timers.last);
    HTMLayoutDetachEventHandler(root, &htmlayout::event_handler::element_proc, &timers);
}

TEST_F(LiteTest, HostAnswersDataRequestsAndRefreshesAreReported)
{
    std::vector<unsigned char> png = HtmlTest::MakePng(4, 4, 0xFF00FF00);
    // Set before loading, since the engine may ask for pictures as soon as it reads the page.
    host.answer = png;
    ASSERT_TRUE(folder.Write(L"res.html",
                             "<html><body style='margin:0'><img src='res:green.png' width=20 height=20>"
                             "<img src='http://example.invalid/x.png' width=20 height=20></body></html>"));
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"res.html").c_str()));
    HTMLiteMeasure(host.hLite, 100, 50);
    Dib dib(100, 50, 0);
    HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 0, 0, 100, 50);
    EXPECT_EQ(0xFF00FF00u, dib.Pixel(10, 10)) << "the host's bytes were used";
    // The second picture starts right after the first, at column 20, so column 30 is its middle.
    // Green here would mean it was given the first one's bytes.
    EXPECT_NE(0xFF00FF00u, dib.Pixel(30, 10)) << "nothing is fetched from the network";
    // One request for each picture: measuring and drawing must not ask again, not even for the one
    // that got no answer.
    EXPECT_EQ(2u, host.requested.size());
    ASSERT_FALSE(host.codes.empty());
    EXPECT_NE(host.codes.end(), std::find(host.codes.begin(), host.codes.end(), HL_NOTIFY_DOCUMENT_COMPLETE));
    EXPECT_NE(host.codes.end(), std::find(host.codes.begin(), host.codes.end(), HL_NOTIFY_REFRESH_AREA));
}

TEST_F(LiteTest, FailuresAreReportedNotCrashed)
{
    Dib dib(50, 50, kFill);
    EXPECT_EQ(static_cast<UINT>(HL_LITE_INVALID_STATE), HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 0, 0, 50, 50))
        << "nothing loaded yet";
    // A refused call must leave the bitmap as it was.
    EXPECT_EQ(0, dib.CountNot(0, 0, 50, 50, kFill));
    EXPECT_EQ(static_cast<UINT>(HL_LITE_FILE_NOT_FOUND),
              HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"missing.html").c_str()));
    EXPECT_EQ(static_cast<UINT>(HL_LITE_INVALID_PARAMETER), HTMLiteLoadHtmlFromFile(host.hLite, L""));
    // Starts as a non-null value so that the null found below must have been written by the
    // failing call.
    HELEMENT root = reinterpret_cast<HELEMENT>(1);
    EXPECT_NE(static_cast<UINT>(HL_LITE_OK), HTMLiteGetRootElement(host.hLite, &root));
    EXPECT_EQ(nullptr, root);
    ASSERT_TRUE(folder.Write(L"empty.html", ""));
    EXPECT_NE(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"empty.html").c_str()));

    // The address of a real object that is no engine instance: the engine has to recognise its own
    // handles instead of following whatever it is given.
    HTMLITE bogus = reinterpret_cast<HTMLITE>(&dib);
    EXPECT_EQ(static_cast<UINT>(HL_LITE_INVALID_HANDLE), HTMLiteMeasure(bogus, 10, 10));
    EXPECT_EQ(static_cast<UINT>(HL_LITE_INVALID_HANDLE), HTMLiteDestroyInstance(bogus));
    HTMLITE second = HTMLiteCreateInstance();
    EXPECT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteDestroyInstance(second));
    EXPECT_EQ(static_cast<UINT>(HL_LITE_INVALID_HANDLE), HTMLiteDestroyInstance(second)) << "destroyed twice";

    // CreateBitmap makes a device-dependent bitmap, whose pixels cannot be reached through a
    // pointer as those of a DIB section can.
    HBITMAP ddb = CreateBitmap(10, 10, 1, 32, nullptr);
    ASSERT_TRUE(folder.Write(L"ok.html", "<p>x</p>"));
    // A page is loaded first, because otherwise the render call could be refused for having no
    // page and not for its bitmap.
    HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"ok.html").c_str());
    EXPECT_EQ(static_cast<UINT>(HL_LITE_INVALID_PARAMETER), HTMLiteRenderOnBitmap(host.hLite, ddb, 0, 0, 10, 10))
        << "not a DIB section";
    DeleteObject(ddb);
}

TEST_F(LiteTest, PageTopLandsOnTheBitmapsTopRowWhateverItsRowOrder)
{
    ASSERT_TRUE(folder.Write(L"mark.html",
                             "<html><body style='margin:0'>"
                             "<div style='height:10px;background:#ff0000'></div>"
                             "<div style='height:90px;background:#00ff00'></div></body></html>"));
    ASSERT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteLoadHtmlFromFile(host.hLite, folder.File(L"mark.html").c_str()));
    HTMLiteMeasure(host.hLite, 100, 100);
    struct Case {
        Dib::Rows rows;
        bool selectedIntoDc; // hosts often keep their bitmap in a memory DC while the engine draws
    };
    // The expected colours are the same for all four cases, as Pixel counts rows from the top in
    // either row order.
    for (const Case& c : {Case{Dib::Rows::BottomUp, false}, Case{Dib::Rows::TopDown, false},
                          Case{Dib::Rows::BottomUp, true}, Case{Dib::Rows::TopDown, true}}) {
        SCOPED_TRACE(testing::Message() << "top-down " << (c.rows == Dib::Rows::TopDown) << ", in a DC "
                                        << c.selectedIntoDc);
        Dib dib(100, 100, kFill, c.rows);
        HDC memory = CreateCompatibleDC(nullptr);
        // Windows lets a bitmap be selected into only one device context at a time, so in these
        // cases the engine cannot select the host's bitmap into one of its own.
        HGDIOBJ previous = c.selectedIntoDc ? SelectObject(memory, dib.Handle()) : nullptr;
        // Drawn without the left and right columns, where the corners must keep their colour.
        EXPECT_EQ(static_cast<UINT>(HL_LITE_OK), HTMLiteRenderOnBitmap(host.hLite, dib.Handle(), 10, 0, 80, 100));
        // The bitmap is taken out before the context is deleted and before the Dib object goes at
        // the end of the round.
        if (previous)
            SelectObject(memory, previous);
        DeleteDC(memory);
        EXPECT_EQ(0xFFFF0000u, dib.Pixel(50, 2)) << "the red mark is at the top";
        EXPECT_EQ(0xFF00FF00u, dib.Pixel(50, 97)) << "the green block is at the bottom";
        // The drawn area covers columns 10 to 89 over the full height, so columns 0 and 99 lie
        // outside it in each row.
        for (int x : {0, 99})
            for (int y : {0, 99})
                EXPECT_EQ(kFill, dib.Pixel(x, y)) << "corner " << x << "," << y << " untouched";
    }
}
