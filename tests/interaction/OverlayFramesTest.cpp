/*
 * Puts the document, exercise and exercise-group frames into overlay windows and checks which
 * buttons they show, how an answering run starts and stops, and what gets redrawn on the way.
 * Seamed answers the frames' questions about preview mode, class and store from a Program, so each
 * case sets them without a controller. The fixture's Open chooses the frame for a kind and lets
 * MakeOverlay build the window around it; the tests then drive it by calls on the window or by
 * real clicks and read the widgets back. The store is new for each test, but an answer saved in it
 * stays there until that test ends.
 */
#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "tests/support/TempFolder.h"
#include "datastore/DbManager.h"
#include "interaction/CommitPanel.h"
#include "interaction/ImgButton.h"
#include "interaction/MouseClick.h"
#include "interaction/OpenXtGrpFrame.h"
#include "interaction/OverlayFrames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the frames ask of the controller and the store, as each case sets it.
struct Program {
    bool previewOnly = false;
    // Not owned. The fixture holds the store, which outlives the windows made inside a test body.
    CDbManager* store = nullptr;
};

// Overrides the virtual questions of a frame class. The base is constructed before m_program and
// before the overrides take effect, so a question asked inside the base constructor would still
// reach the base's own version.
template<typename Frame> class Seamed : public Frame {
public:
    template<typename... Args>
    explicit Seamed(const Program& program, Args... args) : Frame(args...), m_program(program)
    {
    }

    std::vector<double> m_zooms;

protected:
    bool IsPreviewOnly() const override { return m_program.previewOnly; }
    // Equals the bjid that StoreAnAnswer writes, so that the stored answer belongs to the class
    // the frame asks about.
    std::string GetClassId() const override { return "7001"; }
    CDbManager* GetStore() const override { return m_program.store; }

    // A copy: changing the test's Program after the window is open does not reach the frame.
    Program m_program;
};

class TestGroupFrame : public Seamed<COpenXtGrpFrame> {
public:
    using Seamed<COpenXtGrpFrame>::Seamed;
    // Records the factor in place of zooming, so the group test can compare the two steps without
    // a page to scale.
    void ZoomPage(double factor) override { m_zooms.push_back(factor); }
};

CourseResPtr Resource(const std::string& tx, const std::string& zyqf, const std::string& groupKind)
{
    // The ids x1 and k1 are the ones StoreAnAnswer uses; with others the stored answer would not
    // match this exercise.
    auto resource = std::make_shared<CourseResInfo>();
    resource->zyid = "x1";
    resource->kcid = "k1";
    resource->ytlx = "1";
    resource->tx = tx;
    resource->zyqf = zyqf;
    resource->groupKind = groupKind;
    if (zyqf == "4")
        resource->content = "预习第三章";
    return resource;
}

CourseResPtr GroupResource()
{
    CourseResPtr resource = Resource("", "2", "1");
    // A group is recognised by this reserved id, so the x1 set by Resource is replaced.
    resource->zyid = GetXtGroupResId();
    return resource;
}

// -1 absent, 0 hidden, 1 shown but disabled, 2 shown and enabled.
int State(const CLayeredFrame& frame, int id)
{
    const CLayeredWidget* child = frame.FindChild(id);
    if (!child)
        return -1;
    // Visible gives 1 + 0 = 1 when disabled and 1 + 1 = 2 when enabled. Hidden gives 0 whatever
    // the enabled flag says.
    return child->m_visible ? 1 + child->m_enabled : 0;
}

class OverlayFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.reset(new CDbManager(m_folder.File(L"Olvix.db")));
        ASSERT_TRUE(m_store->IsOpened());
    }
    std::unique_ptr<CInteractWnd> Open(int kind, const Program& program, const CourseResPtr& resource)
    {
        // The factory runs while the overlay is being made. It captures the kind and the program
        // by value and takes the exercise from the host, so the resource must be in place by then.
        return WidgetTest::MakeOverlay(
            [kind, program](CInteractWnd* host, int) -> std::unique_ptr<CLayeredFrame> {
                if (kind == CInteractWnd::kDocument)
                    return std::unique_ptr<CLayeredFrame>(new COpenDocFrame(host));
                if (kind == CInteractWnd::kExerciseGroup)
                    return std::unique_ptr<CLayeredFrame>(new TestGroupFrame(program, host));
                // The two flags come from the record: a tx of "wendt" makes an open question, and
                // IsHomeworkReq decides the other.
                const CourseResPtr res = host->GetResource();
                return std::unique_ptr<CLayeredFrame>(
                    new Seamed<COpenXtFrame>(program, host, res->tx == "wendt", CourseResInfo::IsHomeworkReq(*res)));
            },
            resource);
    }
    void StoreAnAnswer()
    {
        AnswerInfo answer;
        answer.uid = "s1";
        answer.xtid = "x1";
        answer.bjid = "7001";
        answer.kcid = "k1";
        answer.sksylx = "1";
        answer.sxda = "A";
        answer.is_true = "1";
        // A failed assertion leaves this helper but not the calling test, which goes on with its
        // remaining checks.
        ASSERT_TRUE(m_store->SaveAnswer(answer, true));
    }
    // Clicks the centre of a frame's widget on the screen (the overlay covers it from the origin), late
    // enough after the last click not to make a double click.
    static void Click(const CLayeredWidget& widget)
    {
        InteractionTest::PumpFor(::GetDoubleClickTime() + 100);
        // Widget coordinates serve as screen coordinates here, because the overlay starts at the
        // screen's origin.
        MouseClickAt(widget.m_x + widget.m_w / 2, widget.m_y + widget.m_h / 2);
    }

    TestSupport::TempFolder m_folder;
    // Declared after m_folder and so destroyed before it: the database is closed by the time its
    // folder is removed.
    std::unique_ptr<CDbManager> m_store;
};

TEST_F(OverlayFramesTest, EachKindAndStateShowsItsButtons)
{
    // The same numbers that State returns, so the table can be compared with it directly.
    enum { kAbsent = -1, kHidden = 0, kDisabled = 1, kEnabled = 2 };
    struct Case {
        const char* what;
        int kind;
        const char* tx;
        const char* zyqf;
        const char* groupKind;
        bool previewOnly;
        bool stored;
        int start, time, choiceTabs, openTabs, resList;
    };
    // Neighbouring rows differ in little, which shows what decides a button. "choice" has start
    // and time enabled; preview only, a groupKind of "2" or a stored answer each hides both, and
    // just the stored answer enables the three choice tabs.
    const Case cases[] = {
        {"document", 0, "", "1", "1", false, false, kAbsent, kHidden, kAbsent, kHidden, kEnabled},
        {"homework requirement", 1, "", "4", "4", false, false, kHidden, kHidden, kAbsent, kHidden, kEnabled},
        {"open question", 1, "wendt", "2", "1", false, false, kEnabled, kEnabled, kAbsent, kDisabled, kEnabled},
        {"choice", 1, "danxt", "2", "1", false, false, kEnabled, kEnabled, kDisabled, kAbsent, kEnabled},
        {"choice, preview only", 1, "danxt", "2", "1", true, false, kHidden, kHidden, kDisabled, kAbsent, kEnabled},
        {"choice of a homework", 1, "danxt", "2", "2", false, false, kHidden, kHidden, kDisabled, kAbsent, kEnabled},
        {"group", 2, "", "2", "1", false, false, kEnabled, kEnabled, kHidden, kAbsent, kHidden},
        {"group, preview only", 2, "", "2", "1", true, false, kHidden, kHidden, kHidden, kAbsent, kHidden},
        // Last: the answer stays stored.
        {"choice, answers stored", 1, "danxt", "2", "1", false, true, kHidden, kHidden, kEnabled, kAbsent, kEnabled},
    };
    for (const Case& c : cases) {
        if (c.stored)
            StoreAnAnswer();
        Program program;
        program.previewOnly = c.previewOnly;
        program.store = m_store.get();
        // A group row takes its record from GroupResource, so its tx, zyqf and groupKind columns
        // are not used.
        auto wnd = Open(c.kind, program, c.kind == 2 ? GroupResource() : Resource(c.tx, c.zyqf, c.groupKind));
        const CLayeredFrame& frame = *wnd->GetFrame();
        // Null for the document frame, which has no start button and therefore counts as absent.
        // The group frame passes the cast, as it is an exercise frame too.
        const auto* exercise = dynamic_cast<const COpenXtFrame*>(&frame);
        EXPECT_EQ(c.start, exercise ? State(frame, exercise->m_startId) : kAbsent) << c.what;
        EXPECT_EQ(c.time, State(frame, ID_BTN_ANSWER_TIME)) << c.what;
        for (int id : {ID_BTN_ANSWER_STAT, ID_BTN_ANSWER_CHART, ID_BTN_STUDENT_ANSWERS})
            EXPECT_EQ(c.choiceTabs, State(frame, id)) << c.what << " " << id;
        for (int id : {ID_BTN_WDT_DAJX, ID_BTN_WDT_XSDA, ID_BTN_WDT_ZQDA})
            EXPECT_EQ(c.openTabs, State(frame, id)) << c.what << " " << id;
        EXPECT_EQ(c.resList, State(frame, ID_BTN_RES_LIST)) << c.what;
        if (exercise) {
            // Before a run the stop button and the clock are hidden, whatever the kind of
            // exercise.
            EXPECT_EQ(kHidden, State(frame, exercise->m_stopId)) << c.what;
            EXPECT_EQ(kHidden, State(frame, exercise->m_clockId)) << c.what;
        }
        EXPECT_EQ(c.kind == 2 ? kEnabled : kAbsent, State(frame, ID_BTN_ZOOM_IN)) << c.what;
    }

    // The program's factory picks the frame by the overlay's kind and the exercise's record.
    auto wnd = Open(0, Program(), Resource("wendt", "2", "1"));
    // The kind passed here decides, not the frame the window already has: this window was opened
    // as a document, yet its "wendt" record yields an open question.
    const auto open = MakeOverlayFrame(wnd.get(), CInteractWnd::kExercise);
    const auto* exercise = dynamic_cast<const COpenXtFrame*>(open.get());
    ASSERT_NE(nullptr, exercise);
    EXPECT_TRUE(exercise->IsOpenQuestion());
    EXPECT_FALSE(exercise->IsHomeworkReq());
    EXPECT_TRUE(dynamic_cast<COpenXtGrpFrame*>(MakeOverlayFrame(wnd.get(), CInteractWnd::kExerciseGroup).get()));
    const auto document = MakeOverlayFrame(wnd.get(), CInteractWnd::kDocument);
    EXPECT_TRUE(dynamic_cast<COpenDocFrame*>(document.get()));
    EXPECT_FALSE(dynamic_cast<COpenXtFrame*>(document.get()));
}

TEST_F(OverlayFramesTest, ARunStartsAndStopsByClicksAndKeepsThePopupChoice)
{
    Program program;
    program.store = m_store.get();
    auto wnd = Open(1, program, Resource("danxt", "2", "1"));
    auto* frame = static_cast<COpenXtFrame*>(wnd->GetFrame());
    CLayeredWidget* start = frame->FindChild(frame->m_startId);
    CLayeredWidget* stop = frame->FindChild(frame->m_stopId);
    ASSERT_TRUE(start && stop && frame->m_clock);
    EXPECT_FALSE(frame->StopAnswering()); // no run
    EXPECT_FALSE(frame->ToggleAnswerStatePopup());

    // Two rounds show that a stopped run can be started again. No answer is saved in between, so
    // the start button comes back.
    for (int run = 0; run < 2; ++run) {
        Click(*start);
        ASSERT_TRUE(InteractionTest::PumpUntil([&] { return wnd->IsAnswering(); })) << run;
        // Refused while a run is going on, and the state checked below is still that of the first
        // start.
        EXPECT_FALSE(wnd->StartAnswering()); // a second start: still one run
        EXPECT_EQ(1, frame->m_clock->m_visible);
        EXPECT_EQ(0, start->m_visible);
        EXPECT_EQ(1, stop->m_visible);
        for (int side = 0; side < 4; ++side) {
            for (const auto& info : frame->GetBar(side))
                EXPECT_EQ(0, info->button->m_enabled) << info->button->m_id;
        }
        // The teacher's choice of the answer-state popup survives the run.
        EXPECT_EQ(run, frame->m_answerStatePopupShown);
        if (run == 0) {
            EXPECT_TRUE(frame->ToggleAnswerStatePopup());
        }
        Click(*stop);
        ASSERT_TRUE(InteractionTest::PumpUntil([&] { return !wnd->IsAnswering(); })) << run;
        EXPECT_EQ(0, frame->m_clock->m_visible);
        EXPECT_EQ(1, start->m_visible);
        EXPECT_EQ(0, stop->m_visible);
        EXPECT_EQ(1, frame->FindChild(ID_BTN_CLOSE)->m_enabled);
    }
    EXPECT_EQ(1, frame->m_answerStatePopupShown);
    EXPECT_FALSE(wnd->StopAnswering());
}

TEST_F(OverlayFramesTest, ARunsStartAndStopAndAPopupEndingDuringItEachDrawWhatChangedOnce)
{
    // Each drawing hands the screen-sized overlay to the system: the popup, the clock, the buttons and the
    // bars change together, drawn once, each in its own rectangle, and the rest of the overlay is left as
    // it was. With the answer-state popup hidden (the teacher's choice) and shown.
    Program program;
    program.store = m_store.get();
    auto wnd = Open(1, program, Resource("danxt", "2", "1"));
    auto* frame = static_cast<COpenXtFrame*>(wnd->GetFrame());
    ASSERT_TRUE(frame->m_clock);
    // Sits in the corner, away from what the steps change, so one draw of it means that too much
    // of the overlay was redrawn.
    auto* away = new WidgetTest::DrawCounter(frame);
    away->SetRect(0, 0, 4, 4);
    auto* clock = new WidgetTest::DrawCounter(frame);
    // Lies on the clock's top left corner and so counts how often the clock's area is drawn.
    clock->SetRect(frame->m_clock->m_x, frame->m_clock->m_y, 4, 4);
    const int x = frame->m_clock->m_x + frame->m_clock->m_w / 2, y = frame->m_clock->m_y + frame->m_clock->m_h / 2;
    // The top byte of the pixel is its alpha. Zero at the clock's centre means that nothing is
    // drawn there before the run.
    ASSERT_EQ(0u, WidgetTest::BackBufferPixel(*wnd, x, y) >> 24);

    // The clock's count is drawn once where the clock changes (its start and stop), not at all otherwise.
    const auto step = [&](const char* what, int shown, int clockDraws, const std::function<bool()>& change) {
        // Both counters restart with each step, so the numbers belong to that change alone.
        away->m_draws = clock->m_draws = 0;
        ASSERT_TRUE(change()) << what << ", popup shown " << shown;
        EXPECT_EQ(0, away->m_draws) << what << ", popup shown " << shown;
        EXPECT_EQ(clockDraws, clock->m_draws) << what << ", popup shown " << shown;
        // Redrawing just the changed parts must leave the same picture as drawing everything; an
        // empty string means no difference.
        EXPECT_EQ("", WidgetTest::DifferencesFromFullRedraw(*wnd)) << what << ", popup shown " << shown;
    };

    for (int shown = 0; shown < 2; ++shown) {
        // Set directly and before the start, as the choice a run takes over.
        frame->m_answerStatePopupShown = shown;
        step("the start", shown, 1, [&] { return wnd->StartAnswering(); });
        EXPECT_NE(0u, WidgetTest::BackBufferPixel(*wnd, x, y) >> 24); // drawn as it is at the end
        // The answer time's popup is modal: as it ends, the run's popup takes its place again.
        step("the answer time's popup shows", shown, 0,
             [&] { return frame->ShowPopup(frame->m_answerTimePopupId, 100, true, true); });
        step("the answer time's popup goes", shown, 0, [&] { return frame->HidePopup(frame->m_answerTimePopupId); });
        // Holds in both passes: the run's popup becomes the current one again even when the choice
        // keeps it hidden.
        EXPECT_EQ(frame->FindChild(frame->m_answerStatePopupId), frame->m_currentPopup);
        step("the run's popup toggled", shown, 0, [&] { return frame->ToggleAnswerStatePopup(); });
        // Toggling twice restores the choice, so the stop is measured from the state the pass
        // began with.
        step("the run's popup toggled back", shown, 0, [&] { return frame->ToggleAnswerStatePopup(); });
        step("the stop", shown, 1, [&] { return wnd->StopAnswering(); });
        EXPECT_EQ(0u, WidgetTest::BackBufferPixel(*wnd, x, y) >> 24);
    }
}

TEST_F(OverlayFramesTest, TheGroupZoomsDuringItsOneRunAndThenShowsItsResourceList)
{
    Program program;
    program.store = m_store.get();
    auto wnd = Open(2, program, GroupResource());
    auto* frame = static_cast<TestGroupFrame*>(wnd->GetFrame());
    ASSERT_TRUE(wnd->StartAnswering());
    // The run disables the close button but leaves both zoom buttons usable, unlike a single
    // exercise, where the bars' buttons are all disabled.
    EXPECT_EQ(0, frame->FindChild(ID_BTN_CLOSE)->m_enabled);
    EXPECT_EQ(2, State(*frame, ID_BTN_ZOOM_IN));
    EXPECT_EQ(2, State(*frame, ID_BTN_ZOOM_OUT));
    EXPECT_TRUE(frame->OnToolbarCommand(ID_BTN_ZOOM_IN));
    EXPECT_TRUE(frame->OnToolbarCommand(ID_BTN_ZOOM_OUT));
    ASSERT_EQ(2u, frame->m_zooms.size());
    // Zooming out must use the reciprocal, 1 / 1.15. A factor of 0.85 would give 1.15 * 0.85 =
    // 0.9775 and shrink the page a little with each pair of clicks.
    EXPECT_NEAR(1.0, frame->m_zooms[0] * frame->m_zooms[1], 1e-15); // in, then out: the scale as before
    EXPECT_DOUBLE_EQ(1.15, frame->m_zooms[0]);
    ASSERT_TRUE(wnd->StopAnswering());
    EXPECT_EQ(1, frame->m_answered);
    EXPECT_TRUE(frame->IsGroupAnswered());
    EXPECT_EQ(2, State(*frame, ID_BTN_RES_LIST));
    EXPECT_EQ(0, State(*frame, frame->m_startId)); // answered once per window
    // Refused although nothing is running: the finished run marked the group as answered, whereas
    // a single exercise can start again.
    EXPECT_FALSE(wnd->StartAnswering());
}

} // namespace
