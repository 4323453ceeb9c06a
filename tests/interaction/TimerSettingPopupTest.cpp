#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "datastore/DbManager.h"
#include "interaction/AnswerContext.h"
#include "interaction/CommitPanel.h"
#include "interaction/ImgButton.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/TimerSettingPopup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

// Only ends a hang: the overlay's thread takes a call at its next message.
const DWORD kHangMs = 30000;
// The overlay's thread busy elsewhere while the remote's requests come.
const DWORD kBusyMs = 500;

// An empty class, offline: the runs here only time themselves.
class QuietContext : public AnswerContext {
public:
    explicit QuietContext(CDbManager* store) : m_store(store) { }
    std::string GetClassId() override { return "7001"; }
    std::shared_ptr<StudentInfo> FindStudent(const std::string&) override { return nullptr; }
    int GetClassSize() override { return 0; }
    std::string GetLessonJieid(const CourseResInfo*) override { return "j1"; }
    CourseResPtr GetCurrentResource() override { return nullptr; }
    bool IsOnline() override { return false; }
    WebApiClient* GetWebClient() override { return nullptr; }
    CDbManager* GetStore() override { return m_store; }
    bool CollectExerciseAnswers(const std::string&, const std::string&, AnswerList&, int& answered) override
    {
        answered = 0;
        return true;
    }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    void EnableReceivers(bool) override { }

private:
    CDbManager* m_store;
};

class TimedXtFrame : public COpenXtFrame {
public:
    TimedXtFrame(CInteractWnd* host, std::shared_ptr<AnswerContext> context)
        : COpenXtFrame(host, false, false), m_context(std::move(context))
    {
    }

protected:
    bool IsPreviewOnly() const override { return false; }
    std::string GetClassId() const override { return "7001"; }
    CDbManager* GetStore() const override { return m_context->GetStore(); }
    std::shared_ptr<AnswerContext> MakeAnswerContext() const override { return m_context; }

private:
    std::shared_ptr<AnswerContext> m_context;
};

class TimerSettingPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.reset(new CDbManager(m_folder.File(L"Olvix.db")));
        ASSERT_TRUE(m_store->IsOpened());
        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = "x-timed";
        resource->groupKind = "1";
        resource->tx = "danxt";
        std::shared_ptr<AnswerContext> context = std::make_shared<QuietContext>(m_store.get());
        m_wnd = WidgetTest::MakeOverlay(
            [context](CInteractWnd* host, int) {
                return std::unique_ptr<CLayeredFrame>(new TimedXtFrame(host, context));
            },
            resource);
        m_frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
        m_popup = m_frame->GetAnswerTimePopup();
        ASSERT_NE(nullptr, m_popup);
        ASSERT_EQ(m_popup, m_wnd->GetAnswerTimePopup());
    }
    // The classroom server's thread asks, the overlay's thread sets.
    bool SetFromServer(int minutes)
    {
        std::atomic<int> result{-1};
        std::thread server([&] { result = m_wnd->SetAnswerTime(minutes) ? 1 : 0; });
        InteractionTest::PumpUntil([&] { return result != -1; }, kHangMs);
        server.join();
        return result == 1;
    }
    // The checked button of each column as "tens units"; "?" for a column without exactly one.
    std::string CheckedDigits()
    {
        std::string digits;
        for (int first : {CTimerSettingPopup::kTensFirstId, CTimerSettingPopup::kUnitsFirstId}) {
            int checked = -1, count = 0;
            for (int digit = 0; digit < 10; ++digit) {
                auto* button = static_cast<CImgButton*>(m_popup->FindChild(first + digit));
                if (button && button->m_checked) {
                    checked = digit;
                    ++count;
                }
            }
            digits += count == 1 ? std::to_string(checked) : std::string("?");
        }
        return digits;
    }
    // The back buffer's pixels of the large number's area, as the overlay drew them last.
    std::vector<uint32_t> NumberPixels()
    {
        WidgetTest::BackBufferSnapshot snapshot(*m_wnd);
        CLayeredWidget* units = m_popup->FindChild(CTimerSettingPopup::kUnitsFirstId);
        std::vector<uint32_t> pixels;
        for (int y = m_popup->m_y + 60; y < m_popup->m_y + m_popup->m_h - 20; y += 2) {
            for (int x = units->m_x + units->m_w; x < m_popup->m_x + m_popup->m_w - 20; x += 2)
                pixels.push_back(snapshot.At(x, y));
        }
        return pixels;
    }

    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    std::unique_ptr<CInteractWnd> m_wnd;
    COpenXtFrame* m_frame = nullptr;
    CTimerSettingPopup* m_popup = nullptr;
};

TEST_F(TimerSettingPopupTest, TheServersMinutesAreKeptWithinTwoDigits)
{
    const struct {
        int minutes;
        int kept;
        const char* digits;
    } cases[] = {
        {120, 99, "99"}, {7, 7, "07"}, {-3, 0, "00"}, {99, 99, "99"}, {98, 98, "98"}, {45, 45, "45"}, {0, 0, "00"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetFromServer(c.minutes)) << c.minutes;
        EXPECT_EQ(c.kept, m_popup->GetMinutes()) << c.minutes;
        EXPECT_EQ(c.digits, CheckedDigits()) << c.minutes;
        EXPECT_EQ(c.kept / 10, m_popup->m_tens);
        EXPECT_EQ(c.kept % 10, m_popup->m_units);
    }
    // Only an exercise frame has the popup.
    auto document = WidgetTest::MakeBareOverlay();
    EXPECT_FALSE(document->SetAnswerTime(5));
    EXPECT_EQ(nullptr, document->GetAnswerTimePopup());
}

TEST_F(TimerSettingPopupTest, ADigitClickChangesTheLargeNumberAtOnce)
{
    ASSERT_TRUE(m_frame->OnToolbarCommand(ID_BTN_ANSWER_TIME));
    ASSERT_TRUE(m_popup->m_visible);
    InteractionTest::PumpMessages();
    const std::vector<uint32_t> before = NumberPixels();
    CLayeredWidget* five = m_popup->FindChild(CTimerSettingPopup::kUnitsFirstId + 5);
    ASSERT_NE(nullptr, five);
    const int x = five->m_x + five->m_w / 2, y = five->m_y + five->m_h / 2;
    m_frame->OnLButtonDown(MK_LBUTTON, x, y);
    m_frame->OnLButtonUp(0, x, y);
    InteractionTest::PumpMessages();
    EXPECT_EQ(5, m_popup->GetMinutes());
    EXPECT_EQ("05", CheckedDigits());
    EXPECT_EQ(5, m_popup->m_units); // drawn
    EXPECT_NE(before, NumberPixels());
}

TEST_F(TimerSettingPopupTest, ARunCountsDownFromTheSetMinutesAndResetsThemWhenItEnds)
{
    ASSERT_TRUE(SetFromServer(3));
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_EQ(3, m_frame->m_clock->m_minutes);
    EXPECT_EQ(0, m_frame->m_clock->m_seconds);
    EXPECT_NE(0, m_frame->m_clock->m_countdownTimerId);
    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_EQ(0, m_popup->GetMinutes());
    EXPECT_EQ("00", CheckedDigits());

    // Without minutes the next run counts up.
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_EQ(0, m_frame->m_clock->m_minutes);
    EXPECT_NE(0, m_frame->m_clock->m_countUpTimerId);
    ASSERT_TRUE(m_wnd->StopAnswering());
}

// The remote's start with a time sets the minutes and then starts the run, each a call of the classroom
// server's thread on the overlay's: with that thread busy when both come, the run still counts down from
// the minutes asked for, never up from 0 with the popup showing them.
TEST_F(TimerSettingPopupTest, TheRemotesStartWithATimeCountsDownFromItWhileTheWindowThreadIsBusy)
{
    std::atomic<int> started{-1};
    std::thread server([&] {
        const bool set = m_wnd->SetAnswerTime(4);
        started = set && m_wnd->ToggleAnswering() ? 1 : 0;
    });
    // The overlay's thread is busy while both requests arrive.
    ::Sleep(kBusyMs);
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return started != -1; }, kHangMs));
    server.join();
    ASSERT_EQ(1, started);
    // Down from 4:00: on a loaded machine the clock's first seconds may have ticked before this look, and
    // a wait long enough to take a whole minute would have ended at kHangMs.
    const int left = m_frame->m_clock->m_minutes * 60 + m_frame->m_clock->m_seconds;
    EXPECT_GT(left, 3 * 60) << m_frame->m_clock->GetTimeText();
    EXPECT_LE(left, 4 * 60) << m_frame->m_clock->GetTimeText();
    EXPECT_NE(0, m_frame->m_clock->m_countdownTimerId);
    EXPECT_EQ(0, m_frame->m_clock->m_countUpTimerId);
    ASSERT_TRUE(m_wnd->StopAnswering());
}

} // namespace
