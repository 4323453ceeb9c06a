/*
 * Checks the skinned edit control through real dialogs: typed text, frame colours by state, a
 * wider frame, and an icon strip. Styles and icons are set by hooks that CreateCtrlDialog runs
 * during WM_INITDIALOG, before the first paint, and the tests then set hover, focus or the
 * disabled state and compare captured pixels or window rectangles. The tables of states build a
 * new dialog for each row, so no state carries over from one to the next.
 */
#include "CtrlTestSupport.h"
#include "SkinTestSupport.h"

#include "skin/CtrlStyleSettings.h"
#include "skin/SkinEdit.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using CtrlTest::Hex;
using CtrlTest::Near;
using SkinLib::CSkinEdit;

namespace {

const WORD kEditId = 300;

// Null also when the mapped object is not a CSkinEdit. The hooks below that dereference it
// directly rely on the edit being skinned already during WM_INITDIALOG.
CSkinEdit* EditObject(HWND dialog)
{
    return dynamic_cast<CSkinEdit*>(SkinLib::SubClassMap::Find(::GetDlgItem(dialog, kEditId)));
}

// Distinct frame colours for each state, written the way dialog code does: the style copied out,
// changed and assigned back during WM_INITDIALOG.
void ColourFrames(HWND dialog, void*)
{
    SkinLib::CEditStyleSetting setting(::GetDlgItem(dialog, kEditId));
    auto* edit = dynamic_cast<CSkinEdit*>(setting.GetSkinObject());
    if (edit == nullptr)
        return;
    // Starting from the current values keeps the fields that are not set here.
    SkinLib::TextFrameStyle style = *edit->m_frameStyle;
    // RGB() puts red in the lowest byte, while the tests write 0xRRGGBB. RGB(255, 255, 0) here is
    // therefore 0xFFFF00 in the table of cases.
    style.m_frameColor = RGB(255, 0, 0);
    style.m_hoverFrameColor = RGB(0, 255, 0);
    style.m_focusFrameColor = RGB(0, 0, 255);
    style.m_disabledFrameColor = RGB(255, 255, 0);
    style.m_backColor = RGB(255, 255, 255);
    style.m_disabledBackColor = RGB(250, 250, 250);
    *edit->m_frameStyle = style;
}

// Carries the edit's screen rectangle from the hook back to the test.
struct WidthContext {
    RECT before;
};

// The rectangle has to be taken before the width changes, as it is the base for the growth the
// test expects.
void WidenFrame(HWND dialog, void* context)
{
    HWND edit = ::GetDlgItem(dialog, kEditId);
    ::GetWindowRect(edit, &static_cast<WidthContext*>(context)->before);
    EditObject(dialog)->m_frameStyle->m_frameWidth = 3;
}

// Two 10 x 16 frames: red, then green.
std::string TwoFrameIcon()
{
    // Columns 0 to 9 are red and 10 to 19 green, in a single picture of 20 x 16.
    return CtrlTest::BitmapFile(20, 16, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0xFF00FF00u; });
}

// The path is the test's std::wstring, read while the dialog is being created.
void SetIcon(HWND dialog, void* path)
{
    EditObject(dialog)->SetIconImage(static_cast<std::wstring*>(path)->c_str());
}

} // namespace

TEST(EditTest, ChineseTextTypedIntoTheEditArrivesIntact)
{
    HWND dialog = CtrlTest::CreateCtrlDialog({{L"Edit", kEditId, ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 150, 12, L""}});
    ASSERT_NE(nullptr, dialog);
    HWND edit = ::GetDlgItem(dialog, kEditId);
    ASSERT_NE(nullptr, EditObject(dialog));
    ::SetFocus(edit);
    const std::wstring typed = L"课堂互动，第3课";
    // Posted and not sent, so each character travels through the message queue as typed input
    // does. The W call carries whole UTF-16 units; going through the ANSI code page could lose the
    // Chinese characters.
    for (wchar_t ch : typed)
        ::PostMessageW(edit, WM_CHAR, ch, 1);
    FrameworkTest::PumpMessages();
    wchar_t text[64] = {};
    ::GetWindowTextW(edit, text, 64);
    EXPECT_EQ(typed, std::wstring(text));
    // The text must be the same through the skin object's own getter as through Win32.
    EXPECT_EQ(typed, EditObject(dialog)->GetWindowText().GetStdString());
    ::DestroyWindow(dialog);
}

TEST(EditTest, FrameColourFollowsTheState)
{
    struct Case {
        const char* name;
        bool hover;
        bool focus;
        bool disabled;
        uint32_t frame;
    };
    // The rows also fix the precedence: focus wins over hover, and disabled wins over hover.
    const Case cases[] = {
        {"normal", false, false, false, 0xFF0000}, {"hover", true, false, false, 0x00FF00},
        {"focus", false, true, false, 0x0000FF},   {"focus over hover", true, true, false, 0x0000FF},
        {"disabled", true, false, true, 0xFFFF00},
    };
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Edit", kEditId, ES_AUTOHSCROLL, 10, 10, 150, 12, L"abc"},
                                                  {L"Edit", kEditId + 1, ES_AUTOHSCROLL, 10, 40, 150, 12, L""}},
                                                 nullptr, ColourFrames);
        ASSERT_NE(nullptr, dialog);
        HWND edit = ::GetDlgItem(dialog, kEditId);
        ::SetFocus(::GetDlgItem(dialog, kEditId + 1));
        // Sent directly, so the test depends neither on the real cursor nor on the hover delay.
        // Focus was first parked in the second edit, so that the first has it only where a case
        // asks for it.
        if (test.hover)
            ::SendMessageW(edit, WM_MOUSEHOVER, 0, MAKELPARAM(3, 3));
        if (test.focus)
            ::SetFocus(edit);
        // Disabled last, so the edit already has its hover state when it is switched off.
        if (test.disabled)
            ::EnableWindow(edit, FALSE);
        FrameworkTest::PumpMessages();
        int width = 0, height = 0;
        auto surface = CtrlTest::CaptureWindow(edit, width, height);
        // Column 0 at half height lies on the left frame line, and the next check takes the bottom
        // row, so two sides are covered.
        EXPECT_TRUE(Near(surface->At(0, height / 2), test.frame))
            << test.name << ": " << Hex(surface->At(0, height / 2));
        EXPECT_TRUE(Near(surface->At(width / 2, height - 1), test.frame)) << test.name;
        // The whole edit is client area to hit tests, frame included.
        const POINT corner = SkinTest::WindowPointToScreen(edit, 0, 0);
        EXPECT_EQ(HTCLIENT, ::SendMessageW(edit, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)));
        ::DestroyWindow(dialog);
    }
}

TEST(EditTest, WiderFrameShrinksTheClientAndGrowsTheWindowOnce)
{
    WidthContext context = {};
    HWND dialog = CtrlTest::CreateCtrlDialog({{L"Edit", kEditId, ES_AUTOHSCROLL, 10, 10, 150, 12, L""}}, nullptr,
                                             WidenFrame, &context);
    ASSERT_NE(nullptr, dialog);
    HWND edit = ::GetDlgItem(dialog, kEditId);
    RECT window = {}, client = {};
    ::GetWindowRect(edit, &window);
    ::GetClientRect(edit, &client);
    // A frame of 3 adds two pixels on each side: an edit 225 wide becomes 229, its left edge moves
    // 2 to the left, and the client is 229 - 6 = 223 wide.
    EXPECT_EQ(context.before.right - context.before.left + 4, window.right - window.left);
    EXPECT_EQ(context.before.left - 2, window.left);
    EXPECT_EQ(window.right - window.left - 6, client.right);
    // Nothing may be left pending, or the next frame paint could grow the window again, which the
    // redraw below tries out.
    EXPECT_EQ(0, EditObject(dialog)->m_fitPending);
    // Another frame paint does not grow it again.
    ::RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    RECT again = {};
    ::GetWindowRect(edit, &again);
    EXPECT_EQ(window.right - window.left, again.right - again.left);
    ::DestroyWindow(dialog);
}

TEST(EditTest, IconStripShowsItsSecondFrameWhileHoveredOrFocused)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(folder.Write(L"user.bmp", TwoFrameIcon()));
    std::wstring path = folder.File(L"user.bmp");
    // Uses an object without a window: a file that cannot be loaded has to be reported by the
    // return value.
    EXPECT_FALSE(CSkinEdit().SetIconImage(folder.File(L"missing.bmp").c_str()));
    struct Case {
        const char* name;
        bool hover;
        bool focus;
        uint32_t icon;
    };
    // Hover and focus share the second frame of the strip, so both expect green.
    const Case cases[] = {
        {"normal", false, false, 0xFF0000},
        {"hover", true, false, 0x00FF00},
        {"focus", false, true, 0x00FF00},
    };
    for (const Case& test : cases) {
        HWND dialog = CtrlTest::CreateCtrlDialog({{L"Edit", kEditId, ES_AUTOHSCROLL, 10, 10, 150, 12, L""},
                                                  {L"Edit", kEditId + 1, ES_AUTOHSCROLL, 10, 40, 150, 12, L""}},
                                                 nullptr, SetIcon, &path);
        ASSERT_NE(nullptr, dialog);
        HWND edit = ::GetDlgItem(dialog, kEditId);
        ::SetFocus(::GetDlgItem(dialog, kEditId + 1));
        if (test.hover)
            ::SendMessageW(edit, WM_MOUSEHOVER, 0, MAKELPARAM(3, 3));
        if (test.focus)
            ::SetFocus(edit);
        FrameworkTest::PumpMessages();
        RECT window = {};
        ::GetWindowRect(edit, &window);
        // The template asks for 12 dialog units; the 16 pixels come from the bitmap.
        EXPECT_EQ(16, window.bottom - window.top) << "the window takes the icon's height";
        int width = 0, height = 0;
        auto surface = CtrlTest::CaptureWindow(edit, width, height);
        // Column 4 lies inside the icon, which is one frame of 10 pixels wide and not the whole
        // strip of 20.
        EXPECT_TRUE(Near(surface->At(4, height / 2), test.icon))
            << test.name << ": " << Hex(surface->At(4, height / 2));
        // The text area starts after the icon.
        POINT client = {0, 0};
        ::ClientToScreen(edit, &client);
        // The client origin in screen coordinates minus the window's left edge is the room kept
        // for the frame and the icon, at least the 10 pixels of one icon frame.
        EXPECT_GE(client.x - window.left, 10) << test.name;
        ::DestroyWindow(dialog);
    }
}
