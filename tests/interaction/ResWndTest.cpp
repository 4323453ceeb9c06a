/*
 * Opens real resource windows and checks them through their handles, window messages and the calls
 * their owner records. Most tests open a window on a bare in-memory resource with a chosen show
 * mode. The document tests at the end store a material first, so that a viewer comes up or the
 * open fails with a message box. Each test opens with OpenShow, acts on the window or its overlay,
 * and calls Close on a window that opened. Posted messages take effect when the test pumps its
 * queue, sent ones before the call returns.
 */
#include "interaction/InteractWnd.h"
#include "interaction/OpenDocWnd.h"
#include "interaction/OpenResWnd.h"

#include "tests/interaction/InteractionTestSupport.h"
#include "tests/interaction/ResWndTestSupport.h"
#include "tests/interaction/WidgetTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ImportSwap.h"
#include "tests/vqpdf/PdfFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ResWndTest;

namespace {

// A resource window of the base class, in the show mode the test chooses.
class ModeResWnd : public COPenResWnd {
public:
    ModeResWnd(CourseResPtr resource, ResWndOwner* owner, int mode)
        : COPenResWnd(std::move(resource), owner, CInteractWnd::kDocument), m_mode(mode)
    {
    }

protected:
    // Replaces the base class's own reading of the mode, so the outcome of a test depends on the
    // number given to the constructor.
    int ReadShowMode() const override { return m_mode; }

private:
    int m_mode;
};

// Builds a resource in memory and stores no file for it. The file type is the part that varies,
// because the key commands and the restore behave differently by type.
CourseResPtr MaterialOfType(const wchar_t* fileType)
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = "m1";
    res->kcid = "lesson-1";
    res->zyqf = "1";
    res->title = L"资料";
    res->fileType = fileType;
    return res;
}

// Reads the style bit from the window itself, so a change made after the window was created is
// seen too.
bool IsTopmost(HWND wnd)
{
    return (GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

class ResWndTest : public ::testing::Test {
protected:
    void SetUp() override { WidgetTest::EnsureGdiplus(); }

    // Lives in the fixture and so outlasts the windows that are locals of a test body and hold a
    // pointer to it. Its call list grows through the whole test, and the expected lists therefore
    // name all calls since the start.
    RecordingOwner m_owner;
};

TEST_F(ResWndTest, TheShowModeDecidesWhetherTheWindowShowsAndTheOverlayStaysOnTop)
{
    struct Case {
        int mode;
        bool windowShown;
        bool overlayTopmost;
    };
    // The overlay is expected to be visible in all four modes; the mode decides the window's
    // visibility and the overlay's topmost bit independently. Mode 1, for example, hides the
    // window and leaves its overlay visible but not topmost, while mode 3 hides the window and
    // keeps the overlay topmost.
    const Case cases[] = {{0, true, true}, {1, false, false}, {2, true, false}, {3, false, true}};
    for (const Case& c : cases) {
        // A new owner for each case, since the exact list of calls is compared at the end of the
        // loop body.
        RecordingOwner owner;
        ModeResWnd wnd(MaterialOfType(L".pdf"), &owner, c.mode);
        ASSERT_TRUE(wnd.OpenShow()) << c.mode;
        const HWND hwnd = wnd.GetHwnd();
        const HWND overlay = wnd.GetOverlay()->GetHwnd();
        wchar_t className[64] = {};
        GetClassNameW(hwnd, className, 64);
        EXPECT_STREQ(L"VqOpenResWnd", className);
        // The mask is wider than the expected value on purpose. WS_CAPTION is WS_BORDER plus
        // WS_DLGFRAME, so equality demands the border, and rules out the dialog frame that would
        // make a caption as well as a child window.
        EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU),
                  wnd.GetStyle() & (WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | WS_CHILD));
        EXPECT_TRUE(wnd.GetExStyle() & WS_EX_NOACTIVATE);
        EXPECT_TRUE(wnd.GetExStyle() & WS_EX_TOOLWINDOW);
        EXPECT_EQ(c.windowShown, IsWindowVisible(hwnd) != FALSE) << c.mode;
        EXPECT_TRUE(IsWindowVisible(overlay)) << c.mode;
        EXPECT_EQ(c.overlayTopmost, IsTopmost(overlay)) << c.mode;
        EXPECT_EQ(&wnd, owner.m_current);

        wnd.Close();
        // The handles were copied before Close, so they can still be asked about once the window
        // object has let go of its windows.
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(IsWindow(overlay));
        EXPECT_EQ((std::vector<std::string>{"current", "closed"}), owner.m_calls);
    }
}

TEST_F(ResWndTest, EscapeHidesTheWindowAndARestoreKeepsItsPlaceAtTheScreenSizePlusTwo)
{
    ModeResWnd wnd(MaterialOfType(L".pdf"), &m_owner, 0);
    ASSERT_TRUE(wnd.OpenShow());
    const HWND hwnd = wnd.GetHwnd();
    const HWND overlay = wnd.GetOverlay()->GetHwnd();
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    const RECT opened = wnd.GetWindowRect();
    // The window opens 4 pixels larger than the screen each way and comes back 2 larger: on a 1920
    // by 1080 screen 1924 by 1084, then 1922 by 1082. As the top left corner stays, the right and
    // bottom edges move in by 2.
    EXPECT_EQ(cx + 4, opened.right - opened.left);
    EXPECT_EQ(cy + 4, opened.bottom - opened.top);

    // Sent, not posted: the hide has happened when the call returns, and no pumping is needed
    // before the checks.
    SendMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsWindowVisible(overlay));
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ((std::vector<std::string>{"current", "hidden"}), m_owner.m_calls);
    // Hidden, it takes no key commands.
    {
        InteractionTest::InputRecorder recorder;
        EXPECT_FALSE(wnd.KeyCommand(kViewerPageDown));
        EXPECT_EQ("", recorder.Describe());
    }

    wnd.Restore();
    InteractionTest::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindowVisible(overlay));
    EXPECT_TRUE(IsTopmost(overlay));
    const RECT rect = wnd.GetWindowRect();
    EXPECT_EQ(opened.left, rect.left);
    EXPECT_EQ(opened.top, rect.top);
    EXPECT_EQ(cx + 2, rect.right - rect.left);
    EXPECT_EQ(cy + 2, rect.bottom - rect.top);
    // A restore announces the window as current again, in the same way as the open did.
    EXPECT_EQ((std::vector<std::string>{"current", "hidden", "current"}), m_owner.m_calls);
    // A PDF gets no click on its restore, so there must be no release waiting to be swallowed. The
    // spreadsheet test below covers the other case.
    EXPECT_FALSE(wnd.TakeSwallowClick());
    wnd.Close();
}

// A window whose opening waits with messages pumped (as a viewer waiting on its server does) while an
// Escape is already queued for it.
class EscapedWhileOpeningWnd : public ModeResWnd {
public:
    using ModeResWnd::ModeResWnd;

protected:
    // Pumping here delivers the Escape while OpenShow is still on the stack, which is the moment
    // the test is about.
    void OnInitialUpdate() override
    {
        ::PostMessageW(GetHwnd(), WM_KEYUP, VK_ESCAPE, 0);
        InteractionTest::PumpMessages();
    }
};

TEST_F(ResWndTest, AnEscapeThatComesWhileTheWindowOpensHidesItOnceItIsOpen)
{
    EscapedWhileOpeningWnd wnd(MaterialOfType(L".pdf"), &m_owner, 0);
    ASSERT_TRUE(wnd.OpenShow());
    // These checks must come before the next pump. They show that the early Escape was held back,
    // neither acted on during the open nor lost; the pump that follows then carries it out.
    EXPECT_TRUE(IsWindowVisible(wnd.GetOverlay()->GetHwnd()));
    EXPECT_EQ((std::vector<std::string>{"current"}), m_owner.m_calls);
    InteractionTest::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(wnd.GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(wnd.GetOverlay()->GetHwnd()));
    EXPECT_EQ((std::vector<std::string>{"current", "hidden"}), m_owner.m_calls);
    wnd.Close();
}

TEST_F(ResWndTest, AKeyCommandReachesADocumentThreeTimesTenMillisecondsApartAndAPresentationOnce)
{
    struct Case {
        const wchar_t* fileType;
        size_t presses;
    };
    const Case cases[] = {{L".docx", 3}, {L".pptx", 1}, {L".ppt", 1}, {L".pdf", 3}};
    ModeResWnd wnd(MaterialOfType(L".docx"), &m_owner, 2);
    ASSERT_TRUE(wnd.OpenShow());
    for (const Case& c : cases) {
        // The open window shares this resource, so changing the type here changes what the next
        // command does. One window serves all four cases, which shows that the type is looked up
        // at each command and not kept from the open.
        wnd.GetResource()->fileType = c.fileType;
        InteractionTest::InputRecorder recorder;
        EXPECT_TRUE(wnd.KeyCommand(kViewerPageDown + 18));
        // Each command is a press and a release of Page Down.
        std::vector<double> presses;
        for (const auto& batch : recorder.Batches()) {
            if (InteractionTest::DescribeBatch(batch.inputs) == "[+PgDn]")
                presses.push_back(batch.atMs);
        }
        ASSERT_EQ(c.presses, presses.size()) << recorder.Describe();
        // Presses and releases arrive as separate batches: 3 presses make 6 batches, 1 press makes
        // 2. Any further input would break the count.
        EXPECT_EQ(2 * c.presses, recorder.Batches().size()) << recorder.Describe();
        // Starts at the second press, so a presentation's single press has no gap to check. The
        // bound is 9 and not 10 milliseconds to leave room for the timer's rounding.
        for (size_t i = 1; i < presses.size(); ++i)
            EXPECT_GE(presses[i] - presses[i - 1], 9.0);
    }
    wnd.Close();
}

// Counts the button releases that reach the overlay's frame.
class ReleaseCounter : public CLWidgetContainer {
public:
    explicit ReleaseCounter(CLWidgetContainer* parent) : CLWidgetContainer(parent) { }
    bool OnLButtonUp(UINT, int, int) override
    {
        ++m_releases;
        return true;
    }
    int m_releases = 0;
};

TEST_F(ResWndTest, ARestoredSpreadsheetGetsOneClickWhoseReleaseTheOverlaySwallows)
{
    ReleaseCounter* counter = nullptr;
    // The factory is shared by all windows and captures a local by reference. It is taken back
    // right after the open and before the first ASSERT, because a failed ASSERT leaves the test at
    // once and would leave a dangling reference behind.
    CInteractWnd::SetOverlayFrameFactory([&counter](CInteractWnd* host, int) {
        std::unique_ptr<CLayeredFrame> frame(new WidgetTest::BareFrame(host));
        counter = new ReleaseCounter(frame.get());
        // Covers the whole primary screen, so the releases sent to (300, 300) below land on the
        // counter.
        counter->SetRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return frame;
    });
    ModeResWnd wnd(MaterialOfType(L".xlsx"), &m_owner, 0);
    const bool opened = wnd.OpenShow();
    CInteractWnd::SetOverlayFrameFactory(nullptr);
    ASSERT_TRUE(opened);
    ASSERT_NE(nullptr, counter);
    const HWND overlay = wnd.GetOverlay()->GetHwnd();
    wnd.Hide();
    // Created after the hide, so that what it records comes from the restore alone.
    InteractionTest::InputRecorder recorder;
    wnd.Restore();
    EXPECT_EQ("[+L -L]", recorder.Describe());

    SendMessageW(overlay, WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
    // The swallowing works once: the first release stops before the counter, the second reaches
    // it. Were it not used up, the user's next real click would be lost.
    EXPECT_EQ(0, counter->m_releases);
    SendMessageW(overlay, WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
    EXPECT_EQ(1, counter->m_releases);
    wnd.Close();
}

TEST_F(ResWndTest, ACloseFromAnotherThreadRunsOnTheWindowsThread)
{
    ModeResWnd wnd(MaterialOfType(L".pdf"), &m_owner, 0);
    ASSERT_TRUE(wnd.OpenShow());
    const HWND hwnd = wnd.GetHwnd();
    const HWND overlay = wnd.GetOverlay()->GetHwnd();
    // Atomic because the remote thread writes it while this thread reads it between pumped
    // messages.
    std::atomic<bool> done{false};
    std::thread remote([&] {
        wnd.Close();
        done = true;
    });
    // The call comes back within its bound, and the windows are gone: a thread cannot destroy the
    // windows of another.
    const bool returned = InteractionTest::PumpUntil([&] { return done.load(); }, COPenResWnd::kCloseWaitMs + 2000);
    // Joined before the checks, and with no ASSERT since the thread started: destroying a
    // std::thread that is still joinable ends the whole process.
    remote.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(overlay));
    EXPECT_EQ("closed", m_owner.m_calls.back());
}

// Notes that the overlay drew it: the overlay's drawing is the open's last step of any length.
class DrawnMark : public CLWidgetContainer {
public:
    explicit DrawnMark(CLWidgetContainer* parent) : CLWidgetContainer(parent) { }
    // The mark is set after the base class has drawn, so it stands for a finished drawing.
    void Draw(HDC target) override
    {
        CLWidgetContainer::Draw(target);
        m_drawn = true;
    }
    bool m_drawn = false;
};

TEST_F(ResWndTest, AWindowWithoutAViewerReturnsFromItsOpenWithoutTheViewersPause)
{
    // The pause lets the windows above a viewer settle before it takes the keyboard. Without a viewer
    // nothing follows it, and the window thread the phones and the remote wait on would stand still
    // for it at every exercise or picture opened.
    DrawnMark* mark = nullptr;
    CInteractWnd::SetOverlayFrameFactory([&mark](CInteractWnd* host, int) {
        std::unique_ptr<CLayeredFrame> frame(new WidgetTest::BareFrame(host));
        mark = new DrawnMark(frame.get());
        mark->SetRect(0, 0, 100, 100);
        return frame;
    });
    ModeResWnd wnd(MaterialOfType(L".pdf"), &m_owner, 0);
    bool opened = false;
    DWORD pausedMs = 0;
    {
        // The tally covers the open alone and is read before its scope ends. The test compares the
        // pauses asked for, not elapsed time, so a slow machine does not fail it.
        TestSupport::SleepTally sleeps;
        ASSERT_TRUE(sleeps.Ok());
        opened = wnd.OpenShow();
        pausedMs = sleeps.AskedMs();
    }
    CInteractWnd::SetOverlayFrameFactory(nullptr);
    ASSERT_TRUE(opened);
    ASSERT_NE(nullptr, mark);
    // Guards the pause check below: an open that stopped short of drawing would also show a small
    // pause and prove nothing.
    EXPECT_TRUE(mark->m_drawn) << "the overlay was not drawn during the open";
    EXPECT_EQ(nullptr, wnd.GetViewer());
    EXPECT_LT(pausedMs, COPenResWnd::kSettleMs);
    wnd.Close();
}

class DocWndTest : public ResWndTest {
protected:
    // The override hides the base fixture's SetUp, which therefore has to be called by hand. A
    // failed ASSERT here keeps the test body from running without its data root.
    void SetUp() override
    {
        ResWndTest::SetUp();
        ASSERT_TRUE(m_root.Ok());
    }

    DataRootScope m_root;
};

TEST_F(DocWndTest, ACachedPdfOpensInItsViewerAndAnUnavailableOneLeavesOnlyAMessage)
{
    const std::string pdf = PdfFixture::Make(PdfFixture::ColouredPages(3, 200, 150));
    const CourseResPtr cached = StoreMaterial("doc-pdf", L"讲义", L".pdf", pdf);
    ASSERT_TRUE(cached);
    COpenDocWnd wnd(cached, &m_owner);
    ASSERT_TRUE(wnd.OpenShow());
    EXPECT_NE(nullptr, wnd.GetViewer());
    // The document's path is expected to end up with a name made of the title and the file type,
    // here 讲义 and .pdf.
    EXPECT_NE(std::wstring::npos, wnd.GetDocumentPath().find(L"讲义.pdf"));
    // The viewer's window fills the resource window.
    HWND child = GetWindow(wnd.GetHwnd(), GW_CHILD);
    ASSERT_NE(nullptr, child);
    // Escape at once hides the window with its viewer and overlay.
    PostMessageW(wnd.GetHwnd(), WM_KEYUP, VK_ESCAPE, 0);
    InteractionTest::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(wnd.GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(wnd.GetOverlay()->GetHwnd()));
    wnd.Close();
    EXPECT_EQ(nullptr, wnd.GetViewer());

    // Has to exist before the failing open, which puts up its message box inside OpenShow.
    ShellTest::MessageBoxWatcher boxes;
    const CourseResPtr missing = StoreMaterial("doc-missing", L"一份很长很长的讲义", L".docx", std::string());
    ASSERT_TRUE(missing);
    // m_owner already holds the calls of the first window. An empty list on a new owner shows that
    // a failed open tells its owner nothing.
    RecordingOwner owner;
    COpenDocWnd unavailable(missing, &owner);
    EXPECT_FALSE(unavailable.OpenShow());
    // An ASSERT, because the lines below read the first box and would run past the end of an empty
    // list.
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"资源：一份很长很长的讲义 不可用！\n它的文件不在本机，从服务器下载也没有成功：请检查网络连接后再打开。",
              boxes.Boxes()[0].text);
    EXPECT_EQ(L"Olvix 客户端提示！", boxes.Boxes()[0].caption);
    EXPECT_TRUE(owner.m_calls.empty());
    EXPECT_FALSE(unavailable.IsWindow());
}

// The viewer takes the keyboard once the windows above it settled, as before; the wait is no longer the
// open's: the window thread, which the phones and the remote wait on, goes on at once. A window hidden
// before the windows settled leaves its viewer alone.
TEST_F(DocWndTest, APdfsViewerTakesTheKeyboardOnceTheWindowsSettledWithoutHoldingTheOpen)
{
    const std::string pdf = PdfFixture::Make(PdfFixture::ColouredPages(2, 200, 150));
    const CourseResPtr cached = StoreMaterial("doc-settle", L"讲义", L".pdf", pdf);
    ASSERT_TRUE(cached);
    for (const bool hiddenAtOnce : {false, true}) {
        SCOPED_TRACE(hiddenAtOnce ? "hidden at once" : "left open");
        COpenDocWnd wnd(cached, &m_owner);
        bool opened = false;
        DWORD pausedMs = 0;
        {
            TestSupport::SleepTally sleeps;
            ASSERT_TRUE(sleeps.Ok());
            opened = wnd.OpenShow();
            pausedMs = sleeps.AskedMs();
        }
        ASSERT_TRUE(opened);
        EXPECT_LT(pausedMs, COPenResWnd::kSettleMs);
        const HWND view = GetWindow(wnd.GetHwnd(), GW_CHILD);
        ASSERT_NE(nullptr, view);
        // Nothing has been pumped since the open, so a focus change that waits for a message
        // cannot have happened yet.
        EXPECT_NE(view, GetFocus()) << "the viewer took the keyboard before the windows settled";
        if (hiddenAtOnce) {
            SendMessageW(wnd.GetHwnd(), WM_KEYUP, VK_ESCAPE, 0);
            // Waits four times the settle time, so that a focus change still pending after the
            // hide would have come by now and be caught.
            InteractionTest::PumpFor(4 * COPenResWnd::kSettleMs);
            EXPECT_NE(view, GetFocus());
        } else {
            // Returns as soon as the viewer has the focus; twenty settle times is the limit for a
            // slow machine, not the expected wait.
            EXPECT_TRUE(InteractionTest::PumpUntil([&] { return GetFocus() == view; }, 20 * COPenResWnd::kSettleMs));
        }
        wnd.Close();
    }
}

} // namespace
