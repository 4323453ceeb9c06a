/*
 * Brings a controller with a classroom server on a free port to the state of a class in progress,
 * by sending the window messages its dialogs would send. SetUp signs in, chooses the class, then
 * the lesson and an exercise; each step waits for the state the next one reads. The controller
 * lives on the test's UI thread, so waits pump messages and the fixture's HTTP requests run off
 * that thread. PulseAndAnswerOnce and ClassPhones play the students' phones against the port.
 */
#include "tests/support/ClassroomHost.h"

#include "classroomserver/RoutedClassroomServer.h"
#include "datastore/CourseResList.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"
#include "webclient/RequestBlocks.h"

#include <algorithm>

namespace ServiceTesting {

const int kClassSize = 60;

namespace {

// Sign-in, class start, student list, day and lesson each come from the stand-in; under a loaded Wine
// each may take seconds.
const DWORD kStepWaitMs = 20000;
// The card service is a stand-in, but the class's stored base-station address stays on this machine
// all the same.
const char kLoopback[] = "127.0.0.1";
const int kCardPort = 9999;

} // namespace

std::string StudentUid(int number)
{
    std::string digits = std::to_string(number);
    // Pads to three digits: 7 becomes 007 and 60 becomes 060. The min keeps the count from
    // wrapping below zero when a number has more than three digits.
    digits.insert(0, 3 - std::min<size_t>(3, digits.size()), '0');
    return std::string(kClass60) + digits;
}

// The rest is appended as it stands, so it must be empty or begin with "&" and already be
// URL-encoded.
std::string ClassQuery(const std::string& path, const std::string& rest)
{
    return "/" + path + "?classid=" + std::string(kClass60) + rest;
}

bool IsWholeReply(const ServerTest::RawReply& reply)
{
    const std::string& body = reply.body;
    // A body cut off on the way would lose its closing brace, which the check of the last
    // character catches. The status field has to be there but may hold any value.
    return reply.replied && reply.status == 200 && body.size() >= 2 && body.front() == '{' && body.back() == '}' &&
        body.find("\"status\":\"") != std::string::npos;
}

void ClassroomHost::SetUp()
{
    AnswerServiceTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked for
    // here before the store and the signed-in state are used.
    if (HasFatalFailure())
        return;
    m_root = std::make_unique<ShellTest::CacheRootScope>(m_folder.Path());
    ClassSettings settings;
    settings.cardip = kLoopback;
    settings.cardport = kCardPort;
    ASSERT_TRUE(m_store->SaveClassSettings(settings, kClass60));

    m_port = ServerTest::FreePort();
    ControllerNeighbours neighbours;
    ShellTest::AddNavigationFakes(neighbours, m_log);
    const int32_t port = m_port;
    neighbours.classroomServer = [port](CMainWnd& controller) {
        return std::unique_ptr<ClassroomServer>(new RoutedClassroomServer(controller, port));
    };
    neighbours.lessonWindow = [this]() {
        m_log.events.push_back("lesson");
        auto window = std::make_unique<ShellTest::FakeLessonWindow>();
        // Read when the window is made, not when the factory is registered, so a test can change
        // the flag before a later lesson window.
        window->followsDays = m_lessonWindowsFollowDays;
        return std::unique_ptr<LessonWindow>(std::move(window));
    };
    neighbours.openResources = [this](CMainWnd&) {
        return std::unique_ptr<OpenResources>(new ShellTest::FakeOpenResources(m_open));
    };
    AddNeighbours(neighbours);
    m_controller = std::make_unique<ShellTest::FakedController>(neighbours, m_store.get());
    ASSERT_NE(nullptr, m_controller->Create(nullptr));
    m_controller->GetWebClient().SetRunModeFile(m_runModePath);
    // Each step returns early on a failed ASSERT, but only from itself; the macro ends SetUp too,
    // so no later step runs on a half-made state.
    ASSERT_NO_FATAL_FAILURE(SignInController());
    ASSERT_NO_FATAL_FAILURE(ChooseClass(kClass60));
    ASSERT_NO_FATAL_FAILURE(ChooseLessonAndExercise());
}

void ClassroomHost::TearDown()
{
    // The controller stops its server and the lesson with its window.
    if (m_controller && m_controller->IsWindow())
        m_controller->Destroy();
    m_controller.reset();
    m_root.reset();
}

void ClassroomHost::SignInController()
{
    // As the sign-in dialog leaves it: the web client signed in, the controller took the teacher with the
    // result, then the dialog's close with "online".
    LoginThreadParam block;
    block.client = &m_controller->GetWebClient();
    block.account = kTeacherAccount;
    block.password = kTeacherPassword;
    ASSERT_TRUE(m_controller->GetWebClient().RunSignIn(block)) << block.error;
    m_controller->GetWebClient().TakeSignedInUser(block, true);
    ASSERT_TRUE(m_controller->m_loginDlg);
    m_controller->OnMessage(UWM_CHILDDLG_CLOSED, 1, m_controller->m_loginDlg->CloseTag());
    ASSERT_TRUE(m_controller->IsOnline());
    // Being online does not yet mean the port answers, so the server's start is waited for
    // separately.
    ASSERT_TRUE(ShellTest::PumpFor([] { return CHttpServer::Instance().IsListening(); }, kStepWaitMs))
        << CHttpServer::Instance().LastError();
}

void ClassroomHost::ChooseClass(const std::string& classId)
{
    ASSERT_FALSE(m_controller->m_teacher.schools.empty());
    m_controller->SetCurSchoolKey(m_controller->m_teacher.schools[0]->xxmc);
    const ClassList& classes = GetSchoolClassList(m_controller->m_teacher, m_controller->GetCurSchoolKey());
    int index = -1;
    // SelectClass takes a position in the list and not an id, so the id is looked up; -1 stays
    // when the class is missing and fails the check below.
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i]->bjid == classId)
            index = static_cast<int>(i);
    }
    ASSERT_GE(index, 0);
    ASSERT_TRUE(m_controller->SelectClass(index));
    // As the client dialog does it: its close is handled before the choice arrives.
    ASSERT_TRUE(m_controller->m_clientDlg);
    m_controller->m_clientDlg->Close(1);
    ASSERT_TRUE(ShellTest::PumpFor([&] { return !m_controller->m_clientDlg; }, kStepWaitMs));
    m_controller->OnMessage(UWM_CLASS_SELECTED, static_cast<WPARAM>(index), 0);
    ASSERT_TRUE(ShellTest::PumpFor(
        [&] {
            // Takes a fresh view on every poll. The students must be settled and also present, as
            // a settled but empty list would not do for the tests.
            const std::shared_ptr<const ClassroomView> view = m_controller->ReadClassroomView();
            return view->lessonWindowReady && view->studentsSettled && !view->ClassStudents().empty();
        },
        kStepWaitMs))
        << "the lesson window and the class's students";
    ASSERT_EQ(classId, m_controller->GetCurClassId());
}

void ClassroomHost::LeaveLessonWindow()
{
    ASSERT_TRUE(m_controller->m_courseDlg);
    SendMessageW(m_controller->GetHwnd(), UWM_COURSEDLG_CLOSING, 1, 0);
    // The stand-in's windows stay when the controller closes them all: they are closed here.
    m_open.noWindow = true;
    m_controller->m_courseDlg->Close(1);
    ASSERT_TRUE(
        ShellTest::PumpFor([&] { return !m_controller->m_courseDlg && m_controller->m_clientDlg; }, kStepWaitMs))
        << "the client dialog";
    // The real window tells its end once it is destroyed; the controller lets the class go then.
    PostMessageW(m_controller->GetHwnd(), UWM_COURSEDLG_DESTROYED, 0, 0);
    ASSERT_TRUE(ShellTest::PumpFor([&] { return !m_controller->ReadClassroomView()->students; }, kStepWaitMs))
        << "the class's students let go";
}

void ClassroomHost::ChooseLessonAndExercise()
{
    // The lesson window tells the controller the day it opened on (today), then shows the day's lessons
    // once the controller has them; a click on one sends it to the controller.
    ASSERT_EQ(kFriday, m_controller->Lesson()->GetCurDate());
    SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    std::shared_ptr<CourseInfo> lesson;
    const auto listed = [&] {
        // The predicate also keeps the lesson it finds, because the message below has to carry
        // that object.
        for (const auto& entry : m_controller->m_courseListCache.Get()) {
            if (entry->id == kFridayLesson)
                lesson = entry;
        }
        return lesson != nullptr;
    };
    ASSERT_TRUE(ShellTest::PumpFor(listed, kStepWaitMs)) << "the day's lessons";
    ASSERT_TRUE(Utils::PostOwned(m_controller->GetHwnd(), UWM_COURSE_SELECTED, 0,
                                 std::make_unique<std::shared_ptr<CourseInfo>>(lesson)));
    const auto shown = [&] {
        // The current lesson id alone is not enough: the resource cache must hold the same lesson,
        // since OpenExercise builds its rows from that cache.
        return m_controller->GetCurCourseId() == kFridayLesson && m_controller->m_classResCache.Wait(0) &&
            m_controller->m_classResCache.Get().id == kFridayLesson;
    };
    ASSERT_TRUE(ShellTest::PumpFor(shown, kStepWaitMs)) << "the lesson's resources";

    m_lesson = lesson;
    ASSERT_TRUE(OpenExercise(kMultipleChoice));
}

CourseResPtr ClassroomHost::OpenExercise(const std::string& xtid)
{
    ResInfoCatList rows;
    BuildCourseResList(rows, CourseResListContext(), *m_lesson, m_controller->m_classResCache.Get());
    CourseResPtr exercise;
    for (const auto& row : rows) {
        if (row && row->res && row->res->zyid == xtid)
            exercise = row->res;
    }
    EXPECT_TRUE(exercise) << "no row of exercise " << xtid;
    if (!exercise)
        return nullptr;
    m_open.window->exercise = true;
    // Counted before posting, so an opening from an earlier call cannot be taken for this one.
    const size_t before = m_open.opened.size();
    Utils::PostOwned(m_controller->GetHwnd(), UWM_OPEN_RESOURCE, 0, std::make_unique<CourseResPtr>(exercise));
    EXPECT_TRUE(ShellTest::PumpFor([&] { return m_open.opened.size() > before; }, kStepWaitMs));
    // EXPECT lets the function go on after a timeout, so the size is tested again before back() is
    // read. The comparison shows that the resource opened last is the one posted.
    return m_open.opened.size() > before && m_open.opened.back() == exercise ? exercise : nullptr;
}

bool ClassroomHost::RunOffUiThread(const std::function<void()>& fn, DWORD timeoutMs)
{
    return ServerTest::RunOffUiThread(fn, timeoutMs);
}

ServerTest::RawReply ClassroomHost::Fetch(const std::string& target)
{
    ServerTest::RawReply reply;
    EXPECT_TRUE(RunOffUiThread([&] { reply = ServerTest::Get(m_port, target, 30000); }));
    return reply;
}

ServerTest::RawReply ClassroomHost::Send(const std::vector<ServerTest::SeenPart>& parts)
{
    ServerTest::RawReply reply;
    EXPECT_TRUE(RunOffUiThread([&] {
        reply = ServerTest::PostMultipart(m_port, "multipart/form-data; boundary=B",
                                          ServerTest::MultipartBody(parts, "B"), 30000);
    }));
    return reply;
}

void PulseAndAnswerOnce(uint16_t port, const std::string& uid, std::mt19937& random, int pulses, DWORD limitMs,
                        const std::function<void(const std::string& fault)>& fault,
                        const std::function<void(const std::string& reply)>& answered)
{
    // Draws the turn, 0 to pulses - 1, in which the answer is sent, so phones with different
    // generators spread their answers. pulses must be above 0.
    const int answerAt = static_cast<int>(random() % pulses);
    for (int pulse = 0; pulse < pulses; ++pulse) {
        const ServerTest::RawReply reply = ServerTest::Get(port, ClassQuery("pulse", "&uid=" + uid), limitMs);
        if (reply.status != 200 || reply.body != "{\"status\":\"1\"}")
            fault("pulse of " + uid + ": " + std::to_string(reply.status) + " " + reply.body);
        if (pulse == answerAt) {
            const ServerTest::RawReply answer = ServerTest::Get(
                port,
                ClassQuery("myanswer",
                           "&xsid=" + uid + "&xtid=" + kMultipleChoice + "&kcid=" + kFridayLesson + "&xsda=BA"),
                limitMs);
            answered(std::to_string(answer.status) + " " + answer.body);
        }
        // The gap runs from kPulseGapMinMs to one below kPulseGapMaxMs; equal limits would divide
        // by zero.
        Sleep(kPulseGapMinMs + random() % (kPulseGapMaxMs - kPulseGapMinMs));
    }
}

ClassPhones::ClassPhones(const Phone& phone)
{
    for (int i = 1; i <= kClassSize; ++i) {
        // Each thread holds its own copy of phone and number but reaches m_left through this, so
        // the object must stay in place until the threads have ended.
        m_threads.emplace_back([this, phone, i] {
            // Seeded with the student's number, so each phone has its own sequence and draws the
            // same one on the next run.
            std::mt19937 random(i);
            phone(StudentUid(i), random);
            --m_left;
        });
    }
}

// Blocks without pumping messages, so a UI thread waiting here handles no window messages until
// the last phone has returned.
void ClassPhones::Join()
{
    for (std::thread& thread : m_threads)
        thread.join();
}

} // namespace ServiceTesting
