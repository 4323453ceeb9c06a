/*
 * These tests run an overlay window on the test thread, with a frame that counts its answering
 * runs, and check what the window does with commands, calls and messages. Calls made on the test
 * thread post messages that a test takes back out of the queue and examines. Calls from a second
 * thread need the test thread to pump meanwhile, and one test withholds that pumping on purpose.
 * The later tests watch resources instead: GDI objects across many repaints, and the heap blocks
 * carried by messages that are still queued when the window goes.
 */
#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/LayeredMsg.h"
#include "interaction/PopupDlg.h"
#include "interaction/RaceWinner.h"
#include "interaction/RacingDlg.h"
#include "shell/AppMessages.h"
#include "tests/support/GuardedBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <thread>

namespace {

// An exercise-like frame that counts its answering runs.
class RunFrame : public CLayeredFrame {
public:
    explicit RunFrame(CInteractWnd* host) : CLayeredFrame(host) { }
    // A refusal short-circuits before the increment, so starts counts accepted runs and not
    // attempts.
    bool StartAnswering() override { return !refusesStart && ++starts > 0; }
    bool StopAnswering() override { return ++stops > 0; }
    int starts = 0;
    int stops = 0;
    bool refusesStart = false; // an exercise whose answers are stored
};

class InteractWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory ignores the kind it is given and builds a RunFrame every time; the unchecked
        // cast in Frame() depends on that.
        m_wnd = WidgetTest::MakeOverlay(
            [](CInteractWnd* host, int) { return std::unique_ptr<CLayeredFrame>(new RunFrame(host)); });
        // Commands left from creating the window are dropped, so a test that expects exactly one
        // posted command counts its own.
        WidgetTest::TakePosted(*m_wnd, WM_COMMAND);
    }
    RunFrame* Frame() { return static_cast<RunFrame*>(m_wnd->GetFrame()); }

    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(InteractWndTest, CloseAndAPopupCloseWithoutPopupChangeNothing)
{
    // Default handling of WM_CLOSE would destroy the window, so its survival shows that the
    // overlay takes the message itself.
    m_wnd->SendMessage(WM_CLOSE);
    EXPECT_TRUE(m_wnd->IsWindow());
    EXPECT_EQ(0, m_wnd->SendMessage(WM_COMMAND, ID_BTN_POPUP_CLOSE));

    std::shared_ptr<CPopupDlg> popup(new CPopupDlg(nullptr));
    const int id = Frame()->AddPopup(popup, 300, 200);
    ASSERT_TRUE(Frame()->ShowPopup(id, 0, true, true));
    m_wnd->SendMessage(WM_COMMAND, ID_BTN_POPUP_CLOSE);
    EXPECT_FALSE(popup->m_visible);
    EXPECT_EQ(nullptr, Frame()->m_currentPopup);
}

TEST_F(InteractWndTest, ClickButtonPostsOnlyForAnEnabledButton)
{
    // The click is posted, not sent, so it waits in the queue where it can be counted before
    // anything acts on it.
    EXPECT_TRUE(m_wnd->ClickButton(ID_BTN_CLOSE));
    auto posted = WidgetTest::TakePosted(*m_wnd, WM_COMMAND);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(static_cast<WPARAM>(ID_BTN_CLOSE), posted[0].wParam);
    Frame()->FindChild(ID_BTN_CLOSE)->m_enabled = 0;
    EXPECT_FALSE(m_wnd->ClickButton(ID_BTN_CLOSE));
    EXPECT_FALSE(m_wnd->ClickButton(ID_BTN_WDT_XSDA)); // no such button
    EXPECT_FALSE(m_wnd->ClickButton(0));
    EXPECT_TRUE(WidgetTest::TakePosted(*m_wnd, WM_COMMAND).empty());
}

TEST_F(InteractWndTest, AnEntryPointFromAnotherThreadRunsOnTheWindowsThreadWithinItsBound)
{
    // -1 is neither answer: the thread stores 0 or 1, so any other value than -1 means that the
    // call has returned.
    std::atomic<int> result{-1};
    std::thread caller([this, &result]() { result = m_wnd->ClickButton(ID_BTN_MINIMIZE) ? 1 : 0; });
    // The window belongs to this thread, so the call can finish only while this thread pumps.
    // Joining first would leave both waiting until the caller's bound ran out.
    EXPECT_TRUE(InteractionTest::PumpUntil([&result]() { return result != -1; }, 4000));
    caller.join();
    EXPECT_EQ(1, result.load());

    // A UI thread that does not answer: the caller gives up after its bound and nothing is posted.
    WidgetTest::TakePosted(*m_wnd, WM_COMMAND);
    // result still holds 1 from the first call, so the 0 expected below must come from the second
    // one.
    const DWORD start = ::GetTickCount();
    std::thread blocked([this, &result]() { result = m_wnd->ClickButton(ID_BTN_MINIMIZE) ? 1 : 0; });
    // Joining without pumping is what makes this the thread that does not answer.
    blocked.join();
    const DWORD waited = ::GetTickCount() - start;
    EXPECT_EQ(0, result.load());
    // The 100 ms allow for the coarse steps of GetTickCount. They are added to waited because
    // subtracting them from an unsigned bound could wrap. The factor of ten above leaves room for
    // a slow machine.
    EXPECT_GE(waited + 100, CInteractWnd::kEntryPointWaitMs);
    EXPECT_LT(waited, CInteractWnd::kEntryPointWaitMs * 10) << "the caller did not give up";
    InteractionTest::PumpMessages();
    EXPECT_TRUE(WidgetTest::TakePosted(*m_wnd, WM_COMMAND).empty());
}

TEST_F(InteractWndTest, AnsweringStartsOnceAndStopsOnce)
{
    EXPECT_TRUE(m_wnd->StartAnswering());
    EXPECT_FALSE(m_wnd->StartAnswering());
    EXPECT_EQ(1, Frame()->starts);
    // With no run active at this point the toggle would start one; here it finds the run from
    // above and must take the stopping path.
    m_wnd->SendMessage(UWM_TOGGLE_ANSWERING);
    EXPECT_FALSE(m_wnd->IsAnswering());
    EXPECT_EQ(1, Frame()->stops);
    EXPECT_FALSE(m_wnd->StopAnswering());
    // Time running out after a stop must not stop the frame a second time, so stops stays at 1.
    m_wnd->SendMessage(UWM_ANSWER_TIME_UP);
    EXPECT_EQ(1, Frame()->stops);

    auto document = WidgetTest::MakeOverlay();
    document->SendMessage(UWM_TOGGLE_ANSWERING);
    EXPECT_FALSE(document->IsAnswering());
}

// The remote's switch from the server's thread: a run started, then stopped, and a refused start is
// reported as refused.
TEST_F(InteractWndTest, TheRemotesAnsweringSwitchAnswersWhetherARunStartedOrStopped)
{
    // Each call uses a new thread and pumps until it has answered, giving 1 for a switch that took
    // effect and 0 for one that was refused.
    const auto toggle = [this]() {
        std::atomic<int> result{-1};
        std::thread remote([this, &result]() { result = m_wnd->ToggleAnswering() ? 1 : 0; });
        // An ASSERT cannot be used in a lambda that returns a value. The join below must also be
        // reached, since destroying a joinable thread ends the process.
        EXPECT_TRUE(InteractionTest::PumpUntil([&result]() { return result != -1; }, 4000));
        remote.join();
        return result.load();
    };
    EXPECT_EQ(1, toggle());
    EXPECT_TRUE(m_wnd->IsAnswering());
    EXPECT_EQ(1, toggle());
    EXPECT_FALSE(m_wnd->IsAnswering());
    // The third toggle now reaches a frame that refuses: the answer is 0, and starts stays at 1
    // because the refusal is not counted.
    Frame()->refusesStart = true;
    EXPECT_EQ(0, toggle());
    EXPECT_FALSE(m_wnd->IsAnswering());
    EXPECT_EQ(1, Frame()->starts);
    EXPECT_EQ(1, Frame()->stops);
}

TEST_F(InteractWndTest, TheBannersOfTheEndOfAnswering)
{
    CLayeredMsg* banner = Frame()->m_banner;
    ASSERT_NE(nullptr, banner);
    m_wnd->SendMessage(UWM_ANSWER_DONE);
    EXPECT_TRUE(banner->m_visible);
    EXPECT_EQ(L"答题已完成", banner->GetShownText());
    EXPECT_EQ(CLayeredMsg::kGreen, banner->m_colourIndex);
    m_wnd->SendMessage(UWM_ANSWER_TIME_WARNING);
    // The warning shows a countdown first, while m_text already holds the closing words. The
    // banner is still up from the message before, so text and colour must both be replaced.
    EXPECT_EQ(L"10", banner->GetShownText());
    EXPECT_EQ(L"答题时间结束", banner->m_text);
    EXPECT_EQ(CLayeredMsg::kRed, banner->m_colourIndex);
}

TEST_F(InteractWndTest, ImageOperationsAndProjectedImagesReachTheProjectionPopup)
{
    struct OpCase {
        const char* word;
        int code;
    };
    // Matching is exact and case-sensitive: "fitwidth" gives 2, but "Fitwidth" gives -1, as does
    // an empty word.
    const OpCase ops[] = {{"in", 0},  {"out", 1}, {"fitwidth", 2},  {"fitpage", 3}, {"scale", 4}, {"90", 5},
                          {"-90", 6}, {"180", 7}, {"Fitwidth", -1}, {"", -1},       {"IN", -1}};
    for (const OpCase& c : ops)
        EXPECT_EQ(c.code, CInteractWnd::ParseImageOp(c.word)) << c.word;

    EXPECT_FALSE(m_wnd->ShowProjectedImage("3")); // no projection popup in this frame
    std::shared_ptr<CPopupDlg> projection(new CPopupDlg(nullptr));
    const int id = Frame()->AddPopup(projection, 400, 300);
    // This setting lives outside the fixture, so it is cleared at the end of the test; otherwise a
    // later test would start with a popup from a frame that is gone.
    SetProjectionPopup(projection, id);
    struct OrderCase {
        const char* text;
        LPARAM index;
    };
    // Leading digits count and the rest is dropped: "12ab" gives 12, while "x7" and an empty text
    // give 0. Neither 0 nor a negative number is held back; both are posted as they are.
    const OrderCase orders[] = {{"3", 3}, {"12ab", 12}, {"x7", 0}, {"", 0}, {"-2", -2}};
    for (const OrderCase& c : orders) {
        EXPECT_TRUE(m_wnd->ShowProjectedImage(c.text)) << c.text;
        auto posted = WidgetTest::TakePosted(*m_wnd, UWM_SHOW_IMAGE_N);
        ASSERT_EQ(1u, posted.size()) << c.text;
        EXPECT_EQ(c.index, posted[0].lParam) << c.text;
    }
    EXPECT_TRUE(m_wnd->ApplyImageOp("-90"));
    auto posted = WidgetTest::TakePosted(*m_wnd, UWM_IMAGE_POPUP_OP);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(6, posted[0].lParam);
    SetProjectionPopup(nullptr, 0);
}

TEST_F(InteractWndTest, ThousandsOfButtonRepaintsLeaveNoGdiObjectsBehind)
{
    // A small window: the repaint path is the same, and each update of the layered window is cheap.
    m_wnd->MoveTo(RECT{0, 0, 320, 240}, TRUE);
    CImgButton* button = Frame()->FindButton(ID_BTN_CLOSE);
    ASSERT_NE(nullptr, button);
    // Moves the button inside the small window, so that its repaints have something to draw there.
    button->SetRect(10, 10, button->m_w, button->m_h);
    // Objects that are created once and then kept should exist before the baseline is read, or
    // they would look like leaks.
    for (int i = 0; i < 20; ++i)
        button->Invalidate();
    const int before = WidgetTest::GdiObjectsInUse();
    for (int i = 0; i < 3000; ++i) {
        // Alternating the hover state has both looks of the button painted. One object lost per
        // repaint would add 3000, far beyond the tolerance of 5.
        button->m_hover = i % 2;
        button->Invalidate();
    }
    EXPECT_LE(WidgetTest::GdiObjectsInUse(), before + 5);
}

// A block on pages of its own, made as a sender of an owned message makes it: its release shows.
template<typename T, typename... Args> T* GuardedBlock(Args&&... args)
{
    // Nothing here deletes the block: whoever receives the message owns it, and the release is
    // checked through its address.
    return new (TestSupport::GuardedBlocks::Allocate(sizeof(T))) T(std::forward<Args>(args)...);
}

// Messages that carry a block and are still queued when the overlay goes are never handled; their blocks
// go with the window, whichever way it goes, and what the blocks share is let go. A pointer that is
// only the sender's is left alone.
TEST(InteractWndQueueTest, BlocksStillQueuedForAGoingOverlayAreFreedWithIt)
{
    WidgetTest::EnsureGdiplus();
    struct Way {
        const char* what;
        // Takes the pointer by reference so that the way itself decides when the overlay object
        // dies.
        std::function<void(std::unique_ptr<CInteractWnd>&)> end;
    };
    const Way ways[] = {
        {"the overlay is deleted", [](std::unique_ptr<CInteractWnd>& wnd) { wnd.reset(); }},
        {"its window is destroyed first",
         [](std::unique_ptr<CInteractWnd>& wnd) {
             ::DestroyWindow(wnd->GetHwnd());
             // The object outlives its window here, so its destructor runs after the window has
             // gone and must not release the same blocks again.
             wnd.reset();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const CourseResPtr res = std::make_shared<CourseResInfo>();
        const auto winner = std::make_shared<StudentInfo>();
        RaceWinner race;
        race.student = winner;
        race.race = 3;
        struct Queued {
            UINT message;
            const char* what;
            void* block;
        };
        // Built anew for each way, since the blocks of the previous round have been released by
        // then.
        const Queued queued[] = {
            {UWM_SHOW_CONTAINER_POPUP, "a student's uid", GuardedBlock<std::string>("7001001")},
            {UWM_OPEN_RESOURCE, "a row's resource", GuardedBlock<CourseResPtr>(res)},
            {UWM_RES_DOWNLOAD_PROGRESS, "a download's report", GuardedBlock<ResProgressInfo>()},
            {UWM_ANSWER_POLL_FAILED, "a banner's text", GuardedBlock<std::wstring>(L"refused")},
            {UWM_ANSWERS_SAVED, "a saved student", GuardedBlock<StudentInfo>()},
            {UWM_WDT_ANSWER_RECORD, "a written answer", GuardedBlock<AnswerInfo>()},
            {UWM_RACE_WINNER, "a race's winner", GuardedBlock<RaceWinner>(race)},
        };
        // winner had three owners: the local pointer, race and the copy in the block. Dropping the
        // one in race leaves the two expected below.
        race.student.reset();
        const int faults = TestSupport::GuardedBlocks::FaultCount();
        std::unique_ptr<CInteractWnd> wnd(new CInteractWnd(nullptr, CInteractWnd::kDocument, nullptr));
        ASSERT_NE(nullptr, wnd->Create(nullptr));
        // Lies on the stack, so an overlay that freed every pointer it found in its queue would
        // break here.
        int sendersOwn = 7;
        ASSERT_TRUE(::PostMessageW(wnd->GetHwnd(), UWM_STUDENT_TILE_CLICKED, 0, reinterpret_cast<LPARAM>(&sendersOwn)));
        for (const Queued& q : queued)
            ASSERT_TRUE(::PostMessageW(wnd->GetHwnd(), q.message, 0, reinterpret_cast<LPARAM>(q.block))) << q.what;
        // Two owners each, the local and the block, show that no message has been handled yet;
        // nothing pumps between posting and the end.
        EXPECT_EQ(2, res.use_count());
        EXPECT_EQ(2, winner.use_count());

        way.end(wnd);
        for (const Queued& q : queued)
            EXPECT_TRUE(TestSupport::GuardedBlocks::IsReleased(q.block)) << q.what;
        EXPECT_EQ(1, res.use_count());
        EXPECT_EQ(1, winner.use_count());
        EXPECT_EQ(7, sendersOwn);
        EXPECT_EQ(faults, TestSupport::GuardedBlocks::FaultCount());
    }
}

} // namespace
