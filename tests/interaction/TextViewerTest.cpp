/*
 * Opens small files from a temporary folder through OpenDocViewer and checks the control that
 * appears on one host window, which every test takes from SharedHost. The byte-order mark, the
 * file extension and the parent window decide whether a control appears and what it shows. The
 * control is found by its id on the host, so a viewer left open would be found by the next test.
 * For that reason each successful open is paired with CloseDocViewer, and failed opens are
 * followed by a check that nothing was left behind.
 */
#include "InteractionTestSupport.h"

#include "interaction/DocViewer.h"
#include "interaction/TextViewer.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <richedit.h>

namespace {

class TextViewerTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies use the host without
    // checking it again.
    void SetUp() override { ASSERT_NE(m_host, nullptr); }

    // The text the control shows, without a leading byte-order mark the control may keep.
    std::wstring ShownText(HWND control)
    {
        std::wstring text = InteractionTest::WindowText(control);
        if (!text.empty() && text[0] == 0xFEFF)
            text.erase(0, 1);
        return text;
    }

    // Looked up afresh on each call and null once the control is gone, so it also serves as the
    // check that closing destroyed it.
    HWND Control() { return ::GetDlgItem(m_host, 7000); }

    HWND m_host = InteractionTest::SharedHost();
    TestSupport::TempFolder m_folder;
};

// Encodes each code unit as two bytes behind the matching mark. U+7B2C becomes 2C 7B in
// little-endian order and 7B 2C in big-endian order.
std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>((c >> 8) & 0xFF);
        // The braces build a string of exactly these two characters. For a Latin letter one of
        // them is zero ("L" gives 4C 00), and std::string keeps it as an ordinary byte.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST_F(TextViewerTest, TextFilesAreReadByTheirByteOrderMarkOrInTheAnsiCodePage)
{
    const std::wstring text = L"\u7b2c\u4e00\u8bfe Lesson 1";
    const struct {
        const wchar_t* name;
        std::string bytes;
    } cases[] = {
        {L"le.txt", Utf16(text, false)},
        {L"be.TXT", Utf16(text, true)},
        // "第一课 Lesson 1" in code page 936.
        {L"ansi.txt", std::string("\xB5\xDA\xD2\xBB\xBF\xCE Lesson 1")},
    };
    // The third case has no mark, so its bytes give the expected text only where the system's ANSI
    // code page is 936. Elsewhere the test stops here, before it opens a file.
    ASSERT_EQ(::GetACP(), 936u);
    for (const auto& c : cases) {
        ASSERT_TRUE(m_folder.Write(c.name, c.bytes));
        ViewerHandle* handle = OpenDocViewer(m_folder.File(c.name), m_host, RECT{10, 20, 410, 320});
        ASSERT_NE(handle, nullptr) << c.bytes;
        EXPECT_EQ(handle->kind, 1);
        EXPECT_EQ(handle->viewer->type, kDocText);
        ASSERT_NE(Control(), nullptr);
        EXPECT_EQ(ShownText(Control()), text) << c.bytes.size();
        // The control drops the scroll bars it does not need.
        EXPECT_EQ(::GetWindowLongW(Control(), GWL_STYLE) & 0x560000C4, 0x560000C4);
        // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into
        // the host's client area, the space in which the viewer's rectangle was given.
        RECT placed = {};
        ::GetWindowRect(Control(), &placed);
        ::MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, 10);
        EXPECT_EQ(placed.top, 20);
        EXPECT_EQ(placed.right, 410);
        EXPECT_TRUE(CloseDocViewer(handle));
        EXPECT_EQ(Control(), nullptr);
    }
}

TEST_F(TextViewerTest, RtfIsShownFormatted)
{
    ASSERT_TRUE(m_folder.Write(L"notes.Rtf", "{\\rtf1\\ansi plain {\\b bold} text\\par}"));
    ViewerHandle* handle = OpenDocViewer(m_folder.File(L"notes.Rtf"), m_host, RECT{0, 0, 300, 200});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->viewer->type, kDocRtf);
    std::wstring text = ShownText(Control());
    // The closing \par may leave a paragraph break at the end of the control's text, so trailing
    // line ends are dropped before the words are compared.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    EXPECT_EQ(text, L"plain bold text");
    EXPECT_TRUE(CloseDocViewer(handle));
}

TEST_F(TextViewerTest, TheFileStaysOpenUntilTheViewerCloses)
{
    ASSERT_TRUE(m_folder.Write(L"open.txt", "kept open"));
    const std::wstring path = m_folder.File(L"open.txt");
    ViewerHandle* handle = OpenDocViewer(path, m_host, RECT{0, 0, 300, 200});
    ASSERT_NE(handle, nullptr);
    // The cast is unchecked and holds because a .txt file is shown by a CTextViewerEdit.
    CTextViewerEdit* edit = static_cast<CTextViewerEdit*>(handle->viewer->viewer);
    EXPECT_TRUE(edit->IsLoaded());
    // Opened for reading without sharing for deletion: deleting it must wait until the viewer closes.
    EXPECT_FALSE(::DeleteFileW(path.c_str()));
    EXPECT_TRUE(CloseDocViewer(handle));
    // The same call that failed above now succeeds, which shows that closing released the file.
    EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

TEST_F(TextViewerTest, WhatTheTextViewerCannotShowFailsWithoutAControlLeft)
{
    ASSERT_TRUE(m_folder.Write(L"notes.log", "log text"));
    ASSERT_TRUE(m_folder.Write(L"fine.txt", "fine"));
    const RECT rect = {0, 0, 300, 200};
    // An extension that is neither text nor RTF.
    EXPECT_EQ(OpenTextViewer(m_folder.File(L"notes.log"), m_host, rect), nullptr);
    // A missing file.
    EXPECT_EQ(OpenDocViewer(m_folder.File(L"missing.txt"), m_host, rect), nullptr);
    // A parent that is not a window of the framework.
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 100, m_host, nullptr, nullptr, nullptr);
    EXPECT_EQ(OpenDocViewer(m_folder.File(L"fine.txt"), plain, rect), nullptr);
    ::DestroyWindow(plain);
    EXPECT_EQ(Control(), nullptr);
    // The extension is matched without regard to case, and -1 stands for one that has no stream
    // format.
    EXPECT_EQ(CTextViewerEdit::GetStreamFormat(L"a.RTF"), SF_RTF);
    EXPECT_EQ(CTextViewerEdit::GetStreamFormat(L"a.txt"), SF_TEXT);
    EXPECT_EQ(CTextViewerEdit::GetStreamFormat(L"a.doc"), -1);
}

TEST_F(TextViewerTest, KeyCommandsFocusTheControlFirst)
{
    ASSERT_TRUE(m_folder.Write(L"focus.txt", "line 1\r\nline 2"));
    ViewerHandle* handle = OpenDocViewer(m_folder.File(L"focus.txt"), m_host, RECT{0, 0, 300, 200});
    ASSERT_NE(handle, nullptr);
    ::SetFocus(m_host);
    {
        InteractionTest::InputRecorder recorder;
        // The focus was put on the host just before, so finding it on the control afterwards is
        // the work of this command.
        DocViewerCommand(kViewerDown, handle);
        EXPECT_EQ(recorder.Describe(), "[+Down] [-Down]");
    }
    EXPECT_EQ(::GetFocus(), Control());
    EXPECT_TRUE(CloseDocViewer(handle));
}

TEST_F(TextViewerTest, TypesWithoutAViewerOpenNothing)
{
    ASSERT_TRUE(m_folder.Write(L"picture.png", "png"));
    ASSERT_TRUE(m_folder.Write(L"noext", "plain"));
    EXPECT_EQ(OpenDocViewer(m_folder.File(L"picture.png"), m_host, RECT{0, 0, 100, 100}), nullptr);
    EXPECT_EQ(OpenDocViewer(m_folder.File(L"noext"), m_host, RECT{0, 0, 100, 100}), nullptr);
    EXPECT_TRUE(CloseDocViewer(nullptr));
    // This looks for a child of any id, not just 7000, so it also depends on the earlier tests
    // having closed their viewers.
    EXPECT_EQ(::GetWindow(m_host, GW_CHILD), nullptr);
}

} // namespace
