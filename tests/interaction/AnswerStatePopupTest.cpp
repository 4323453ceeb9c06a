#include "InteractionTestSupport.h"
#include "ResWndTestSupport.h"
#include "WidgetTestSupport.h"

#include "datastore/AnswerLesson.h"
#include "datastore/DbManager.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "interaction/AnswerContext.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/CoursePopups.h"
#include "interaction/CommitPanel.h"
#include "interaction/LayeredMsg.h"
#include "interaction/OpenXtGrpFrame.h"
#include "interaction/ImgButton.h"
#include "interaction/StudentShow.h"
#include "shell/AppMessages.h"
#include "tests/support/AnswerContexts.h"
#include "tests/support/AnswerFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Class 7001 of students s1, s2 and so on (three unless told), offline, over a store of the test's own.
class FakeContext : public AnswerContext {
public:
    explicit FakeContext(CDbManager* store, int classSize = 3) : m_store(store)
    {
        for (int i = 1; i <= classSize; ++i) {
            const std::string uid = "s" + std::to_string(i);
            auto student = std::make_shared<StudentInfo>();
            student->uid = uid;
            student->realname = std::string("学生") + uid;
            student->classid = "7001";
            m_students[uid] = student;
        }
    }
    std::string GetClassId() override { return "7001"; }
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        const auto found = m_students.find(uid);
        return found == m_students.end() ? nullptr : found->second;
    }
    int GetClassSize() override { return static_cast<int>(m_students.size()); }
    // Each lesson's section is named after it: an answer shows whose lesson's section it carries.
    std::string GetLessonJieid(const CourseResInfo* res) override { return res ? "j-" + AnswerLessonId(*res) : ""; }
    CourseResPtr GetCurrentResource() override { return nullptr; }
    bool IsOnline() override { return false; }
    WebApiClient* GetWebClient() override { return nullptr; }
    CDbManager* GetStore() override { return m_store; }
    // The class's answers of the first lesson's usage 1, as the controller gathers them.
    bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                int& answered) override
    {
        answered = 0;
        for (const auto& entry : m_students) {
            auto answer = std::make_shared<AnswerInfo>();
            answer->uid = entry.first;
            answer->xtid = exerciseId;
            answer->bjid = "7001";
            answer->kcid = lessonId;
            answer->sksylx = "1";
            const bool found = m_store->LoadStudentAnswer(*answer);
            answer->submitted = found ? "1" : "0";
            answered += found ? 1 : 0;
            answers.push_back(answer);
        }
        return true;
    }
    void SetResAnswerStats(const CourseResPtr& res, int correct, int total) override
    {
        m_stats.push_back(res->zyid + " " + std::to_string(correct) + "/" + std::to_string(total));
    }
    void EnableReceivers(bool on) override { m_receivers.push_back(on); }
    // The class's faces are loaded: the student's picture from now on.
    void GiveFace(const std::string& uid, std::shared_ptr<Gdiplus::Image> face)
    {
        m_students.at(uid)->face_image = std::move(face);
    }

    std::vector<bool> m_receivers;
    std::vector<std::string> m_stats;

private:
    CDbManager* m_store;
    std::map<std::string, std::shared_ptr<StudentInfo>> m_students;
};

class TestXtFrame : public AnswerTesting::ContextXtFrame {
public:
    TestXtFrame(CInteractWnd* host, bool openQuestion, std::shared_ptr<AnswerContext> context)
        : ContextXtFrame(host, openQuestion, std::move(context))
    {
    }

    // The frame draws first in every drawing of the overlay: where each one reached.
    void Draw(HDC target) override
    {
        RECT area;
        ::GetClipBox(target, &area);
        m_drawnAreas.push_back(area);
        ContextXtFrame::Draw(target);
    }

    std::vector<RECT> m_drawnAreas;
};

class TestGroupFrame : public COpenXtGrpFrame {
public:
    TestGroupFrame(CInteractWnd* host, std::shared_ptr<AnswerContext> context, XtGrpParserPtr group = nullptr)
        : COpenXtGrpFrame(host), m_context(std::move(context)), m_group(std::move(group))
    {
    }

    XtGrpParserPtr GetGroupParser() const override { return m_group; }

protected:
    bool IsPreviewOnly() const override { return false; }
    std::shared_ptr<AnswerContext> MakeAnswerContext() const override { return m_context; }

private:
    std::shared_ptr<AnswerContext> m_context;
    XtGrpParserPtr m_group;
};

// The exercise group's pseudo-resource, which the group window's overlay shows.
CourseResPtr GroupResource()
{
    auto resource = std::make_shared<CourseResInfo>();
    resource->zyid = "Exercise_Resourse";
    resource->kcid = ExerciseGroupType();
    return resource;
}

// The group window's overlay over these entries; the group's page model reads the process's store.
std::unique_ptr<CInteractWnd> MakeGroupOverlay(std::shared_ptr<AnswerContext> context,
                                               const std::vector<XtGroupInfoPtr>& entries)
{
    auto group = std::make_shared<CXtGrpParser>(entries);
    return WidgetTest::MakeOverlay(
        [context, group](CInteractWnd* host, int) {
            return std::unique_ptr<CLayeredFrame>(new TestGroupFrame(host, context, group));
        },
        GroupResource());
}

// Exercise `xtid` of lesson `lessonId` as the group holds it: under "Exercise_Group", its own lesson saved.
XtGroupInfoPtr GroupEntry(const std::string& xtid, const std::string& lessonId, const std::string& usage)
{
    auto entry = std::make_shared<XtGroupInfo>();
    entry->res = std::make_shared<CourseResInfo>();
    entry->res->zyid = xtid;
    entry->res->kcid = ExerciseGroupType();
    entry->res->savedKcid = lessonId;
    entry->res->ytlx = usage;
    entry->res->groupKind = "1";
    return entry;
}

class AnswerStatePopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.reset(new CDbManager(m_folder.File(L"Olvix.db")));
        ASSERT_TRUE(m_store->IsOpened());
        m_context = std::make_shared<FakeContext>(m_store.get());
    }
    // An overlay over exercise `xtid` of type `tx` with the options A to D (A correct; for a multiple
    // choice A and C).
    void Open(const std::string& xtid, const std::string& tx)
    {
        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = xtid;
        resource->kcid = "k1";
        resource->ytlx = "1";
        resource->groupKind = "1";
        resource->tx = tx;
        SaveExercise(xtid, tx);
        std::shared_ptr<FakeContext> context = m_context;
        m_wnd = WidgetTest::MakeOverlay(
            [context, tx](CInteractWnd* host, int) {
                return std::unique_ptr<CLayeredFrame>(new TestXtFrame(host, tx == "wendt", context));
            },
            resource);
        m_frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
        m_popup = m_frame->GetAnswerStatePopup();
        ASSERT_NE(nullptr, m_popup);
    }
    // The group window's overlay over the exercises (id, type) of lesson k1, in this order. The group's
    // page model reads the process's store, the popup the test's.
    void OpenGroup(const std::vector<std::pair<std::string, std::string>>& exercises)
    {
        std::vector<XtGroupInfoPtr> entries;
        for (const auto& exercise : exercises) {
            SaveExercise(exercise.first, exercise.second);
            XTInfo stored;
            ASSERT_TRUE(m_store->LoadExercise(exercise.first, stored));
            ASSERT_TRUE(CDbManager::GetInstance()->SaveExercise(stored));
            entries.push_back(GroupEntry(exercise.first, "k1", "1"));
        }
        m_entries = entries;
        m_wnd = MakeGroupOverlay(m_context, entries);
        m_frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
        m_popup = m_frame->GetAnswerStatePopup();
        ASSERT_NE(nullptr, m_popup);
    }
    void SaveExercise(const std::string& xtid, const std::string& tx)
    {
        XTInfo exercise;
        exercise.id = xtid;
        exercise.tx = tx;
        exercise.da = tx == "duoxt" ? xtid + "-A," + xtid + "-C" : xtid + "-A";
        for (const char* letter : {"A", "B", "C", "D"}) {
            auto option = std::make_shared<XTOption>();
            option->id = xtid + "-" + letter;
            option->xtid = xtid;
            option->xx = letter;
            exercise.options.push_back(option);
        }
        exercise.update_time = std::to_string(::GetTickCount()) + xtid;
        ASSERT_TRUE(m_store->SaveExercise(exercise));
    }
    std::string Stored(const std::string& uid, const std::string& xtid)
    {
        AnswerInfo key;
        key.uid = uid;
        key.xtid = xtid;
        key.bjid = "7001";
        key.kcid = "k1";
        key.sksylx = "1";
        return m_store->LoadStudentAnswer(key) ? key.sxda + "/" + key.is_true : "none";
    }
    int StoredCount(const std::string& xtid)
    {
        int correct = 0, total = 0;
        m_store->CountCorrectAnswers(xtid, "7001", "k1", "1", correct, total);
        return total;
    }
    std::string RunState(const std::string& xtid, std::string* lessonId = nullptr)
    {
        XtAnswerStateList states;
        m_store->LoadAnswerUploadStates(states);
        for (const auto& state : states) {
            if (state->xtid != xtid)
                continue;
            if (lessonId)
                *lessonId = state->kcid;
            return state->status;
        }
        return "none";
    }
    void MarkRunSent(const std::string& xtid)
    {
        XtAnswerState state;
        state.xtid = xtid;
        state.bjid = "7001";
        state.kcid = "k1";
        state.sksylx = "1";
        state.status = "2";
        ASSERT_TRUE(m_store->SaveAnswerUploadState(state, true));
        ASSERT_EQ("none", RunState(xtid));
    }
    CStudentShow* Tile(const std::string& uid)
    {
        for (CStudentShow* tile : m_popup->GetTiles()) {
            if (tile->m_student && tile->m_student->uid == uid)
                return tile;
        }
        return nullptr;
    }

    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    std::shared_ptr<FakeContext> m_context;
    std::unique_ptr<CInteractWnd> m_wnd;
    COpenXtFrame* m_frame = nullptr;
    CAnswerStatePopup* m_popup = nullptr;
    std::vector<XtGroupInfoPtr> m_entries;
};

TEST_F(AnswerStatePopupTest, KeysOfEachSourceBecomeTheStoredLetters)
{
    Open("x-single", "danxt");
    EXPECT_FALSE(m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-single")); // before the start
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_EQ(std::vector<bool>{true}, m_context->m_receivers);

    m_popup->OnDeviceAnswer("s1", {"A", "B", "D"}); // one letter: the last valid one
    EXPECT_EQ("D/0", Stored("s1", "x-single"));
    // Each source's answer marks its run pending as it is stored, so that a program killed during the
    // run sends it after the restart: a run sent before is pending again.
    EXPECT_EQ("1", RunState("x-single")) << "a device's answer";
    MarkRunSent("x-single");
    m_popup->OnDeviceAnswer("s2", {"+", "X"}); // nothing valid: nothing stored
    EXPECT_EQ("none", Stored("s2", "x-single"));
    m_popup->OnCardJson("s2", "0", "a1c"); // only option letters count
    EXPECT_EQ("C/0", Stored("s2", "x-single"));
    EXPECT_EQ("1", RunState("x-single")) << "a card receiver's answer";
    m_popup->OnCardJson("s3", "1", "A"); // navigation: no answer
    EXPECT_EQ("none", Stored("s3", "x-single"));

    // A second answer replaces the first: one row, one tile.
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s3", "B", "k1", "x-single"));
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s3", "A", "k1", "x-single"));
    EXPECT_EQ("A/1", Stored("s3", "x-single"));
    EXPECT_FALSE(m_frame->SubmitStudentAnswer("nobody", "A", "k1", "x-single"));
    EXPECT_FALSE(m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-other")); // not the run's exercise
    EXPECT_FALSE(m_frame->SubmitStudentAnswer("s1", "A", "k1", ""));
    InteractionTest::PumpMessages();
    const std::vector<StudentInfo> tiles = m_popup->GetTileStudents();
    ASSERT_EQ(3u, tiles.size());
    EXPECT_EQ("s1", tiles[0].uid);
    EXPECT_EQ("s3", tiles[2].uid);
    EXPECT_EQ(3, StoredCount("x-single"));
    EXPECT_EQ(3, m_frame->m_clock->m_answered);
    EXPECT_EQ(3, m_frame->m_clock->m_total);

    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_EQ((std::vector<bool>{true, false}), m_context->m_receivers);
    EXPECT_EQ("1", RunState("x-single")); // offline: kept for a later upload
    EXPECT_EQ(std::vector<std::string>{"x-single 1/3"}, m_context->m_stats); // only s3's A is right
    EXPECT_FALSE(m_frame->SubmitStudentAnswer("s1", "B", "k1", "x-single")); // after the stop
    m_popup->OnDeviceAnswer("s1", {"B"});
    EXPECT_EQ("D/0", Stored("s1", "x-single"));
    EXPECT_EQ(3u, m_popup->GetTiles().size()); // kept until the next start

    // The stored answers are loaded once per run.
    const AnswerList stored = m_wnd->GetStoredAnswers();
    ASSERT_EQ(3u, stored.size());
    EXPECT_TRUE(m_popup->HasStoredAnswers());
    m_store->DeleteAnswersByIds("x-single", "7001", "k1", "1");
    EXPECT_TRUE(m_popup->HasStoredAnswers());
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_FALSE(m_popup->HasStoredAnswers());
    EXPECT_EQ("0", m_wnd->GetStoredAnswers()[0]->submitted);
    ASSERT_TRUE(m_wnd->StopAnswering());
}

// Whatever brings an answer (a phone, a device, a card's key or its reader's JSON), it carries the
// section of the lesson of the exercise it answers.
TEST_F(AnswerStatePopupTest, EverySourcesAnswerCarriesTheSectionOfTheRunsOwnLesson)
{
    m_context = std::make_shared<FakeContext>(m_store.get(), 4);
    Open("x-single", "danxt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-single"));
    m_popup->OnDeviceAnswer("s2", {"B"});
    m_popup->OnCardJson("s3", "0", "c");
    m_popup->OnCardKey("s4", "D");
    for (const char* uid : {"s1", "s2", "s3", "s4"}) {
        SCOPED_TRACE(uid);
        AnswerInfo key;
        key.uid = uid;
        key.xtid = "x-single";
        key.bjid = "7001";
        key.kcid = "k1";
        key.sksylx = "1";
        ASSERT_TRUE(m_store->LoadStudentAnswer(key));
        EXPECT_EQ("j-k1", key.jieid);
    }
    ASSERT_TRUE(m_wnd->StopAnswering());
}

// The run's first answer came before the class's faces were loaded: the tile takes the student's face
// once the class has it, at the next answer of anyone, not only at the student's own.
TEST_F(AnswerStatePopupTest, ATileMadeBeforeTheFacesWereLoadedTakesItsFaceOnceTheyAre)
{
    Open("x-faces", "danxt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-faces"));
    InteractionTest::PumpMessages();
    ASSERT_EQ(1u, m_popup->GetTileStudents().size());
    EXPECT_FALSE(m_popup->GetTileStudents()[0].face_image);

    auto face = std::make_shared<Gdiplus::Bitmap>(8, 8, PixelFormat32bppARGB);
    m_context->GiveFace("s1", face);
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s2", "B", "k1", "x-faces"));
    InteractionTest::PumpMessages();
    const std::vector<StudentInfo> tiles = m_popup->GetTileStudents();
    ASSERT_EQ(2u, tiles.size());
    EXPECT_EQ(face, tiles[0].face_image);
    ASSERT_TRUE(m_wnd->StopAnswering());
}

// A class answers in bursts: each burst's tiles are drawn once, the tiles of a row together, and the
// count apart, and nothing else of the overlay: not the rows' other tiles. The overlay then shows what a
// full redraw draws. The second burst's tiles start mid-row and wrap.
TEST_F(AnswerStatePopupTest, EachBurstOfAnswersRedrawsOnlyItsTilesAndTheCountAsAFullRedrawDrawsThem)
{
    m_context = std::make_shared<FakeContext>(m_store.get(), 40);
    Open("x-burst", "danxt");
    auto* frame = static_cast<TestXtFrame*>(m_frame);
    ASSERT_TRUE(m_wnd->StartAnswering());
    ASSERT_TRUE(m_wnd->ToggleAnswerStatePopup());
    ASSERT_TRUE(m_popup->m_visible);
    ASSERT_TRUE(m_wnd->Redraw());
    const RECT clock = m_frame->m_clock->GetRect();
    const struct {
        int first, last;
    } bursts[] = {{1, 12}, {13, 40}};
    for (const auto& burst : bursts) {
        frame->m_drawnAreas.clear();
        // Posted before the UI thread looks at its queue: one burst.
        for (int i = burst.first; i <= burst.last; ++i)
            ASSERT_TRUE(m_frame->SubmitStudentAnswer("s" + std::to_string(i), "A", "k1", "x-burst"));
        ASSERT_TRUE(InteractionTest::PumpUntil([&] {
            return m_popup->GetTiles().size() == static_cast<size_t>(burst.last) && !m_popup->IsRepaintPending();
        }));
        // The burst's tiles of each row, by the row's top.
        std::map<LONG, RECT> rows;
        const std::vector<CStudentShow*> shown = m_popup->GetTiles();
        for (int i = burst.first - 1; i < burst.last; ++i) {
            const RECT rect = shown[i]->GetRect();
            RECT& row = rows.emplace(rect.top, rect).first->second;
            ::UnionRect(&row, &row, &rect);
        }
        ASSERT_EQ(burst.first == 1 ? 1u : 2u, rows.size()) << burst.last;
        // The clock's own tick may draw it meanwhile; nothing else of the overlay is drawn.
        std::map<LONG, int> rowDrawings;
        int clockDrawings = 0, otherDrawings = 0;
        for (const RECT& area : frame->m_drawnAreas) {
            const auto row = rows.find(area.top);
            if (::EqualRect(&area, &clock))
                ++clockDrawings;
            else if (row != rows.end() && ::EqualRect(&area, &row->second))
                ++rowDrawings[area.top];
            else
                ++otherDrawings;
        }
        for (const auto& row : rows)
            EXPECT_EQ(1, rowDrawings[row.first]) << burst.last << " row at " << row.first;
        EXPECT_LE(1, clockDrawings) << burst.last;
        EXPECT_EQ(0, otherDrawings) << burst.last;
    }
    // Held before the pixels are read: the clock may tick meanwhile.
    WidgetTest::HoldForScreenshot("answer-tiles-burst", *m_popup);
    const WidgetTest::BackBufferSnapshot partial(*m_wnd);

    // A partial drawing draws in a buffer whose origin is its area's corner: a picture scaled into a tile
    // may round a channel one step apart from the full redraw's. Anything missing or stale is far apart.
    ASSERT_TRUE(m_wnd->Redraw());
    const WidgetTest::BackBufferSnapshot full(*m_wnd);
    const RECT client = m_wnd->GetClientRect();
    const auto apart = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return true;
        }
        return false;
    };
    int differing = 0;
    POINT first = {-1, -1};
    for (int y = client.top; y < client.bottom; ++y) {
        for (int x = client.left; x < client.right; ++x) {
            if (apart(partial.At(x, y), full.At(x, y)) && differing++ == 0)
                first = POINT{x, y};
        }
    }
    EXPECT_EQ(0, differing) << "the first at " << first.x << "," << first.y;
    ASSERT_TRUE(m_wnd->StopAnswering());
}

TEST_F(AnswerStatePopupTest, TrueOrFalseKeysOfEverySourceAreStoredUpperCase)
{
    // The statistics and the upload look the stored letters up among the options' upper-case letters.
    Open("x-tf", "pdt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    m_popup->OnDeviceAnswer("s1", {"a"});
    m_popup->OnCardKey("s2", "b");
    m_popup->OnCardJson("s3", "0", "a");
    m_popup->OnCardKey("s3", "A"); // the same key again changes nothing
    const struct {
        const char* uid;
        const char* stored;
    } cases[] = {{"s1", "A/1"}, {"s2", "B/0"}, {"s3", "A/1"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.stored, Stored(c.uid, "x-tf")) << c.uid;
    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_EQ(std::vector<std::string>{"x-tf 2/3"}, m_context->m_stats);
}

TEST_F(AnswerStatePopupTest, ATimedRunWithPhotosProjectedOverItReachesItsTimeUp)
{
    Open("x-photos", "danxt");
    std::atomic<int> set{-1};
    std::thread server([&] { set = m_wnd->SetAnswerTime(1) ? 1 : 0; });
    // The setting is a call on this thread: served while the server's thread waits for it.
    InteractionTest::PumpUntil([&] { return set != -1; }, 30000);
    server.join();
    ASSERT_EQ(1, set);
    ASSERT_TRUE(m_wnd->StartAnswering());
    ASSERT_NE(0, m_frame->m_clock->m_countdownTimerId);
    m_frame->m_clock->m_minutes = 0; // two seconds left, not the whole minute
    m_frame->m_clock->m_seconds = 2;
    m_popup->OnDeviceAnswer("s1", {"A"});

    // The phone's photos open the projection over the answering popup, as the projection button does.
    CImgButton* button = m_frame->FindButton(ID_BTN_PROJECTION);
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(m_frame->ShowProjection(button->m_y + button->m_h / 2, true, true));
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return !m_wnd->IsAnswering(); }, 15000));
    EXPECT_EQ("1", RunState("x-photos")); // ended by the clock, its answer saved for the upload
    SetProjectionPopup(nullptr, 0);
}

TEST_F(AnswerStatePopupTest, ClosingTheProjectionOverARunKeepsTheRunsButtonsAndPopupUntilTheRunEnds)
{
    const struct {
        bool group;
        // Buttons that a run leaves enabled: the group's page stays zoomable.
        std::vector<int> usable;
    } cases[] = {{false, {}}, {true, {ID_BTN_ZOOM_IN, ID_BTN_ZOOM_OUT}}};
    for (const auto& c : cases) {
        if (c.group)
            OpenGroup({{"g-over", "danxt"}});
        else
            Open("x-over", "danxt");
        ASSERT_TRUE(m_wnd->StartAnswering()) << c.group;
        // The phone's photos open the projection over the run: it enables its button and clicks it.
        CImgButton* projection = m_frame->FindButton(ID_BTN_PROJECTION);
        ASSERT_NE(nullptr, projection);
        projection->m_enabled = 1;
        ASSERT_TRUE(m_frame->OnToolbarCommand(ID_BTN_PROJECTION)) << c.group;
        int projectionId = 0;
        ASSERT_TRUE(GetProjectionPopup(&projectionId));
        ASSERT_TRUE(m_frame->HidePopup(projectionId)) << c.group;

        for (int side = 0; side < 4; ++side) {
            for (const auto& info : m_frame->GetBar(side)) {
                const int id = info->button->m_id;
                const bool usable = std::find(c.usable.begin(), c.usable.end(), id) != c.usable.end();
                EXPECT_EQ(usable, info->button->m_enabled != 0) << c.group << " button " << id;
            }
        }
        EXPECT_EQ(0, m_frame->m_barsEnabled) << c.group;
        EXPECT_FALSE(m_frame->FindButton(ID_BTN_HIDE_ALL)->m_enabled) << c.group;
        EXPECT_EQ(m_frame->FindChild(m_frame->m_answerStatePopupId), m_frame->m_currentPopup) << c.group;

        ASSERT_TRUE(m_wnd->StopAnswering()) << c.group;
        EXPECT_EQ(1, m_frame->m_barsEnabled) << c.group;
        EXPECT_TRUE(m_frame->FindButton(ID_BTN_HIDE_ALL)->m_enabled) << c.group;
        EXPECT_EQ(nullptr, m_frame->m_currentPopup) << c.group;
        m_wnd.reset();
        SetProjectionPopup(nullptr, 0);
    }
}

TEST_F(AnswerStatePopupTest, MultipleChoiceKeepsEveryLetterAndWrittenAnswersWaitForTheirMark)
{
    Open("x-multi", "duoxt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    m_popup->OnDeviceAnswer("s1", {"D", "B", "A"});
    EXPECT_EQ("DBA/0", Stored("s1", "x-multi"));
    for (const char* key : {"D", "B", "D"})
        m_popup->OnCardKey("s2", key);
    EXPECT_EQ("BD/0", Stored("s2", "x-multi"));
    m_popup->OnCardKey("s3", "C");
    m_popup->OnCardKey("s3", "A");
    m_popup->OnCardKey("s3", "E"); // not an option
    EXPECT_EQ("AC/1", Stored("s3", "x-multi"));
    ASSERT_TRUE(m_wnd->StopAnswering());
    m_wnd.reset();

    m_context->m_receivers.clear();
    Open("x-written", "wendt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_context->m_receivers.empty()); // written answers come from phones only
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "a.jpg,b.jpg", "k1", "x-written"));
    EXPECT_EQ("a.jpg,b.jpg/0", Stored("s1", "x-written"));
    InteractionTest::PumpMessages();
    StudentInfo student;
    student.uid = "s1";
    student.classid = "7001";
    EXPECT_TRUE(m_popup->FlagStudentAnswer(student, "1"));
    student.uid = "s2";
    EXPECT_FALSE(m_popup->FlagStudentAnswer(student, "1")); // no answer stored
    InteractionTest::PumpMessages(); // the mark's record pins the tile
    const std::vector<CStudentShow*> tiles = m_popup->GetTiles();
    ASSERT_EQ(1u, tiles.size());
    EXPECT_NE(nullptr, tiles[0]->m_pin);
    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_TRUE(m_context->m_receivers.empty());
}

TEST_F(AnswerStatePopupTest, EveryAcceptedPhoneAnswerIsInTheRunAStopSaves)
{
    Open("x-race", "danxt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    std::thread server([&] {
        while (!go)
            std::this_thread::yield();
        // Bounded: the stop ends the run well within these.
        for (int i = 0; i < 2000; ++i) {
            if (m_frame->SubmitStudentAnswer(i % 2 ? "s1" : "s2", i % 3 ? "A" : "B", "k1", "x-race"))
                ++accepted;
        }
    });
    go = true;
    while (accepted == 0)
        std::this_thread::yield();
    ASSERT_TRUE(m_wnd->StopAnswering());
    const int acceptedAtStop = accepted;
    server.join();
    EXPECT_EQ(acceptedAtStop, accepted.load()); // nothing accepted after the stop
    int correct = 0, total = 0;
    ASSERT_TRUE(m_store->CountCorrectAnswers("x-race", "7001", "k1", "1", correct, total));
    EXPECT_EQ(std::min(2, accepted.load()), total);
    EXPECT_EQ("1", RunState("x-race"));
}

// The remote's start is answered once the run is on: a phone's answer that comes while the window's thread
// is busy with other work right after it is taken and stored; its tile waits for the thread.
TEST_F(AnswerStatePopupTest, AnAnswerThatComesWhileTheWindowsThreadIsBusyAfterTheRemotesStartIsTaken)
{
    Open("x-remote", "danxt");
    std::atomic<int> started{-1};
    std::atomic<int> taken{-1};
    std::atomic<bool> busy{false};
    std::thread server([&] {
        started = m_wnd->ToggleAnswering() ? 1 : 0;
        while (!busy)
            std::this_thread::yield();
        taken = m_wnd->IsAnswering() && m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-remote") ? 1 : 0;
    });
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return started.load() >= 0; }, 20000));
    // The window's thread is away: nothing of the answer's path may wait for it.
    busy = true;
    const ULONGLONG away = ::GetTickCount64() + 10000;
    while (taken < 0 && ::GetTickCount64() < away)
        ::Sleep(10);
    const bool answeredWhileAway = taken >= 0;
    InteractionTest::PumpUntil([&] { return taken.load() >= 0; }, 20000);
    server.join();
    EXPECT_EQ(1, started.load());
    EXPECT_TRUE(answeredWhileAway);
    EXPECT_EQ(1, taken.load());
    EXPECT_EQ("A/1", Stored("s1", "x-remote"));
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return Tile("s1") != nullptr; }, 5000));
    ASSERT_TRUE(m_wnd->StopAnswering());
}

TEST_F(AnswerStatePopupTest, TheOverlaysEntryPointsReachThePopupOnTheWindowsThread)
{
    Open("x-entry", "wendt");
    m_wnd->OnCardKey("s1", "A"); // no run: nothing
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_EQ(m_popup, m_wnd->GetAnswerStatePopup());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "p.jpg", "k1", "x-entry"));
    InteractionTest::PumpMessages();

    // The classroom server's thread: the calls run on the window's thread, which pumps meanwhile.
    std::atomic<int> results[4] = {{-1}, {-1}, {-1}, {-1}};
    std::atomic<bool> done{false};
    std::thread server([&] {
        results[0] = m_wnd->FlagStudentAnswer("s1", "1");
        results[1] = m_wnd->FlagStudentAnswer("s2", "1"); // nothing stored
        results[2] = m_wnd->FlagStudentAnswer("nobody", "1");
        results[3] = m_wnd->ToggleAnswerStatePopup();
        done = true;
    });
    const bool finished = InteractionTest::PumpUntil([&] { return done.load(); }, 20000);
    server.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(1, results[0]);
    EXPECT_EQ(0, results[1]);
    EXPECT_EQ(0, results[2]);
    EXPECT_EQ(1, results[3]);
    EXPECT_EQ(1, m_frame->m_answerStatePopupShown);
    EXPECT_TRUE(m_popup->m_visible);
    InteractionTest::PumpMessages();
    ASSERT_EQ(1u, m_popup->GetTiles().size());
    EXPECT_NE(nullptr, m_popup->GetTiles()[0]->m_pin);

    // The end of answering without a sender stops through the overlay: flag, frame and popup agree.
    m_wnd->SendMessage(UWM_ANSWER_DONE);
    EXPECT_FALSE(m_wnd->IsAnswering());
    EXPECT_FALSE(m_popup->IsRunning());
    EXPECT_EQ(0, m_frame->m_clock->m_visible);
    EXPECT_EQ("1", RunState("x-entry"));
    EXPECT_FALSE(m_wnd->ToggleAnswerStatePopup());
}

TEST_F(AnswerStatePopupTest, ClosingTheWindowDuringARunStopsAndSavesIt)
{
    Open("x-closed", "danxt");
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-closed"));
    InteractionTest::PumpMessages();
    m_wnd.reset();
    EXPECT_EQ((std::vector<bool>{true, false}), m_context->m_receivers);
    EXPECT_EQ("1", RunState("x-closed"));
}

// A run on a lesson of a day outside the window of days (its row goes at the next save), started from
// its tab while the lesson window shows another lesson: the save at the run's start keeps the exercise
// that each phone's answer is taken against, and the stop leaves it with its options for the upload.
TEST_F(AnswerStatePopupTest, ARunOnAnOldLessonOfAnotherTabKeepsItsExerciseForItsAnswersAndTheirUpload)
{
    Open("x-old", "danxt");
    Utils::DateTime day = Utils::Now();
    Utils::AddDays(day, -40);
    auto lesson = std::make_shared<CourseInfo>();
    lesson->id = "k1";
    lesson->uid = "t1";
    lesson->bjid = "7001";
    lesson->teacher_id = "t1";
    lesson->date = Utils::ToDayStartEpochString(day);
    ASSERT_TRUE(m_store->SaveCourses({lesson}));
    ClassResInfo list;
    list.id = "k1";
    list.uid = "t1";
    auto entry = std::make_shared<MaterialInfo>();
    entry->id = "e1";
    entry->kcid = "k1";
    entry->zyid = "x-old";
    entry->zyqf = "2";
    entry->ytlx = "1";
    list.groups["jksc"] = {entry};
    ASSERT_TRUE(m_store->ReplaceClassRes(list, {}, {}));
    m_store->SetShownLesson("k2");

    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "A", "k1", "x-old"));
    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_EQ("A/1", Stored("s1", "x-old"));
    EXPECT_EQ("1", RunState("x-old"));
    // Recorded, the run's answers keep what the upload needs through the saves until they are sent.
    ASSERT_TRUE(m_store->Save());
    XTInfo kept;
    ASSERT_TRUE(m_store->LoadExercise("x-old", kept));
    EXPECT_EQ(4u, kept.options.size());
}

// A card moves through the group with G, H, I and J and answers the exercise it is on. The answers
// belong to each exercise's own lesson, where the tiles' counters, the lesson's answer lists and the
// run's states find them.
TEST_F(AnswerStatePopupTest, AGroupRunTakesEachCardsAnswerToItsCurrentExerciseAndCountsThemPerStudent)
{
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    OpenGroup({{"x-g1", "danxt"}, {"x-g2", "duoxt"}});
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_EQ(std::vector<bool>{true}, m_context->m_receivers);

    struct Key {
        const char* uid;
        const char* keytype;
        const char* value;
    };
    const Key keys[] = {
        {"s1", "0", "B"}, // the first exercise
        {"s1", "1", "h"}, // on to the second, in either case
        {"s1", "0", "CA"}, // a multiple choice keeps its letters in order
        {"s1", "1", "H"}, // on the last exercise: stays there
        {"s1", "0", "AD"}, // replaces the second's answer
        {"s2", "1", "J"},  {"s2", "0", "C"}, {"s2", "1", "G"}, {"s2", "1", "g"}, // not before the first
        {"s2", "1", "x"}, // no move
        {"s2", "0", "A"},  {"s3", "1", "J"}, {"s3", "1", "I"}, {"s3", "0", "?"}, // no letter: nothing
        {"s3", "0", "DA"}, // a single choice keeps the last letter
        {"s3", "2", "A"}, // neither an answer nor a move
    };
    for (const Key& key : keys)
        m_popup->OnCardJson(key.uid, key.keytype, key.value);
    m_popup->OnCardKey("s3", "B"); // a group takes no plain key presses
    EXPECT_EQ("B/0", Stored("s1", "x-g1"));
    EXPECT_EQ("AD/0", Stored("s1", "x-g2"));
    EXPECT_EQ("A/1", Stored("s2", "x-g1"));
    EXPECT_EQ("C/0", Stored("s2", "x-g2"));
    EXPECT_EQ("A/1", Stored("s3", "x-g1"));
    EXPECT_EQ("none", Stored("s3", "x-g2"));
    EXPECT_EQ(0, m_store->CountAnswers("x-g1", "7001", ExerciseGroupType(), "1"));

    InteractionTest::PumpMessages();
    ASSERT_EQ(3u, m_popup->GetTiles().size());
    const std::pair<const char*, int> counters[] = {{"s1", 2}, {"s2", 2}, {"s3", 1}};
    for (const auto& counter : counters) {
        CStudentShow* tile = Tile(counter.first);
        ASSERT_NE(nullptr, tile) << counter.first;
        EXPECT_EQ(2, tile->m_counterTotal) << counter.first;
        EXPECT_EQ(counter.second, tile->m_counterValue) << counter.first;
    }
    EXPECT_EQ(3, m_frame->m_clock->m_answered);

    // The lesson's answer lists read what the group wrote.
    StudentInfo s1;
    s1.uid = "s1";
    s1.classid = "7001";
    AnswerList listed;
    ASSERT_TRUE(m_store->LoadStudentAnswersForResources(
        s1, std::vector<std::weak_ptr<XtGroupInfo>>(m_entries.begin(), m_entries.end()), listed));
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ("B", listed[0]->sxda);
    EXPECT_EQ("AD", listed[1]->sxda);

    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_EQ((std::vector<bool>{true, false}), m_context->m_receivers);
    for (const char* xtid : {"x-g1", "x-g2"}) {
        std::string lessonId;
        EXPECT_EQ("1", RunState(xtid, &lessonId)) << xtid;
        EXPECT_EQ("k1", lessonId) << xtid;
    }
    EXPECT_EQ((std::vector<std::string>{"x-g1 2/3", "x-g2 0/2"}), m_context->m_stats);
    m_popup->OnCardJson("s3", "1", "J");
    m_popup->OnCardJson("s3", "0", "A");
    EXPECT_EQ("none", Stored("s3", "x-g2")); // after the stop
    EXPECT_FALSE(m_wnd->StartAnswering()); // the group is answered once
}

// Closing the group's window (its lesson's tab, a sign-out, the remote's "close") ends the run with it:
// each exercise answered in the run is recorded under its own lesson, to be sent at the next sign-in.
TEST_F(AnswerStatePopupTest, ClosingTheGroupWindowDuringARunRecordsEveryExercisesRun)
{
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    OpenGroup({{"x-c1", "danxt"}, {"x-c2", "duoxt"}, {"x-c3", "danxt"}});
    ASSERT_TRUE(m_wnd->StartAnswering());
    for (const char* value : {"A", "H", "AC", "H", "B"})
        m_popup->OnCardJson("s1", *value == 'H' ? "1" : "0", value);
    InteractionTest::PumpMessages();
    m_wnd.reset();
    for (const char* xtid : {"x-c1", "x-c2", "x-c3"}) {
        std::string lessonId;
        EXPECT_EQ("1", RunState(xtid, &lessonId)) << xtid;
        EXPECT_EQ("k1", lessonId) << xtid;
    }
}

class OnlineAnswerStatePopupTest : public ServiceTesting::AnswerServiceTest {
protected:
    void TearDown() override { m_wnd.reset(); }
    // The overlay over an exercise of the Friday lesson.
    void Open(const std::string& xtid = ServiceTesting::kSingleChoice)
    {
        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = xtid;
        resource->kcid = ServiceTesting::kFridayLesson;
        resource->ytlx = ServiceTesting::kUsage;
        resource->groupKind = "1";
        const bool written = Exercise(xtid).tx == "wendt";
        std::shared_ptr<AnswerContext> context =
            std::make_shared<AnswerTesting::OnlineClassContext>(m_store.get(), m_client.get());
        m_wnd = WidgetTest::MakeOverlay(
            [context, written](CInteractWnd* host, int) {
                return std::unique_ptr<CLayeredFrame>(new TestXtFrame(host, written, context));
            },
            resource);
        m_frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
        m_popup = m_frame->GetAnswerStatePopup();
    }
    // The group window's overlay over these exercises of the Friday lesson.
    void OpenGroup(const std::vector<std::string>& xtids)
    {
        std::vector<XtGroupInfoPtr> entries;
        for (const std::string& xtid : xtids) {
            ASSERT_TRUE(CDbManager::GetInstance()->SaveExercise(Exercise(xtid)));
            entries.push_back(GroupEntry(xtid, ServiceTesting::kFridayLesson, ServiceTesting::kUsage));
        }
        m_wnd = MakeGroupOverlay(std::make_shared<AnswerTesting::OnlineClassContext>(m_store.get(), m_client.get()),
                                 entries);
        m_frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
        m_popup = m_frame->GetAnswerStatePopup();
    }
    // "1" while the run's set waits to be sent; "none" before the stop and once the service took it.
    std::string State(const std::string& xtid = ServiceTesting::kSingleChoice)
    {
        XtAnswerStateList states;
        m_store->LoadAnswerUploadStates(states);
        for (const auto& state : states) {
            if (state->xtid == xtid)
                return state->status;
        }
        return "none";
    }
    CStudentShow* Tile(const std::string& uid)
    {
        for (CStudentShow* tile : m_popup->GetTiles()) {
            if (tile->m_student && tile->m_student->uid == uid)
                return tile;
        }
        return nullptr;
    }
    bool HasTile(const std::string& uid)
    {
        for (const StudentInfo& student : m_popup->GetTileStudents()) {
            if (student.uid == uid)
                return true;
        }
        return false;
    }
    // A run with one answer whose polls wait on a service that answers later than a poll's limit for its
    // end command.
    // The service holds what the poll and the stop send until the test lets it go (the fixture's reset does,
    // after the test), so that a call that came back came back without its reply.
    void StartAgainstASilentService()
    {
        for (const char* route : {"/Exercises/answer", "/Card/lists"})
            ServiceTesting::Control("gate", {{"route", route}, {"hold", "60"}});
        Open();
        ASSERT_TRUE(m_wnd->StartAnswering());
        EXPECT_TRUE(
            m_frame->SubmitStudentAnswer("7001001", "A", ServiceTesting::kFridayLesson, ServiceTesting::kSingleChoice));
        ASSERT_TRUE(ServiceTesting::WaitUntil(
            [] {
                return !ServiceTesting::Requests("/Exercises/answer").empty() &&
                    !ServiceTesting::Requests("/Card/lists").empty();
            },
            10000));
    }
    // Student 7001003's answer as the phones' service keeps it, for the phone poll.
    static void InjectPhoneAnswer(const std::string& xtid, const std::string& sxda, const char* isTrue,
                                  const char* flag)
    {
        ServiceTesting::Control("inject",
                                {{"kind", "answer4g"},
                                 {"classid", ServiceTesting::kClass60},
                                 {"xtid", xtid},
                                 {"kcid", ServiceTesting::kFridayLesson},
                                 {"ytlx", ServiceTesting::kUsage},
                                 {"uid", "7001003"},
                                 {"sxda", sxda},
                                 {"is_true", isTrue},
                                 {"flag", flag},
                                 {"realname", "沈天佑"},
                                 {"create_time", "1710469870"}});
    }
    static Json::Value Uploads(const char* kind)
    {
        return ServiceTesting::Control("uploads", {{"kind", kind}})["data"];
    }

    std::unique_ptr<CInteractWnd> m_wnd;
    COpenXtFrame* m_frame = nullptr;
    CAnswerStatePopup* m_popup = nullptr;
};

TEST_F(OnlineAnswerStatePopupTest, APhonePollAnswerShowsItsTileAndTheStopSendsTheRunOnce)
{
    Open();
    ASSERT_NE(nullptr, m_popup);
    ASSERT_TRUE(m_wnd->StartAnswering());
    const std::string xtid = ServiceTesting::kSingleChoice;
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("7001001", "A", ServiceTesting::kFridayLesson, xtid));
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("7001002", "B", ServiceTesting::kFridayLesson, xtid));
    InjectPhoneAnswer(xtid, "A", "1", "0");
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return HasTile("7001003"); }, 10000));
    EXPECT_TRUE(HasTile("7001001"));
    EXPECT_EQ("1", State()) << "not sent, from the first answer on";

    ASSERT_TRUE(m_wnd->StopAnswering());
    auto uploads = [] { return Uploads("answers"); };
    ASSERT_TRUE(ServiceTesting::WaitUntil([&] { return uploads().size() == 1u && State() == "none"; }, 10000));
    InteractionTest::PumpFor(1000);
    ASSERT_EQ(1u, uploads().size()); // once
    EXPECT_EQ(xtid, uploads()[0]["xtid"].asString());
    EXPECT_GE(uploads()[0]["answers"].size(), 2u);
}

// The phones' service keeps a written answer as picture addresses: the poll stores the pictures, the
// teacher's mark pins the tile and goes back to the service, and the run is recorded though only the
// poll brought an answer.
TEST_F(OnlineAnswerStatePopupTest, AWrittenAnswerOfThePhonePollArrivesWithItsPicturesAndItsMark)
{
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    const std::string xtid = ServiceTesting::kOpenQuestion;
    Open(xtid);
    ASSERT_NE(nullptr, m_popup);
    ASSERT_TRUE(m_wnd->StartAnswering());
    const std::string picture = ServiceTesting::ServiceBase() + "/files/images/wendt_7001003_1.png";
    InjectPhoneAnswer(xtid, "<img src=\"" + picture + "\">", "0", "1");
    ASSERT_TRUE(InteractionTest::PumpUntil(
        [&] {
            CStudentShow* tile = Tile("7001003");
            return tile && tile->m_pin;
        },
        10000));
    AnswerInfo stored;
    stored.uid = "7001003";
    stored.xtid = xtid;
    stored.bjid = ServiceTesting::kClass60;
    stored.kcid = ServiceTesting::kFridayLesson;
    stored.sksylx = ServiceTesting::kUsage;
    ASSERT_TRUE(m_store->LoadStudentAnswer(stored));
    EXPECT_EQ(std::string::npos, stored.sxda.find("http")) << stored.sxda;
    EXPECT_TRUE(Utils::FileExists(Utils::Utf8ToWide(stored.sxda))) << stored.sxda;
    int flagged = 0, total = 0;
    ASSERT_TRUE(m_store->CountFlaggedAnswers(xtid, ServiceTesting::kClass60, ServiceTesting::kFridayLesson,
                                             ServiceTesting::kUsage, flagged, total));
    EXPECT_EQ(1, flagged);
    ASSERT_TRUE(ServiceTesting::WaitUntil([] { return Uploads("flags").size() == 1u; }, 10000));
    EXPECT_EQ("7001003", Uploads("flags")[0]["uid"].asString());
    EXPECT_EQ("1", Uploads("flags")[0]["flag"].asString());

    EXPECT_TRUE(ServiceTesting::Requests("/Card/lists").empty()); // cards answer no written exercise
    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_EQ("1", State(xtid)); // written answers were sent one by one: no set follows
    EXPECT_TRUE(Uploads("answers").empty());
}

// The silent service holds each poll's commands: the stop waits for a poll under way, which gives up its
// request at once, but not for the command that ends the poll at the service.
TEST_F(OnlineAnswerStatePopupTest, AStopAgainstAServiceThatDoesNotReplyEndsWithoutWaitingForThePollsCommands)
{
    ASSERT_NO_FATAL_FAILURE(StartAgainstASilentService());
    ASSERT_TRUE(m_wnd->StopAnswering());
    EXPECT_GE(ServiceTesting::Control("open", {{"route", "/Exercises/answer"}})["data"].asInt(), 1)
        << "the stop came back only once the service had replied";
    ASSERT_NE(nullptr, m_frame->m_banner);
    EXPECT_EQ(0, m_frame->m_banner->m_visible);
    EXPECT_FALSE(m_popup->IsRunning());
    // The run is kept and sent all the same, while the polls still wait for the service.
    ASSERT_TRUE(ServiceTesting::WaitUntil([] { return Uploads("answers").size() == 1u; }, 10000));
    EXPECT_EQ("7001001", Uploads("answers")[0]["answers"][0]["uid"].asString());
}

TEST_F(OnlineAnswerStatePopupTest, APollThatOutlivedTheStopsBoundLeavesTheNextRunPollsOfItsOwn)
{
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    const std::string xtid = ServiceTesting::kOpenQuestion;
    Open(xtid);
    ASSERT_TRUE(m_wnd->StartAnswering());
    // The phone poll fetches a written answer whose picture trickles in over some 24 s, past the stop's
    // bound: the poll outlives the stop.
    const std::string picture = "/files/images/wendt_7001003_outlived.png";
    ServiceTesting::Fault(picture, "slow_file", 1, {{"delay", "1"}, {"chunk", "8"}});
    InjectPhoneAnswer(xtid, "<img src=\"" + ServiceTesting::ServiceBase() + picture + "\">", "0", "0");
    ASSERT_TRUE(ServiceTesting::WaitUntil([&] { return !ServiceTesting::Requests(picture).empty(); }, 10000));
    ASSERT_TRUE(m_wnd->StopAnswering());

    // The teacher clears the run's answers and runs the exercise again while that poll still runs.
    m_store->DeleteAnswersByIds(xtid, ServiceTesting::kClass60, ServiceTesting::kFridayLesson, ServiceTesting::kUsage);
    ASSERT_TRUE(m_wnd->StartAnswering());
    // The last run's poll ends with its end command, which clears what the phones sent before it.
    ASSERT_TRUE(ServiceTesting::WaitUntil(
        [] {
            for (const Json::Value& command : Uploads("commands")) {
                if (command["clear"].asString() == "1")
                    return true;
            }
            return false;
        },
        30000));
    ServiceTesting::Control("inject",
                            {{"kind", "answer4g"},
                             {"classid", ServiceTesting::kClass60},
                             {"xtid", xtid},
                             {"kcid", ServiceTesting::kFridayLesson},
                             {"ytlx", ServiceTesting::kUsage},
                             {"uid", "7001002"},
                             {"sxda", "文字"},
                             {"is_true", "0"},
                             {"flag", "0"},
                             {"realname", "王"},
                             {"create_time", "1710469880"}});
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return HasTile("7001002"); }, 10000));
    ASSERT_TRUE(m_wnd->StopAnswering());
}

// Closing the window mid-run stops the run first: as a stop does, without the service's replies, and the
// run is kept and sent.
TEST_F(OnlineAnswerStatePopupTest, ClosingTheWindowMidRunAgainstAServiceThatDoesNotReplyEndsWithinTheStopsBound)
{
    ASSERT_NO_FATAL_FAILURE(StartAgainstASilentService());
    m_wnd.reset();
    m_popup = nullptr;
    EXPECT_GE(ServiceTesting::Control("open", {{"route", "/Exercises/answer"}})["data"].asInt(), 1)
        << "the close came back only once the service had replied";
    ASSERT_TRUE(ServiceTesting::WaitUntil([] { return Uploads("answers").size() == 1u; }, 10000));
    EXPECT_EQ("7001001", Uploads("answers")[0]["answers"][0]["uid"].asString());
}

TEST_F(OnlineAnswerStatePopupTest, ARefusedStartOfThePhonePollIsShownOnTheBanner)
{
    // Refused until the next test's reset: a one-time refusal could go to the late stop of a poll the
    // previous test left, and this start would then be taken.
    ServiceTesting::Fault("/Exercises/answer", "error", -1, {{"method", "POST"}, {"msg", "班级未开课"}});
    Open();
    ASSERT_TRUE(m_wnd->StartAnswering());
    CLayeredMsg* banner = m_frame->m_banner;
    ASSERT_NE(nullptr, banner);
    ASSERT_TRUE(
        InteractionTest::PumpUntil([&] { return banner->m_visible != 0; }, InteractionTest::kServiceReplyWaitMs));
    EXPECT_NE(std::wstring::npos, banner->m_text.find(L"班级未开课"));
    EXPECT_NE(std::wstring::npos, banner->m_text.find(CAnswerStatePopup::kPhonePollRefusedText));
    EXPECT_EQ(CLayeredMsg::kRed, banner->m_colourIndex);
    EXPECT_TRUE(m_wnd->StopAnswering());
}

TEST_F(OnlineAnswerStatePopupTest, AGroupRunPollsNothingAndSendsEachExercisesAnswersUnderItsOwnLesson)
{
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    OpenGroup({ServiceTesting::kSingleChoice, ServiceTesting::kMultipleChoice});
    ASSERT_NE(nullptr, m_popup);
    ASSERT_TRUE(m_wnd->StartAnswering());
    InteractionTest::PumpFor(1500); // three poll intervals
    EXPECT_TRUE(ServiceTesting::Requests("/Exercises/answer").empty());
    EXPECT_TRUE(ServiceTesting::Requests("/Card/lists").empty());
    m_popup->OnCardJson("7001001", "0", "A");
    m_popup->OnCardJson("7001001", "1", "H");
    m_popup->OnCardJson("7001001", "0", "ABD");
    m_popup->OnCardJson("7001002", "0", "B");
    EXPECT_TRUE(m_wnd->StopAnswering());

    ASSERT_TRUE(ServiceTesting::WaitUntil([] { return Uploads("answers").size() == 2u; }, 10000));
    std::map<std::string, size_t> answersBySet;
    for (const Json::Value& upload : Uploads("answers")) {
        EXPECT_EQ(ServiceTesting::kFridayLesson, upload["kcid"].asString());
        answersBySet[upload["xtid"].asString()] = upload["answers"].size();
    }
    EXPECT_EQ(
        (std::map<std::string, size_t>{{ServiceTesting::kSingleChoice, 2u}, {ServiceTesting::kMultipleChoice, 1u}}),
        answersBySet);
}

// Online, the close of the group's window sends each exercise's answers once, under its own lesson.
TEST_F(OnlineAnswerStatePopupTest, ClosingTheGroupWindowDuringARunSendsEachExercisesAnswersOnce)
{
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    OpenGroup({ServiceTesting::kSingleChoice, ServiceTesting::kMultipleChoice, ServiceTesting::kTrueFalse});
    ASSERT_NE(nullptr, m_popup);
    ASSERT_TRUE(m_wnd->StartAnswering());
    for (const char* value : {"A", "H", "ABD", "H", "B"})
        m_popup->OnCardJson("7001001", *value == 'H' ? "1" : "0", value);
    InteractionTest::PumpMessages();
    m_wnd.reset();

    ASSERT_TRUE(ServiceTesting::WaitUntil([] { return Uploads("answers").size() >= 3u; }, 10000));
    std::map<std::string, int> setsByExercise;
    for (const Json::Value& upload : Uploads("answers")) {
        EXPECT_EQ(ServiceTesting::kFridayLesson, upload["kcid"].asString());
        ++setsByExercise[upload["xtid"].asString()];
    }
    EXPECT_EQ((std::map<std::string, int>{{ServiceTesting::kSingleChoice, 1},
                                          {ServiceTesting::kMultipleChoice, 1},
                                          {ServiceTesting::kTrueFalse, 1}}),
              setsByExercise);
}

} // namespace
