/*
 * Creates real dialogs with the theme manager enabled and checks the CSkinWnd frame that each of
 * them receives, from its buttons and hit tests to its painting, shadow and caption. A test
 * enables the manager before it creates a dialog, then fetches the frame through FrameOf. Mouse
 * input is simulated by sending non-client messages, with points worked out from the frame's own
 * rectangles. Painting is mostly checked by letting the frame draw on an in-memory surface and
 * reading pixels back; the title test reads the window itself.
 */
#include "SkinTestSupport.h"

#include "foundation/AppInfo.h"
#include "skin/SkinConfig.h"
#include "skin/SkinWnd.h"
#include "skin/StyleSetting.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <string>
#include <vector>

using SkinLib::CNcSysButton;
using SkinLib::CSkinWnd;
using SkinTest::CreateTestDialog;
using SkinTest::NoShadowDialogProc;

namespace {

// Gives null when the window has no skin object or one that is not a CSkinWnd, so callers test the
// result before using it.
CSkinWnd* FrameOf(HWND dialog)
{
    SkinLib::CWndStyleSetting setting(dialog);
    return dynamic_cast<CSkinWnd*>(setting.GetSkinObject());
}

POINT Centre(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The frame's rectangles are relative to the window's corner, while WM_NCHITTEST and the
// non-client button messages carry screen coordinates in lParam. MAKELPARAM keeps the low 16 bits
// of each.
LPARAM ScreenPoint(HWND wnd, POINT inWindow)
{
    const POINT screen = SkinTest::WindowPointToScreen(wnd, inWindow.x, inWindow.y);
    return MAKELPARAM(screen.x, screen.y);
}

LRESULT HitTest(HWND wnd, POINT inWindow)
{
    return ::SendMessageW(wnd, WM_NCHITTEST, 0, ScreenPoint(wnd, inWindow));
}

// The button stays owned by the frame's list: the caller must not delete it, and must not use it
// once the list lets it go. Null means the frame has no button of that kind.
const CNcSysButton* ButtonOfKind(CSkinWnd* frame, int kind)
{
    for (const auto& button : frame->GetSysButtons()) {
        if (button->m_kind == kind)
            return button.get();
    }
    return nullptr;
}

// Sends press and release straight to the window, so the real mouse cursor plays no part. Both go
// to the same point, the button's centre.
void ClickButton(HWND dialog, const CNcSysButton* button, UINT hitCode, DWORD holdMs)
{
    const LPARAM point = ScreenPoint(dialog, Centre(button->m_rect));
    ::SendMessageW(dialog, WM_NCLBUTTONDOWN, hitCode, point);
    const DWORD start = ::GetTickCount();
    // Pumping instead of sleeping keeps the dialog handling messages during the hold. The unsigned
    // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    // The extra second is the limit for giving up.
    if (holdMs > 0)
        FrameworkTest::PumpUntil([&] { return ::GetTickCount() - start >= holdMs; }, holdMs + 1000);
    ::SendMessageW(dialog, WM_NCLBUTTONUP, hitCode, point);
    // Lets anything the release has posted run before the caller looks at the window.
    FrameworkTest::PumpMessages();
}

// Turns the caption off the whole window for dragging during WM_INITDIALOG.
INT_PTR CALLBACK DragAnywhereProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame is already attached when WM_INITDIALOG arrives, so dialog code can adjust it
    // there.
    if (message == WM_INITDIALOG) {
        if (CSkinWnd* frame = FrameOf(wnd))
            frame->m_dragAnywhere = 1;
    }
    // Passing the message on also turns the shadow off and brings in the closing behaviour.
    return NoShadowDialogProc(wnd, message, wParam, lParam);
}

// Gives the frame the sprite of the scroll bars (256 x 48) as its back image during WM_INITDIALOG.
INT_PTR CALLBACK BackImageProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (CSkinWnd* frame = FrameOf(wnd))
            frame->SetBackImage(SkinLib::CSkinConfig::GetInstance()->GetImagePath(SkinLib::kImageScrollBack));
    }
    return NoShadowDialogProc(wnd, message, wParam, lParam);
}

} // namespace

// The template's size gives way to the image's, and the window can no longer be resized or
// maximised. The dialog asks for WS_THICKFRAME and WS_MAXIMIZEBOX so that their removal can be
// seen.
TEST(SkinWndTest, BackImageSetDuringInitDialogSizesTheWindow)
{
    SkinTest::EnabledManager();
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, nullptr, 0,
                                   BackImageProc);
    ASSERT_NE(nullptr, FrameOf(dialog));
    RECT window = {};
    ::GetWindowRect(dialog, &window);
    EXPECT_EQ(256, window.right - window.left);
    EXPECT_EQ(48, window.bottom - window.top);
    EXPECT_EQ(0, ::GetWindowLongW(dialog, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX)) << "not resizable";
    // The maximise button went with its style bit, which leaves the close button.
    EXPECT_EQ(1u, FrameOf(dialog)->GetSysButtons().size());
    ::DestroyWindow(dialog);
}

TEST(SkinWndTest, CaptionButtonsFollowTheWindowStyle)
{
    SkinTest::EnabledManager();
    struct Case {
        DWORD style;
        std::vector<int> kinds;
    };
    // Kinds are listed from right to left. The fourth style lacks WS_SYSMENU and still gets a
    // close button, while a window without a caption gets no buttons.
    const Case cases[] = {
        {WS_POPUP | WS_CAPTION | WS_SYSMENU, {CNcSysButton::kClose}},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, {CNcSysButton::kClose, CNcSysButton::kMinimize}},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX, {CNcSysButton::kClose, CNcSysButton::kMaxRestore}},
        {WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         {CNcSysButton::kClose, CNcSysButton::kMaxRestore, CNcSysButton::kMinimize}},
        {WS_POPUP, {}},
    };
    for (const Case& test : cases) {
        HWND dialog = CreateTestDialog(test.style, nullptr, 0, NoShadowDialogProc);
        CSkinWnd* frame = FrameOf(dialog);
        ASSERT_NE(nullptr, frame);
        std::vector<int> kinds;
        // Starts at the largest int so that the first button passes the comparison.
        int right = INT_MAX;
        for (const auto& button : frame->GetSysButtons()) {
            kinds.push_back(button->m_kind);
            // Right-most first, each left of the one before.
            EXPECT_LT(button->m_rect.right, right);
            // The next button must end before this edge. A RECT's right side is exclusive, so the
            // strict comparison asks for at least one free pixel: if this button starts at 170,
            // the next may end at 169 at most.
            right = button->m_rect.left;
        }
        EXPECT_EQ(test.kinds, kinds) << std::hex << test.style;
        ::DestroyWindow(dialog);
    }
}

TEST(SkinWndTest, FrameTakesTheSkinsMetricsAndHitTests)
{
    SkinTest::EnabledManager();
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, nullptr, 0, NoShadowDialogProc);
    CSkinWnd* frame = FrameOf(dialog);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(38, frame->m_captionHeight);
    EXPECT_EQ(1, frame->m_borderWidth);
    EXPECT_EQ(0, frame->m_cornerRadius);
    EXPECT_EQ(0xFF08ADDAu, frame->m_captionColorStart);

    // The client area starts under the caption, inside a one-pixel border.
    RECT window = {};
    ::GetWindowRect(dialog, &window);
    POINT client = {0, 0};
    ::ClientToScreen(dialog, &client);
    EXPECT_EQ(38, client.y - window.top);
    EXPECT_EQ(1, client.x - window.left);
    RECT clientRect = {};
    ::GetClientRect(dialog, &clientRect);
    // The caption takes the place of a top border, so one border pixel comes off the height, at
    // the bottom. A window 200 high leaves 200 - 38 - 1 = 161.
    EXPECT_EQ(window.bottom - window.top - 38 - 1, clientRect.bottom);

    const CNcSysButton* close = ButtonOfKind(frame, CNcSysButton::kClose);
    const CNcSysButton* minimize = ButtonOfKind(frame, CNcSysButton::kMinimize);
    ASSERT_NE(nullptr, close);
    ASSERT_NE(nullptr, minimize);
    EXPECT_EQ(HTCLOSE, HitTest(dialog, Centre(close->m_rect)));
    EXPECT_EQ(HTMINBUTTON, HitTest(dialog, Centre(minimize->m_rect)));
    EXPECT_EQ(HTCAPTION, HitTest(dialog, Centre(frame->GetCaptionRect())));
    // Row 60 lies well below the 38 rows of the caption.
    EXPECT_EQ(HTCLIENT, HitTest(dialog, POINT{(window.right - window.left) / 2, 60}));
    ::DestroyWindow(dialog);

    // A caption-less dialog that drags anywhere answers HTCAPTION even in its client area, unless its
    // skin is switched off.
    HWND plain = CreateTestDialog(WS_POPUP, nullptr, 0, DragAnywhereProc);
    ASSERT_NE(nullptr, FrameOf(plain));
    EXPECT_TRUE(FrameOf(plain)->GetSysButtons().empty());
    EXPECT_EQ(HTCAPTION, HitTest(plain, POINT{50, 50}));
    SkinLib::CWndStyleSetting setting(plain);
    setting.EnableSkin(FALSE);
    EXPECT_EQ(HTCLIENT, HitTest(plain, POINT{50, 50}));
    // Switching the skin back on restores dragging without setting m_dragAnywhere again, so the
    // frame has kept its settings.
    setting.EnableSkin(TRUE);
    EXPECT_EQ(HTCAPTION, HitTest(plain, POINT{50, 50}));
    ::DestroyWindow(plain);
}

TEST(SkinWndTest, CaptionButtonsMinimiseAndClose)
{
    SkinTest::EnabledManager();
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, nullptr, 0, NoShadowDialogProc);
    CSkinWnd* frame = FrameOf(dialog);
    ASSERT_NE(nullptr, frame);
    ClickButton(dialog, ButtonOfKind(frame, CNcSysButton::kMinimize), HTMINBUTTON, 0);
    EXPECT_TRUE(::IsIconic(dialog));
    ::ShowWindow(dialog, SW_HIDE);
    ::SendMessageW(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
    ::ShowWindow(dialog, SW_HIDE);

    // A press held past 500 ms does nothing on release; a quick click closes.
    ClickButton(dialog, ButtonOfKind(frame, CNcSysButton::kClose), HTCLOSE, 650);
    EXPECT_TRUE(::IsWindow(dialog));
    // This second click also shows that the expired press left the button usable.
    ClickButton(dialog, ButtonOfKind(frame, CNcSysButton::kClose), HTCLOSE, 0);
    // The window may go away only after further messages, so the test pumps for up to two seconds.
    // `frame` must not be used from here on.
    FrameworkTest::PumpUntil([&] { return !::IsWindow(dialog); }, 2000);
    EXPECT_FALSE(::IsWindow(dialog));
}

TEST(SkinWndTest, FramePaintsFromTheSkinsImagesAndColours)
{
    SkinTest::EnabledManager();
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, 0, NoShadowDialogProc);
    CSkinWnd* frame = FrameOf(dialog);
    ASSERT_NE(nullptr, frame);
    RECT window = {};
    ::GetWindowRect(dialog, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;

    // The surface starts out black, which matches none of the colours expected below, so a spot
    // left unpainted fails.
    DrawingTest::Surface surface(width, height, 0xFF000000);
    Win32xx::CDC dc(surface.Dc());
    frame->PaintFrame(&dc);
    // The device context belongs to the surface; detaching ends the wrapper's hold on it before
    // the wrapper goes out of scope.
    dc.Detach();
    // The caption band in its colour, the caption border around it, the frame border below.
    EXPECT_EQ(0x08ADDAu, DrawingTest::Rgb(surface.At(frame->GetCaptionRect().left + 2, 4)));
    // Column 0 is border all the way down: row 10 is beside the caption and has the caption
    // border's colour, row 60 is below it and has the frame's.
    EXPECT_EQ(0x52C5E2u, DrawingTest::Rgb(surface.At(0, 10)));
    EXPECT_EQ(0xF2F2F1u, DrawingTest::Rgb(surface.At(width / 2, height - 1)));
    EXPECT_EQ(0xF2F2F1u, DrawingTest::Rgb(surface.At(0, 60)));
    // The close button's normal frame: a white cross on the caption, transparent around it.
    const CNcSysButton* close = ButtonOfKind(frame, CNcSysButton::kClose);
    ASSERT_NE(nullptr, close);
    const POINT centre = Centre(close->m_rect);
    // The mask keeps the blue channel. The caption's own blue is 0xDA, below the limit of 0xE0, so
    // a cross that wasn't drawn would fail here.
    EXPECT_GE(DrawingTest::Rgb(surface.At(centre.x, centre.y)) & 0xFF, 0xE0u);
    EXPECT_EQ(0x08ADDAu, DrawingTest::Rgb(surface.At(close->m_rect.left + 1, close->m_rect.top + 1)));
    // The logo (the dialog has no icon): a white dot in its middle.
    const CSkinWnd& layout = *frame;
    EXPECT_GT(layout.m_logoWidth, 0);
    EXPECT_GE(DrawingTest::Rgb(
                  surface.At(layout.m_logoX + layout.m_logoWidth / 2, layout.m_logoY + layout.m_logoHeight / 2)) &
                  0xFF,
              0xE0u);

    // The client background in the skin's client colour.
    RECT client = {};
    ::GetClientRect(dialog, &client);
    DrawingTest::Surface clientSurface(client.right, client.bottom, 0xFF000000);
    Win32xx::CDC clientDc(clientSurface.Dc());
    EXPECT_TRUE(frame->OnEraseBkgnd(&clientDc));
    clientDc.Detach();
    EXPECT_EQ(0xEDEDEDu, DrawingTest::Rgb(clientSurface.At(5, 5)));
    // The last pixel in the far corner shows that the fill covers the whole client area.
    EXPECT_EQ(0xEDEDEDu, DrawingTest::Rgb(clientSurface.At(client.right - 1, client.bottom - 1)));
    ::DestroyWindow(dialog);
}

// A picture frame keeps its picture scaled to the window between paints: a new size or a new picture
// is what the next paint shows, as the picture drawn straight at that size. The sign-in dialog's
// pictures, opaque, so that a stale or clipped copy shows.
TEST(SkinWndTest, PictureFrameFollowsTheWindowsSizeAndItsPicture)
{
    const std::wstring folder = Utils::GetAppFolder() + L"Skins\\Client\\";
    const std::wstring first = folder + L"客户端登录页.jpg";
    struct Case {
        const char* change;
        int width;
        int height;
        std::wstring picture;
    };
    // Each case changes one thing after the first paint: the first keeps the picture and changes
    // the size, the second keeps 320 x 460 and changes the picture.
    const Case cases[] = {
        {"the window made larger", 400, 520, first},
        {"another picture at the same size", 320, 460, folder + L"头像男.jpg"},
    };
    for (const Case& c : cases) {
        SkinTest::EnabledManager();
        HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, 0, NoShadowDialogProc);
        CSkinWnd* frame = FrameOf(dialog);
        ASSERT_NE(nullptr, frame);
        // Set before the picture is. Where the flag is left alone, as in BackImageProc,
        // SetBackImage sizes the window to the image; here SetWindowPos chooses the size.
        frame->m_pictureBack = 1;
        frame->SetBackImage(first.c_str());
        ::SetWindowPos(dialog, nullptr, 0, 0, 320, 460, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        {
            DrawingTest::Surface before(320, 460);
            Win32xx::CDC dc(before.Dc());
            // The result of this paint is thrown away. It is needed so that the frame already
            // holds a scaled picture, which could then be stale at the second paint.
            frame->PaintFrame(&dc);
            dc.Detach();
        }
        if (c.picture != first)
            frame->SetBackImage(c.picture.c_str());
        ::SetWindowPos(dialog, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT window = {};
        ::GetWindowRect(dialog, &window);
        // Painting at any other size could not match the expected picture, so a refused resize
        // stops the test here.
        ASSERT_EQ(c.width, window.right - window.left) << c.change;

        DrawingTest::Surface painted(c.width, c.height);
        Win32xx::CDC dc(painted.Dc());
        frame->PaintFrame(&dc);
        dc.Detach();
        DrawingTest::Surface expected(c.width, c.height);
        {
            Gdiplus::Bitmap picture(c.picture.c_str());
            Gdiplus::Graphics graphics(expected.Dc());
            // The reference is drawn straight from the file at the final size, without the frame's
            // kept copy. Pixels are compared exactly, so the frame's scaling has to give the same
            // result as this call.
            graphics.DrawImage(&picture, 0, 0, c.width, c.height);
        }
        // GDI may hold drawing calls back in a batch; this completes them before pixels are read.
        GdiFlush();
        // Inside the borders, below the caption and its border line: the picture alone.
        for (const POINT at : {POINT{c.width / 4, c.height / 2}, POINT{c.width / 2, c.height - 4},
                               POINT{c.width * 3 / 4, c.height * 3 / 4}, POINT{c.width - 20, c.height - 3}}) {
            // If the picture failed to load, both surfaces could be equally blank and the
            // comparison below would still pass. For 400 x 520 the points are (100, 260), (200,
            // 516), (300, 390) and (380, 517).
            EXPECT_NE(0u, DrawingTest::Rgb(expected.At(at.x, at.y))) << "the picture is opaque there";
            EXPECT_EQ(DrawingTest::Rgb(expected.At(at.x, at.y)), DrawingTest::Rgb(painted.At(at.x, at.y)))
                << c.change << " at " << at.x << "," << at.y;
        }
        ::DestroyWindow(dialog);
    }
}

TEST(SkinWndTest, ShadowFollowsTheDialogAndChildrenHaveNone)
{
    SkinTest::EnabledManager();
    // Uses the default procedure, not NoShadowDialogProc, because this test needs the shadow
    // window.
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | WS_THICKFRAME);
    CSkinWnd* frame = FrameOf(dialog);
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(frame->GetShadow());
    HWND shadow = frame->GetShadow()->GetShadowWindow();
    ASSERT_NE(nullptr, shadow);
    EXPECT_FALSE(::IsWindowVisible(shadow)) << "no shadow before the dialog shows";
    ::ShowWindow(dialog, SW_SHOWNOACTIVATE);
    FrameworkTest::PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(shadow));
    RECT before = {};
    ::GetWindowRect(shadow, &before);
    ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(dialog, nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FrameworkTest::PumpMessages();
    RECT dialogRect = {};
    ::GetWindowRect(dialog, &dialogRect);
    RECT after = {};
    ::GetWindowRect(shadow, &after);
    const RECT margins = SkinLib::CSkinConfig::GetInstance()->GetShadowMargins();
    // The shadow starts outside the dialog by its margins: with margins of 10, a dialog at 140, 90
    // has its shadow at 130, 80.
    EXPECT_EQ(dialogRect.left - margins.left, after.left);
    EXPECT_EQ(dialogRect.top - margins.top, after.top);

    // A top-level frame has a window region; maximised, it leaves the work area's last pixel row.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist and returns ERROR when the window
    // has none. The copy belongs to the test, which uses it again for the child and then deletes
    // it.
    EXPECT_NE(ERROR, ::GetWindowRgn(dialog, region));
    ::ShowWindow(dialog, SW_MAXIMIZE);
    FrameworkTest::PumpMessages();
    RECT workArea = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    RECT maximised = {};
    ::GetWindowRect(dialog, &maximised);
    // For a work area 1040 pixels high the window may be 1039 at most.
    EXPECT_LE(maximised.bottom - maximised.top, workArea.bottom - workArea.top - 1);
    // The button is looked up again because maximising has moved it; it answers HTMAXBUTTON in the
    // maximised state too.
    EXPECT_EQ(HTMAXBUTTON, HitTest(dialog, Centre(ButtonOfKind(frame, CNcSysButton::kMaxRestore)->m_rect)));

    // A child dialog gets neither shadow nor region.
    HWND child = CreateTestDialog(WS_CHILD | DS_CONTROL | WS_CAPTION, nullptr, 0, nullptr, 0, dialog);
    // The child is not destroyed separately, since destroying the dialog takes its children with
    // it.
    ASSERT_NE(nullptr, FrameOf(child));
    EXPECT_FALSE(FrameOf(child)->GetShadow());
    EXPECT_EQ(ERROR, ::GetWindowRgn(child, region));
    ::DeleteObject(region);
    ::DestroyWindow(dialog);
}

// The system's handling of a new title draws its own caption straight onto the frame (the lesson window
// retitles itself with every day chosen): the skinned caption must be there again afterwards, active or
// not.
TEST(SkinWndTest, ANewTitleLeavesTheSkinnedCaptionInPlace)
{
    SkinTest::EnabledManager();
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, 0, NoShadowDialogProc);
    CSkinWnd* frame = FrameOf(dialog);
    ASSERT_NE(nullptr, frame);
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    FrameworkTest::PumpMessages();
    // The same spot in the caption band as in the paint test, relative to the window's corner,
    // which is also the origin of GetWindowDC below.
    const POINT band = {frame->GetCaptionRect().left + 2, 4};
    // The activation state is set before the title, so each title is drawn in the state under
    // test. The two titles differ, so the second call changes the text as well.
    for (const BOOL active : {TRUE, FALSE}) {
        ::SendMessageW(dialog, WM_NCACTIVATE, active, 0);
        ::SetWindowTextW(dialog, active ? L"日期：2026 年 12 月 16 日 星期三" : L"日期：2026 年 12 月 17 日 星期四");
        FrameworkTest::PumpMessages();
        // The window's device context covers the caption; one from GetDC would reach just the
        // client area.
        HDC dc = ::GetWindowDC(dialog);
        const COLORREF pixel = ::GetPixel(dc, band.x, band.y);
        ::ReleaseDC(dialog, dc);
        // GetPixel returns a COLORREF with red in the lowest byte, so the caption colour reads as
        // 0x00DAAD08, not as the 0x08ADDA used with the surfaces.
        EXPECT_EQ(RGB(0x08, 0xAD, 0xDA), pixel) << (active ? "active" : "inactive");
    }
    ::DestroyWindow(dialog);
}
