/*
 * Drives the statistics, result and chart popups of an exercise overlay and checks both their data
 * and the pixels they paint. The fixture keeps a database in a temporary folder; Store writes
 * answers into it and ClassContext reads them back for the overlay's frame. A test usually runs
 * AddClass, Open, Store and then a Show helper, which issues the toolbar command and redraws
 * before a BackBufferSnapshot is taken. Open has to come before Store, because Store files answers
 * under the exercise that Open put in m_exercise. Tests that open a second exercise reset m_wnd
 * first, which invalidates m_frame and the popup pointers.
 */
#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "datastore/DbManager.h"
#include "interaction/AnsResultPopup.h"
#include "interaction/AnswerChartPopup.h"
#include "interaction/AnswerContext.h"
#include "interaction/AnswerLetters.h"
#include "interaction/AnswerStatePopup.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/ImgButton.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/OpenXtGrpWnd.h"
#include "interaction/XtHtmlView.h"
#include "interaction/OverlayToggles.h"
#include "interaction/StatisticPopup.h"
#include "interaction/StudentShow.h"
#include "foundation/StringUtils.h"
#include "tests/interaction/ResWndTestSupport.h"
#include "tests/support/AnswerContexts.h"
#include "tests/support/TempFolder.h"
#include "webclient/AnswerKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Store files answers under these three values and CollectExerciseAnswers loads by them, while
// Open puts the lesson and the usage on the resource. If one side changed alone, stored answers
// would no longer be found.
const char kClass[] = "7001";
const char kLesson[] = "k1";
const char kUsage[] = "1";

// A class of the test's students over a store of the test's own, offline. Its answer records are the
// controller's: one per student of the class in class order, then the stored answers of students who are
// not in it.
class ClassContext : public AnswerContext {
public:
    explicit ClassContext(CDbManager* store) : m_store(store) { }

    void AddStudent(const std::string& uid, const std::string& name)
    {
        auto student = std::make_shared<StudentInfo>();
        student->uid = uid;
        student->realname = name;
        student->classid = kClass;
        m_students.push_back(student);
    }
    std::string GetClassId() override { return kClass; }
    // Gives null for a uid outside the class, as with the "ghost" record of the result tiles test.
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        for (const auto& student : m_students) {
            if (student->uid == uid)
                return student;
        }
        return nullptr;
    }
    int GetClassSize() override { return static_cast<int>(m_students.size()); }
    std::string GetLessonJieid(const CourseResInfo*) override { return "j1"; }
    CourseResPtr GetCurrentResource() override { return nullptr; }
    bool IsOnline() override { return false; }
    WebApiClient* GetWebClient() override { return nullptr; }
    CDbManager* GetStore() override { return m_store; }
    bool CollectExerciseAnswers(const std::string& lessonId, const std::string& exerciseId, AnswerList& answers,
                                int& answered) override
    {
        // `answered` is reset here, but `answers` is only appended to. With s1, s2 and s3 in the
        // class and answers stored for s1, s2 and "ghost", the list gains s1, s2, a blank s3 and
        // ghost, and `answered` ends at 3.
        answered = 0;
        AnswerList stored;
        m_store->LoadAnswersByIds(exerciseId, kClass, lessonId, kUsage, stored);
        for (const auto& student : m_students) {
            const auto found = std::find_if(stored.begin(), stored.end(), [&](const std::shared_ptr<AnswerInfo>& a) {
                return a->uid == student->uid;
            });
            std::shared_ptr<AnswerInfo> answer;
            if (found != stored.end()) {
                answer = *found;
                // Taking the matched record out leaves in `stored` only what the class did not
                // claim, which is what the last loop relies on. `answer` already shares the
                // record, so erasing the entry does not destroy it.
                stored.erase(found);
                answer->submitted = "1";
                ++answered;
            } else {
                // A student without an answer still gets a record, so the list covers the whole
                // class. It is not marked as submitted and does not raise `answered`.
                answer = std::make_shared<AnswerInfo>();
                answer->uid = student->uid;
                answer->xtid = exerciseId;
                answer->bjid = kClass;
            }
            answer->realname = student->realname;
            answers.push_back(answer);
        }
        for (const auto& former : stored) {
            former->submitted = "1";
            // There is no class entry to take a name from, so a fixed one is used.
            former->realname = "未知";
            ++answered;
            answers.push_back(former);
        }
        return true;
    }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    void EnableReceivers(bool) override { }

private:
    // Borrowed from the fixture, which has to keep the store alive longer than the context.
    CDbManager* m_store;
    StudentList m_students;
};

// Colours as the back buffer holds them: alpha 0xFE or more and every channel within `tolerance`.
bool Near(uint32_t pixel, Gdiplus::ARGB colour, int tolerance = 8)
{
    if ((pixel >> 24) < 0xF0)
        return false;
    // Blue, green and red are compared one by one, not as a sum: with the default tolerance 0x50
    // matches 0x58 but not 0x59. The alpha of `colour` plays no part.
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// Each test gets a fresh database and an empty class. The overlay is made by Open, so m_wnd and
// m_frame are null until then.
class ResultPopupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.reset(new CDbManager(m_folder.File(L"Olvix.db")));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_store
        // and m_context unchecked.
        ASSERT_TRUE(m_store->IsOpened());
        m_context = std::make_shared<ClassContext>(m_store.get());
    }
    void AddClass(int size)
    {
        // Uids run from s1 and the eight names repeat with the number added, so s9 is "张三9" and
        // names stay distinct. Numbering restarts on each call, so a second call on the same
        // context would repeat uids.
        static const char* const names[] = {"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十"};
        for (int i = 0; i < size; ++i)
            m_context->AddStudent("s" + std::to_string(i + 1), names[i % 8] + std::to_string(i + 1));
    }
    // An overlay over an exercise of type `tx` with the options A to D, correct `correct`; a true-or-false
    // exercise has A "正确" and B "错误" only.
    void Open(const std::string& tx, const std::string& correct, const std::string& dastr = std::string())
    {
        // Starts from a blank exercise, otherwise the options of the one opened before would stay
        // in the list.
        m_exercise = XTInfo();
        // The id depends on the type alone, so opening the same type again in one test meets the
        // answers stored earlier.
        m_exercise.id = "x-" + tx;
        m_exercise.tx = tx;
        const bool trueFalse = tx == "pdt";
        const std::vector<std::string> letters =
            trueFalse ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A", "B", "C", "D"};
        std::string ids;
        for (const std::string& letter : letters) {
            auto option = std::make_shared<XTOption>();
            option->id = m_exercise.id + "-" + letter;
            option->xtid = m_exercise.id;
            option->xx = letter;
            if (trueFalse)
                option->description = letter == "A" ? "正确" : "错误";
            m_exercise.options.push_back(option);
            // Looks for each single letter in `correct`: "AC" for type "duoxt" gives the ids
            // "x-duoxt-A,x-duoxt-C". An empty `correct` matches no option and leaves the list
            // empty.
            if (correct.find(letter) != std::string::npos)
                ids += (ids.empty() ? "" : ",") + option->id;
        }
        m_exercise.da = ids;
        // `dastr` replaces only the answer's text; the correct option ids still come from
        // `correct`. The long-answer cases of the chart depend on this.
        m_exercise.dastr = dastr.empty() ? correct : dastr;
        // The store writes an exercise again only when its update time changed.
        m_exercise.update_time = std::to_string(++m_opened);
        ASSERT_TRUE(m_store->SaveExercise(m_exercise));
        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = m_exercise.id;
        resource->kcid = kLesson;
        resource->ytlx = kUsage;
        resource->groupKind = "1";
        resource->tx = tx;
        // The factory captures this copy instead of the fixture, so it keeps its own hold on the
        // context even if m_context is replaced.
        std::shared_ptr<ClassContext> context = m_context;
        m_wnd = WidgetTest::MakeOverlay(
            [context](CInteractWnd* host, int) {
                return std::unique_ptr<CLayeredFrame>(new AnswerTesting::ContextXtFrame(host, false, context));
            },
            resource);
        // Not owned: the pointer is good only until m_wnd is reset or replaced.
        m_frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
    }
    void Store(const std::string& uid, const std::string& letters, const std::string& flag = "0")
    {
        // Writes straight to the database, without a run and without telling an open popup. The
        // "danxt" answer "A" against correct "A" is saved with is_true "1", "B" with "0".
        AnswerInfo answer;
        answer.uid = uid;
        answer.xtid = m_exercise.id;
        answer.bjid = kClass;
        answer.kcid = kLesson;
        answer.sksylx = kUsage;
        answer.sxda = letters;
        answer.xtlx = m_exercise.tx;
        answer.is_true = IsAnswerCorrect(m_exercise, letters) ? "1" : "0";
        answer.flag = flag;
        ASSERT_TRUE(m_store->SaveAnswer(answer, true));
    }
    template<typename Popup> Popup* Show(int tab, int popupId)
    {
        // The checks here do not stop the test, because fatal gtest assertions need a function
        // returning void. The result can be null, when the child is missing or of another type, so
        // callers test it before use.
        EXPECT_TRUE(m_frame->OnToolbarCommand(tab));
        auto* popup = dynamic_cast<Popup*>(m_frame->FindChild(popupId));
        EXPECT_NE(nullptr, popup);
        EXPECT_TRUE(popup && popup->m_visible);
        // Paints the popup into the back buffer, so a snapshot taken right after this call
        // contains it.
        m_wnd->Redraw();
        return popup;
    }
    CStatisticPopup* ShowStatistics() { return Show<CStatisticPopup>(ID_BTN_ANSWER_STAT, m_frame->m_statisticPopupId); }
    CAnsResultPopup* ShowResults() { return Show<CAnsResultPopup>(ID_BTN_STUDENT_ANSWERS, m_frame->m_resultPopupId); }
    CAnswerChartPopup* ShowChart() { return Show<CAnswerChartPopup>(ID_BTN_ANSWER_CHART, m_frame->m_chartPopupId); }
    void Hide(CLayeredWidget* popup) { ASSERT_TRUE(m_frame->HidePopup(popup->m_id)); }

    // Members are destroyed in reverse order: the overlay goes before the context and the store it
    // works with, and the folder holding the database file goes last.
    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    std::shared_ptr<ClassContext> m_context;
    XTInfo m_exercise;
    int m_opened = 0;
    std::unique_ptr<CInteractWnd> m_wnd;
    COpenXtFrame* m_frame = nullptr;
};

// The groups of a statistics popup as "label:name,name" lines.
std::vector<std::string> Describe(const CStatisticPopup& popup)
{
    std::vector<std::string> lines;
    for (const auto& group : popup.m_groups) {
        // A group of two gives "A:张三1,赵六4". The label is the popup's own text, so true-or-false
        // groups start with the option's description instead of its letter.
        std::string line = Utils::WideToUtf8(popup.GroupLabel(group)) + ":";
        for (size_t i = 0; i < group.names.size(); ++i)
            line += (i ? "," : "") + Utils::WideToUtf8(group.names[i]);
        lines.push_back(line);
    }
    return lines;
}

// Where the statistics table puts its cells.
struct TableGeometry {
    // Column 0 holds the label and names start at column 1. A cell of 60 by 24 has a gap of 8, so
    // CellLeft(2) is x0 + 136 and RowTop(1) is top + 32.
    SIZE cell;
    int gap, x0, top;
    int CellLeft(int column) const { return x0 + column * (static_cast<int>(cell.cx) + gap); }
    int RowTop(int row) const { return top + row * (static_cast<int>(cell.cy) + gap); }
};

TableGeometry Geometry(const CStatisticPopup& popup)
{
    // Read from the popup's present body and cell size, so it has to be taken again after the
    // content or the size changes. The gap is a third of the cell's height, but at least one
    // pixel.
    const RECT body = popup.BodyRect();
    const SIZE cell = popup.CellSize();
    const int gap = std::max(1, static_cast<int>(cell.cy) / 3);
    return TableGeometry{cell, gap, static_cast<int>(body.left) + gap, static_cast<int>(body.top)};
}

// Whether a pixel of the box is within `tolerance` of the colour.
bool AnyNear(const WidgetTest::BackBufferSnapshot& pixels, const RECT& box, Gdiplus::ARGB colour, int tolerance)
{
    // The right and bottom edges are exclusive, as usual for a RECT. An empty box gives false, so
    // a check that expects no match needs a box with some area to mean anything.
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (Near(pixels.At(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}

// Dark ink (any colour well below the body's near-white) in the box.
bool HasInk(const WidgetTest::BackBufferSnapshot& pixels, const RECT& box)
{
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const uint32_t p = pixels.At(x, y);
            // Only the green channel is compared, so a bright green would not count as ink. The
            // alpha test leaves out mostly transparent pixels.
            if ((p >> 24) > 0x80 && ((p >> 8) & 0xFF) < 0xA0)
                return true;
        }
    }
    return false;
}

// Takes three exercise kinds from stored answers through grouping to painted cells. Options that
// nobody chose get no group. Students without an answer form the last group, which is absent when
// everyone answered, as in the "pdt" case.
TEST_F(ResultPopupsTest, StatisticsGroupTheClassByOptionWithLabelColoursPerExerciseKind)
{
    AddClass(4);
    struct Case {
        const char* tx;
        const char* correct;
        std::vector<std::pair<std::string, std::string>> answers;
        std::vector<std::string> groups;
        // The label cells' colours, in group order.
        std::vector<Gdiplus::ARGB> labels;
    };
    const Gdiplus::ARGB green = CStatisticPopup::kCorrectLabelColour, red = CStatisticPopup::kWrongLabelColour,
                        blue = CStatisticPopup::kMultipleLabelColour, grey = CStatisticPopup::kNotAnsweredColour;
    const Case cases[] = {
        {"danxt",
         "A",
         {{"s1", "A"}, {"s2", "B"}, {"s4", "A"}},
         {"A:张三1,赵六4", "B:李四2", "未作答:王五3"},
         {green, red, grey}},
        // BD under B and under D; nobody chose C.
        {"duoxt",
         "AC",
         {{"s1", "BD"}, {"s2", "A"}},
         {"A:李四2", "B:张三1", "D:张三1", "未作答:王五3,赵六4"},
         {blue, blue, blue, grey}},
        {"pdt",
         "A",
         {{"s1", "A"}, {"s2", "B"}, {"s3", "B"}, {"s4", "A"}},
         {"正确:张三1,赵六4", "错误:李四2,王五3"},
         {green, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tx);
        Open(c.tx, c.correct);
        for (const auto& answer : c.answers)
            Store(answer.first, answer.second);
        CStatisticPopup* popup = ShowStatistics();
        ASSERT_NE(nullptr, popup);
        EXPECT_EQ(c.groups, Describe(*popup));
        ASSERT_GE(popup->m_cellsPerRow, 2);
        const TableGeometry table = Geometry(*popup);
        const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
        for (size_t g = 0; g < c.labels.size(); ++g) {
            // One row per group here; the middle of the label cell's bottom line is clear of its texts.
            const int y = table.RowTop(static_cast<int>(g)) + table.cell.cy - 1;
            // The label is a flat fill, so a tolerance of 3 is enough. Text blends into its
            // background, so the names below are searched for with 40.
            EXPECT_TRUE(Near(pixels.At(table.x0 + table.cell.cx / 2, y), c.labels[g], 3)) << g;
            // The first name: green under the correct option, dark grey otherwise.
            const RECT name = {table.CellLeft(1), table.RowTop(static_cast<int>(g)), table.CellLeft(2),
                               table.RowTop(static_cast<int>(g)) + table.cell.cy};
            // Taken from the label's colour and not from the option: under "duoxt" the labels are
            // blue, so even the names under the correct option A are expected in the ordinary
            // colour.
            const bool correct = c.labels[g] == green;
            EXPECT_TRUE(
                AnyNear(pixels, name, correct ? CStatisticPopup::kCorrectNameColour : CStatisticPopup::kNameColour, 40))
                << g;
        }
        // Ends this overlay before the next case opens its own; `popup` must not be used after
        // this.
        m_wnd.reset();
    }
}

// Checks the table at three extremes: a name wider than its cell, a class of 60, and a popup too
// narrow for its usual columns.
TEST_F(ResultPopupsTest, LongNamesAreCutAtTheCellAndABigClassFitsTheBody)
{
    m_context->AddStudent("s1", "欧阳纳兰容若司马相如诸葛孔明上官婉儿");
    m_context->AddStudent("s2", "王五");
    Open("danxt", "A");
    Store("s1", "A");
    Store("s2", "A");
    CStatisticPopup* popup = ShowStatistics();
    ASSERT_NE(nullptr, popup);
    const TableGeometry table = Geometry(*popup);
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    const int top = table.RowTop(0);
    const int bottom = top + table.cell.cy;
    // The long name fills its cell up to the end (the ellipsis) and leaves the gap before the next clear.
    const int cellRight = table.CellLeft(1) + table.cell.cx;
    // Only the last quarter of the cell is searched, so a name cut off too early would fail here.
    EXPECT_TRUE(HasInk(pixels, RECT{cellRight - table.cell.cx / 4, top, cellRight, bottom}));
    // The box lies strictly between the two cells, so ink found in it has run over the edge.
    EXPECT_FALSE(HasInk(pixels, RECT{cellRight + 1, top, table.CellLeft(2) - 1, bottom}));
    EXPECT_TRUE(HasInk(pixels, RECT{table.CellLeft(2), top, table.CellLeft(3), bottom}));
    m_wnd.reset();

    // 60 students over the four options: the font shrinks until every row is inside the body.
    m_context = std::make_shared<ClassContext>(m_store.get());
    // The exercise below has the same id as before, but s1 and s2 belong to the new class as well,
    // so their old answers do not turn up as those of former students.
    AddClass(60);
    Open("danxt", "A");
    // s1 gets B, s2 C, s3 D, s4 A and so on, which makes 14 students per option. s57 to s60 stay
    // without an answer and form the fifth group.
    for (int i = 1; i <= 56; ++i)
        Store("s" + std::to_string(i), std::string(1, static_cast<char>('A' + i % 4)));
    popup = ShowStatistics();
    ASSERT_NE(nullptr, popup);
    WidgetTest::HoldForScreenshot("statistics", *popup);
    const TableGeometry big = Geometry(*popup);
    const int namesPerRow = popup->m_cellsPerRow - 1;
    ASSERT_GE(namesPerRow, 1);
    int rows = 0;
    // Rounds up to whole rows per group: with 6 names per row, 14 names take (14 + 5) / 6 = 3 rows
    // and 4 names take 1, so this class would need 4 * 3 + 1 = 13.
    for (const auto& group : popup->m_groups)
        rows += (static_cast<int>(group.names.size()) + namesPerRow - 1) / namesPerRow;
    EXPECT_EQ(5u, popup->m_groups.size());
    // RowTop(rows) is where one more row would start, so the gap below the last row has to fit as
    // well. The check on the columns works the same way.
    EXPECT_LE(big.RowTop(rows), popup->BodyRect().bottom);
    EXPECT_LE(big.CellLeft(popup->m_cellsPerRow), popup->BodyRect().right);

    // A popup narrower than a label and a name keeps one name per row and draws inside its body.
    popup->SetRect(popup->m_x, popup->m_y, 150, 300);
    // The content is already built for the old width, so it is loaded again by hand to get the new
    // columns and font.
    popup->LoadContent();
    m_wnd->Redraw();
    // One label and one name: the fewest columns that still show anybody. The font has reached its
    // smallest height by then.
    EXPECT_EQ(2, popup->m_cellsPerRow);
    EXPECT_EQ(CStatisticPopup::kMinFontHeight, popup->m_font.lfHeight);
    const WidgetTest::BackBufferSnapshot narrow(*m_wnd);
    const RECT body = popup->BodyRect();
    // Covers the strip between the body's right edge and the popup's, where a label fill drawn too
    // wide would show up.
    EXPECT_FALSE(AnyNear(narrow, RECT{body.right + 1, body.top, popup->m_x + popup->m_w, body.bottom},
                         CStatisticPopup::kCorrectLabelColour, 3));
}

// m_contentLoaded tells the two phases apart. It stays false while no answer is stored, so the
// next showing builds the popup again; once built from stored answers, the popup keeps that
// content whatever is stored later.
TEST_F(ResultPopupsTest, PopupsRebuildUntilAnswersAreStoredThenKeepTheirFirstContent)
{
    AddClass(4);
    Open("danxt", "A");
    CStatisticPopup* statistics = ShowStatistics();
    ASSERT_NE(nullptr, statistics);
    EXPECT_EQ(std::vector<std::string>{"未作答:张三1,李四2,王五3,赵六4"}, Describe(*statistics));
    EXPECT_FALSE(statistics->m_contentLoaded);
    Hide(statistics);

    // A run stores two answers; its stop opens the chart by itself.
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "A", kLesson, m_exercise.id));
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s2", "C", kLesson, m_exercise.id));
    ASSERT_TRUE(m_wnd->StopAnswering());
    CAnswerChartPopup* chart = m_wnd->GetAnswerChartPopup();
    ASSERT_NE(nullptr, chart);
    // The chart appears through the message loop and not inside StopAnswering, so messages are
    // pumped until it is visible.
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return chart->m_visible != 0; }));
    EXPECT_TRUE(chart->m_contentLoaded);
    // A is correct, so s1 counts as right and s2 with C as wrong, which leaves s3 and s4
    // unanswered.
    EXPECT_EQ(1, chart->m_correctTotal);
    EXPECT_EQ(1, chart->m_wrongTotal);
    EXPECT_EQ(2, chart->m_unansweredTotal);

    statistics = ShowStatistics();
    EXPECT_EQ((std::vector<std::string>{"A:张三1", "C:李四2", "未作答:王五3,赵六4"}), Describe(*statistics));
    EXPECT_TRUE(statistics->m_contentLoaded);
    CAnsResultPopup* results = ShowResults();
    ASSERT_NE(nullptr, results);
    // One tile per student of the class, whether answered or not.
    EXPECT_EQ(4u, results->GetTiles().size());

    // Answers stored later (another run would need no stored answers) do not change what is shown.
    Store("s3", "B");
    Store("s4", "B");
    // Refused because the exercise already has stored answers.
    EXPECT_FALSE(m_wnd->StartAnswering());
    statistics = ShowStatistics();
    EXPECT_EQ(3u, statistics->m_groups.size());
    chart = ShowChart();
    // Built again, the chart would find an answer for each of the four students and show 0 here.
    EXPECT_EQ(2, chart->m_unansweredTotal);
    results = ShowResults();
    // The store holds "B" for s3 by now, so this text can only come from the first build.
    EXPECT_EQ(kNoAnswerText, Utils::WideToUtf8(results->FindTile("s3")->m_text));

    // The chart's entry point: a shown chart is hidden, a hidden one opened through its tab.
    ShowChart();
    // The chart was brought up just before, so the first toggle has to hide it and the second to
    // show it.
    EXPECT_TRUE(m_wnd->ToggleAnswerChart());
    InteractionTest::PumpMessages();
    EXPECT_FALSE(chart->m_visible);
    EXPECT_TRUE(m_wnd->ToggleAnswerChart());
    InteractionTest::PumpMessages();
    EXPECT_TRUE(chart->m_visible);
}

// A row of the group's result page opens its exercise, then shows ("n-rate") or hides ("n-title") its
// chart, each only when the chart is not so already.
TEST_F(ResultPopupsTest, AGroupResultRowOpensItsExerciseWithItsChartShownOrHidden)
{
    // Two stores are in use: m_store has the answers, while the group's exercises are saved
    // through CDbManager::GetInstance(). The scope is set up before that instance is used here, so
    // its data goes under the test's own root.
    ResWndTest::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    AddClass(2);
    Open("danxt", "A");
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_TRUE(m_frame->SubmitStudentAnswer("s1", "A", kLesson, m_exercise.id));
    ASSERT_TRUE(m_wnd->StopAnswering());
    CAnswerChartPopup* chart = m_wnd->GetAnswerChartPopup();
    ASSERT_NE(nullptr, chart);
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return chart->m_visible != 0; }));

    XtGroupData group;
    group.groupRes = MakeXtGroupResInfo();
    // The overlay's exercise is the second entry, which is why the clicked names below start with
    // "2": rows count from 1.
    for (const char* xtid : {"x-other", m_exercise.id.c_str()}) {
        XTInfo stored = m_exercise;
        stored.id = xtid;
        ASSERT_TRUE(CDbManager::GetInstance()->SaveExercise(stored));
        auto entry = std::make_shared<XtGroupInfo>();
        entry->res = std::make_shared<CourseResInfo>();
        entry->res->zyid = xtid;
        entry->res->kcid = ExerciseGroupType();
        entry->res->savedKcid = kLesson;
        entry->res->zyqf = "2";
        group.exercises.push_back(entry);
    }
    ResWndTest::RecordingOwner owner;
    COpenXtGrpWnd groupWnd(group, &owner);
    ASSERT_TRUE(groupWnd.OpenShow());
    // The exercise's window comes in front with this overlay; the test keeps the overlay itself.
    owner.m_openedOverlay = std::shared_ptr<CInteractWnd>(m_wnd.get(), [](CInteractWnd*) {});
    const HWND view = groupWnd.GetView().GetHwnd();
    // A minimal page takes the place of the result page, with just the two named anchors that the
    // click handler is to act on.
    ASSERT_TRUE(m_folder.Write(L"rows.html",
                               "<html><body><a name=\"2-rate\">a</a><a name=\"2-title\">b</a>"
                               "</body></html>"));
    ASSERT_TRUE(HTMLayoutLoadFile(view, m_folder.File(L"rows.html").c_str()));
    // The chart is visible at the start. The first "2-title" hides it and the second must leave it
    // hidden; the first "2-rate" shows it and the second must leave it shown. A plain toggle would
    // fail on each repeat.
    const struct {
        const char* name;
        bool chartShown;
    } clicks[] = {{"2-title", false}, {"2-title", false}, {"2-rate", true}, {"2-rate", true}};
    for (const auto& click : clicks) {
        SelCallback found(0);
        htmlayout::dom::element::root_element(view).select_elements(
            &found, (std::string("[name=\"") + click.name + "\"]").c_str());
        ASSERT_EQ(1u, found.Elements().size()) << click.name;
        // Cleared for each click, so the comparison below also fails if a click opens the exercise
        // twice or makes another recorded call.
        owner.m_calls.clear();
        HL_BEHAVIOR_EVENT_PARAMS params = {};
        params.cmd = HL_BUTTON_CLICK;
        // The event goes straight to the view's handler, so no mouse position or page layout is
        // involved.
        EXPECT_TRUE(groupWnd.GetView().OnButtonClick(found.Elements()[0], params)) << click.name;
        EXPECT_EQ(std::vector<std::string>{"open " + m_exercise.id}, owner.m_calls) << click.name;
        // On a repeated click the chart is already in the expected state and PumpUntil could
        // succeed at once. Handling the waiting messages first gives a wrong toggle the chance to
        // show.
        InteractionTest::PumpMessages();
        EXPECT_TRUE(InteractionTest::PumpUntil([&] { return (chart->m_visible != 0) == click.chartShown; }))
            << click.name;
    }
    // The pointer was made with a deleter that does nothing, so m_wnd stays the overlay's owner.
    // After the reset GetCurrentOverlay falls back to the current window's own overlay.
    owner.m_openedOverlay.reset();
    groupWnd.Close();
}

TEST_F(ResultPopupsTest, TheRemotesTogglesOpenAShownPopupsButtonAndCloseItAgain)
{
    AddClass(2);
    Open("danxt", "A");
    const struct {
        const char* name;
        // Gives 1 when the toggle was accepted and 0 when it was refused.
        int (*toggle)(CInteractWnd&);
        int button;
        int popupId;
    } popups[] = {
        {"statistics", ToggleStatisticPopup, ID_BTN_ANSWER_STAT, m_frame->m_statisticPopupId},
        {"results", ToggleAnswerResultPopup, ID_BTN_STUDENT_ANSWERS, m_frame->m_resultPopupId},
    };
    for (const auto& p : popups) {
        CLayeredWidget* popup = m_frame->FindChild(p.popupId);
        CImgButton* button = m_frame->FindButton(p.button);
        ASSERT_NE(nullptr, popup) << p.name;
        ASSERT_NE(nullptr, button) << p.name;
        // Opening goes by way of the toolbar button, so a disabled button has to block it and
        // leave the popup hidden.
        button->m_enabled = 0;
        EXPECT_EQ(0, p.toggle(*m_wnd)) << p.name << " behind a disabled button";
        InteractionTest::PumpMessages();
        EXPECT_FALSE(popup->m_visible) << p.name;
        button->m_enabled = 1;
        EXPECT_EQ(1, p.toggle(*m_wnd)) << p.name;
        // The toggle takes effect through messages, so visibility is checked only after they are
        // handled.
        InteractionTest::PumpMessages();
        EXPECT_TRUE(popup->m_visible) << p.name << " opened";
        // Hiding a shown popup needs no button.
        button->m_enabled = 0;
        EXPECT_EQ(1, p.toggle(*m_wnd)) << p.name;
        InteractionTest::PumpMessages();
        EXPECT_FALSE(popup->m_visible) << p.name << " closed";
    }
    // A choice exercise has no open question's popups.
    EXPECT_EQ(0, ToggleWdtDajxPopup(*m_wnd));
    EXPECT_EQ(0, ToggleWdtZqdaPopup(*m_wnd));

    // No run shown, then answers collected.
    EXPECT_EQ(2, GetAnsweringState(*m_wnd, false));
    ASSERT_TRUE(m_wnd->StartAnswering());
    EXPECT_EQ(1, GetAnsweringState(*m_wnd, false));
    ASSERT_TRUE(m_wnd->StopAnswering());
    // Handles the messages that stopping left behind before the fixture destroys the overlay.
    InteractionTest::PumpMessages();
}

// Checks the tiles' order, text, colour and position for a choice exercise, then the form they
// take for written answers.
TEST_F(ResultPopupsTest, ResultTilesShowEachRecordsAnswerInItsColour)
{
    AddClass(3);
    Open("danxt", "A");
    Store("s1", "A");
    Store("s2", "B");
    Store("ghost", "A"); // no longer in the class
    CAnsResultPopup* popup = ShowResults();
    ASSERT_NE(nullptr, popup);
    const std::vector<CStudentShow*>& tiles = popup->GetTiles();
    // Must be fatal, because the loop below uses the same index for `tiles` and `expected`.
    ASSERT_EQ(4u, tiles.size());
    struct Expect {
        const char* uid;
        const char* text;
        Gdiplus::ARGB colour;
    };
    // The order is that of CollectExerciseAnswers: the class first, then the record from outside
    // it. A wrong answer and a missing one share the default colour; only correct answers stand
    // out.
    const Expect expected[] = {{"s1", "A", CAnsResultPopup::kCorrectColour},
                               {"s2", "B", CAnsResultPopup::kDefaultColour},
                               {"s3", kNoAnswerText, CAnsResultPopup::kDefaultColour},
                               {"ghost", "A", CAnsResultPopup::kCorrectColour}};
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(expected[i].uid);
        ASSERT_TRUE(tiles[i]->m_student);
        EXPECT_EQ(expected[i].uid, tiles[i]->m_student->uid);
        EXPECT_EQ(expected[i].text, Utils::WideToUtf8(tiles[i]->m_text));
        EXPECT_EQ(expected[i].colour, tiles[i]->m_textColour);
        EXPECT_EQ(1, tiles[i]->m_showText);
        EXPECT_EQ(0, tiles[i]->m_clickable);
        EXPECT_EQ(tiles[i], popup->FindTile(expected[i].uid));
    }
    // The made-up student of the unknown uid has the default picture.
    EXPECT_EQ("1", tiles[3]->m_student->is_del);
    EXPECT_EQ(InteractSkinImages::GetInstance()->Get(InteractSkinImages::kDefaultFace), tiles[3]->GetPicture());
    // Tiles run left to right from the grid's corner, inside the popup's gap.
    const RECT grid = popup->GetGrid()->GetRect();
    EXPECT_EQ(grid.left + CPopupDlg::kGap, tiles[0]->m_x);
    EXPECT_EQ(grid.top + CPopupDlg::kGap, tiles[0]->m_y);
    // Neighbouring tiles touch; the space between pictures comes from the margin inside each tile.
    EXPECT_EQ(tiles[0]->m_x + tiles[0]->m_w, tiles[1]->m_x);
    EXPECT_EQ(popup->BodyRect().left, grid.left);
    // The text line of the correct answer is green ink, of "未答" black.
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    auto textBand = [](const CStudentShow* tile) {
        // A tile has a margin of a twentieth of its width, a square picture, and the text below
        // it. At a width of 100 that is d = 5 and side = 90, so the band runs from 95 to 120 below
        // the tile's top.
        const int d = tile->m_w / 20;
        const int side = tile->m_w - 2 * d;
        return RECT{tile->m_x + d, tile->m_y + d + side, tile->m_x + d + side, tile->m_y + d + side + tile->m_w / 4};
    };
    EXPECT_TRUE(AnyNear(pixels, textBand(tiles[0]), CAnsResultPopup::kCorrectColour, 40));
    // Shows that the green found above belongs to the correct answer and is not drawn on each
    // tile.
    EXPECT_FALSE(AnyNear(pixels, textBand(tiles[2]), CAnsResultPopup::kCorrectColour, 40));
    EXPECT_TRUE(AnyNear(pixels, textBand(tiles[2]), CAnsResultPopup::kDefaultColour, 40));
    m_wnd.reset();

    // Written answers: pictures and names only, clickable, the marked one pinned.
    Open("wendt", "");
    // The answer is a file name here, and the last argument is the mark: "1" pins the tile of s1,
    // "0" leaves s2 without a pin.
    Store("s1", "a.jpg", "1");
    Store("s2", "b.jpg", "0");
    popup = ShowResults();
    ASSERT_NE(nullptr, popup);
    // "ghost" answered only the choice exercise, so this one has just the three students of the
    // class.
    ASSERT_EQ(3u, popup->GetTiles().size());
    for (CStudentShow* tile : popup->GetTiles()) {
        EXPECT_EQ(0, tile->m_showText);
        EXPECT_EQ(1, tile->m_clickable);
    }
    EXPECT_NE(nullptr, popup->FindTile("s1")->m_pin);
    EXPECT_EQ(nullptr, popup->FindTile("s2")->m_pin);
    EXPECT_EQ(nullptr, popup->FindTile("s3")->m_pin);
}

// The height of the bar of column `i`: from its topmost pixel in the column's middle down to the axis
// (the grid lines cross the bars).
int BarHeight(const WidgetTest::BackBufferSnapshot& pixels, const CAnswerChartPopup& chart, int i)
{
    const CAnswerChartPopup::Layout& layout = chart.GetLayout();
    // The last column, for those without an answer, takes colour 4 whatever the number of columns:
    // with three columns the indexes are 0, 1 and 4.
    const Gdiplus::ARGB colour = CAnswerChartPopup::kBarColours[i == layout.columns - 1 ? 4 : i % 5];
    // With left = 50 and a width of 40, column 2 is probed at x = 150.
    const int x = layout.left + i * layout.columnWidth + layout.columnWidth / 2;
    // The divisions are as high as a column is wide, so five of 40 pixels put the axis 200 below
    // the top.
    const int axis = layout.top + chart.m_divisions * layout.columnWidth;
    // Starts slightly above the grid, so that a bar reaching the full height is still met at its
    // upper edge. A column without a bar gives 0.
    for (int y = layout.top - 2; y < axis; ++y) {
        if (Near(pixels.At(x, y), colour, 3))
            return axis - y;
    }
    return 0;
}

TEST_F(ResultPopupsTest, ChartBarsShowEachOptionsShareOfTheClass)
{
    AddClass(4);
    Open("danxt", "A");
    Store("s1", "A");
    Store("s2", "A");
    Store("s3", "B");
    CAnswerChartPopup* chart = ShowChart();
    ASSERT_NE(nullptr, chart);
    WidgetTest::HoldForScreenshot("chart", *chart);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C", L"D", L"未作答"}), chart->m_optionLabels);
    EXPECT_EQ((std::vector<std::wstring>{L"100%", L"80%", L"60%", L"40%", L"20%", L"0%"}), chart->m_axisLabels);
    const CAnswerChartPopup::Layout& layout = chart->GetLayout();
    EXPECT_EQ(CAnswerChartPopup::kStartFontSize, layout.summarySize);
    ASSERT_EQ(5, layout.columns);
    ASSERT_GT(layout.columnWidth, 10);
    const RECT body = chart->BodyRect();
    EXPECT_GE(layout.left, body.left);
    EXPECT_LE(layout.left + layout.columns * layout.columnWidth, body.right);
    EXPECT_LE(layout.top + chart->m_divisions * layout.columnWidth, body.bottom);
    const int axis = chart->m_divisions * layout.columnWidth;
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    // Two students chose A, one chose B and s4 gave no answer; C and D must have no bar at all.
    const int counts[] = {2, 1, 0, 0, 1};
    // Each share is measured against the whole class of four. With an axis of 200 the bars are
    // 100, 50, 0, 0 and 50 pixels high.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(counts[i] * axis / 4, BarHeight(pixels, *chart, i)) << i;
    // The summary: its box's line and the correct answer's fill.
    EXPECT_TRUE(
        Near(pixels.At((layout.box.left + layout.box.right) / 2, layout.box.top), CAnswerChartPopup::kLineColour, 3));
    EXPECT_TRUE(AnyNear(pixels, layout.box, CAnswerChartPopup::kAnswerFill, 1));
    m_wnd.reset();

    // True or false: three columns labelled with the options' descriptions.
    Open("pdt", "A");
    Store("s1", "A");
    Store("s2", "B");
    chart = ShowChart();
    ASSERT_NE(nullptr, chart);
    EXPECT_EQ((std::vector<std::wstring>{L"正确", L"错误", L"未作答"}), chart->m_optionLabels);
    EXPECT_EQ(3, chart->GetLayout().columns);
    const WidgetTest::BackBufferSnapshot truth(*m_wnd);
    const int pdtAxis = chart->m_divisions * chart->GetLayout().columnWidth;
    // One student of four chose each option and two gave no answer, so the bars stand at a
    // quarter, a quarter and a half.
    EXPECT_EQ(pdtAxis / 4, BarHeight(truth, *chart, 0));
    EXPECT_EQ(pdtAxis / 4, BarHeight(truth, *chart, 1));
    EXPECT_EQ(pdtAxis / 2, BarHeight(truth, *chart, 2));
}

// Covers the chart's two limits: no students to take shares of, and an answer text too wide for
// the summary line at its starting size.
TEST_F(ResultPopupsTest, AnEmptyClassDrawsNoBarsAndLongAnswersShrinkTheSummaryToAFloor)
{
    Open("danxt", "A");
    CAnswerChartPopup* chart = Show<CAnswerChartPopup>(ID_BTN_ANSWER_CHART, m_frame->m_chartPopupId);
    ASSERT_NE(nullptr, chart);
    EXPECT_EQ(0, chart->StudentCount());
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    const RECT body = chart->BodyRect();
    // The shares would be divided by a class size of zero, so no bar colour may turn up anywhere
    // in the body.
    for (Gdiplus::ARGB colour : CAnswerChartPopup::kBarColours)
        EXPECT_FALSE(AnyNear(pixels, body, colour, 3));
    m_wnd.reset();

    AddClass(2);
    struct Case {
        const char* what;
        std::string answer;
        int popupWidth; // 0: the frame's size
        // `shrinks` is checked both ways, but `atFloor` only when true: the "long" case may end at
        // any size below the starting one.
        bool shrinks;
        bool atFloor;
    };
    std::string longAnswer, endless;
    // 30 rounds of four characters make 120, and 400 rounds make 1600. The first only has to
    // shrink, the second has to reach the smallest size.
    for (int i = 0; i < 30; ++i)
        longAnswer += "答案很长";
    for (int i = 0; i < 400; ++i)
        endless += "没有尽头";
    const Case cases[] = {
        {"short", "A", 0, false, false},
        {"long", longAnswer, 0, true, false},
        {"too long for any size", endless, 0, true, true},
        {"narrow popup", "A", 260, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The long text goes in as `dastr`, so option A stays the correct one and only the
        // summary's wording grows.
        Open("danxt", "A", c.answer);
        Store("s1", "A");
        chart = ShowChart();
        ASSERT_NE(nullptr, chart);
        if (c.popupWidth > 0) {
            chart->SetRect(chart->m_x, chart->m_y, c.popupWidth, chart->m_h);
            // The redraw fits the layout to the new width, so GetLayout is read after it.
            m_wnd->Redraw();
        }
        const CAnswerChartPopup::Layout& layout = chart->GetLayout();
        const RECT chartBody = chart->BodyRect();
        const int bodyWidth = chartBody.right - chartBody.left;
        const int extent = (layout.box.right - layout.box.left) - 98;
        if (c.shrinks)
            EXPECT_LT(layout.summarySize, CAnswerChartPopup::kStartFontSize);
        else
            EXPECT_EQ(CAnswerChartPopup::kStartFontSize, layout.summarySize);
        EXPECT_GE(layout.summarySize, CAnswerChartPopup::kMinFontSize);
        EXPECT_GE(layout.labelSize, CAnswerChartPopup::kMinFontSize);
        // Fitting the body is required only above the smallest size. At the floor the text may
        // still be too wide, since it cannot shrink further.
        if (layout.summarySize > CAnswerChartPopup::kMinFontSize)
            EXPECT_LE(extent, bodyWidth - CAnswerChartPopup::kSummaryMargin);
        if (c.atFloor)
            EXPECT_EQ(CAnswerChartPopup::kMinFontSize, layout.summarySize);
        m_wnd.reset();
    }
}

} // namespace
