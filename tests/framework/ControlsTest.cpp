/*
 * Drives real combo box, progress bar, tooltip, rich edit and web browser windows through the
 * framework's wrappers and checks what the controls report back. A fixture creates a new hidden
 * host window before the test body runs, and the controls are made as its children, or in the
 * tooltip's case as a popup it owns. The rich edit and browser tests also compare the window map's
 * count around an inner scope, so that a binding left behind after the wrapper is gone shows up as
 * a difference.
 */
#include "FrameworkTestSupport.h"

#include "framework/ComboBox.h"
#include "framework/ProgressBar.h"
#include "framework/RichEdit.h"
#include "framework/Static.h"
#include "framework/ToolTip.h"
#include "framework/WebBrowser.h"
#include "framework/WindowMap.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>

using Win32xx::CWnd;

namespace {

class Host : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override { wc.lpszClassName = L"OlvixControlsTestHost"; }
    void PreCreate(CREATESTRUCT& cs) override
    {
        // There is no WS_VISIBLE here, so the host stays off the screen, and so do its children
        // even though they carry WS_VISIBLE themselves.
        cs.style = WS_POPUP | WS_CLIPCHILDREN;
        cs.x = 0;
        cs.y = 0;
        cs.cx = 400;
        cs.cy = 300;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The progress bar and tooltip classes have to be registered before any test creates such
        // a window, hence the suite-level setup.
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&init);
    }
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_host without
    // checking it.
    void SetUp() override { ASSERT_NE(m_host.Create(), nullptr); }
    Host m_host;
};

TEST_F(ControlsTest, AComboBoxKeepsChineseItemsAndTheirData)
{
    Win32xx::CComboBox combo;
    // For a drop-down combo box the height of 200 includes the opened list. CBS_SORT is absent, so
    // AddString appends and the indexes below follow insertion order.
    ASSERT_NE(combo.CreateEx(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 200, 200},
                             m_host, 152),
              nullptr);
    EXPECT_EQ(combo.AddString(L"张老师"), 0);
    EXPECT_EQ(combo.AddString(L"account@olvix"), 1);
    // Inserting at 0 shifts the others down: the order is now 第一, 张老师, account@olvix at 0, 1 and
    // 2.
    EXPECT_EQ(combo.InsertString(0, L"第一"), 0);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetLBText(1), L"张老师");
    // Index 7 is past the three items, and the wrapper has to answer with an empty string.
    EXPECT_EQ(combo.GetLBText(7), L"");
    // A start index of -1 searches the list from its beginning.
    EXPECT_EQ(combo.FindStringExact(-1, L"account@olvix"), 2);
    combo.SetItemData(2, 99);
    EXPECT_EQ(combo.GetItemData(2), 99u);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.SetCurSel(1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // The selection was on item 1; removing item 0 moves that item, and the selection with it, to
    // 0.
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCurSel(), 0);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(ControlsTest, AProgressBarReportsItsRangeAndPosition)
{
    Win32xx::CProgressBar progress;
    ASSERT_NE(progress.Create(m_host), nullptr);
    progress.SetRange(0, 200);
    // Starting from -1 shows that GetRange really wrote both values, since a lower bound of 0
    // could otherwise pass unnoticed.
    int low = -1, high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 200);
    progress.SetPos(150);
    // OffsetPos returns the position before the move: 150 comes back while the bar goes to 160,
    // and the step of 5 then brings it to 165.
    EXPECT_EQ(progress.OffsetPos(10), 150);
    EXPECT_EQ(progress.GetPos(), 160);
    progress.SetStep(5);
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 165);
}

TEST_F(ControlsTest, AToolTipIsAPopupOwnedByItsParentWithOneToolPerWindow)
{
    Win32xx::CStatic label;
    ASSERT_NE(label.CreateEx(0, L"Static", L"标签", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, m_host, 1), nullptr);
    Win32xx::CToolTip tip;
    ASSERT_NE(tip.Create(m_host), nullptr);
    EXPECT_FALSE(tip.GetStyle() & WS_CHILD);
    EXPECT_EQ(::GetWindow(tip, GW_OWNER), m_host.GetHwnd());

    EXPECT_TRUE(tip.AddTool(label, L"一年级1班"));
    EXPECT_EQ(tip.SendMessage(TTM_GETTOOLCOUNT), 1);
    tip.UpdateTipText(label, L"二年级");
    wchar_t text[32] = {};
    TOOLINFOW info = {};
    // The V2 size leaves out the trailing lpReserved member, a size that common controls before
    // version 6 accept too.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    // With TTF_IDISHWND the tool is identified by a window handle in uId together with its parent
    // in hwnd; both must match what AddTool registered.
    info.uFlags = TTF_IDISHWND;
    info.hwnd = m_host;
    info.uId = reinterpret_cast<UINT_PTR>(label.GetHwnd());
    info.lpszText = text;
    // The 32 is the capacity of `text` in characters.
    tip.SendMessage(TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"二年级");
    tip.DelTool(label);
    EXPECT_EQ(tip.SendMessage(TTM_GETTOOLCOUNT), 0);
}

// A read position in a buffer it does not own; the string behind it must outlive the StreamIn
// call.
struct StreamSource {
    const char* data;
    size_t left;
};

// Hands the rich edit the next piece of the source and moves the position on. The 28 bytes of the
// test's RTF fit into one larger buffer; a further call then finds nothing left and reports 0
// bytes, which ends the stream.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    StreamSource* source = reinterpret_cast<StreamSource*>(cookie);
    const size_t count = std::min(source->left, static_cast<size_t>(size));
    std::memcpy(buffer, source->data, count);
    source->data += count;
    source->left -= count;
    *read = static_cast<LONG>(count);
    // Zero means no error; a nonzero value would abort the streaming.
    return 0;
}

TEST_F(ControlsTest, ARichEditTakesStreamedTextAndGoesBeforeItsLibrary)
{
    // Taken after the host was created, so only the rich edit's own entry can change the count.
    const size_t baseline = Win32xx::WindowMap::Count();
    {
        Win32xx::CRichEdit edit;
        ASSERT_NE(edit.CreateEx(0, RICHEDIT_CLASSW, L"", 0x563000C4, RECT{0, 0, 300, 200}, m_host, 7000), nullptr);
        const std::string rtf = "{\\rtf1 plain {\\b bold} text}";
        StreamSource source = {rtf.data(), rtf.size()};
        // The cookie is the address of a local, which works because StreamIn does its reading
        // before it returns.
        EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadStream};
        edit.StreamIn(SF_RTF, stream);
        // The markup is gone from the text only if the control parsed the stream as RTF.
        EXPECT_EQ(edit.GetWindowText(), L"plain bold text");
    }
    EXPECT_EQ(Win32xx::WindowMap::Count(), baseline);
}

TEST_F(ControlsTest, AWebBrowserIsHostedInPlaceAndReleasedWithItsWindow)
{
    // Hosting an in-place ActiveX control needs OLE on this thread. The inner scope ends the
    // browser's life before OleUninitialize.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    const size_t baseline = Win32xx::WindowMap::Count();
    {
        Win32xx::CWebBrowser browser;
        HWND handle =
            browser.CreateEx(0, L"Win32xx WebBrowser", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             RECT{0, 0, 300, 200}, m_host, 7000);
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(browser.GetIWebBrowser2(), nullptr);
        EXPECT_NE(::GetWindow(handle, GW_CHILD), nullptr); // the browser's own window sits inside
        // The arguments are left, top, width and height. The window started 300 wide, so a width
        // of 250 shows that the hosted browser followed the resize.
        browser.MoveWindow(10, 10, 250, 150);
        long width = 0;
        browser.GetIWebBrowser2()->get_Width(&width);
        EXPECT_EQ(width, 250);
        // Destroying the window while the wrapper still exists lets the next line check that the
        // interface pointer was dropped with the window, not just with the object.
        browser.Destroy();
        EXPECT_EQ(browser.GetIWebBrowser2(), nullptr);
    }
    EXPECT_EQ(Win32xx::WindowMap::Count(), baseline);
    ::OleUninitialize();
}

} // namespace
