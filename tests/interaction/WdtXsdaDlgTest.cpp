#include "ImgTestPictures.h"
#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "foundation/StringUtils.h"
#include "interaction/AnswerContext.h"
#include "interaction/ImageState.h"
#include "interaction/ImgButton.h"
#include "interaction/LayeredImgCtrl.h"
#include "interaction/OpenXtFrame.h"
#include "interaction/StudentShow.h"
#include "interaction/WdtXsdaDlg.h"
#include "shell/AppMessages.h"
#include "tests/support/BadPictures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Class 7001 and the records of one open question, as the controller gathers them: one per student.
class AnswersContext : public AnswerContext {
public:
    std::string GetClassId() override { return "7001"; }
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        const auto found = m_students.find(uid);
        return found == m_students.end() ? nullptr : found->second;
    }
    int GetClassSize() override { return static_cast<int>(m_students.size()); }
    std::string GetLessonJieid(const CourseResInfo*) override { return "j1"; }
    CourseResPtr GetCurrentResource() override { return nullptr; }
    bool IsOnline() override { return false; }
    WebApiClient* GetWebClient() override { return nullptr; }
    CDbManager* GetStore() override { return nullptr; }
    bool CollectExerciseAnswers(const std::string&, const std::string&, AnswerList& answers, int& answered) override
    {
        answers = m_records;
        answered = 0;
        for (const auto& record : m_records)
            answered += record->submitted == "1" ? 1 : 0;
        return true;
    }
    void SetResAnswerStats(const CourseResPtr&, int, int) override { }
    void EnableReceivers(bool) override { }

    void AddStudent(const std::string& uid, const std::string& name)
    {
        auto student = std::make_shared<StudentInfo>();
        student->uid = uid;
        student->realname = name;
        student->classid = "7001";
        m_students[uid] = student;
    }
    void AddRecord(const std::string& uid, const std::string& name, bool answered, const std::string& pictures,
                   const std::string& flag)
    {
        auto record = std::make_shared<AnswerInfo>();
        record->uid = uid;
        record->realname = name;
        record->bjid = "7001";
        record->xtlx = "wendt";
        record->sxda = pictures;
        record->submitted = answered ? "1" : "0";
        record->flag = flag;
        m_records.push_back(record);
    }

    std::map<std::string, std::shared_ptr<StudentInfo>> m_students;
    AnswerList m_records;
};

// An open question whose answers are stored, or, for a run to start, not yet.
class AnsweredXtFrame : public COpenXtFrame {
public:
    AnsweredXtFrame(CInteractWnd* host, std::shared_ptr<AnswerContext> context)
        : COpenXtFrame(host, true, false), m_context(std::move(context))
    {
    }
    bool HasStoredAnswers() const override { return m_stored; }

    bool m_stored = true;

protected:
    bool IsPreviewOnly() const override { return false; }
    std::string GetClassId() const override { return "7001"; }
    CDbManager* GetStore() const override { return nullptr; }
    std::shared_ptr<AnswerContext> MakeAnswerContext() const override { return m_context; }

private:
    std::shared_ptr<AnswerContext> m_context;
};

class WdtXsdaDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two pictures for s1, one for s3 beside one the cache left at its web address, none for s5;
        // s2 did not answer and s4 answered after leaving the class (a marked answer).
        ASSERT_TRUE(WidgetTest::WriteBmp(m_folder.File(L"s1-a.bmp"), 800, 500, [](int, int) { return 0xFF0000u; }));
        ASSERT_TRUE(WidgetTest::WriteBmp(m_folder.File(L"s1-b.bmp"), 600, 480, [](int, int) { return 0x0000FFu; }));
        ASSERT_TRUE(WidgetTest::WriteBmp(m_folder.File(L"s3.bmp"), 300, 200, [](int, int) { return 0x00FF00u; }));
        for (const char* uid : {"s1", "s2", "s3", "s5"})
            m_context->AddStudent(uid, std::string("学生") + uid);
        m_context->AddRecord("s1", "学生s1", true, Picture(L"s1-a.bmp") + ";" + Picture(L"s1-b.bmp"), "0");
        m_context->AddRecord("s2", "学生s2", false, "", "0");
        m_context->AddRecord("s3", "学生s3", true, "http://127.0.0.1:9/cache/s3.jpg;" + Picture(L"s3.bmp"), "0");
        m_context->AddRecord("s4", "转学生", true, Picture(L"s3.bmp"), "1");
        m_context->AddRecord("s5", "学生s5", true, "", "0");

        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = "wdt-1";
        resource->kcid = "k1";
        resource->ytlx = "1";
        resource->groupKind = "1";
        resource->tx = "wendt";
        std::shared_ptr<AnswersContext> context = m_context;
        m_wnd = WidgetTest::MakeOverlay(
            [context](CInteractWnd* host, int) {
                return std::unique_ptr<CLayeredFrame>(new AnsweredXtFrame(host, context));
            },
            resource);
        m_popup = m_wnd->GetStudentAnswersPopup();
        ASSERT_NE(nullptr, m_popup);
    }
    std::string Picture(const wchar_t* name) const { return Utils::WideToUtf8(m_folder.File(name)); }
    // The tab pressed as the teacher presses it.
    void PressTab()
    {
        m_wnd->SendMessage(WM_COMMAND, ID_BTN_WDT_XSDA);
        m_wnd->Redraw();
    }
    void Click(const CLayeredWidget& widget)
    {
        const LPARAM at = MAKELPARAM(widget.m_x + widget.m_w / 2, widget.m_y + widget.m_h / 2);
        m_wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        m_wnd->SendMessage(WM_LBUTTONUP, 0, at);
        InteractionTest::PumpMessages();
    }
    CStudentShow* Tile(const char* uid) const { return m_popup->FindTile(uid); }
    std::vector<std::string> TileIds() const
    {
        std::vector<std::string> ids;
        for (const CStudentShow* tile : m_popup->GetTiles())
            ids.push_back(tile->m_student->uid);
        return ids;
    }
    bool Enabled(int id) const { return m_popup->GetButton(id)->m_enabled != 0; }
    float Scale() const { return m_popup->GetViewer()->GetCurrentState()->scale; }
    void Command(int id) { m_wnd->SendMessage(WM_COMMAND, id); }
    void Mark(const std::string& uid, const std::string& flag)
    {
        auto record = std::make_unique<AnswerInfo>();
        record->uid = uid;
        record->xtlx = "wendt";
        record->flag = flag;
        m_wnd->SendMessage(UWM_WDT_ANSWER_RECORD, 0, reinterpret_cast<LPARAM>(record.release()));
    }

    TestSupport::TempFolder m_folder;
    std::shared_ptr<AnswersContext> m_context = std::make_shared<AnswersContext>();
    std::unique_ptr<CInteractWnd> m_wnd;
    CWdtXsdaDlg* m_popup = nullptr;
};

TEST_F(WdtXsdaDlgTest, TheGridHoldsWhoAnsweredAndATileClickShowsTheirPicturesOnOnePage)
{
    PressTab();
    ASSERT_TRUE(m_popup->m_visible);
    EXPECT_EQ((std::vector<std::string>{"s1", "s3", "s4", "s5"}), TileIds());
    EXPECT_EQ("转学生", Tile("s4")->m_student->realname); // not in the class: the record's name
    EXPECT_NE(nullptr, Tile("s4")->m_pin);
    EXPECT_EQ(nullptr, Tile("s1")->m_pin);
    EXPECT_TRUE(m_popup->GetGrid()->m_visible);
    EXPECT_FALSE(m_popup->GetViewer()->m_visible);
    EXPECT_EQ(L"", m_popup->GetTitle());
    // The tiles lie inside the body, side by side.
    const RECT body = m_popup->BodyRect();
    EXPECT_GE(Tile("s1")->m_x, body.left);
    EXPECT_GE(Tile("s1")->m_y, body.top);
    EXPECT_EQ(Tile("s1")->m_y, Tile("s3")->m_y);
    EXPECT_LT(Tile("s1")->m_x, Tile("s3")->m_x);

    struct Case {
        const char* uid;
        const wchar_t* title;
        int pictures;
        int pageWidth;
        int pageHeight;
    };
    const Case cases[] = {
        {"s1", L"[学生s1]", 2, 800, 980}, // stacked without a gap
        {"s3", L"[学生s3]", 1, 300, 200}, // the web address is not a picture of the cache
        {"s5", L"[学生s5]", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Click(*Tile(c.uid));
        EXPECT_EQ(Tile(c.uid), m_popup->GetCurrentTile()) << c.uid;
        EXPECT_EQ(c.title, m_popup->GetTitle()) << c.uid;
        EXPECT_FALSE(m_popup->GetGrid()->m_visible);
        EXPECT_TRUE(m_popup->GetViewer()->m_visible);
        for (int id : {CWdtXsdaDlg::ID_BACK, CWdtXsdaDlg::ID_PREV_STUDENT, CWdtXsdaDlg::ID_NEXT_STUDENT})
            EXPECT_TRUE(m_popup->GetButton(id)->m_visible) << id;
        EXPECT_EQ(c.pictures, m_popup->GetViewer()->GetPictureCount()) << c.uid;
        if (c.pictures > 0) {
            EXPECT_EQ(c.pageWidth, m_popup->GetViewer()->GetCurrentState()->width) << c.uid;
            EXPECT_EQ(c.pageHeight, m_popup->GetViewer()->GetCurrentState()->height) << c.uid;
        }
        // The viewer fills the body under the header the title brought.
        EXPECT_EQ(m_popup->BodyRect().top, m_popup->GetViewer()->m_y);
        Command(CWdtXsdaDlg::ID_BACK);
        EXPECT_TRUE(m_popup->GetGrid()->m_visible);
        EXPECT_FALSE(m_popup->GetViewer()->m_visible);
        EXPECT_EQ(L"", m_popup->GetTitle());
    }

    // Clicks reach the popup only while it is the frame's current popup.
    COpenXtFrame* frame = static_cast<COpenXtFrame*>(m_wnd->GetFrame());
    frame->HidePopup(m_popup->m_id);
    m_wnd->PostMessage(UWM_STUDENT_TILE_CLICKED, 0, reinterpret_cast<LPARAM>(Tile("s1")));
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_popup->GetViewer()->m_visible);
    // A pointer that is not one of the grid's tiles is never followed.
    PressTab();
    int stranger = 0;
    m_wnd->PostMessage(UWM_STUDENT_TILE_CLICKED, 0, reinterpret_cast<LPARAM>(&stranger));
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_popup->GetViewer()->m_visible);
}

TEST_F(WdtXsdaDlgTest, PreviousAndNextFollowTheGridAndAStudentComesBackInTheViewTheTeacherLeft)
{
    PressTab();
    Click(*Tile("s1"));
    struct Step {
        int command;
        const char* shown;
        bool previous;
        bool next;
    };
    const Step steps[] = {
        {0, "s1", false, true},
        {CWdtXsdaDlg::ID_PREV_STUDENT, "s1", false, true}, // nothing before the first
        {CWdtXsdaDlg::ID_NEXT_STUDENT, "s3", true, true},
        {CWdtXsdaDlg::ID_NEXT_STUDENT, "s4", true, true},
        {CWdtXsdaDlg::ID_NEXT_STUDENT, "s5", true, false},
        {CWdtXsdaDlg::ID_NEXT_STUDENT, "s5", true, false}, // nothing after the last
        {CWdtXsdaDlg::ID_PREV_STUDENT, "s4", true, true},
    };
    for (const Step& step : steps) {
        if (step.command)
            Command(step.command);
        EXPECT_EQ(Tile(step.shown), m_popup->GetCurrentTile()) << step.shown;
        EXPECT_EQ(step.previous, Enabled(CWdtXsdaDlg::ID_PREV_STUDENT)) << step.shown;
        EXPECT_EQ(step.next, Enabled(CWdtXsdaDlg::ID_NEXT_STUDENT)) << step.shown;
    }
    // The buttons sit in the header, on either side of the title.
    const RECT title = m_popup->TitleRect(m_popup->GetTitle());
    EXPECT_LT(m_popup->GetButton(CWdtXsdaDlg::ID_PREV_STUDENT)->m_x, title.left);
    EXPECT_GT(m_popup->GetButton(CWdtXsdaDlg::ID_NEXT_STUDENT)->m_x, title.right);
    EXPECT_LT(m_popup->GetButton(CWdtXsdaDlg::ID_BACK)->m_x, m_popup->GetButton(CWdtXsdaDlg::ID_PREV_STUDENT)->m_x);

    // s1 left at 200 %, scrolled; s3 seen in between at its own fit.
    Command(CWdtXsdaDlg::ID_BACK);
    Click(*Tile("s1"));
    const float fitted = Scale();
    ASSERT_TRUE(m_popup->GetViewer()->SetScale(2.0f));
    m_popup->GetViewer()->m_vertBar->SetPosition(60);
    m_popup->GetViewer()->OnScrolled();
    ASSERT_EQ(60, m_popup->GetViewer()->m_vertBar->m_position);
    Command(CWdtXsdaDlg::ID_NEXT_STUDENT);
    EXPECT_NE(2.0f, Scale());
    Command(CWdtXsdaDlg::ID_PREV_STUDENT);
    EXPECT_EQ(2.0f, Scale());
    EXPECT_EQ(60, m_popup->GetViewer()->m_vertBar->m_position);
    // The view is kept across back and hiding, for as long as the popup lives.
    Command(CWdtXsdaDlg::ID_NEXT_STUDENT);
    Command(CWdtXsdaDlg::ID_BACK);
    m_wnd->GetFrame()->HidePopup(m_popup->m_id);
    PressTab();
    Click(*Tile("s3"));
    Command(CWdtXsdaDlg::ID_PREV_STUDENT);
    EXPECT_EQ(2.0f, Scale());
    EXPECT_NE(fitted, Scale());
}

TEST_F(WdtXsdaDlgTest, AChangedMarkPinsTheTileAndTheTitleAndAnUnchangedOneLeavesThemAlone)
{
    PressTab();
    Click(*Tile("s1"));
    ASSERT_TRUE(m_popup->GetViewer()->SetScale(2.0f));
    const int nextBefore = m_popup->GetButton(CWdtXsdaDlg::ID_NEXT_STUDENT)->m_x;

    // Unchanged marks: no pin moves, and the shown student is not shown again (the zoom stays).
    CPin* pin = Tile("s4")->m_pin;
    Mark("s4", "1");
    Mark("s1", "0");
    Mark("nobody", "1");
    EXPECT_EQ(pin, Tile("s4")->m_pin);
    EXPECT_EQ(nullptr, Tile("s1")->m_pin);
    EXPECT_EQ(2.0f, Scale());

    // Marking the shown student: the tile's pin, and the pin after the title, which grows.
    Mark("s1", "1");
    EXPECT_NE(nullptr, Tile("s1")->m_pin);
    bool pinned = false;
    EXPECT_EQ(L"[学生s1]", m_popup->GetTitle(&pinned));
    EXPECT_TRUE(pinned);
    EXPECT_GT(m_popup->GetButton(CWdtXsdaDlg::ID_NEXT_STUDENT)->m_x, nextBefore);

    // Unmarked again, and a student marked in the grid.
    Mark("s1", "0");
    m_popup->GetTitle(&pinned);
    EXPECT_FALSE(pinned);
    EXPECT_EQ(nullptr, Tile("s1")->m_pin);
    Command(CWdtXsdaDlg::ID_BACK);
    Mark("s4", "0");
    EXPECT_EQ(nullptr, Tile("s4")->m_pin);
    Mark("s3", "2");
    EXPECT_NE(nullptr, Tile("s3")->m_pin);
}

// The end of a run that stored answers opens the students' answers by itself, on the grid of those who
// answered, even when a remote request for one student's answer had hidden the grid.
TEST_F(WdtXsdaDlgTest, AStoppedRunOpensTheStudentsAnswersOnTheirGrid)
{
    auto* frame = static_cast<AnsweredXtFrame*>(m_wnd->GetFrame());
    frame->m_stored = false;
    ASSERT_TRUE(m_wnd->StartAnswering());
    m_popup->GetGrid()->Show(false);
    frame->m_stored = true;
    ASSERT_TRUE(m_wnd->StopAnswering());
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return m_popup->m_visible != 0; }));
    EXPECT_TRUE(m_popup->GetGrid()->m_visible);
    EXPECT_FALSE(m_popup->GetViewer()->m_visible);
    EXPECT_EQ((std::vector<std::string>{"s1", "s3", "s4", "s5"}), TileIds());

    // A run that stored nothing opens nothing.
    m_wnd->GetFrame()->HidePopup(m_popup->m_id);
    frame->m_stored = false;
    ASSERT_TRUE(m_wnd->StartAnswering());
    ASSERT_TRUE(m_wnd->StopAnswering());
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_popup->m_visible);
}

TEST_F(WdtXsdaDlgTest, TheServerOpensTheStudentsAnswersAndOneStudentFromItsOwnThread)
{
    auto fromServer = [this](const std::function<bool()>& call) {
        bool result = false;
        std::atomic<bool> done{false};
        std::thread server([&]() {
            result = call();
            done = true;
        });
        EXPECT_TRUE(InteractionTest::PumpUntil([&]() { return done.load(); }));
        server.join();
        InteractionTest::PumpMessages();
        return result;
    };

    // One student: the popup opens and shows that student's answer.
    EXPECT_TRUE(fromServer([this]() { return m_wnd->ShowStudentAnswer("s3"); }));
    ASSERT_TRUE(m_popup->m_visible);
    EXPECT_EQ(Tile("s3"), m_popup->GetCurrentTile());
    EXPECT_EQ(L"[学生s3]", m_popup->GetTitle());
    // Another while it is open.
    EXPECT_TRUE(fromServer([this]() { return m_wnd->ShowStudentAnswer("s1"); }));
    EXPECT_EQ(L"[学生s1]", m_popup->GetTitle());

    // The shown popup is hidden; a hidden one opens with its grid.
    EXPECT_TRUE(fromServer([this]() { return m_wnd->ShowStudentAnswers(1); }));
    EXPECT_FALSE(m_popup->m_visible);
    EXPECT_TRUE(fromServer([this]() { return m_wnd->ShowStudentAnswers(1); }));
    EXPECT_TRUE(m_popup->m_visible);
    EXPECT_TRUE(m_popup->GetGrid()->m_visible);
    EXPECT_FALSE(m_popup->GetViewer()->m_visible);
    m_wnd->GetFrame()->HidePopup(m_popup->m_id);

    // A student without a tile: the popup opens on its grid rather than on an empty body.
    EXPECT_TRUE(fromServer([this]() { return m_wnd->ShowStudentAnswer("s2"); }));
    EXPECT_TRUE(m_popup->m_visible);
    EXPECT_TRUE(m_popup->GetGrid()->m_visible);

    // A message meant for another popup changes nothing (and its text is still freed).
    m_wnd->PostMessage(UWM_SHOW_CONTAINER_POPUP, 1, reinterpret_cast<LPARAM>(new std::string("s1")));
    InteractionTest::PumpMessages();
    EXPECT_TRUE(m_popup->GetGrid()->m_visible);

    // A refused press of the tab leaves the grid as it was.
    m_wnd->GetFrame()->HidePopup(m_popup->m_id);
    m_wnd->GetFrame()->FindButton(ID_BTN_WDT_XSDA)->m_enabled = 0;
    EXPECT_FALSE(fromServer([this]() { return m_wnd->ShowStudentAnswers(0); }));
    EXPECT_FALSE(m_popup->m_visible);
    EXPECT_TRUE(m_popup->GetGrid()->m_visible);
}

// Students whose phones posted bad pictures: each keeps a tile and the answer as posted, and the
// teacher who opens it sees a placeholder for each picture that cannot be shown, beside the good one.
TEST_F(WdtXsdaDlgTest, ATileOfBadPicturesShowsPlaceholdersAndKeepsTheAnswer)
{
    std::string badPictures;
    int index = 0;
    for (const TestSupport::BadPicture& picture : TestSupport::BadPictures()) {
        const std::wstring name = L"bad" + std::to_wstring(index++) + L".jpg";
        ASSERT_TRUE(m_folder.Write(name, picture.bytes)) << picture.kind;
        badPictures += (badPictures.empty() ? "" : ";") + Picture(name.c_str());
    }
    const std::string posted = Picture(L"s3.bmp") + ";" + badPictures;
    m_context->AddStudent("s6", "学生s6");
    m_context->AddRecord("s6", "学生s6", true, posted, "0");
    PressTab();
    ASSERT_NE(nullptr, Tile("s6"));
    EXPECT_EQ(Utils::Utf8ToWide(posted), Tile("s6")->m_text);
    // The loader's own tests show the bad pictures are refused without a decoder's look; here the tile
    // shows them all, in their places.
    Click(*Tile("s6"));
    ASSERT_EQ(Tile("s6"), m_popup->GetCurrentTile());
    const CLayeredImgCtrl* viewer = m_popup->GetViewer();
    EXPECT_EQ(index + 1, viewer->GetPictureCount());
    // The good picture on top, then the placeholders, each of the same size.
    EXPECT_EQ(200 + 360 * index, viewer->GetCurrentState()->height);
    EXPECT_EQ(480, viewer->GetCurrentState()->width);
    EXPECT_EQ(posted, m_context->m_records.back()->sxda);
    m_wnd->Redraw();
    WidgetTest::HoldForScreenshot("bad-photo-answer", *m_popup);
}

} // namespace
