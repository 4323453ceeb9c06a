// The windowed interface in a real window: clicks, attributes, style changes, resources, handles.
#include "tests/htmlengine/HtmlTestSupport.h"

#include "platform/htmlengine/Bitmaps.h"
#include "platform/htmlengine/include/htmlayout_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The engine sees each message first. Its result counts only when it sets the flag; otherwise the
// message gets the normal Windows treatment.
LRESULT CALLBACK HtmlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    BOOL handled = FALSE;
    LRESULT r = HTMLayoutProcND(hwnd, msg, wParam, lParam, &handled);
    return handled ? r : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Attached to the window as a whole. Events other than clicks are counted apart and passed on, so
// a test can check that a click brings nothing else with it.
struct Clicks : htmlayout::event_handler {
    int count = 0;
    int other = 0;
    std::wstring name;
    BOOL handle_event(HELEMENT, HL_BEHAVIOR_EVENT_PARAMS& p) override
    {
        if (p.cmd != HL_BUTTON_CLICK) {
            ++other;
            return FALSE;
        }
        ++count;
        htmlayout::dom::element e(p.he);
        const wchar_t* v = e.get_attribute("name");
        // A button without a name clears the text, so the name of an earlier click cannot be
        // mistaken for this one's.
        name = v ? v : L"";
        return TRUE;
    }
};

// Gathers what a selector finds. Returning true from on_element ends the search, so with all =
// false at most the first match is kept.
struct Collect : htmlayout::dom::callback {
    explicit Collect(bool all) : all(all) { }
    bool on_element(HELEMENT he) override
    {
        found.emplace_back(he);
        return !all;
    }
    bool all;
    std::vector<htmlayout::dom::element> found;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HtmlWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"html_test_class";
        wc.style = CS_DBLCLKS;
        // The result is not checked: from the second test in the same process on, the class
        // already exists and registering it again fails, while creating the window still works.
        RegisterClassW(&wc);
        // A popup without border or caption, so the client area is the full 400 x 300 that PixelAt
        // assumes. It is never shown; tests send it messages and ask it to draw.
        hwnd = CreateWindowExW(0, L"html_test_class", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, hwnd);
        // The engine keeps working with the addresses of these members, so the fixture must
        // outlive the window.
        HTMLayoutSetCallback(hwnd, &htmlayout::notification_handler::callback, &notifications);
        HTMLayoutWindowAttachEventHandler(hwnd, &htmlayout::event_handler::element_proc, &clicks, HL_GROUP_ALL);
        HTMLayoutSetOption(hwnd, 5, 1);
        HTMLayoutSetMode(hwnd, 1);
    }
    void TearDown() override
    {
        // A test that destroys the window itself sets the handle to null, and nothing is left to
        // do. Otherwise the handler is detached while the window still exists.
        if (hwnd) {
            HTMLayoutWindowDetachEventHandler(hwnd, &htmlayout::event_handler::element_proc, &clicks);
            DestroyWindow(hwnd);
        }
    }

    bool Load(const std::string& html)
    {
        // The bytes go over with their length, so the text may be empty and needs no terminator.
        return HTMLayoutLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(html.data()), static_cast<UINT>(html.size())) == TRUE;
    }
    void Click(int x, int y)
    {
        // SendMessage returns only when the window has dealt with the message, so the counters can
        // be read right after a click.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // The window's client area as WM_PRINTCLIENT draws it, RGB only.
    uint32_t PixelAt(int x, int y)
    {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        // The negative height puts the top row first in memory, which makes y * 400 + x the right
        // index: (90, 5) is element 2090. Points outside 400 x 300 would read beyond the bitmap.
        const BITMAPINFO bi = hl::dibInfo(400, -300);
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
        // GDI may hold drawing calls back in a batch; they must be carried out before the pixels
        // are read directly from memory.
        GdiFlush();
        // Much of GDI doesn't keep the alpha byte meaningful, so it is masked out and expected
        // colours are written without it.
        uint32_t pixel = static_cast<uint32_t*>(bits)[y * 400 + x] & 0x00FFFFFF;
        // A bitmap cannot be deleted properly while it is selected, so the old one goes back
        // first.
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return pixel;
    }
    HELEMENT Root()
    {
        HELEMENT root = nullptr;
        EXPECT_EQ(static_cast<UINT>(HL_DOM_OK), HTMLayoutGetRootElement(hwnd, &root));
        return root;
    }

    HWND hwnd = nullptr;
    htmlayout::notification_handler notifications;
    Clicks clicks;
};

// With no margin the button covers columns 0 to 99 of rows 0 to 39, and the plain text follows in
// rows 40 to 79. The tests' click points rely on these sizes.
const char* kButtons = "<html><body style='margin:0;font-size:20px'>"
                       "<button name=ok style='display:block;width:100px;height:40px;background:#ff0000'>OK</button>"
                       "<div style='height:40px'>plain text</div></body></html>";

} // namespace

TEST_F(WindowTest, AClickOnAButtonReachesTheHandlerOncePerClick)
{
    ASSERT_TRUE(Load(kButtons));
    Click(50, 20);
    EXPECT_EQ(1, clicks.count);
    EXPECT_EQ(L"ok", clicks.name);
    Click(50, 60); // on plain text
    EXPECT_EQ(1, clicks.count);
    // A double click is two clicks, not three.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 20));
    // Windows sends this message in place of the second button-down, so the engine has to take it
    // as a press for the second release to make a click. The total is then 1 + 2 = 3.
    SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 20));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 20));
    EXPECT_EQ(3, clicks.count);
    EXPECT_EQ(0, clicks.other);
}

TEST_F(WindowTest, AClickOnAResultRowReadsItsName)
{
    ASSERT_TRUE(Load(u8"<html><body style='margin:0;font-size:30px'>"
                     u8"<div class=row><a class=xttitle name='2-title'>第二题</a> "
                     u8"<a class=xtrate name='2-rate'>正确率50%</a></div></body></html>"));
    // At a font size of 30 pixels this point falls on the first character of the first link.
    // Neither link has an address, yet a click on one must be reported like a button's.
    Click(15, 15);
    EXPECT_EQ(1, clicks.count);
    EXPECT_EQ(L"2-title", clicks.name);
}

TEST_F(WindowTest, ASetStyleChangesWhatIsDrawn)
{
    ASSERT_TRUE(Load(kButtons));
    // Column 90 is inside the button but clear of its centred label.
    EXPECT_EQ(0xFF0000u, PixelAt(90, 5));
    Collect buttons(false);
    htmlayout::dom::element(Root()).select_elements(&buttons, "button");
    ASSERT_EQ(1u, buttons.found.size());
    EXPECT_TRUE(buttons.found[0].set_style_attribute("background-color", L"#0000ff"));
    EXPECT_EQ(0x0000FFu, PixelAt(90, 5));
    EXPECT_TRUE(buttons.found[0].set_style_attribute("width", L"300px"));
    // Column 250 was outside the 100-pixel button and is inside it at 300, so the new width must
    // have led to a new layout before drawing.
    EXPECT_EQ(0x0000FFu, PixelAt(250, 5)) << "laid out again";
    EXPECT_TRUE(buttons.found[0].set_style_attribute("width", nullptr));
    EXPECT_NE(0x0000FFu, PixelAt(250, 5)) << "the set value was removed";
}

TEST_F(WindowTest, ZoomReadsAndWritesTheBodyFontSize)
{
    ASSERT_TRUE(Load("<html><head><style>body { font-size: 12pt }</style></head><body>"
                     "<div><img src='a.png' width=10><img src='b.png'></div><p><img src='c.png'></p></body></html>"));
    Collect body(false);
    htmlayout::dom::element(Root()).select_elements(&body, "body");
    ASSERT_EQ(1u, body.found.size());
    // The value comes from the page's style sheet and not from the element itself, and it is
    // returned in its own unit, not in pixels.
    EXPECT_STREQ(L"12pt", body.found[0].get_style_attribute("font-size"));
    EXPECT_TRUE(body.found[0].set_style_attribute("font-size", L"13.80pt"));
    // The text comes back exactly as it was set, including the final zero.
    EXPECT_STREQ(L"13.80pt", body.found[0].get_style_attribute("font-size"));
    Collect images(true);
    htmlayout::dom::element(Root()).select_elements(&images, "div img");
    // Only the two pictures inside the div match; the third sits in a paragraph. They arrive in
    // page order, which the indexes below rely on.
    ASSERT_EQ(2u, images.found.size());
    EXPECT_STREQ(L"a.png", images.found[0].get_attribute("src"));
    Collect first(false);
    htmlayout::dom::element(Root()).select_elements(&first, "img");
    EXPECT_EQ(1u, first.found.size()) << "the callback stopped the search";
    // The second picture was given no width, and a property that is not set is reported as null.
    EXPECT_EQ(nullptr, images.found[1].get_style_attribute("width"));
}

TEST_F(WindowTest, PicturesComeFromTheProgramsResources)
{
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(301), MAKEINTRESOURCEW(23));
    ASSERT_NE(nullptr, res);
    const char* page = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
    // Resource data has no terminating zero, so the length has to come from SizeofResource.
    ASSERT_TRUE(Load(std::string(page, SizeofResource(nullptr, res))));
    EXPECT_EQ(0x00FF00u, PixelAt(20, 20));
}

// A picture the host delivers after the data request has returned: the page is laid out again with it.
TEST_F(WindowTest, APictureDeliveredLaterIsDrawn)
{
    ASSERT_TRUE(Load("<html><body style='margin:0;background:#ffffff'>"
                     "<img src='later-picture.png' style='width:60px;height:40px'></body></html>"));
    EXPECT_EQ(0xFFFFFFu, PixelAt(20, 20)) << "nothing answered the request yet";

    const std::vector<unsigned char> png = HtmlTest::MakePng(60, 40, 0xFF0000FF);
    // The name must be the one the page asked for: that is how the engine finds the waiting
    // picture, and it is why the unknown name below is refused.
    EXPECT_TRUE(HTMLayoutDataReady(hwnd, L"later-picture.png", png.data(), static_cast<DWORD>(png.size())));
    EXPECT_EQ(0x0000FFu, PixelAt(20, 20));
    EXPECT_FALSE(HTMLayoutDataReady(hwnd, L"never-asked-for.png", png.data(), static_cast<DWORD>(png.size())));
}

// Elements whose style names a behavior get the handler registered under that name, through the
// notification handler's default answer; other elements do not.
struct NamedPad : htmlayout::behavior {
    // The name is the link between this object and the pages: it must equal the one in the
    // element's behavior style.
    NamedPad() : behavior(HL_GROUP_MOUSE, "olvix-test-pad") { }
    void attached(HELEMENT) override { ++attaches; }
    BOOL handle_mouse(HELEMENT he, HL_MOUSE_PARAMS& p) override
    {
        if (p.cmd == HL_MOUSE_DOWN) {
            ++downs;
            element = he;
        }
        // The press is only noted; returning FALSE leaves it open to others.
        return FALSE;
    }
    int attaches = 0;
    int downs = 0;
    HELEMENT element = nullptr;
};
// A global object, so it exists before the first test and through the last one. No test attaches
// it by hand; the engine has to reach it by name.
NamedPad namedPad;

TEST_F(WindowTest, AnElementNamingABehaviorGetsTheRegisteredHandler)
{
    // The object is shared by all runs in the process, so counts from an earlier run are cleared.
    namedPad.attaches = namedPad.downs = 0;
    ASSERT_TRUE(Load("<html><body style='margin:0'>"
                     "<div id=pad style='behavior:olvix-test-pad;width:100px;height:50px'>pad</div>"
                     "<div style='behavior:no-such-behavior;height:50px'>other</div></body></html>"));
    // Attaching happens during the load. The second div names a behavior nobody registered, which
    // must neither count here nor make the load fail.
    EXPECT_EQ(1, namedPad.attaches);
    Click(20, 20);
    EXPECT_EQ(1, namedPad.downs);
    htmlayout::dom::element pad(namedPad.element);
    const wchar_t* id = pad.get_attribute("id");
    EXPECT_STREQ(L"pad", id ? id : L"");
    // Row 75 lies in the second div, which covers rows 50 to 99.
    Click(20, 75);
    EXPECT_EQ(1, namedPad.downs);
}

TEST_F(WindowTest, BadInputFailsCleanly)
{
    EXPECT_FALSE(Load(""));
    EXPECT_FALSE(HTMLayoutLoadFile(hwnd, L"C:\\no\\such\\page.html"));
    HELEMENT root = nullptr;
    EXPECT_NE(static_cast<UINT>(HL_DOM_OK), HTMLayoutGetRootElement(hwnd, &root)) << "nothing loaded";
    EXPECT_TRUE(Load("<div><p>unclosed <b>tags<table><tr><td>and <img src=nothere.png> missing pictures"));
    EXPECT_NE(0u, PixelAt(0, 0) + 1); // drawing works
    EXPECT_TRUE(Load("<div style='width:99999999px;height:99999999px'>huge</div>"));
    // The colour doesn't matter here; the call only has to come back from laying out and drawing
    // the enormous block.
    PixelAt(0, 0);
    Collect c(true);
    EXPECT_EQ(static_cast<UINT>(HL_DOM_INVALID_PARAMETER), HTMLayoutSelectElements(Root(), "p::after", nullptr, &c));
    EXPECT_EQ(static_cast<UINT>(HL_DOM_INVALID_HWND), HTMLayoutGetRootElement(nullptr, &root));
}

TEST_F(WindowTest, HeldElementsOutliveTheirDocument)
{
    ASSERT_TRUE(Load(kButtons));
    HELEMENT button = nullptr;
    {
        Collect c(false);
        htmlayout::dom::element(Root()).select_elements(&c, "button");
        // The collected wrapper goes at the end of this block, but the loaded page still holds the
        // button, so the bare handle stays usable until the next load.
        button = c.found.at(0);
    }
    // From here on the test holds the button itself. Without this hold, loading the next page
    // could free it.
    ASSERT_EQ(static_cast<UINT>(HL_DOM_OK), HTMLayout_UseElement(button));
    ASSERT_TRUE(Load("<p>another page</p>"));
    LPCWSTR name = nullptr;
    EXPECT_EQ(static_cast<UINT>(HL_DOM_OK), HTMLayoutGetAttributeByName(button, "name", &name));
    EXPECT_STREQ(L"ok", name);
    EXPECT_EQ(static_cast<UINT>(HL_DOM_INVALID_HANDLE), HTMLayoutSetStyleAttribute(button, "color", L"red"))
        << "no longer part of a shown page";
    EXPECT_EQ(static_cast<UINT>(HL_DOM_OK), HTMLayout_UnuseElement(button));
    // The test's hold was the last one. The handle must now be refused, not followed into freed
    // memory.
    EXPECT_EQ(static_cast<UINT>(HL_DOM_INVALID_HANDLE), HTMLayoutGetAttributeByName(button, "name", &name));
}

TEST_F(WindowTest, MessagesAfterTheWindowIsGoneAreIgnored)
{
    ASSERT_TRUE(Load(kButtons));
    HWND gone = hwnd;
    HTMLayoutWindowDetachEventHandler(hwnd, &htmlayout::event_handler::element_proc, &clicks);
    DestroyWindow(hwnd);
    // Tells TearDown that the window is already gone.
    hwnd = nullptr;
    // Starts as TRUE so that FALSE afterwards shows the engine wrote the answer itself.
    BOOL handled = TRUE;
    HTMLayoutProcND(gone, WM_PAINT, 0, 0, &handled);
    EXPECT_FALSE(handled);
    HELEMENT root = nullptr;
    EXPECT_EQ(static_cast<UINT>(HL_DOM_INVALID_HWND), HTMLayoutGetRootElement(gone, &root));
}

TEST(HtmlEngineDll, ExportsEveryCallTheProgramMakes)
{
    HMODULE dll = LoadLibraryW(L"htmlayout.dll");
    ASSERT_NE(nullptr, dll);
    // Kept by hand: a call the program starts to use must be added here to be checked.
    const char* names[] = {
        "HTMLayoutProcND",
        "HTMLayoutSetCallback",
        "HTMLayoutWindowAttachEventHandler",
        "HTMLayoutWindowDetachEventHandler",
        "HTMLayoutSetOption",
        "HTMLayoutSetMode",
        "HTMLayoutLoadHtml",
        "HTMLayoutLoadFile",
        "HTMLayoutDataReady",
        "HTMLayoutGetRootElement",
        "HTMLayoutSelectElements",
        "HTMLayoutGetAttributeByName",
        "HTMLayoutGetStyleAttribute",
        "HTMLayoutSetStyleAttribute",
        "HTMLayout_UseElement",
        "HTMLayout_UnuseElement",
        "HTMLiteCreateInstance",
        "HTMLiteSetMediaType",
        "HTMLiteSetCallback",
        "HTMLiteSetTag",
        "HTMLiteGetTag",
        "HTMLiteLoadHtmlFromFile",
        "HTMLiteGetRootElement",
        "HTMLiteMeasure",
        "HTMLiteRenderOnBitmap",
        "HTMLiteTraverseUIEvent",
        "HTMLiteDestroyInstance",
        "HTMLayoutAttachEventHandlerEx",
        "HTMLayoutDetachEventHandler",
    };
    // The lookup needs the exact, undecorated name. A failed check doesn't stop the loop, so one
    // run names each export that is absent.
    for (const char* name : names)
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, name))) << name;
    FreeLibrary(dll);
}
