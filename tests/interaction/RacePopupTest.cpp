#include "InteractionTestSupport.h"
#include "WidgetTestSupport.h"

#include "datastore/DbManager.h"
#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/LayeredMsg.h"
#include "interaction/OverlayToggles.h"
#include "interaction/RaceContext.h"
#include "interaction/RacingDlg.h"
#include "interaction/RandomDlg.h"
#include "interaction/RandomWidget.h"
#include "tests/support/AnswerFixture.h"
#include "tests/support/TempFolder.h"
#include "webclient/AnswerPolls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Class 7001 of three students over a store of the test's own; offline unless told.
class FakeRaceContext : public RaceContext {
public:
    explicit FakeRaceContext(CDbManager* store, WebApiClient* client = nullptr) : m_store(store), m_client(client)
    {
        for (const char* uid : {"s1", "s2", "s3"})
            m_students.push_back(Student(uid));
    }
    static std::shared_ptr<StudentInfo> Student(const std::string& uid)
    {
        auto student = std::make_shared<StudentInfo>();
        student->uid = uid;
        student->realname = "学生" + uid;
        student->classid = "7001";
        return student;
    }

    std::string GetClassId() override { return m_classId; }
    std::shared_ptr<StudentInfo> FindStudent(const std::string& uid) override
    {
        std::lock_guard<std::mutex> guard(m_guard);
        for (const auto& student : m_students) {
            if (student->uid == uid)
                return student;
        }
        return nullptr;
    }
    StudentList GetStudents() override
    {
        std::lock_guard<std::mutex> guard(m_guard);
        return m_students;
    }
    bool IsOnline() override { return m_online; }
    WebApiClient* GetWebClient() override { return m_client; }
    CDbManager* GetStore() override { return m_store; }
    std::string GetCurrentCourseId() override { return m_course ? m_course->id : std::string(); }
    std::string GetSchoolId() override { return "501"; }
    CourseResPtr GetCurrentResource() override { return m_resource; }
    std::shared_ptr<const CourseInfo> FindLesson(const std::string& lessonId) override
    {
        return m_course && m_course->id == lessonId ? m_course : nullptr;
    }
    void EnableReceivers(bool on) override { m_receivers.push_back(on); }
    void UploadPendingResults() override { ++m_uploads; }

    void SetStudents(StudentList students)
    {
        std::lock_guard<std::mutex> guard(m_guard);
        m_students = std::move(students);
    }

    std::string m_classId = "7001";
    bool m_online = false;
    std::shared_ptr<CourseInfo> m_course;
    CourseResPtr m_resource;
    std::vector<bool> m_receivers;
    int m_uploads = 0;

private:
    std::mutex m_guard;
    StudentList m_students;
    CDbManager* m_store;
    WebApiClient* m_client;
};

class RaceFrame : public CLayeredFrame {
public:
    RaceFrame(CInteractWnd* host, std::shared_ptr<RaceContext> context) : CLayeredFrame(host), m_context(context) { }

protected:
    std::shared_ptr<RaceContext> MakeRaceContext() const override { return m_context; }

private:
    std::shared_ptr<RaceContext> m_context;
};

// Each overlay gets a lesson of its own: the lesson's popups are process-wide.
std::string NewLessonKey()
{
    static int next = 0;
    return "race-lesson-" + std::to_string(++next);
}

std::unique_ptr<CInteractWnd> MakeRaceOverlay(const std::shared_ptr<RaceContext>& context, const std::string& kcid)
{
    auto resource = std::make_shared<CourseResInfo>();
    resource->zyid = "r-" + kcid;
    resource->kcid = kcid;
    return WidgetTest::MakeOverlay(
        [context](CInteractWnd* host, int) { return std::unique_ptr<CLayeredFrame>(new RaceFrame(host, context)); },
        resource);
}

std::string UidOf(const std::shared_ptr<StudentInfo>& student)
{
    return student ? student->uid : std::string("none");
}

// Runs `fn` on a thread of its own, as the server and the polls do, while this thread pumps.
bool OnOtherThread(const std::function<void()>& fn)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    const bool finished = InteractionTest::PumpUntil([&] { return done.load(); }, 10000);
    worker.join();
    return finished;
}

// The overlay of a lesson and the lesson's two popups; the sources of a race reach them from outside.
class RacePopupTestBase {
public:
    void Open(const std::shared_ptr<FakeRaceContext>& context)
    {
        m_key = NewLessonKey();
        m_wnd = MakeRaceOverlay(context, m_key);
        m_race = std::dynamic_pointer_cast<CRacingDlg>(FindCoursePopup(m_key, CoursePopupKind::kRace));
        m_pick = std::dynamic_pointer_cast<CRandomDlg>(FindCoursePopup(m_key, CoursePopupKind::kRandom));
    }
    void Close()
    {
        m_race.reset();
        m_pick.reset();
        m_wnd.reset();
        ForgetCoursePopups(m_key);
    }
    // The tool-bar button shows the popup; its start button starts, through the overlay's commands.
    void ShowAndStart(CRacingDlg* popup, int button)
    {
        ASSERT_TRUE(m_wnd->GetFrame()->OnToolbarCommand(button));
        ASSERT_TRUE(popup->m_visible);
        ASSERT_TRUE(popup->ClickStart());
        InteractionTest::PumpMessages();
    }
    RaceRandomList Records(CDbManager& store)
    {
        RaceRandomList records;
        store.LoadRaceRandomRecords(records);
        return records;
    }

    std::string m_key;
    std::unique_ptr<CInteractWnd> m_wnd;
    std::shared_ptr<CRacingDlg> m_race;
    std::shared_ptr<CRandomDlg> m_pick;
};

class RacePopupTest : public ::testing::Test, public RacePopupTestBase {
protected:
    void SetUp() override
    {
        m_store.reset(new CDbManager(m_folder.File(L"Olvix.db")));
        ASSERT_TRUE(m_store->IsOpened());
        m_context = std::make_shared<FakeRaceContext>(m_store.get());
        Open(m_context);
        ASSERT_NE(nullptr, m_race);
        ASSERT_NE(nullptr, m_pick);
    }
    void TearDown() override { Close(); }
    RaceRandomList Records() { return RacePopupTestBase::Records(*m_store); }

    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    std::shared_ptr<FakeRaceContext> m_context;
};

TEST_F(RacePopupTest, TheFirstBuzzInOfEverySourceWinsAndIsRecordedOnce)
{
    struct Source {
        const char* name;
        // Reports a buzz-in of the student; the classroom server's path answers whether it won.
        std::function<bool(RacePopupTest&, const std::string&)> buzz;
    };
    const Source sources[] = {
        {"classroom server",
         [](RacePopupTest& t, const std::string& uid) {
             bool won = false;
             EXPECT_TRUE(OnOtherThread([&] { won = t.m_wnd->SetRaceWinner(FakeRaceContext::Student(uid)); }));
             return won;
         }},
        {"race poll",
         [](RacePopupTest& t, const std::string& uid) {
             EXPECT_TRUE(OnOtherThread([&] { t.m_race->On4GWinner(uid); }));
             return true;
         }},
        {"card poll",
         [](RacePopupTest& t, const std::string& uid) {
             auto card = std::make_shared<CardInfo>();
             card->uid = uid;
             card->key_name = "0";
             card->key_value = "0";
             EXPECT_TRUE(OnOtherThread([&] { t.m_race->OnCardList(CardList{card}); }));
             return true;
         }},
        {"card key",
         [](RacePopupTest& t, const std::string& uid) {
             t.m_wnd->OnCardKey(uid, "0");
             return true;
         }},
    };
    size_t records = 0;
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        ShowAndStart(m_race.get(), ID_BTN_RACE);
        ASSERT_TRUE(m_race->IsRunning());
        EXPECT_TRUE(m_wnd->IsRaceRunning());
        EXPECT_TRUE(m_race->GetStopButton()->m_visible);
        EXPECT_EQ(nullptr, m_race->GetDisplay()->m_student);
        m_wnd->OnCardKey("s1", "B"); // only a card's "0" key buzzes in
        EXPECT_TRUE(m_race->IsRunning());

        EXPECT_TRUE(source.buzz(*this, "s2"));
        EXPECT_FALSE(m_race->IsRunning()); // decided at once, before the window shows it
        EXPECT_FALSE(source.buzz(*this, "s3") && source.name == std::string("classroom server")); // too late
        EXPECT_FALSE(m_wnd->SetRaceWinner(FakeRaceContext::Student("s1")));
        InteractionTest::PumpMessages();

        EXPECT_EQ("s2", UidOf(m_race->GetDisplay()->m_student));
        EXPECT_TRUE(m_race->GetStartButton()->m_visible);
        EXPECT_FALSE(m_race->GetStopButton()->m_visible);
        EXPECT_FALSE(m_wnd->IsRaceRunning());
        ASSERT_LE(2u, m_context->m_receivers.size());
        EXPECT_TRUE(m_context->m_receivers[m_context->m_receivers.size() - 2]); // on while running
        EXPECT_FALSE(m_context->m_receivers.back());
        const RaceRandomList stored = Records();
        ASSERT_EQ(++records, stored.size());
        EXPECT_EQ("s2", stored.back()->uid);
        EXPECT_EQ("1", stored.back()->type);
        EXPECT_EQ("7001", stored.back()->classid);
        EXPECT_EQ("501", stored.back()->schoolid);
        ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_race->m_id));
    }
    EXPECT_EQ(records, Records().size()); // hiding wrote nothing more
    EXPECT_EQ(0, m_context->m_uploads); // offline: kept for a later upload
}

TEST_F(RacePopupTest, BuzzInsOutsideARaceChangeNothing)
{
    auto card = [](const std::string& uid) {
        auto info = std::make_shared<CardInfo>();
        info->uid = uid;
        info->key_name = "0";
        info->key_value = "0";
        return info;
    };
    // Before the popup is shown and before the start: nobody can win.
    EXPECT_FALSE(m_wnd->SetRaceWinner(FakeRaceContext::Student("s1")));
    EXPECT_FALSE(m_wnd->IsRaceRunning());
    m_wnd->OnCardKey("s1", "0");
    ShowAndStart(m_race.get(), ID_BTN_RACE);

    // A uid that is no student of the class ends the blinking only: the race goes on.
    EXPECT_TRUE(OnOtherThread([&] { m_race->On4GWinner("nobody"); }));
    InteractionTest::PumpMessages();
    EXPECT_TRUE(m_race->IsRunning());
    EXPECT_EQ(nullptr, m_race->GetDisplay()->m_student);

    // The teacher stops: a buzz-in afterwards writes nothing.
    ASSERT_TRUE(m_race->ClickStop());
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_race->IsRunning());
    EXPECT_FALSE(m_race->ClickStop()); // its button is hidden now
    EXPECT_TRUE(OnOtherThread([&] { m_race->OnCardList(CardList{card("s1")}); }));
    m_wnd->OnCardKey("s2", "0");
    EXPECT_FALSE(m_wnd->SetRaceWinner(FakeRaceContext::Student("s3")));
    InteractionTest::PumpMessages();
    EXPECT_EQ(nullptr, m_race->GetDisplay()->m_student);
    EXPECT_TRUE(Records().empty());

    // Two buzz-ins in one poll: the first card wins.
    ASSERT_TRUE(m_race->ClickStart());
    InteractionTest::PumpMessages();
    EXPECT_TRUE(OnOtherThread([&] { m_race->OnCardList(CardList{card("s3"), card("s1")}); }));
    InteractionTest::PumpMessages();
    EXPECT_EQ("s3", UidOf(m_race->GetDisplay()->m_student));
    ASSERT_EQ(1u, Records().size());
    EXPECT_EQ("s3", Records()[0]->uid);

    // Hiding a running race stops it without a record; showing it again starts from an empty display.
    ASSERT_TRUE(m_race->ClickStart());
    InteractionTest::PumpMessages();
    EXPECT_EQ(nullptr, m_race->GetDisplay()->m_student);
    ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_race->m_id));
    EXPECT_FALSE(m_race->IsRunning());
    EXPECT_EQ(nullptr, m_race->GetParent()); // the lesson's store keeps it, the frame lets it go
    EXPECT_EQ(nullptr, m_wnd->GetRacingDlg());
    EXPECT_FALSE(m_wnd->ToggleRace());
    EXPECT_EQ(1u, Records().size());
}

TEST_F(RacePopupTest, ARecordNamesTheResourceItRanOn)
{
    struct Case {
        const char* zyid;
        const char* zyqf;
        const char* lx; // the lesson's kind; empty: no current lesson
        const char* kcid;
        const char* zytype;
    };
    const std::string requirement = "homework-" + std::string("\xE4\xBD\x9C\xE4\xB8\x9A\xE8\xAF\xB4\xE6\x98\x8E");
    const Case cases[] = {
        {"Exercise_Resourse", "2", "0", "Exercise_Group", "Exercise_Group-exercise"},
        {"m1", "1", "1", "k1", "homework-material"},
        {"x1", "2", "0", "k1", "course-exercise"},
        {"h1", "4", "1", "k1", requirement.c_str()},
        {"m2", "", "0", "k1", "course-material"},
        {"m3", "1", "", "k1", ""}, // its lesson not known: no kind
    };
    m_context->m_online = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zyid);
        auto resource = std::make_shared<CourseResInfo>();
        resource->zyid = c.zyid;
        resource->zyqf = c.zyqf;
        resource->kcid = c.kcid;
        m_context->m_resource = resource;
        m_context->m_course.reset();
        if (*c.lx) {
            m_context->m_course = std::make_shared<CourseInfo>();
            m_context->m_course->id = "k1";
            m_context->m_course->lx = c.lx;
        }
        for (const auto& record : Records())
            m_store->DeleteRaceRandomRecord(*record);
        const int uploads = m_context->m_uploads;
        ShowAndStart(m_race.get(), ID_BTN_RACE);
        EXPECT_TRUE(OnOtherThread([&] { m_race->On4GWinner("s1"); }));
        InteractionTest::PumpMessages();
        const RaceRandomList stored = Records();
        ASSERT_EQ(1u, stored.size());
        EXPECT_EQ(c.zyid, stored[0]->zyid);
        EXPECT_EQ(c.kcid, stored[0]->kcid);
        EXPECT_EQ(c.zytype, stored[0]->zytype);
        EXPECT_FALSE(stored[0]->create_time.empty());
        EXPECT_EQ(uploads + 1, m_context->m_uploads); // online: sent once
        ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_race->m_id));
    }
}

TEST_F(RacePopupTest, ARandomPickRecordsTheLastStudentShownOnce)
{
    // Without students the pick does not start.
    m_context->SetStudents({});
    ShowAndStart(m_pick.get(), ID_BTN_RANDOM);
    EXPECT_FALSE(m_pick->IsRunning());
    EXPECT_TRUE(m_pick->GetStartButton()->m_visible);
    EXPECT_FALSE(m_pick->ClickStop());

    m_context->SetStudents({FakeRaceContext::Student("s1"), FakeRaceContext::Student("s2")});
    ASSERT_TRUE(m_pick->ClickStart());
    InteractionTest::PumpMessages();
    ASSERT_TRUE(m_pick->IsRunning());
    // The pick draws from the class as it was at the start.
    m_context->SetStudents({});
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return m_pick->GetDisplay()->m_student != nullptr; }, 3000));
    InteractionTest::PumpFor(300);
    ASSERT_TRUE(m_pick->ClickStop());
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_pick->IsRunning());
    const std::string shown = UidOf(m_pick->GetDisplay()->m_student);
    EXPECT_TRUE(shown == "s1" || shown == "s2") << shown;
    InteractionTest::PumpFor(300);
    EXPECT_EQ(shown, UidOf(m_pick->GetDisplay()->m_student)); // the timer is gone

    ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_pick->m_id));
    const RaceRandomList stored = Records();
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(shown, stored[0]->uid);
    EXPECT_EQ("2", stored[0]->type);
}

// The pick's start draws its first student at once: the frame that shows the stop button shows a name
// in the circle, before any tick of the pick's timer.
TEST_F(RacePopupTest, ARandomPicksFirstFrameShowsAStudent)
{
    const Gdiplus::ARGB kFace = 0xFF3050D0;
    StudentList students;
    for (const char* uid : {"s1", "s2", "s3"}) {
        auto student = FakeRaceContext::Student(uid);
        auto face = std::make_shared<Gdiplus::Bitmap>(200, 200, PixelFormat32bppARGB);
        Gdiplus::Graphics(face.get()).Clear(Gdiplus::Color(kFace));
        student->face_image = face;
        students.push_back(student);
    }
    m_context->SetStudents(students);
    ASSERT_TRUE(m_wnd->GetFrame()->OnToolbarCommand(ID_BTN_RANDOM));
    ASSERT_TRUE(m_pick->m_visible);
    InteractionTest::PumpMessages();
    // The start button's command, handled here and now: no message of the thread runs before the look.
    SendMessageW(m_wnd->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(m_pick->GetStartButton()->m_id),
                 reinterpret_cast<LPARAM>(m_pick->GetStartButton()));
    ASSERT_TRUE(m_pick->IsRunning());
    const CRandomWidget* display = m_pick->GetDisplay();
    ASSERT_NE(nullptr, display->m_student) << "the circle is empty";
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    int face = 0;
    for (int y = display->m_y; y < display->m_y + display->m_h; ++y) {
        for (int x = display->m_x; x < display->m_x + display->m_w; ++x)
            face += pixels.At(x, y) == kFace ? 1 : 0;
    }
    EXPECT_GE(face, 80 * 80) << "the drawn student's picture is on the overlay";
    // With OLVIX_PICK_HOLD_MS set, the pick runs that long, for a look at it.
    if (const char* hold = std::getenv("OLVIX_PICK_HOLD_MS"))
        InteractionTest::PumpFor(static_cast<DWORD>(std::atoi(hold)));
    ASSERT_TRUE(m_pick->ClickStop());
    InteractionTest::PumpMessages();
    ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_pick->m_id));
}

// The student who won the race or was picked is seen on the skin's own frames: the picture fills a good
// part of the avatar circle and the name is written in the band below it.
TEST_F(RacePopupTest, TheWinnerAndThePickedStudentAreShownWithPictureAndName)
{
    const Gdiplus::ARGB kFace = 0xFF20B040;
    StudentList students;
    for (const char* uid : {"s1", "s2"}) {
        auto student = FakeRaceContext::Student(uid);
        auto face = std::make_shared<Gdiplus::Bitmap>(200, 200, PixelFormat32bppARGB);
        Gdiplus::Graphics(face.get()).Clear(Gdiplus::Color(kFace));
        student->face_image = face;
        students.push_back(student);
    }
    m_context->SetStudents(students);
    struct Case {
        const char* what;
        CRacingDlg* popup;
        int button;
    } cases[] = {{"race winner", m_race.get(), ID_BTN_RACE}, {"picked student", m_pick.get(), ID_BTN_RANDOM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowAndStart(c.popup, c.button);
        if (c.popup == m_race.get()) {
            ASSERT_TRUE(m_race->SetWinner(students[1]));
        } else {
            ASSERT_TRUE(InteractionTest::PumpUntil([&] { return m_pick->GetDisplay()->m_student != nullptr; }, 3000));
            ASSERT_TRUE(m_pick->ClickStop());
        }
        InteractionTest::PumpMessages();
        const CRandomWidget* display = c.popup->GetDisplay();
        ASSERT_NE(nullptr, display->m_student);
        m_wnd->Redraw();
        const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
        int face = 0, ink = 0;
        for (int y = display->m_y; y < display->m_y + display->m_h; ++y) {
            for (int x = display->m_x; x < display->m_x + display->m_w; ++x) {
                const uint32_t pixel = pixels.At(x, y);
                if (pixel == kFace)
                    ++face;
                else if ((pixel >> 24) > 0xC0 && (pixel & 0xFF) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 &&
                         ((pixel >> 16) & 0xFF) < 0x40)
                    ++ink;
            }
        }
        EXPECT_GE(face, 80 * 80) << "the picture";
        EXPECT_GE(ink, 40) << "the name";
        ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(c.popup->m_id));
    }
}

TEST_F(RacePopupTest, TheServersTogglesClickTheButtonsOfThePopupThisOverlayShows)
{
    // Not shown here: nothing to click.
    bool toggled = true;
    EXPECT_TRUE(OnOtherThread([&] { toggled = m_wnd->ToggleRace(); }));
    EXPECT_FALSE(toggled);

    ASSERT_TRUE(m_wnd->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    EXPECT_EQ(m_race.get(), m_wnd->GetRacingDlg());
    EXPECT_TRUE(OnOtherThread([&] { toggled = m_wnd->ToggleRace(); }));
    EXPECT_TRUE(toggled);
    InteractionTest::PumpMessages(); // the start is a posted command

    EXPECT_TRUE(m_race->IsRunning());
    EXPECT_TRUE(OnOtherThread([&] { toggled = m_wnd->ToggleRace(); }));
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_race->IsRunning());
    ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_race->m_id));

    ASSERT_TRUE(m_wnd->GetFrame()->OnToolbarCommand(ID_BTN_RANDOM));
    EXPECT_TRUE(OnOtherThread([&] { toggled = m_wnd->ToggleRandomPick(); }));
    // The stop records the last student drawn: wait for the first draw, which a busy machine delays.
    EXPECT_TRUE(InteractionTest::PumpUntil([&] { return m_pick->GetDisplay()->m_student != nullptr; }, 3000));
    EXPECT_TRUE(m_pick->IsRunning());
    EXPECT_TRUE(OnOtherThread([&] { toggled = m_wnd->ToggleRandomPick(); }));
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_pick->IsRunning());
    EXPECT_EQ(1u, Records().size());
}

TEST_F(RacePopupTest, TheRemotesButtonsOpenTheLessonsPopupsAndItsClosesHideOnlyAShownOne)
{
    // Each from the server's thread; the UI thread shows and hides once it takes the posted requests.
    const auto remote = [this](int (*control)(CInteractWnd&)) {
        int result = -1;
        EXPECT_TRUE(OnOtherThread([&] { result = control(*m_wnd); }));
        InteractionTest::PumpMessages();
        return result;
    };
    EXPECT_EQ(0, remote(CloseRacePopup)) << "not shown by this frame";
    EXPECT_EQ(1, remote(ClickRaceButton));
    EXPECT_TRUE(m_race->m_visible);
    EXPECT_EQ(1, remote(CloseRacePopup));
    EXPECT_FALSE(m_race->m_visible);
    EXPECT_EQ(0, remote(CloseRacePopup)) << "already hidden";

    CImgButton* random = m_wnd->GetFrame()->FindButton(ID_BTN_RANDOM);
    ASSERT_NE(nullptr, random);
    random->m_enabled = 0;
    EXPECT_EQ(0, remote(ClickRandomButton)) << "disabled";
    EXPECT_FALSE(m_pick->m_visible);
    random->m_enabled = 1;
    EXPECT_EQ(1, remote(ClickRandomButton));
    EXPECT_TRUE(m_pick->m_visible);
    EXPECT_EQ(0, remote(CloseRacePopup)) << "the race's close leaves the pick";
    EXPECT_TRUE(m_pick->m_visible);
    EXPECT_EQ(1, remote(CloseRandomPopup));
    EXPECT_FALSE(m_pick->m_visible);
}

// A press and release at the centre of `widget`, as the teacher's click reaches the overlay.
void ClickAt(CInteractWnd& wnd, const CLayeredWidget& widget)
{
    const int x = widget.m_x + widget.m_w / 2;
    const int y = widget.m_y + widget.m_h / 2;
    wnd.GetFrame()->OnLButtonDown(MK_LBUTTON, x, y);
    wnd.GetFrame()->OnLButtonUp(0, x, y);
    InteractionTest::PumpMessages();
}

TEST_F(RacePopupTest, ARunningRaceOrPickShownByASecondWindowOfTheLessonIsStopped)
{
    // The remote's "next" hides this window with the popup still running in it.
    ShowAndStart(m_race.get(), ID_BTN_RACE);
    ASSERT_TRUE(m_race->IsRunning());
    m_wnd->ShowWindow(SW_HIDE);
    std::unique_ptr<CInteractWnd> second = MakeRaceOverlay(m_context, m_key);
    ASSERT_TRUE(second->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    InteractionTest::PumpMessages();
    EXPECT_FALSE(m_race->IsRunning());
    ASSERT_FALSE(m_context->m_receivers.empty());
    EXPECT_FALSE(m_context->m_receivers.back()); // the receivers are off again
    EXPECT_TRUE(m_race->GetStartButton()->m_visible);
    ASSERT_TRUE(second->GetFrame()->HidePopup(m_race->m_id));

    m_wnd->ShowWindow(SW_SHOWNOACTIVATE);
    ShowAndStart(m_pick.get(), ID_BTN_RANDOM);
    ASSERT_TRUE(m_pick->IsRunning());
    ASSERT_TRUE(InteractionTest::PumpUntil([&] { return m_pick->GetDisplay()->m_student != nullptr; }, 3000));
    m_wnd->ShowWindow(SW_HIDE);
    ASSERT_TRUE(second->GetFrame()->OnToolbarCommand(ID_BTN_RANDOM));
    EXPECT_FALSE(m_pick->IsRunning());
    EXPECT_EQ(nullptr, m_pick->GetDisplay()->m_student);
    InteractionTest::PumpFor(400); // four draws of a pick that still ran
    EXPECT_EQ(nullptr, m_pick->GetDisplay()->m_student);
    EXPECT_EQ(1u, Records().size()); // the stopped pick's student, once
    ASSERT_TRUE(second->GetFrame()->HidePopup(m_pick->m_id));
    EXPECT_EQ(1u, Records().size());
}

TEST_F(RacePopupTest, ALessonsPopupIsHeldByOneWindowAtATime)
{
    // Shown in this window, then in a second one while this one is hidden: this window lets it go.
    ASSERT_TRUE(m_wnd->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    m_wnd->ShowWindow(SW_HIDE);
    std::unique_ptr<CInteractWnd> second = MakeRaceOverlay(m_context, m_key);
    ASSERT_TRUE(second->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    EXPECT_EQ(second->GetFrame(), m_race->GetParent());
    EXPECT_EQ(nullptr, m_wnd->GetFrame()->FindChild(m_race->m_id));
    ClickAt(*second, *m_race->GetCloseButton());
    EXPECT_FALSE(m_race->m_visible);

    // Back in the first window every button answers and the race opens there again.
    m_wnd->ShowWindow(SW_SHOWNOACTIVATE);
    for (int id : {ID_BTN_RACE, ID_BTN_RANDOM, ID_BTN_CLOSE, ID_BTN_MINIMIZE})
        EXPECT_TRUE(m_wnd->GetFrame()->FindButton(id)->m_enabled) << id;
    ASSERT_TRUE(m_wnd->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    EXPECT_TRUE(m_race->m_visible);
    EXPECT_EQ(m_wnd->GetFrame(), m_race->GetParent());

    // The second window takes it again and the first goes: the second's close still reaches it.
    ASSERT_TRUE(second->GetFrame()->OnToolbarCommand(ID_BTN_RACE));
    m_wnd.reset();
    EXPECT_EQ(second.get(), m_race->GetWidgetHost());
    ClickAt(*second, *m_race->GetCloseButton());
    EXPECT_FALSE(m_race->m_visible);
    EXPECT_EQ(nullptr, m_race->GetParent());
    for (int id : {ID_BTN_RACE, ID_BTN_CLOSE})
        EXPECT_TRUE(second->GetFrame()->FindButton(id)->m_enabled) << id;
}

// The race against the stand-in service: the fixture teacher signed in, class 7001 of 60 students.
class OnlineRacePopupTest : public ServiceTesting::AnswerServiceTest, public RacePopupTestBase {
protected:
    void SetUp() override
    {
        ServiceTesting::AnswerServiceTest::SetUp();
        m_context = std::make_shared<FakeRaceContext>(m_store.get(), m_client.get());
        m_context->m_classId = ServiceTesting::kClass60;
        m_context->SetStudents({FakeRaceContext::Student("7001001"), FakeRaceContext::Student("7001002"),
                                FakeRaceContext::Student("7001003")});
        Open(m_context);
        ASSERT_NE(nullptr, m_race);
    }
    void TearDown() override { Close(); }
    void Inject(const char* kind, const std::string& uid)
    {
        if (std::string(kind) == "race")
            ServiceTesting::Control(
                "inject",
                {{"kind", "race"}, {"classid", ServiceTesting::kClass60}, {"uid", uid}, {"create_time", "1710469910"}});
        else
            ServiceTesting::Control("inject",
                                    {{"kind", "card"},
                                     {"classid", ServiceTesting::kClass60},
                                     {"uid", uid},
                                     {"key_name", "0"},
                                     {"key_value", "0"}});
    }

    // The start and end commands the service took on a route of the race's polls, oldest first: the cards'
    // tell theirs in the query, the phones' race posts "clear" with its end.
    static std::vector<std::string> CommandsOf(const std::string& route)
    {
        std::vector<std::string> commands;
        for (const Json::Value& request : ServiceTesting::Requests(route)) {
            const std::string query = request["query"].asString();
            if (request["form"].isMember("clear") || query.find("method=end") != std::string::npos)
                commands.push_back("end");
            else if (request["form"].isMember("race") || query.find("method=start") != std::string::npos)
                commands.push_back("start");
        }
        return commands;
    }

    std::shared_ptr<FakeRaceContext> m_context;
};

// Closing the lesson ends its race popup on the window thread, which must not wait for the service: a
// command the service holds is bounded only by its request's limits, and one race poll sends two.
TEST_F(OnlineRacePopupTest, ALessonClosedWhileTheServiceHoldsARaceCommandLeavesTheWindowThreadAtOnce)
{
    struct Case {
        const char* name;
        // Holds a command of the race at the service.
        std::function<void()> hold;
        const char* route;
        // The route's commands once all went through.
        std::vector<std::string> commands;
    };
    auto answeringRun = std::make_shared<CardQueryParam>();
    const Case cases[] = {
        // The race's card poll waits its turn behind an answering run's end: stopped, it sends nothing.
        {"an earlier card poll's end",
         [&] {
             answeringRun->classid = ServiceTesting::kClass60;
             answeringRun->interval = 600000;
             ASSERT_TRUE(PollCardAnswersAsync(m_client.get(), answeringRun));
             ASSERT_TRUE(ServiceTesting::WaitUntil([] { return CommandsOf("/Card/lists").size() == 1; }, 10000));
             ServiceTesting::Control("gate", {{"route", "/Card/lists"}, {"method", "GET"}, {"hold", "60"}});
             answeringRun->stop = 1;
             ASSERT_TRUE(ServiceTesting::WaitUntil([] { return CommandsOf("/Card/lists").size() == 2; }, 10000));
         },
         "/Card/lists",
         {"start", "end"}},
        // The race's start: once it went out, its end still follows.
        {"the race's start",
         [] {
             ServiceTesting::Control("gate", {{"route", "/Exercises/answer"}, {"method", "POST"}, {"hold", "60"}});
         },
         "/Exercises/answer",
         {"start", "end"}},
    };
    for (const Case& held : cases) {
        SCOPED_TRACE(held.name);
        Close();
        ServiceTesting::Control("reset");
        Open(m_context);
        ASSERT_NE(nullptr, m_race);
        held.hold();
        ShowAndStart(m_race.get(), ID_BTN_RACE);
        ASSERT_TRUE(m_race->IsRunning());
        ASSERT_TRUE(
            ServiceTesting::WaitUntil([] { return ServiceTesting::Requests("/Exercises/answer").size() >= 1; }, 10000));
        const size_t sent = CommandsOf(held.route).size();

        Close();
        EXPECT_EQ(sent, CommandsOf(held.route).size()) << "the window thread waited for the service";
        EXPECT_GE(ServiceTesting::Control("open", {{"route", held.route}})["data"].asInt(), 1)
            << "the held command was let go before the window thread returned";
        // Bounded only to end a hang: nothing is held any more.
        ASSERT_TRUE(m_client->WaitForWorkers(InteractionTest::kServiceReplyWaitMs));
        EXPECT_EQ(held.commands, CommandsOf(held.route));
    }
}

TEST_F(OnlineRacePopupTest, ThePollsOfEachRaceBringItsWinner)
{
    for (const char* kind : {"race", "card"}) {
        SCOPED_TRACE(kind);
        ShowAndStart(m_race.get(), ID_BTN_RACE);
        ASSERT_TRUE(m_race->IsRunning());
        Inject(kind, "7001002");
        ASSERT_TRUE(InteractionTest::PumpUntil([&] { return m_race->GetDisplay()->m_student != nullptr; }, 10000));
        EXPECT_EQ("7001002", UidOf(m_race->GetDisplay()->m_student));
        EXPECT_FALSE(m_race->IsRunning());
        ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_race->m_id));
    }
    EXPECT_EQ(2u, Records(*m_store).size());

    // A race stopped without a winner: a buzz-in kept by the service afterwards wins nothing, and the
    // next race's polls start afresh.
    ShowAndStart(m_race.get(), ID_BTN_RACE);
    ASSERT_TRUE(m_race->ClickStop());
    InteractionTest::PumpMessages();
    Inject("race", "7001003");
    InteractionTest::PumpFor(1500);
    EXPECT_EQ(nullptr, m_race->GetDisplay()->m_student);
    EXPECT_EQ(2u, Records(*m_store).size());
    ASSERT_TRUE(m_wnd->GetFrame()->HidePopup(m_race->m_id));
}

TEST_F(OnlineRacePopupTest, ARefusedStartOfTheRacePollIsShownOnTheBanner)
{
    // Refused until the next test's reset: a one-time refusal could go to the late stop of a poll the
    // previous test left, and this start would then be taken.
    ServiceTesting::Fault("/Exercises/answer", "error", -1, {{"method", "POST"}, {"msg", "班级未开课"}});
    ShowAndStart(m_race.get(), ID_BTN_RACE);
    CLayeredMsg* banner = m_wnd->GetFrame()->m_banner;
    ASSERT_NE(nullptr, banner);
    ASSERT_TRUE(
        InteractionTest::PumpUntil([&] { return banner->m_visible != 0; }, InteractionTest::kServiceReplyWaitMs));
    EXPECT_NE(std::wstring::npos, banner->m_text.find(L"班级未开课"));
    EXPECT_NE(std::wstring::npos, banner->m_text.find(L"无法通过4G网络进行答题"));
    EXPECT_EQ(CLayeredMsg::kRed, banner->m_colourIndex);
    ASSERT_TRUE(m_race->ClickStop());
    InteractionTest::PumpMessages();
}

} // namespace
