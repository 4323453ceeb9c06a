/*
 * Opens documents through OpenDocViewer and OpenPdfViewer inside a shared host window and checks
 * both the opens that succeed and those that must return null. The fixture supplies an OLE scope,
 * the host and a temporary folder that a test writes its document into. A handle that was returned
 * goes back through CloseDocViewer before its test ends, because the host outlives the test.
 */
#include "InteractionTestSupport.h"

#include "interaction/DocViewer.h"
#include "interaction/PdfViewer.h"

#include "framework/WebBrowser.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class WebAndPdfViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ole.Ok());
        ASSERT_NE(m_host, nullptr);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    InteractionTest::OleScope m_ole;
    HWND m_host = InteractionTest::SharedHost();
    TestSupport::TempFolder m_folder;
};

TEST_F(WebAndPdfViewerTest, AnHtmlFileOpensInABrowserControlAtTheRectangle)
{
    ASSERT_TRUE(m_folder.Write(L"page.html", "<html><body><p>lesson</p></body></html>"));
    ViewerHandle* handle = OpenDocViewer(m_folder.File(L"page.html"), m_host, RECT{20, 30, 420, 330});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->viewer->type, kDocHtml);
    const HWND control = ::GetDlgItem(m_host, 7000);
    ASSERT_NE(control, nullptr);
    // GetWindowRect answers in screen coordinates; mapping both corners into the host gives 20,
    // 30, 420, 330, hence 400 by 300.
    RECT placed = {};
    ::GetWindowRect(control, &placed);
    ::MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 20);
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(placed.right - placed.left, 400);
    EXPECT_EQ(placed.bottom - placed.top, 300);
    // Navigation runs or fails on its own; the window keeps working either way.
    InteractionTest::PumpFor(300);
    {
        // The recorder lives in its own block, so it is gone before the viewer is closed.
        InteractionTest::InputRecorder recorder;
        DocViewerCommand(kViewerPageDown, handle);
        EXPECT_EQ(recorder.Describe(), "[+PgDn] [-PgDn]");
    }
    EXPECT_TRUE(CloseDocViewer(handle));
    EXPECT_EQ(::GetDlgItem(m_host, 7000), nullptr);
    InteractionTest::PumpFor(100);
}

TEST_F(WebAndPdfViewerTest, ABrowserWithoutAFrameworkParentHasNoWindowAndClosesCleanly)
{
    ASSERT_TRUE(m_folder.Write(L"page.html", "<html></html>"));
    // With a plain STATIC parent the open still yields a handle, which has to be closed although
    // no child window was made.
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 100, m_host, nullptr, nullptr, nullptr);
    ViewerHandle* handle = OpenDocViewer(m_folder.File(L"page.html"), plain, RECT{0, 0, 100, 100});
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(static_cast<Win32xx::CWebBrowser*>(handle->viewer->viewer)->IsWindow());
    EXPECT_EQ(::GetWindow(plain, GW_CHILD), nullptr);
    EXPECT_TRUE(CloseDocViewer(handle));
    ::DestroyWindow(plain);
}

TEST_F(WebAndPdfViewerTest, AMissingViewerLibraryFailsEveryOpenCleanly)
{
    ASSERT_TRUE(m_folder.Write(L"doc.pdf", "%PDF-1.4\n%%EOF\n"));
    CVqPdfLibrary missing(L"olvix-no-such-viewer.dll");
    // The second attempt shows that a failed load is reported the same way when the same library
    // object is asked again.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(OpenPdfViewer(m_folder.File(L"doc.pdf"), m_host, RECT{0, 0, 100, 100}, missing), nullptr);
    missing.Focus(nullptr);
    missing.Close(nullptr);
}

TEST_F(WebAndPdfViewerTest, APdfThatCannotBeShownLeavesNoViewer)
{
    // Whether or not vqpdf.dll sits beside the program, a file that does not exist opens nothing.
    for (const wchar_t* name : {L"gone.pdf", L"gone.EPUB", L"gone.djvu"})
        EXPECT_EQ(OpenDocViewer(m_folder.File(name), m_host, RECT{0, 0, 200, 200}), nullptr);
}

} // namespace
