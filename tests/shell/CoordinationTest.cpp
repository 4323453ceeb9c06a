// The controller's coordination of days, lessons, tabs, the exercise group, unsent lessons, pending
// uploads and an exercise's answers, with recording fakes of the lesson window and the resource
// windows, a store of its own and the stand-in web service.

#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ServiceFixture.h"
#include "webclient/RequestBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using ServiceTesting::Control;
using ServiceTesting::Requests;
using ServiceTesting::ServiceBase;
using ShellTest::FakedController;
using ShellTest::PumpFor;

namespace {

const char kTeacher[] = "10086";
const char kClass[] = "7001";
// An upper bound rather than a delay: the waits that use it end as soon as their condition holds,
// so a passing run doesn't spend these twenty seconds. It also limits how long a held face decoder
// can block.
const DWORD kResultWaitMs = 20000;

// Builds a lesson of the fixture's class and teacher. The day is held twice: date takes the
// caller's key, while skrq stays 2024-03-15, so a test that needs a lesson of another day has to
// set skrq as well. In the counts test the lesson with lx "1" is the one whose homework is
// counted.
std::shared_ptr<CourseInfo> Lesson(const std::string& id, const std::string& lx, const std::string& dateKey)
{
    auto course = std::make_shared<CourseInfo>();
    course->id = id;
    course->lx = lx;
    course->bjid = kClass;
    course->date = dateKey;
    course->teacher_id = kTeacher;
    course->jieid = "101";
    course->skrq = "2024-03-15";
    return course;
}

// Gives the key under which the store files a day: the epoch second of that day's start, as text.
// The parse result is not looked at, so day must be a date the parser accepts, such as
// "2024-03-18".
std::string DateKeyOf(const std::string& day)
{
    Utils::DateTime value;
    Utils::ParseDateTime(day, value);
    return Utils::ToDayStartEpochString(value);
}

// Notes each popup of the unsent-lessons reminder: the class name, then the lessons of the list it shows.
class RecordingReminder : public ReminderPopup {
public:
    // Both arguments are kept as references, so the popup log and the controller's lesson list
    // must outlive the reminder.
    RecordingReminder(std::vector<std::string>& popups, const LessonList& lessons)
        : m_popups(popups), m_lessons(lessons)
    {
    }
    void SetClassName(const std::string& name) override { m_name = name; }
    // Reads the list when the popup is shown, not when the reminder is made, so the text reflects
    // whatever the controller has put into the list by then. A class name with lessons 10, 9 and 2
    // gives "name 10 9 2".
    bool Popup() override
    {
        std::string text = m_name;
        for (const auto& lesson : m_lessons)
            text += " " + lesson->kcid;
        m_popups.push_back(text);
        return true;
    }
    void Destroy() override { }

private:
    std::vector<std::string>& m_popups;
    const LessonList& m_lessons;
    std::string m_name;
};

// Gives each test a store in its own temporary folder and a controller with a real window, under a
// clock set to 2024-03-15 10:30. The controller starts offline as far as the tests are concerned;
// those that need the web service call GoOnline first.
class CoordinationTest : public ::testing::Test {
protected:
    CoordinationTest() : m_now(Utils::DateTime{2024, 3, 15, 10, 30, 0}) { }

    void SetUp() override
    {
        m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
        ASSERT_TRUE(m_store->IsOpened());
        ControllerNeighbours neighbours;
        // The factories stand in for the windows the controller would open. They write into
        // members of the fixture, so a test can look at what was opened or shown even if the
        // window object itself is gone.
        neighbours.openResources = [this](CMainWnd&) {
            return std::unique_ptr<OpenResources>(new ShellTest::FakeOpenResources(m_open));
        };
        neighbours.reminder = [this](CMainWnd&, LessonList& lessons) {
            return std::unique_ptr<ReminderPopup>(new RecordingReminder(m_popups, lessons));
        };
        // The controller gets a bare pointer; the fixture keeps ownership of the store and has to
        // keep it alive for as long as the controller.
        m_controller = std::make_unique<FakedController>(neighbours, m_store.get());
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        // The tests start past the sign-in: the login dialog is dropped, and the teacher and class
        // it would have led to are set by hand.
        m_controller->m_loginDlg.reset();
        m_controller->m_teacher.uid = kTeacher;
        m_controller->SetCurClassId(kClass);
        // Taken from the controller itself, so that rows the tests store under this key are the
        // ones the controller looks up for its current day.
        m_dateKey = m_controller->GetDateKey();
    }

    void TearDown() override
    {
        // This runs even when an assertion in SetUp failed, so the controller may be missing or
        // may have no window yet.
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    // Signs the controller's web client in at the stand-in, as an online sign-in leaves it.
    void GoOnline()
    {
        ASSERT_FALSE(ServiceBase().empty()) << "the stand-in web service is not running: run through ctest";
        Control("reset");
        // The client learns the service's address from this file, so it must be written and set
        // before the sign-in below.
        ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceBase() + "\n"));
        m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
        LoginThreadParam block;
        block.client = &m_controller->GetWebClient();
        block.account = ServiceTesting::kTeacherAccount;
        block.password = ServiceTesting::kTeacherPassword;
        ASSERT_TRUE(m_controller->GetWebClient().RunSignIn(block)) << block.error;
        m_controller->GetWebClient().TakeSignedInUser(block, true);
        // Set again after the signed-in user is taken over, because the tests key their store rows
        // by this uid. The view is published last, once the uid and the online state are in place.
        m_controller->m_teacher.uid = kTeacher;
        m_controller->SetOnline(true);
        m_controller->PublishClassroomView();
    }

    // The teacher's school with the classes 7001 (七年级一班) and 7002 (七年级二班), the current one.
    void GiveSchool()
    {
        auto school = std::make_shared<SchoolInfo>();
        school->xxmc = "第一实验中学";
        for (const char* id : {"7001", "7002"}) {
            auto entry = std::make_shared<ClassInfo>();
            entry->bjid = id;
            entry->njmc = "七年";
            // The id is compared as a std::string because comparing two char pointers would
            // compare addresses, not text. With the grade "七年" and the class "一班", the reminder's
            // expected title is "七年级一班", so the controller puts the "级" in between.
            entry->classname = id == std::string("7001") ? "一班" : "二班";
            school->classes.push_back(entry);
        }
        m_controller->m_teacher.schools.push_back(school);
        m_controller->SetCurSchoolKey(school->xxmc);
    }

    // Polls with a zero wait while pumping messages. A blocking wait would hold up the thread that
    // has to handle the results the workers post to the controller's window.
    bool WorkersEnded()
    {
        return PumpFor([&] { return m_controller->GetWebClient().WaitForWorkers(0); }, kResultWaitMs);
    }

    // Waits for the run control to reach state 2, which the tests take as the sign that a fetch's
    // result has been handled. A 2 left over from an earlier request would satisfy it at once.
    bool GateHandled()
    {
        return PumpFor([&] { return m_controller->GetWebClient().RunControl().GetState() == 2; }, kResultWaitMs);
    }

    // Members are destroyed in reverse order: the controller goes before the store it points to,
    // the store before the folder holding its file, and the fixed clock last.
    Utils::FixedNowScope m_now;
    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    ShellTest::OpenRecord m_open;
    std::unique_ptr<FakedController> m_controller;
    std::string m_dateKey;
    std::vector<std::string> m_popups;
};

// Which source a day's lessons come from: offline always the store; online the service unless the
// day is synchronised and no refresh was asked.
TEST_F(CoordinationTest, DayComesFromTheServiceOnlyWhenOnlineAndNotSynchronised)
{
    // The rows combine the online flag, the stored sync state (1 means synchronised) and the
    // refresh flag. For example {true, 1, 1} asks the service although the day is synchronised,
    // while {false, -1, 1} cannot ask it even though a refresh was wanted.
    struct Case {
        bool online;
        int state;
        int refresh;
        bool asksService;
    } cases[] = {
        {false, 1, 0, false}, {false, 0, 0, false}, {false, -1, 1, false}, {true, 1, 0, false},
        {true, 1, 1, true},   {true, 0, 0, true},   {true, -1, 0, true},
    };
    GoOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.online << " " << c.state << " " << c.refresh);
        Control("reset");
        m_controller->SetOnline(c.online);
        ASSERT_TRUE(m_store->ReplaceCourses(kClass, kTeacher, m_dateKey, {Lesson("stored-1", "0", m_dateKey)}));
        // Set after the rows are replaced, so that the case's own state is what the controller
        // finds.
        ASSERT_TRUE(m_store->SetCourseListSyncState(kTeacher, kClass, m_dateKey, c.state));
        ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
        // Sent rather than posted: the handler has run when the call returns, so the offline cases
        // can be checked straight away and only a service request needs the wait below.
        SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, c.refresh, 0);
        if (c.asksService)
            ASSERT_TRUE(GateHandled());
        EXPECT_EQ(c.asksService ? 1u : 0u, Requests("/Course/lists").size());
        const int after = m_store->GetCourseListSyncState(kTeacher, kClass, m_dateKey);
        // A day the service answered ends at 1. A refresh asked offline leaves 0, so {false, -1,
        // 1} goes from -1 to 0 and the day is fetched at the next choice made online. Otherwise
        // the state stays as it was.
        EXPECT_EQ(c.asksService ? 1 : (c.refresh ? 0 : c.state), after);
        ASSERT_FALSE(lesson->calls.empty());
        // A wait of zero succeeds only if the list is already settled, so a reader of the cache is
        // not left waiting after the day was shown.
        EXPECT_TRUE(m_controller->m_courseListCache.Wait(0));
        // rfind with position 0 tests for a prefix. Exactly one list call means the stored lessons
        // are not shown first and then replaced by the service's.
        const auto lists = std::count_if(lesson->calls.begin(), lesson->calls.end(),
                                         [](const std::string& call) { return call.rfind("list", 0) == 0; });
        EXPECT_EQ(1, lists);
        if (!c.asksService)
            EXPECT_NE(lesson->calls.end(), std::find(lesson->calls.begin(), lesson->calls.end(), "list stored-1"));
    }
}

TEST_F(CoordinationTest, EmptyDayShowsTheBlankPageAndAsksNoCounts)
{
    GoOnline();
    // The store holds no lessons for the day, but the day is marked synchronised, so the empty
    // list is taken as the answer and the service is not asked for lessons even though the
    // controller is online.
    ASSERT_TRUE(m_store->SetCourseListSyncState(kTeacher, kClass, m_dateKey, 1));
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"unblank", "hide views", "list", "blank"}), lesson->calls);
    PumpFor([] { return false; }, 300);
    EXPECT_EQ(0u, Requests("/Homework/finishCount").size());
}

// A day the service did not give is not shown as a day without lessons: the lesson window is told why
// (out of reach, the token refused, a refusal of the service's own) before the store's list, empty or not.
TEST_F(CoordinationTest, ADayTheServiceDidNotGiveIsToldWhyBeforeTheStoredList)
{
    struct Case {
        const char* mode; // "" : no fault
        // Extra fields for the faulty reply. They separate the last two rows: with ret 40001 the
        // same "error" fault is reported as a refused token with the service's own msg, without
        // them as a plain refusal.
        ServiceTesting::Fields extra;
        bool stored;
        RequestFailure failure;
        std::wstring serviceText;
    } cases[] = {
        {"", {}, false, RequestFailure::kNone, L""},
        {"drop", {}, false, RequestFailure::kUnreachable, L"获取课程列表失败，请检查网络连接！"},
        {"drop", {}, true, RequestFailure::kUnreachable, L"获取课程列表失败，请检查网络连接！"},
        {"token_expired", {}, false, RequestFailure::kTokenRefused, L"登录已过期，请重新登录"},
        {"error",
         {{"ret", "40001"}, {"msg", "Token无效，请重新登录"}},
         true,
         RequestFailure::kTokenRefused,
         L"Token无效，请重新登录"},
        {"error", {}, false, RequestFailure::kRefused, L"服务器繁忙，请稍后再试"},
    };
    GoOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.stored);
        Control("reset");
        if (*c.mode != '\0')
            ServiceTesting::Fault("/Course/lists", c.mode, 1, c.extra);
        ASSERT_TRUE(m_store->ReplaceCourses(kClass, kTeacher, m_dateKey,
                                            c.stored ? CourseList{Lesson("stored-1", "0", m_dateKey)} : CourseList()));
        // State 0 makes the online controller ask the service in every case, whether or not the
        // store already holds a lesson for the day.
        ASSERT_TRUE(m_store->SetCourseListSyncState(kTeacher, kClass, m_dateKey, 0));
        ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
        SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
        ASSERT_TRUE(GateHandled());
        // Success is reported too, as kNone with an empty text, so one notice is expected in each
        // case and not only after a failure.
        ASSERT_EQ(1u, lesson->notices.size());
        EXPECT_EQ(c.failure, lesson->notices[0].first);
        EXPECT_EQ(c.serviceText, lesson->notices[0].second);
        ASSERT_FALSE(lesson->calls.empty());
        // After a failure the last call shows what the store gave: "list stored-1" when it held
        // the lesson, or "blank", the page for an empty day. After a success the service's own
        // lessons are shown, which this test does not check.
        if (c.failure != RequestFailure::kNone)
            EXPECT_EQ(c.stored ? "list stored-1" : "blank", lesson->calls.back());
        // A failed fetch leaves the state at 0, so choosing the day again asks the service again;
        // only an answer moves it to 1.
        EXPECT_EQ(c.failure == RequestFailure::kNone ? 1 : 0,
                  m_store->GetCourseListSyncState(kTeacher, kClass, m_dateKey));
    }
}

// Counts are asked only for homework lessons, and shown for the day they were asked for.
TEST_F(CoordinationTest, HomeworkCountsAreAskedForHomeworkLessonsOnly)
{
    GoOnline();
    ASSERT_TRUE(
        m_store->ReplaceCourses(kClass, kTeacher, m_dateKey,
                                {Lesson("7001202403150", "0", m_dateKey), Lesson("7001202403159", "1", m_dateKey)}));
    // Marked as synchronised so that the two lessons come from the store and the count request is
    // the traffic under test.
    ASSERT_TRUE(m_store->SetCourseListSyncState(kTeacher, kClass, m_dateKey, 1));
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    const auto counted = [&] {
        return std::any_of(lesson->calls.begin(), lesson->calls.end(),
                           [](const std::string& call) { return call.rfind("counts", 0) == 0; });
    };
    ASSERT_TRUE(PumpFor(counted, kResultWaitMs));
    const Json::Value asked = Requests("/Homework/finishCount");
    ASSERT_EQ(1u, asked.size());
    // The whole request is searched as text, so the check holds whichever parameter carries the
    // ids. The lesson ending in 9 has lx "1" and must appear; the one ending in 0 must not.
    EXPECT_EQ(std::string::npos, asked[0].toStyledString().find("7001202403150"));
    EXPECT_NE(std::string::npos, asked[0].toStyledString().find("7001202403159"));

    // Counts of another day than the shown one are not shown.
    lesson->calls.clear();
    // The message carries the day as an owned string, which passes to the receiver along with the
    // message.
    Utils::PostOwned(m_controller->GetHwnd(), UWM_HOMEWORK_COUNTS_READY, 0,
                     std::make_unique<std::string>("2024-03-14"));
    PumpFor([] { return false; }, 50);
    EXPECT_TRUE(lesson->calls.empty());
}

// A lesson whose resources cannot be fetched shows what the store holds and is asked for again next time;
// the lesson window is told why before the rows (out of reach, the token refused, a refusal of the
// service's own), and nothing after a fetch that worked.
TEST_F(CoordinationTest, FailedResourceRequestShowsTheStoreAndStaysToBeFetched)
{
    struct Case {
        const char* mode; // "" : no fault
        RequestFailure failure;
        std::wstring serviceText;
    } cases[] = {
        {"error", RequestFailure::kRefused, L"服务器繁忙，请稍后再试"},
        {"drop", RequestFailure::kUnreachable, L"获取课程资源列表失败，请检查网络连接！"},
        {"token_expired", RequestFailure::kTokenRefused, L"登录已过期，请重新登录"},
        {"", RequestFailure::kNone, L""},
    };
    GoOnline();
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    auto course = Lesson(ServiceTesting::kFridayLesson, "0", m_dateKey);
    // The fetch that works comes last on purpose: it fills the store, and the failing cases before
    // it expect the store to hold nothing for this lesson.
    for (const Case& c : cases) {
        const bool fail = c.failure != RequestFailure::kNone;
        SCOPED_TRACE(c.mode);
        Control("reset");
        if (fail)
            ServiceTesting::Fault("/Course/lecturesList", c.mode);
        lesson->calls.clear();
        lesson->resourceNotices.clear();
        // The choice below is posted, so its handler has not run when GateHandled first looks.
        // Without this reset, the 2 left by the previous case would end the wait too early.
        m_controller->GetWebClient().RunControl().SetState(0);
        Utils::PostOwned(m_controller->GetHwnd(), UWM_COURSE_SELECTED, 0,
                         std::make_unique<std::shared_ptr<CourseInfo>>(course));
        ASSERT_TRUE(GateHandled());
        // 0 after a failure means the lesson's resources are fetched again the next time it is
        // chosen.
        EXPECT_EQ(fail ? 0 : 1,
                  m_store->GetClassResSyncState(kTeacher, kClass, ServiceTesting::kFridayLesson, m_dateKey));
        ASSERT_EQ(3u, lesson->calls.size());
        EXPECT_EQ("loading", lesson->calls[0]);
        // The first id is that of the resource list shown, the second that of the chosen lesson.
        // After a failure the store has no list yet, so the first is blank while the lesson is
        // still the chosen one. "loading" and "loaded" enclose the call in both outcomes, so a
        // failure does not leave the window loading.
        EXPECT_EQ(std::string("course shown ") + (fail ? "" : ServiceTesting::kFridayLesson) + " " +
                      ServiceTesting::kFridayLesson,
                  lesson->calls[1]);
        EXPECT_EQ("loaded", lesson->calls[2]);
        ASSERT_EQ(1u, lesson->resourceNotices.size());
        EXPECT_EQ(c.failure, lesson->resourceNotices[0].first);
        EXPECT_EQ(c.serviceText, lesson->resourceNotices[0].second);
        // The cache must be settled after a failure as well, or whoever waits for the lesson's
        // resources would go on waiting.
        EXPECT_TRUE(m_controller->m_classResCache.Wait(0));
    }
}

// The teacher left a lesson while its resources were fetched: the late reply is kept in the store, and the
// lesson window neither shows it nor ends the chosen lesson's loading.
TEST_F(CoordinationTest, AReplyForALessonLeftWhileItWasFetchedLeavesTheChosenLessonShown)
{
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    ClassResInfo chosen;
    chosen.id = "k2";
    chosen.uid = kTeacher;
    // This test does not go online, so k2's resources come from the store; an empty list is put
    // there for it.
    ASSERT_TRUE(m_store->ReplaceClassRes(chosen, {}, {}));
    Utils::PostOwned(m_controller->GetHwnd(), UWM_COURSE_SELECTED, 0,
                     std::make_unique<std::shared_ptr<CourseInfo>>(Lesson("k2", "0", m_dateKey)));
    // The choice is posted, so the test first waits until k2 is the current lesson and then until
    // its resources have settled. Clearing the calls any earlier would mix k2's own loading with
    // what the late reply causes.
    ASSERT_TRUE(PumpFor([&] { return m_controller->GetCurCourseId() == "k2"; }, kResultWaitMs));
    ASSERT_TRUE(PumpFor([&] { return m_controller->m_classResCache.Wait(0); }, kResultWaitMs));
    lesson->calls.clear();

    // Imitates a successful reply for k1, posted while k2 is the current lesson. After it the
    // cache must still be settled and the calls empty, yet k1's sync state must be 1.
    auto late = std::make_unique<ClassResQueryParam>();
    late->kcid = "k1";
    Utils::PostOwned(m_controller->GetHwnd(), UWM_CLASS_RES_RESULT, 1, std::move(late));
    PumpFor([] { return false; }, 50);
    EXPECT_TRUE(m_controller->m_classResCache.Wait(0));
    EXPECT_EQ(std::vector<std::string>(), lesson->calls) << "nothing shown, the chosen lesson's loading not ended";
    EXPECT_EQ(1, m_store->GetClassResSyncState(kTeacher, kClass, "k1", m_dateKey)) << "the reply is kept";
}

// The teacher chose Monday and then Tuesday while Monday's lessons were fetched: Monday's late reply is kept
// in the store, and the lesson window and the cache the classroom server reads keep Tuesday's lessons.
TEST_F(CoordinationTest, AReplyForADayLeftWhileItWasFetchedLeavesTheChosenDayShown)
{
    GoOnline();
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    ServiceTesting::Fault("/Course/lists", "slow", 1, {{"delay", "2"}});
    // Sets the fake window's date before the message is sent, because the message itself names no
    // day. The call returns while the fetch is still under way, which is what lets Tuesday be
    // chosen before Monday's reply.
    const auto chooseDay = [&](const char* day) {
        lesson->date = day;
        SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    };
    chooseDay("2024-03-18");
    ASSERT_TRUE(PumpFor([] { return Requests("/Course/lists").size() == 1; }, kResultWaitMs)) << "Monday's is held";
    chooseDay("2024-03-19");
    // The sync state is kept per day, so both days at 1 show that both replies were stored,
    // whichever came first.
    const auto fetched = [&](const char* day) {
        return m_store->GetCourseListSyncState(kTeacher, kClass, DateKeyOf(day)) == 1;
    };
    ASSERT_TRUE(PumpFor([&] { return fetched("2024-03-18") && fetched("2024-03-19"); }, kResultWaitMs))
        << "both replies are kept";

    // Lesson ids are the class, the day and one more digit, so Tuesday's begin with 7001 followed
    // by 20240319.
    const char tuesday[] = "700120240319";
    const auto ofTuesday = [&](const std::string& id) { return id.rfind(tuesday, 0) == 0; };
    std::string shown;
    // Keeps the last list shown, since a late Monday reply that reached the window would come
    // after Tuesday's lessons and replace them.
    for (const std::string& call : lesson->calls) {
        if (call.rfind("list", 0) == 0)
            shown = call;
    }
    EXPECT_EQ(std::string("list ") + tuesday + "9 " + tuesday + "2 " + tuesday + "1 " + tuesday + "0", shown);
    const CourseList cached = m_controller->m_courseListCache.Get();
    EXPECT_FALSE(cached.empty());
    for (const auto& course : cached)
        EXPECT_TRUE(ofTuesday(course->id)) << course->id;
}

TEST_F(CoordinationTest, LessonWithoutAnEntryMarksTheLessonWindowShown)
{
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    PostMessageW(m_controller->GetHwnd(), UWM_COURSE_SELECTED, 0, 0);
    PumpFor([] { return false; }, 20);
    EXPECT_EQ((std::vector<std::string>{"shown"}), lesson->calls);
    EXPECT_EQ(nullptr, m_controller->GetCurCourse());
}

// Remote choices posted in quick succession each arrive with their own text, in order.
TEST_F(CoordinationTest, RemoteChoicesArriveInOrder)
{
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    m_controller->PostSelectDate("2024-03-14");
    m_controller->PostSelectDate("2024-03-15");
    m_controller->PostSelectCourse("7001202403150");
    PumpFor([&] { return lesson->calls.size() >= 3; }, 1000);
    EXPECT_EQ((std::vector<std::string>{"date 2024-03-14", "date 2024-03-15", "course 7001202403150"}), lesson->calls);
}

// A tab's lesson may be an old day's while another lesson is shown: the store's purge keeps its list (and so
// its exercises) while its tab is open, and takes it with the old days once the tab is closed.
TEST_F(CoordinationTest, AnOpenTabsOldLessonKeepsItsListThroughAPurgeUntilTheTabCloses)
{
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    const std::shared_ptr<CourseInfo> old = Lesson("L-old", "0", "2000-01-03");
    // Lesson() fills in 2024-03-15 here, so the lesson's day has to be moved back as well as its
    // date key.
    old->skrq = "2000-01-03";
    m_controller->m_courseListCache.Store({old});
    ASSERT_TRUE(m_store->SaveCourses({old}));
    auto entry = std::make_shared<MaterialInfo>();
    entry->id = "e-old";
    entry->kcid = old->id;
    entry->zyid = "m-old";
    entry->zyqf = "1";
    ClassResInfo list;
    list.id = old->id;
    list.uid = kTeacher;
    list.groups["jksc"] = {entry};
    ASSERT_TRUE(m_store->ReplaceClassRes(list, {}, {}));
    // Reads the store afresh on each call. When the list has been purged, the lookup of "jksc"
    // creates an empty group and the result is 0.
    const auto listed = [&] {
        ClassResInfo stored;
        m_store->LoadClassRes(old->id, kTeacher, stored);
        return stored.groups["jksc"].size();
    };
    auto row = std::make_shared<CourseResInfo>();
    row->zyid = entry->zyid;
    row->kcid = old->id;
    ShellTest::FakeResourceWindow window;
    window.res = row;
    m_controller->ActivateResourceTab(window);
    ASSERT_EQ(1u, m_controller->GetOpenedTabs().size());
    ASSERT_TRUE(m_store->PurgeOldCourses(-7, 7));
    EXPECT_EQ(1u, listed()) << "kept while its tab is open";

    EXPECT_EQ(1, m_controller->OnCourseTabClosed(lesson->FindCourseTab(old->id)));
    // The same purge as before: the only difference is the closed tab, so the list's removal can
    // be put down to that.
    ASSERT_TRUE(m_store->PurgeOldCourses(-7, 7));
    EXPECT_EQ(0u, listed()) << "gone with the old days once its tab is closed";
}

TEST_F(CoordinationTest, TabsAreRecordedOnceAndDroppedWhenClosed)
{
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    m_controller->m_courseListCache.Store({Lesson("L1", "0", m_dateKey), Lesson("L2", "0", m_dateKey)});
    auto a = std::make_shared<CourseResInfo>();
    a->kcid = "L1";
    auto b = std::make_shared<CourseResInfo>();
    b->kcid = "L1";
    auto c = std::make_shared<CourseResInfo>();
    c->kcid = "L2";
    ShellTest::FakeResourceWindow window;
    // a and b belong to the same lesson, so three activations give two tabs. b was activated after
    // a, which makes it the current resource of L1's tab.
    for (const CourseResPtr& res : {a, b, c}) {
        window.res = res;
        m_controller->ActivateResourceTab(window);
    }
    ASSERT_EQ(2u, m_controller->GetOpenedTabs().size());
    CourseTab* first = lesson->FindCourseTab("L1");
    EXPECT_EQ(b, first->GetCurrentRes());
    // The fake tab's resources are filled in by hand, in order: b follows a, and nothing follows
    // b. The tab of L2 is left without any, so c has no neighbour.
    static_cast<ShellTest::FakeTab*>(first)->resources = {a, b};
    EXPECT_EQ(b, m_controller->GetNextResource(a));
    EXPECT_EQ(a, m_controller->GetPrevResource(b));
    EXPECT_EQ(nullptr, m_controller->GetNextResource(b));
    EXPECT_EQ(nullptr, m_controller->GetNextResource(c)) << "its tab lists no resources";

    EXPECT_EQ(1, m_controller->OnCourseTabClosed(first));
    EXPECT_EQ(1u, m_controller->GetOpenedTabs().size());
    EXPECT_EQ(1u, m_controller->ReadClassroomView()->openedTabLessons.size()) << "the remote's tab list";
    EXPECT_EQ(nullptr, m_controller->GetNextResource(a)) << "no tab for its lesson any more";

    // The tabs are the lesson window's: none is kept, nor read for the view, once the window has gone.
    m_controller->ReleaseLessonWindow();
    EXPECT_TRUE(m_controller->GetOpenedTabs().empty());
    // The view is a published snapshot, so it has to be published again before it can show that
    // the tabs are gone.
    m_controller->PublishClassroomView();
    EXPECT_TRUE(m_controller->ReadClassroomView()->openedTabLessons.empty());
    EXPECT_EQ(nullptr, m_controller->GetNextResource(a));
    EXPECT_EQ(0, m_controller->OnCourseTabClosed(nullptr));
}

// Each exercise keeps its place in its own lesson, by which the lesson recognises it when shown again.
TEST_F(CoordinationTest, GroupIsNumberedFromOneAndKeepsEachLessonIdAndPlace)
{
    ShellTest::FakeLessonWindow* lesson = m_controller->GiveLessonWindow();
    const struct {
        const char* kcid;
        int order;
    } members[] = {{"L1", 4}, {"L2", 1}, {"Exercise_Group", 7}};
    for (const auto& member : members) {
        auto entry = std::make_shared<XtGroupInfo>();
        entry->res = std::make_shared<CourseResInfo>();
        entry->res->kcid = member.kcid;
        // The third exercise looks as if it had been in an opened group before: its kcid is
        // already "Exercise_Group" and its real lesson is in savedKcid. Opening the group must
        // keep that "L3" and not overwrite it with the group's own id, whereas for the other two
        // the lesson id moves from kcid to savedKcid.
        entry->res->savedKcid = member.kcid == std::string("Exercise_Group") ? "L3" : "";
        entry->res->order = member.order;
        lesson->group.push_back(entry);
    }
    SendMessageW(m_controller->GetHwnd(), UWM_XTGROUP_OPEN, 0, 0);
    ASSERT_TRUE(m_open.group);
    ASSERT_EQ(3u, m_open.group->exercises.size());
    const char* saved[] = {"L1", "L2", "L3"};
    for (int i = 0; i < 3; ++i) {
        const CourseResPtr& res = m_open.group->exercises[i]->res;
        // The number in the group runs 1, 2, 3 and is held apart from the place in the lesson,
        // which stays 4, 1 and 7.
        EXPECT_EQ(i + 1, res->groupNumber);
        EXPECT_EQ(members[i].order, res->order);
        EXPECT_EQ("Exercise_Group", res->kcid);
        EXPECT_EQ(saved[i], res->savedKcid);
    }
    EXPECT_EQ(m_open.group->groupRes, m_controller->m_curRes);
    EXPECT_EQ(m_controller->GetXtGroupCourse(), m_controller->FindCourseEntry(m_open.group->groupRes));
    EXPECT_EQ("习题组", m_controller->GetXtGroupCourse()->title);
}

TEST_F(CoordinationTest, UnsentLessonsAreListedByNumericIdLargestFirst)
{
    m_controller->GiveLessonWindow();
    GiveSchool();
    auto result = std::make_unique<LessonInfoCheckParam>();
    result->classid = kClass;
    // Chosen so that the two orders differ: sorted as text from the largest, the ids would come
    // out as 9, 2, 10; sorted as numbers they give 10, 9, 2.
    for (const char* id : {"9", "10", "2"}) {
        auto lesson = std::make_shared<LessonInfo>();
        lesson->kcid = id;
        result->lessons.push_back(lesson);
    }
    Utils::PostOwned(m_controller->GetHwnd(), UWM_UNSENT_LESSONS_READY, 0, std::move(result));
    PumpFor([&] { return !m_popups.empty(); }, kResultWaitMs);
    EXPECT_EQ(std::vector<std::string>{"七年级一班 10 9 2"}, m_popups);
}

// The teacher moved from class 7001 to 7002 while 7001's unsent lessons were asked for: 7001's late list is
// not shown as 7002's, and sending from 7002's reminder posts 7002's lessons under 7002.
TEST_F(CoordinationTest, UnsentLessonsOfAClassLeftWhileTheyWereAskedForAreNotShown)
{
    GoOnline();
    Control("today", {{"date", ServiceTesting::kFriday}});
    m_controller->GiveLessonWindow();
    GiveSchool();
    ServiceTesting::Fault("/Course/noSend", "slow", 1, {{"delay", "2"}});
    m_controller->CheckUnsentLessons();
    ASSERT_TRUE(PumpFor([] { return Requests("/Course/noSend").size() == 1; }, kResultWaitMs)) << "7001's is held";
    m_controller->SetCurClassId("7002");
    m_controller->CheckUnsentLessons();
    ASSERT_TRUE(WorkersEnded());
    // A single popup is expected: 7001's answer has arrived too by now, since all workers have
    // ended, but it must not open a reminder of its own.
    EXPECT_EQ(std::vector<std::string>{"七年级二班 7002202403159 7002202403152 7002202403151 7002202403150"}, m_popups);

    // The list is copied but the lessons in it are shared with the controller, so marking them
    // here for sending marks the controller's own entries too.
    LessonList chosen = m_controller->m_unsentLessons;
    for (const auto& lesson : chosen)
        lesson->is_push = "1";
    m_controller->SendLessons(chosen);
    ASSERT_TRUE(WorkersEnded());
    const Json::Value sent = Control("uploads", {{"kind", "sent_lessons"}})["data"];
    EXPECT_EQ(4u, sent.size());
    for (const Json::Value& record : sent) {
        EXPECT_EQ("7002", record["classid"].asString());
        EXPECT_EQ(0u, record["kcid"].asString().rfind("7002", 0)) << record["kcid"].asString();
    }
}

TEST_F(CoordinationTest, AnswersOfTheClassOnePerStudentThenFormerStudents)
{
    auto exercise = std::make_shared<XTInfo>();
    exercise->id = "xt1";
    exercise->tx = "danxt";
    // The exercise has to be in the store: the last checks show that collecting answers for an
    // unknown one fails.
    ASSERT_TRUE(m_store->SaveExercise(*exercise));
    StudentList students;
    for (int i = 1; i <= 30; ++i) {
        auto student = std::make_shared<StudentInfo>();
        student->uid = "s" + std::to_string(i);
        student->realname = "学生" + std::to_string(i);
        student->classid = kClass;
        students.push_back(student);
    }
    ASSERT_TRUE(m_store->ReplaceStudents(students, kClass, nullptr));
    ASSERT_TRUE(m_controller->LoadClassStudents());
    auto course = Lesson("L1", "0", m_dateKey);
    m_controller->SetCurCourse(course);
    auto current = std::make_shared<CourseResInfo>();
    current->ytlx = "1";
    m_controller->SetCurRes(current);
    // s3 and s17 are in the class, at positions 2 and 16 of the list; "gone" is not among the
    // thirty. The answers carry the same section "101" as the current lesson and the same sksylx
    // "1" as the current resource's ytlx.
    for (const char* uid : {"s3", "s17", "gone"}) {
        AnswerInfo answer;
        answer.uid = uid;
        answer.xtid = "xt1";
        answer.bjid = kClass;
        answer.kcid = "L1";
        answer.jieid = "101";
        answer.sksylx = "1";
        answer.sxda = "A";
        answer.is_true = "1";
        ASSERT_TRUE(m_store->SaveAnswer(answer, true));
    }
    AnswerList answers;
    int answered = -1;
    ASSERT_TRUE(m_controller->CollectExerciseAnswers("L1", "xt1", answers, answered));
    // Thirty rows for the class, answered or not, in the order of the class list, and one more for
    // the former student. The answered count of 3 includes that student, who is listed with the
    // name "未知".
    ASSERT_EQ(31u, answers.size());
    EXPECT_EQ(3, answered);
    for (int i = 0; i < 30; ++i) {
        const bool gave = i == 2 || i == 16;
        EXPECT_EQ(students[i]->uid, answers[i]->uid);
        EXPECT_EQ(students[i]->realname, answers[i]->realname);
        EXPECT_EQ(gave ? "1" : "0", answers[i]->submitted) << i;
        EXPECT_EQ(gave ? "A" : "", answers[i]->sxda) << i;
    }
    EXPECT_EQ("gone", answers[30]->uid);
    EXPECT_EQ("未知", answers[30]->realname);
    EXPECT_EQ("1", answers[30]->submitted);

    // The outputs still hold 31 rows and the count 3 from the call before, so this shows that a
    // failed call empties them instead of leaving old results.
    EXPECT_FALSE(m_controller->CollectExerciseAnswers("L1", "unknown", answers, answered));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(0, answered);
}

// A second request while results are being sent is sent by the running upload, not beside it.
TEST_F(CoordinationTest, OneRaceResultUploadAtATime)
{
    GoOnline();
    ServiceTesting::Fault("/Class/answering", "slow", 1, {{"delay", "1"}});
    auto record = [](const std::string& zyid) {
        RaceRandomInfo info;
        info.uid = "s1";
        info.zyid = zyid;
        info.classid = kClass;
        info.create_time = "1710469800";
        info.type = "1";
        return info;
    };
    EXPECT_FALSE(m_controller->UploadPendingRaceRandom()) << "nothing stored";
    ASSERT_TRUE(m_store->AddRaceRandomRecord(record("r1")));
    EXPECT_TRUE(m_controller->UploadPendingRaceRandom());
    ASSERT_TRUE(m_store->AddRaceRandomRecord(record("r2")));
    // False means that no new upload was started, not that r2 is lost. The first post is still
    // held by the delay, and r2 must go out in a second post after it.
    EXPECT_FALSE(m_controller->UploadPendingRaceRandom()) << "the running upload takes it";
    // Records leave the store once they have been sent, so an empty store means both are through.
    const auto sent = [&] {
        RaceRandomList left;
        m_store->LoadRaceRandomRecords(left);
        return left.empty();
    };
    EXPECT_TRUE(PumpFor(sent, kResultWaitMs));
    const Json::Value posts = Requests("/Class/answering");
    ASSERT_EQ(2u, posts.size());
    // The first post was made before r2 was stored, so it carries r1 alone; the second must carry
    // r2 without repeating r1.
    EXPECT_EQ(std::string::npos, posts[0].toStyledString().find("r2"));
    EXPECT_NE(std::string::npos, posts[1].toStyledString().find("r2"));
    EXPECT_EQ(std::string::npos, posts[1].toStyledString().find("r1"));
}

} // namespace

// Stands in for a slow picture decoder: every student's face is the default one, and giving it waits
// until the test lets it go. Notes whether it was ever asked on the thread that made it.
class HeldFaces {
public:
    // The event is a manual-reset one that starts unset: after one Release it lets through every
    // waiting and every later request, however many students there are. The provider is installed
    // in the body, when all members including the face have been made.
    HeldFaces() : m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_uiThread(GetCurrentThreadId())
    {
        CDbManager::SetDefaultFaceProvider([this]() -> std::shared_ptr<Gdiplus::Image> {
            if (GetCurrentThreadId() == m_uiThread)
                m_askedOnUiThread = true;
            WaitForSingleObject(m_release, kResultWaitMs);
            return m_face;
        });
    }
    ~HeldFaces()
    {
        // Waiting decoders are let go first. The provider is shared by the whole process and
        // captures this object, so it must be removed before the object ends, or later tests would
        // call into it.
        Release();
        CDbManager::SetDefaultFaceProvider(nullptr);
        CloseHandle(m_release);
    }
    void Release() { SetEvent(m_release); }
    const std::shared_ptr<Gdiplus::Image>& Face() const { return m_face; }
    bool AskedOnUiThread() const { return m_askedOnUiThread; }

private:
    HANDLE m_release;
    const DWORD m_uiThread;
    std::atomic<bool> m_askedOnUiThread{false};
    // The tests compare the pointer, not the picture, so its size and contents do not matter.
    const std::shared_ptr<Gdiplus::Image> m_face = std::make_shared<Gdiplus::Bitmap>(3, 3, PixelFormat32bppARGB);
};

// Makes students without a face, with the class in their uid ("7001-1", "7001-2"), so that
// students of two classes cannot be confused in the store.
StudentList StudentsOf(const std::string& classId, int count)
{
    StudentList students;
    for (int i = 1; i <= count; ++i) {
        auto student = std::make_shared<StudentInfo>();
        student->uid = classId + "-" + std::to_string(i);
        student->realname = "学生" + std::to_string(i);
        student->classid = classId;
        students.push_back(student);
    }
    return students;
}

TEST_F(CoordinationTest, TheClassStudentsAreThereBeforeTheirFacesAreDecodedAndTheFacesFollow)
{
    // Created before the students are loaded, so that the decoding meets the held provider from
    // the start.
    HeldFaces faces;
    ASSERT_TRUE(m_store->ReplaceStudents(StudentsOf(kClass, 3), kClass, nullptr));

    ASSERT_TRUE(m_controller->LoadClassStudents());
    EXPECT_FALSE(faces.AskedOnUiThread()) << "the class choice waited for the faces";
    const StudentList before = m_controller->ReadClassroomView()->ClassStudents();
    ASSERT_EQ(3u, before.size());
    for (const auto& student : before)
        EXPECT_FALSE(student->face_image) << student->uid;

    faces.Release();
    // Reads the published view anew each time, because the faces arrive in a later view and the
    // students already handed out are left as they are.
    const auto faced = [this, &faces] {
        const StudentList students = m_controller->ReadClassroomView()->ClassStudents();
        return students.size() == 3u && std::all_of(students.begin(), students.end(), [&faces](const auto& student) {
                   return student->face_image == faces.Face();
               });
    };
    EXPECT_TRUE(PumpFor(faced, kResultWaitMs));
    // The students handed out before keep what they were given: a published student never changes.
    EXPECT_FALSE(before[0]->face_image);
}

TEST_F(CoordinationTest, FacesDecodedForStudentsNoLongerShownAreDropped)
{
    const char kOtherClass[] = "7002";
    struct Case {
        const char* why;
        bool otherClassChosen;
    };
    const Case cases[] = {
        {"the lesson window closed: no class's students are shown", false},
        {"another class was chosen: its own faces are shown, not the first class's", true},
    };
    for (const Case& c : cases) {
        // A new one per case, since a released event would not hold the next case's decoding back.
        HeldFaces faces;
        m_controller->SetCurClassId(kClass);
        ASSERT_TRUE(m_store->ReplaceStudents(StudentsOf(kClass, 3), kClass, nullptr));
        ASSERT_TRUE(m_store->ReplaceStudents(StudentsOf(kOtherClass, 2), kOtherClass, nullptr));
        ASSERT_TRUE(m_controller->LoadClassStudents()) << c.why;
        // The first class's decoding is still held here, so its faces are certain to arrive after
        // its students have been dropped.
        m_controller->ClearClassStudents();
        if (c.otherClassChosen) {
            m_controller->SetCurClassId(kOtherClass);
            ASSERT_TRUE(m_controller->LoadClassStudents()) << c.why;
        }
        EXPECT_FALSE(faces.AskedOnUiThread()) << c.why;

        faces.Release();
        // Every decoder has posted its result once its thread has ended; the pump then takes them all.
        ASSERT_TRUE(m_controller->GetWebClient().WaitForWorkers(kResultWaitMs)) << c.why;
        PumpFor([] { return false; }, 300);
        const std::shared_ptr<const ClassroomView> view = m_controller->ReadClassroomView();
        const StudentList shown = view->ClassStudents();
        // With no class chosen the list is empty and the loop below checks nothing. With 7002
        // chosen, its two students must be shown with faces, which also proves that dropping the
        // first class's results does not drop the second's.
        EXPECT_EQ(c.otherClassChosen ? 2u : 0u, shown.size()) << c.why;
        for (const auto& student : shown) {
            EXPECT_EQ(kOtherClass, student->classid) << c.why;
            EXPECT_EQ(faces.Face(), student->face_image) << c.why;
        }
    }
}
