// The controller's navigation: sign-in online and offline, the update offer, the class choice when
// nobody, this machine or another computer holds the class, the lesson start, the lesson window's end,
// the way back to sign-in, leaving in every state, the recorder warning and the destruction order, and
// the class's students asked for while their query still runs. The server, card service, client dialog
// and lesson window are recording fakes; the web service is the stand-in.

#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/SystemInfo.h"
#include "shell/AppMessages.h"
#include "shell/PreviewSelDlg.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ServiceFixture.h"
#include "webclient/RequestBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <new>
#include <thread>
#include <vector>

using ServiceTesting::Control;
using ServiceTesting::Requests;
using ServiceTesting::ServiceBase;
using ShellTest::FakedController;
using ShellTest::PumpFor;

namespace {

const char kClass[] = "7001";
// Another computer's address as the service names it; never contacted.
const char kOtherAddress[] = "127.0.0.2";
const DWORD kResultWaitMs = 20000;
const int kNoQuit = -1000;
// The stand-in's students of class 7001: "7001001" ... "7001060".
const size_t kClassSize = 60;
const char kLastStudent[] = "7001060";
// Long enough for the students to be asked for while their query waits for its reply; well within the
// client's request time limit, so that the query succeeds.
const char kSlowQuerySeconds[] = "2";
// What the answering popup allows the class's students.
const DWORD kPopupWaitMs = 30000;
// What the test's stand-in for the classroom server's thread allows them: the query's reply and the
// class's pictures, on a loaded machine.
const DWORD kServerWaitMs = 2 * kResultWaitMs;

// The PUTs among `requests` that set the holder's address to `address` ("" releases the class).
size_t Puts(const Json::Value& requests, const std::string& address)
{
    size_t count = 0;
    for (const Json::Value& request : requests) {
        if (request["method"].asString() == "PUT" && request["form"]["ip"][0].asString() == address)
            ++count;
    }
    return count;
}

// Dispatches this thread's messages for up to `timeoutMs`; the quit code when WM_QUIT came, else kNoQuit.
int PumpForQuit(DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            DispatchMessageW(&msg);
        }
        if (GetTickCount64() >= deadline)
            return kNoQuit;
        Sleep(5);
    }
}

// A client dialog built where the one before it was, as the allocator may place a dialog made right
// after another was deleted.
class SameAddressClientDlg : public ShellTest::FakeClientDlg {
public:
    using FakeClientDlg::FakeClientDlg;
    static void* operator new(size_t size);
    static void operator delete(void*) { s_taken = false; }

private:
    static bool s_taken;
};

bool SameAddressClientDlg::s_taken = false;

void* SameAddressClientDlg::operator new(size_t size)
{
    alignas(SameAddressClientDlg) static unsigned char slot[sizeof(SameAddressClientDlg)];
    if (s_taken || size > sizeof(slot))
        throw std::bad_alloc();
    s_taken = true;
    return slot;
}

// The unsent-lesson reminder, counting what the controller asked of it.
class CountingReminder : public ReminderPopup {
public:
    explicit CountingReminder(int& destroyed) : m_destroyed(destroyed) { }
    void SetClassName(const std::string&) override { }
    bool Popup() override { return true; }
    void Destroy() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() : m_now(Utils::DateTime{2024, 3, 15, 10, 30, 0}), m_root(m_folder.Path()) { }

    void SetUp() override
    {
        ASSERT_FALSE(ServiceBase().empty()) << "the stand-in web service is not running: run through ctest";
        Control("reset");
        m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
        ASSERT_TRUE(m_store->IsOpened());
        ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceBase() + "\n"));
        MakeController();
    }

    void TearDown() override
    {
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
        PumpForQuit(0);
    }

    void MakeController(bool sameAddressClientDlgs = false)
    {
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
        m_log.Clear();
        ControllerNeighbours neighbours;
        neighbours.openResources = [this](CMainWnd&) {
            return std::unique_ptr<OpenResources>(new ShellTest::FakeOpenResources(m_open));
        };
        ShellTest::AddNavigationFakes(neighbours, m_log);
        m_reminderDestroyed = 0;
        neighbours.reminder = [this](CMainWnd&, LessonList&) {
            return std::unique_ptr<ReminderPopup>(new CountingReminder(m_reminderDestroyed));
        };
        if (sameAddressClientDlgs) {
            neighbours.clientDialog = [](UserInfo& teacher) {
                return std::unique_ptr<CChildDlg>(new SameAddressClientDlg(teacher));
            };
        }
        m_controller = std::make_unique<FakedController>(neighbours, m_store.get());
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        ASSERT_TRUE(m_controller->m_loginDlg);
        m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
    }

    // The sign-in dialog ends with `code`; online the web client has signed the teacher in first.
    void SignIn(int code)
    {
        if (code == 1) {
            LoginThreadParam block;
            block.client = &m_controller->GetWebClient();
            block.account = ServiceTesting::kTeacherAccount;
            block.password = ServiceTesting::kTeacherPassword;
            ASSERT_TRUE(m_controller->GetWebClient().RunSignIn(block)) << block.error;
            // As the controller takes it with the result.
            m_controller->GetWebClient().TakeSignedInUser(block, true);
        }
        Close(m_controller->m_loginDlg.get(), code);
    }

    void Close(CChildDlg* dialog, int code)
    {
        ASSERT_NE(nullptr, dialog);
        m_controller->OnMessage(UWM_CHILDDLG_CLOSED, static_cast<WPARAM>(code), dialog->CloseTag());
    }

    // Signs in online or offline and chooses class 7001 of the teacher's first school.
    void ChooseClass(bool online, INT_PTR previewAnswer = kPreviewContinue)
    {
        SignIn(online ? 1 : 2);
        if (!online)
            m_controller->m_teacher = OnlineTeacher();
        ASSERT_FALSE(m_controller->m_teacher.schools.empty());
        m_controller->SetCurSchoolKey(m_controller->m_teacher.schools[0]->xxmc);
        m_controller->previewAnswer = previewAnswer;
        const int index = ClassIndex();
        ASSERT_GE(index, 0);
        ASSERT_TRUE(m_controller->SelectClass(index));
        // As the client dialog does it: its close is handled before the choice arrives.
        m_controller->m_clientDlg->Close(1);
        ASSERT_TRUE(PumpFor([&] { return !m_controller->m_clientDlg; }, kResultWaitMs));
        m_controller->OnMessage(UWM_CLASS_SELECTED, static_cast<WPARAM>(index), 0);
    }

    // The teacher record an online sign-in gives, for the offline cases' class list.
    UserInfo OnlineTeacher()
    {
        UserInfo teacher;
        WebApiClient signedIn(&teacher, m_store.get());
        signedIn.SetRunModeFile(m_folder.File(L"runmode.ini"));
        LoginThreadParam block;
        block.client = &signedIn;
        block.account = ServiceTesting::kTeacherAccount;
        block.password = ServiceTesting::kTeacherPassword;
        EXPECT_TRUE(signedIn.RunSignIn(block)) << block.error;
        signedIn.TakeSignedInUser(block, true);
        return teacher;
    }

    int ClassIndex()
    {
        const ClassList& classes = GetSchoolClassList(m_controller->m_teacher, m_controller->GetCurSchoolKey());
        for (size_t i = 0; i < classes.size(); ++i) {
            if (classes[i]->bjid == kClass)
                return static_cast<int>(i);
        }
        return -1;
    }

    bool LessonShown()
    {
        return PumpFor([&] { return m_controller->m_courseDlg && m_controller->m_courseDlg->IsWindow(); },
                       kResultWaitMs);
    }

    Utils::FixedNowScope m_now;
    TestSupport::TempFolder m_folder;
    ShellTest::CacheRootScope m_root;
    std::unique_ptr<CDbManager> m_store;
    ShellTest::OpenRecord m_open;
    ShellTest::NeighbourLog m_log;
    int m_reminderDestroyed = 0;
    std::unique_ptr<FakedController> m_controller;
};

TEST_F(NavigationTest, SignInStartsTheServerAndOnlyOnlineAsksTheService)
{
    RaceRandomInfo race;
    race.uid = "7001001";
    race.zyid = "r1";
    race.classid = kClass;
    race.create_time = "1710469800";
    race.type = "1";
    for (int code : {1, 2}) {
        SCOPED_TRACE(code);
        Control("reset");
        MakeController();
        ASSERT_TRUE(m_store->AddRaceRandomRecord(race));
        SignIn(code);
        EXPECT_EQ(nullptr, m_controller->m_loginDlg);
        EXPECT_EQ(code == 1, m_controller->IsOnline());
        EXPECT_TRUE(m_log.Saw("server start"));
        EXPECT_EQ(1, m_controller->m_serverRunning);
        ASSERT_TRUE(m_controller->GetUserCache());
        EXPECT_EQ(m_controller->m_teacher.uid, m_controller->GetUserCache()->GetUid());
        ASSERT_TRUE(m_controller->m_clientDlg);
        EXPECT_TRUE(m_controller->m_clientDlg->IsWindow());
        EXPECT_EQ(&m_controller->m_teacher,
                  static_cast<ShellTest::FakeClientDlg*>(m_controller->m_clientDlg.get())->teacher);
        EXPECT_EQ(code == 1 ? 1u : 0u, Requests("/Version/check").size());
        const auto raceSent = [&] {
            RaceRandomList left;
            m_store->LoadRaceRandomRecords(left);
            return left.empty();
        };
        if (code == 1) {
            EXPECT_TRUE(PumpFor(raceSent, kResultWaitMs)) << "stored race results are sent";
        } else {
            PumpFor([] { return false; }, 300);
            EXPECT_FALSE(raceSent());
            EXPECT_EQ(0u, Requests("/Class/answering").size());
        }
        // Offline, nothing is offered even when the service has an update.
        EXPECT_TRUE(m_controller->boxes.empty() == (code == 2));
        RaceRandomList left;
        m_store->LoadRaceRandomRecords(left);
        for (const auto& record : left)
            m_store->DeleteRaceRandomRecord(*record);
    }
}

TEST_F(NavigationTest, UpdateIsOfferedRefusedOrForced)
{
    struct Case {
        const char* force;
        const char* attachments;
        int answer;
        size_t boxes;
        size_t downloads;
    } cases[] = {
        {"0", "normal", IDOK, 1, 1},
        {"0", "normal", IDCANCEL, 1, 0},
        {"1", "normal", IDCANCEL, 0, 1},
        {"0", "none", IDOK, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.force << " " << c.attachments << " " << c.answer);
        Control("reset");
        Control("version", {{"force", c.force}, {"attachments", c.attachments}});
        MakeController();
        m_controller->boxAnswer = c.answer;
        SignIn(1);
        ASSERT_EQ(c.boxes, m_controller->boxes.size());
        if (c.boxes) {
            EXPECT_EQ(L"检测到新版本:2.1.0.8，请选择是否更新。", m_controller->boxes[0].text);
            EXPECT_EQ(L"Olvix客户端提示！", m_controller->boxes[0].caption);
            EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL), m_controller->boxes[0].type);
        }
        ASSERT_EQ(c.downloads, m_controller->downloads.size());
        if (c.downloads) {
            EXPECT_EQ("2.1.0.8", m_controller->downloads[0]);
        }
    }
}

// The port box that the classroom server's start posts, and the update offer of the same sign-in, are on
// screen one at a time: the port box, come while the offer's box is up, follows it once it is closed.
TEST_F(NavigationTest, ThePortBoxFollowsTheUpdateOfferInsteadOfOverlappingIt)
{
    Control("version", {{"force", "0"}, {"attachments", "normal"}});
    m_controller->boxAnswer = IDCANCEL;
    m_controller->boxDispatches = true;
    PostMessageW(m_controller->GetHwnd(), UWM_HTTP_PORT_BUSY, 8888, 0);
    SignIn(1);
    ASSERT_EQ(4u, m_controller->boxEvents.size());
    const std::wstring offer = L"检测到新版本:2.1.0.8，请选择是否更新。";
    EXPECT_EQ(L"open " + offer, m_controller->boxEvents[0]);
    EXPECT_EQ(L"close " + offer, m_controller->boxEvents[1]);
    EXPECT_EQ(0u, m_controller->boxEvents[2].find(L"open 课堂互动服务无法使用端口 8888"));
    EXPECT_EQ(0u, m_controller->boxEvents[3].find(L"close 课堂互动服务无法使用端口 8888"));
    EXPECT_TRUE(m_controller->downloads.empty());

    // With no box up, the port box shows at once.
    m_controller->boxEvents.clear();
    m_controller->OnMessage(UWM_HTTP_PORT_BUSY, 8888, 0);
    EXPECT_EQ(2u, m_controller->boxEvents.size());
}

// Who holds the class decides whether the teacher is asked, and the answer what the choice does.
TEST_F(NavigationTest, ClassHeldByNobodyThisMachineOrAnother)
{
    struct Case {
        const char* holder;
        INT_PTR answer;
        bool asked;
        bool chosen;
        int previewOnly;
    } cases[] = {
        {"", kPreviewCancel, false, true, 0},
        {"self", kPreviewCancel, false, true, 0},
        {kOtherAddress, kPreviewContinue, true, true, 0},
        {kOtherAddress, kPreviewOnly, true, true, 1},
        {kOtherAddress, kPreviewCancel, true, false, 0},
        {kOtherAddress, 7, true, false, 0},
    };
    const std::string self = CMainWnd::GetLocalIPv4();
    for (const Case& c : cases) {
        const std::string holder = std::string(c.holder) == "self" ? self : c.holder;
        SCOPED_TRACE(holder + " " + std::to_string(c.answer));
        Control("reset");
        MakeController();
        SignIn(1);
        if (!holder.empty())
            Control("hold", {{"classid", kClass}, {"ip", holder}, {"realname", "李老师"}, {"time", "09:05"}});
        m_controller->SetCurSchoolKey(m_controller->m_teacher.schools[0]->xxmc);
        m_controller->previewAnswer = c.answer;
        EXPECT_EQ(c.chosen, m_controller->SelectClass(ClassIndex()));
        EXPECT_EQ(c.asked ? 1u : 0u, m_controller->previewAsked.size());
        if (c.asked) {
            EXPECT_EQ("李老师 09:05", m_controller->previewAsked[0]);
        }
        EXPECT_EQ(c.previewOnly != 0, m_controller->IsPreviewOnly());
        EXPECT_EQ(kClass, m_controller->GetCurClassId());
        EXPECT_EQ(kClass, m_controller->m_teacher.classid);
    }
}

TEST_F(NavigationTest, ChosenClassStartsTheLessonOnlyOnlineAndNotInPreview)
{
    struct Case {
        bool online;
        INT_PTR answer;
        bool startsLesson;
        bool cardOn;
    } cases[] = {
        {true, kPreviewContinue, true, true},
        {true, kPreviewOnly, false, false},
        {false, kPreviewContinue, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.online << " " << c.answer);
        Control("reset");
        MakeController();
        if (c.online)
            Control("hold", {{"classid", kClass}, {"ip", kOtherAddress}});
        ChooseClass(c.online, c.answer);
        EXPECT_EQ(nullptr, m_controller->m_clientDlg);
        EXPECT_EQ(c.cardOn, m_log.Saw("card on"));
        if (c.startsLesson) {
            // Shown at once under its loading mark rather than after the service's reply.
            EXPECT_NE(nullptr, m_controller->m_courseDlg) << "the lesson window shows while the lesson starts";
        }
        ASSERT_TRUE(LessonShown());
        // The start and the student query run on threads of their own and may reach the service after the
        // window shows.
        if (c.startsLesson) {
            PumpFor([&] { return Puts(Requests("/Teacher/startLesson"), CMainWnd::GetLocalIPv4()) > 0; },
                    kResultWaitMs);
            PumpFor([&] { return !Requests("/Class/students").empty(); }, kResultWaitMs);
        }
        EXPECT_EQ(c.startsLesson ? 1u : 0u, Puts(Requests("/Teacher/startLesson"), CMainWnd::GetLocalIPv4()));
        EXPECT_EQ(c.startsLesson ? 1u : 0u, Requests("/Class/students").size() > 0 ? 1u : 0u);
        if (!c.online) {
            EXPECT_EQ(0u, Requests("/Teacher/startLesson").size());
        }
    }
}

// A start that failed, or succeeded without naming this machine, says why in the program's words (the
// service's own quoted) and returns to the client dialog with the card service off; a start refused for
// a sign-in the service no longer takes returns to the sign-in.
TEST_F(NavigationTest, FailedLessonStartSaysWhyAndReturnsToTheClientDialogOrTheSignIn)
{
    struct Case {
        const char* name;
        const char* mode; // a fault of the start's route; none: the case posts its own result
        const wchar_t* text;
        bool toSignIn;
    } cases[] = {
        {"service text", "error", L"课程服务未能开始上课（服务回复：班级已在上课）。请稍后再选择班级。", false},
        {"out of reach", "drop", L"无法连接课程服务，未能开始上课。请检查网络连接，然后再选择班级。", false},
        {"token refused", "token_expired",
         L"登录已失效，未能开始上课（服务回复：登录已过期，请重新登录）。请重新登录后再选择班级。", true},
        {"no text", nullptr, L"课程服务未能开始上课。请稍后再选择班级。", false},
        {"no address", nullptr, L"课程服务未能开始上课。请稍后再选择班级。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control("reset");
        MakeController();
        if (c.mode != nullptr) {
            ServiceTesting::Fault("/Teacher/startLesson", c.mode, -1, {{"msg", "班级已在上课"}, {"method", "PUT"}});
        }
        ChooseClass(true);
        m_controller->boxes.clear();
        if (c.mode == nullptr) {
            // Let the real start end first (its result would show the window again after the case's own),
            // then report the case's own result.
            ASSERT_TRUE(LessonShown());
            ASSERT_TRUE(PumpFor([&] { return m_controller->Lesson()->startEnded; }, kResultWaitMs));
            m_controller->m_courseDlg.reset();
            // Another request's failure is not this start's.
            m_controller->GetWebClient().SetLastErrorText("获取课程列表失败");
            auto block = std::make_unique<StartLessonParam>();
            block->classid = kClass;
            const WPARAM ok = std::string(c.name) == "no address" ? 1 : 0;
            Utils::PostOwned(m_controller->GetHwnd(), UWM_START_LESSON_RESULT, ok, std::move(block));
        }
        m_log.Clear();
        ASSERT_TRUE(PumpFor([&] { return !m_controller->boxes.empty(); }, kResultWaitMs));
        ASSERT_EQ(1u, m_controller->boxes.size());
        EXPECT_EQ(c.text, m_controller->boxes[0].text);
        EXPECT_EQ(L"错误！", m_controller->boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), m_controller->boxes[0].type);
        EXPECT_EQ(nullptr, m_controller->m_courseDlg);
        EXPECT_TRUE(m_log.Saw("card off 1500"));
        if (c.toSignIn) {
            EXPECT_EQ(nullptr, m_controller->m_clientDlg);
            ASSERT_TRUE(m_controller->m_loginDlg);
            EXPECT_TRUE(m_controller->m_loginDlg->IsWindow());
        } else {
            ASSERT_TRUE(m_controller->m_clientDlg);
            EXPECT_TRUE(m_controller->m_clientDlg->IsWindow());
        }
    }
}

// The class is released when the lesson window goes only while the service names this machine.
TEST_F(NavigationTest, ClassIsReleasedOnlyWhenThisMachineHoldsIt)
{
    for (bool stillOurs : {true, false}) {
        SCOPED_TRACE(stillOurs);
        Control("reset");
        MakeController();
        ChooseClass(true);
        ASSERT_TRUE(LessonShown());
        // The window shows while the start is under way: the service must have taken it before another
        // machine takes the class, or the start would take it back.
        ASSERT_TRUE(PumpFor(
            [&] {
                StartLessonParam holder;
                holder.client = &m_controller->GetWebClient();
                holder.classid = kClass;
                return m_controller->GetWebClient().QueryLessonInfo(holder) && holder.ip == CMainWnd::GetLocalIPv4();
            },
            kResultWaitMs));
        if (!stillOurs)
            Control("hold", {{"classid", kClass}, {"ip", kOtherAddress}});
        m_controller->OnMessage(UWM_COURSEDLG_DESTROYED, 0, 0);
        EXPECT_TRUE(m_controller->GetStudents(0).empty());
        const auto released = [&] { return Puts(Requests("/Teacher/startLesson"), "") > 0; };
        EXPECT_EQ(stillOurs, PumpFor(released, stillOurs ? kResultWaitMs : 500));
    }
}

// The classroom server's thread asks for the class's students while their query is still running: it
// waits for them and gets the whole class, and the students stay loaded for later lookups.
TEST_F(NavigationTest, StudentsAskedForOffTheUiThreadWhileTheirQueryRunsAreLoaded)
{
    struct Case {
        const char* asked;
        std::function<size_t(CMainWnd&)> ask;
    } cases[] = {
        {"view",
         [](CMainWnd& controller) { return controller.AwaitClassStudents(kServerWaitMs)->ClassStudents().size(); }},
        {"list", [](CMainWnd& controller) { return controller.GetStudents(kServerWaitMs).size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Control("reset");
        MakeController();
        ServiceTesting::Fault("/Class/students", "slow", 1, {{"delay", kSlowQuerySeconds}});
        ChooseClass(true);
        ASSERT_TRUE(PumpFor([&] { return !Requests("/Class/students").empty(); }, kResultWaitMs));
        ASSERT_EQ(0, m_controller->m_studentsLoaded) << "asked for before the query's reply";
        std::atomic<bool> answered{false};
        size_t got = 0;
        std::thread server([&] {
            got = c.ask(*m_controller);
            answered = true;
        });
        // This thread serves the controller's window meanwhile, as the UI thread does.
        EXPECT_TRUE(PumpFor([&] { return answered.load(); }, kServerWaitMs + kResultWaitMs));
        server.join();
        EXPECT_EQ(kClassSize, got);
        EXPECT_TRUE(PumpFor([&] { return m_controller->ReadClassroomView()->FindStudent(kLastStudent) != nullptr; },
                            kResultWaitMs))
            << "the query's students are loaded";
    }
}

// On the UI thread the students' load, which that thread itself does, is never waited for: asked for
// while their query runs, the list comes at once with what the store holds, and the query's students
// are loaded afterwards all the same. The store's list settles nothing for the server's thread: a student
// it lacks is still waited for there until the query's end.
TEST_F(NavigationTest, StudentsAskedForOnTheUiThreadComeAtOnceAndTheServerStillWaitsForTheQuery)
{
    struct Case {
        const char* store;
        std::vector<std::string> stored;
    } cases[] = {
        {"no students", {}},
        {"an earlier lesson's students", {"7001001", "7001002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        Control("reset");
        MakeController();
        StudentList stored;
        for (const std::string& uid : c.stored) {
            stored.push_back(std::make_shared<StudentInfo>());
            stored.back()->uid = uid;
            stored.back()->classid = kClass;
        }
        ASSERT_TRUE(stored.empty() || m_store->ReplaceStudents(stored, kClass, nullptr));
        ServiceTesting::Fault("/Class/students", "slow", 1, {{"delay", kSlowQuerySeconds}});
        ChooseClass(true);
        ASSERT_TRUE(PumpFor([&] { return !Requests("/Class/students").empty(); }, kResultWaitMs));

        const ULONGLONG start = GetTickCount64();
        const StudentList students = m_controller->GetStudents(kPopupWaitMs);
        EXPECT_LT(GetTickCount64() - start, kPopupWaitMs / 3) << "the popup's wait ran on";
        EXPECT_EQ(c.stored.size(), students.size());
        EXPECT_EQ(!c.stored.empty(), m_controller->m_studentsLoaded != 0);
        EXPECT_FALSE(m_controller->ReadClassroomView()->studentsSettled);

        // The server's thread asks for a student who joined since the store's list.
        std::atomic<bool> answered{false};
        bool found = false;
        std::thread server([&] {
            found = m_controller->AwaitClassStudents(kServerWaitMs)->FindStudent(kLastStudent) != nullptr;
            answered = true;
        });
        EXPECT_TRUE(PumpFor([&] { return answered.load(); }, kServerWaitMs + kResultWaitMs));
        server.join();
        EXPECT_TRUE(found) << "the query's students are loaded before the server's thread is answered";
        EXPECT_EQ(kClassSize, m_controller->GetStudents(0).size());
    }
}

TEST_F(NavigationTest, LessonWindowEndingReturnsToAFreshClientDialogOrLeaves)
{
    for (int code : {0, 5, 3}) {
        SCOPED_TRACE(code);
        MakeController();
        ChooseClass(false);
        ASSERT_TRUE(LessonShown());
        m_controller->SetCurDate(Utils::DateTime{2024, 3, 1, 8, 0, 0});
        m_log.Clear();
        Close(m_controller->m_courseDlg.get(), code);
        EXPECT_EQ(nullptr, m_controller->m_courseDlg);
        if (code == 3) {
            EXPECT_EQ(0, PumpForQuit(1000));
            EXPECT_TRUE(m_controller->IsWindow()) << "the controller window goes with the controller";
            EXPECT_FALSE(m_log.Saw("client"));
            EXPECT_EQ(Utils::kRunStateStop, m_controller->GetWebClient().RunControl().GetState());
            continue;
        }
        EXPECT_EQ((std::vector<std::string>{"card off 1500", "client"}), m_log.events);
        ASSERT_TRUE(m_controller->m_clientDlg);
        EXPECT_TRUE(m_controller->m_clientDlg->IsWindow());
        EXPECT_EQ("2024-03-15", Utils::FormatDate(m_controller->GetCurDate()));
    }
}

// A lesson window left because the service no longer takes the sign-in goes to the sign-in, as a
// log-out does: the services stop and no client dialog is made.
TEST_F(NavigationTest, LessonWindowLeftForTheSignInShowsTheSignIn)
{
    ChooseClass(false);
    ASSERT_TRUE(LessonShown());
    m_log.Clear();
    Close(m_controller->m_courseDlg.get(), LessonWindow::kCloseToSignIn);
    EXPECT_EQ(nullptr, m_controller->m_courseDlg);
    EXPECT_EQ((std::vector<std::string>{"card off 1500", "server stop 2000"}), m_log.events);
    EXPECT_EQ(0, m_controller->m_serverRunning);
    EXPECT_EQ(nullptr, m_controller->m_clientDlg);
    ASSERT_TRUE(m_controller->m_loginDlg);
    EXPECT_TRUE(m_controller->m_loginDlg->IsWindow());
    EXPECT_FALSE(m_controller->IsOnline());
    EXPECT_EQ(kNoQuit, PumpForQuit(200));
}

// A close still queued for a deleted client dialog is not taken for the new one at its address.
TEST_F(NavigationTest, StaleCloseIsNotTakenForANewDialogAtTheSameAddress)
{
    MakeController(true);
    SignIn(2);
    m_controller->m_teacher = OnlineTeacher();
    m_controller->SetCurSchoolKey(m_controller->m_teacher.schools[0]->xxmc);
    const CChildDlg* first = m_controller->m_clientDlg.get();
    ASSERT_NE(nullptr, first);
    m_controller->m_clientDlg->Close(2);
    // Handled before that close arrives: the class choice ends the first dialog, and the lesson
    // window's end makes the next one.
    m_controller->OnMessage(UWM_CLASS_SELECTED, static_cast<WPARAM>(ClassIndex()), 0);
    ASSERT_TRUE(m_controller->m_courseDlg);
    Close(m_controller->m_courseDlg.get(), 0);
    ASSERT_EQ(first, m_controller->m_clientDlg.get());

    PumpFor([] { return false; }, 500);
    ASSERT_TRUE(m_controller->m_clientDlg) << "the old dialog's sign-out took the new dialog";
    EXPECT_TRUE(m_controller->m_clientDlg->IsWindow());
    EXPECT_EQ(nullptr, m_controller->m_loginDlg);
    EXPECT_FALSE(m_log.Saw("server stop 2000"));
}

TEST_F(NavigationTest, LogOutClearsAutoLoginAndStopsTheServer)
{
    for (const char* name : {"wangfang", "13800138000"}) {
        auto account = std::make_shared<Login_Log>();
        account->username = name;
        account->is_record = true;
        account->is_autologin = true;
        m_controller->m_loginLogs.push_back(account);
    }
    SignIn(1);
    ASSERT_TRUE(m_controller->m_clientDlg);
    Close(m_controller->m_clientDlg.get(), 2);
    EXPECT_TRUE(m_log.Saw("server stop 2000"));
    EXPECT_EQ(0, m_controller->m_serverRunning);
    EXPECT_EQ(nullptr, m_controller->m_clientDlg);
    ASSERT_TRUE(m_controller->m_loginDlg);
    EXPECT_TRUE(m_controller->m_loginDlg->IsWindow());
    EXPECT_FALSE(m_controller->IsOnline());
    EXPECT_FALSE(m_controller->IsPreviewOnly());
    LoginLogList saved;
    ASSERT_TRUE(m_store->LoadLoginLogs(saved));
    ASSERT_EQ(2u, saved.size());
    for (const auto& account : saved)
        EXPECT_FALSE(account->is_autologin) << account->username;

    // The next sign-in starts the server again.
    m_log.Clear();
    SignIn(1);
    EXPECT_TRUE(m_log.Saw("server start"));
}

TEST_F(NavigationTest, ExitRequestLeavesFromEveryState)
{
    struct Case {
        const char* state;
        int exitCode;
        bool windowDestroyed;
        bool serverStopped;
    } cases[] = {
        {"signing in", 1, true, false},
        {"client", 0, true, true},
        {"starting lesson", 0, false, false},
        {"lesson", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Control("reset");
        MakeController();
        const std::string state = c.state;
        if (state == "client")
            SignIn(2);
        if (state == "starting lesson") {
            // The start's answer never comes before the request.
            ServiceTesting::Fault("/Teacher/startLesson", "slow", -1, {{"delay", "3"}, {"method", "PUT"}});
            ChooseClass(true);
            // The lesson window shows while the lesson starts: the request leaves through it.
            ASSERT_NE(nullptr, m_controller->m_courseDlg);
        }
        if (state == "lesson") {
            ChooseClass(false);
            ASSERT_TRUE(LessonShown());
        }
        m_log.Clear();
        PostMessageW(m_controller->GetHwnd(), UWM_EXIT_REQUEST, 0, 0);
        EXPECT_EQ(c.exitCode, PumpForQuit(kResultWaitMs));
        EXPECT_EQ(c.windowDestroyed, !m_controller->IsWindow());
        EXPECT_EQ(c.serverStopped, m_log.Saw("server stop 2000"));
        EXPECT_EQ(Utils::kRunStateStop, m_controller->GetWebClient().RunControl().GetState());
    }
}

// The "-exit" request is taken after a dialog has ended but before the controller handled that end: the
// dialog's own close leaves instead of going on to the next dialog.
TEST_F(NavigationTest, ExitRequestJustAfterADialogQueuedItsCloseStillLeaves)
{
    struct Case {
        const char* stage;
        int closeCode;
        int exitCode;
        bool windowDestroyed;
    } cases[] = {
        {"signed in", 2, 1, true},
        {"class chosen", 1, 0, true},
        {"signed out", 2, 0, true},
        {"back from the lesson", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        MakeController();
        const std::string stage = c.stage;
        CChildDlg* dialog = m_controller->m_loginDlg.get();
        int classIndex = -1;
        if (stage == "class chosen" || stage == "signed out") {
            SignIn(2);
            m_controller->m_teacher = OnlineTeacher();
            m_controller->SetCurSchoolKey(m_controller->m_teacher.schools[0]->xxmc);
            classIndex = ClassIndex();
            ASSERT_TRUE(m_controller->SelectClass(classIndex));
            dialog = m_controller->m_clientDlg.get();
        }
        if (stage == "back from the lesson") {
            ChooseClass(false);
            ASSERT_TRUE(LessonShown());
            dialog = m_controller->m_courseDlg.get();
        }
        ASSERT_NE(nullptr, dialog);
        // Posted by the other process while this thread was still busy with the dialog's last step.
        PostMessageW(m_controller->GetHwnd(), UWM_EXIT_REQUEST, 0, 0);
        dialog->Close(c.closeCode);
        if (stage == "class chosen")
            PostMessageW(m_controller->GetHwnd(), UWM_CLASS_SELECTED, static_cast<WPARAM>(classIndex), 0);
        EXPECT_EQ(c.exitCode, PumpForQuit(kResultWaitMs));
        EXPECT_EQ(c.windowDestroyed, !m_controller->IsWindow());
        EXPECT_EQ(nullptr, m_controller->m_courseDlg) << "nothing went on to the lesson";
    }
}

// A running screen recorder is named before logging out or leaving; neither is held up by it.
TEST_F(NavigationTest, RecorderWarningBeforeLogOutAndExit)
{
    const std::wstring recorder = m_folder.File(L"Recorder.exe");
    ASSERT_TRUE(CopyFileW((Utils::GetAppFolder() + L"launchlog.exe").c_str(), recorder.c_str(), FALSE));
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", m_folder.File(L"launches.log").c_str());
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_STAY_MS", L"60000");
    ShellTest::RunningProgram running(recorder, L"");
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_STAY_MS", nullptr);
    SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", nullptr);
    ASSERT_TRUE(running.Started());
    ASSERT_TRUE(PumpFor([] { return Utils::IsRecorderRunning(); }, kResultWaitMs));
    for (int code : {2, 3}) {
        SCOPED_TRACE(code);
        MakeController();
        SignIn(2);
        Close(m_controller->m_clientDlg.get(), code);
        ASSERT_EQ(1u, m_controller->boxes.size());
        EXPECT_EQ(L"当前有录屏程序正在执行，请先结束录屏并退出！", m_controller->boxes[0].text);
        EXPECT_EQ(L"Olvix提示！", m_controller->boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), m_controller->boxes[0].type);
        EXPECT_TRUE(m_log.Saw("server stop 2000"));
        if (code == 2) {
            EXPECT_TRUE(m_controller->m_loginDlg);
        } else {
            EXPECT_EQ(0, PumpForQuit(1000));
        }
    }
}

// The card service and the server are stopped, bounded, before the objects they call into go.
// The sign-in dialog, the client dialog and the lesson window are made without an owner window, so that
// each has a taskbar button; whichever is up still goes with the controller's window.
TEST_F(NavigationTest, TheDialogsHaveNoOwnerWindowAndGoWithTheControllersWindow)
{
    const struct {
        const char* name;
        std::function<HWND()> reach;
    } cases[] = {
        {"sign-in dialog", [&] { return m_controller->m_loginDlg->GetHwnd(); }},
        {"client dialog",
         [&] {
             SignIn(2);
             return m_controller->m_clientDlg ? m_controller->m_clientDlg->GetHwnd() : nullptr;
         }},
        {"lesson window",
         [&] {
             ChooseClass(false);
             return LessonShown() ? m_controller->m_courseDlg->GetHwnd() : nullptr;
         }},
    };
    for (const auto& c : cases) {
        MakeController();
        const HWND dialog = c.reach();
        ASSERT_TRUE(IsWindow(dialog)) << c.name;
        EXPECT_EQ(nullptr, GetWindow(dialog, GW_OWNER)) << c.name;
        m_controller->Destroy();
        EXPECT_FALSE(IsWindow(dialog)) << c.name;
    }
}

TEST_F(NavigationTest, DestructionStopsServicesBeforeTheyGo)
{
    ChooseClass(false);
    ASSERT_TRUE(LessonShown());
    m_log.Clear();
    m_controller->Destroy();
    m_controller.reset();
    PumpForQuit(0);
    const auto at = [&](const std::string& event) {
        return std::find(m_log.events.begin(), m_log.events.end(), event) - m_log.events.begin();
    };
    const auto count = static_cast<long>(m_log.events.size());
    ASSERT_LT(at("card off 1500"), count);
    ASSERT_LT(at("server stop 2000"), count);
    EXPECT_LT(at("card off 1500"), at("card gone"));
    EXPECT_LT(at("server stop 2000"), at("server gone"));
    // The server reads the controller's members (the view it published, the upload list): it goes first.
    EXPECT_LT(at("server gone"), at("card gone"));
}

// How many starts Winsock counts in this process: each cleanup that succeeds takes one back, and as many
// starts restore them. Winsock closes the process's sockets when none is left: the case holds none then.
int WinsockStarts()
{
    int starts = 0;
    while (starts < 100 && WSACleanup() == 0)
        ++starts;
    WSADATA data;
    for (int i = 0; i < starts; ++i)
        WSAStartup(MAKEWORD(2, 2), &data);
    return starts;
}

TEST_F(NavigationTest, WinsockStaysUpWhileAServerThreadOutlivesTheControllersStop)
{
    // Winsock's starts once the controller is gone, after a server whose thread ended at the stop and
    // after one whose thread still runs.
    const bool threadEnds[2] = {true, false};
    int startsLeft[2] = {};
    for (int i = 0; i < 2; ++i) {
        MakeController();
        ChooseClass(false);
        ASSERT_TRUE(LessonShown()) << i;
        m_log.serverThreadEnds = threadEnds[i];
        m_controller->Destroy();
        m_controller.reset();
        PumpForQuit(0);
        m_log.serverThreadEnds = true;
        startsLeft[i] = WinsockStarts();
    }
    // A thread still in its loop would have its sockets closed under it: the controller's start is left
    // to the process's end.
    EXPECT_EQ(startsLeft[0] + 1, startsLeft[1]);
}

} // namespace

// The reminder belongs to one lesson: it goes when the lesson window ends, whichever way, and when the
// lesson failed to start; never while the lesson window is up.
TEST_F(NavigationTest, TheReminderGoesWithTheLessonWindowAndAFailedStart)
{
    for (int code : {0, 3}) {
        SCOPED_TRACE(code);
        MakeController();
        ChooseClass(false);
        ASSERT_TRUE(LessonShown());
        EXPECT_EQ(0, m_reminderDestroyed);
        Close(m_controller->m_courseDlg.get(), code);
        EXPECT_EQ(1, m_reminderDestroyed);
        PumpForQuit(0);
    }

    SCOPED_TRACE("failed start");
    Control("reset");
    MakeController();
    ServiceTesting::Fault("/Teacher/startLesson", "error", -1, {{"msg", "班级已在上课"}, {"method", "PUT"}});
    ChooseClass(true);
    // The sign-in's update offer is not the start's failure.
    m_controller->boxes.clear();
    ASSERT_TRUE(PumpFor([&] { return !m_controller->boxes.empty(); }, kResultWaitMs));
    EXPECT_EQ(L"课程服务未能开始上课（服务回复：班级已在上课）。请稍后再选择班级。", m_controller->boxes[0].text);
    EXPECT_EQ(1, m_reminderDestroyed);
    EXPECT_EQ(nullptr, m_controller->m_courseDlg);
}
