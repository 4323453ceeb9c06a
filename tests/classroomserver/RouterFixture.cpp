#include "tests/classroomserver/RouterFixture.h"

#include "tests/classroomserver/ServerTestSupport.h"

#include "datastore/CacheFolders.h"
#include "foundation/DateUtils.h"
#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"

namespace RouterTest {

const char kTeacher[] = "10086";
const char kClass[] = "7001";
const int kStudentCount = 60;

namespace {

// A hidden pop-up dialog of the program's resources stands in for the lesson window's own.
const UINT kHiddenDialogTemplate = 177;
// The lesson window's timer for building a lesson's rows in a step of its own, and when that step
// starts: well after the router saw the lesson chosen (it looks every 20 ms).
const UINT_PTR kRowsBuildTimer = 77;
const UINT kRowsBuildStartMs = 300;

// The recording manager, noting on which thread each window was looked up: windows belong to the UI thread.
class ThreadNotingOpenResources : public ShellTest::FakeOpenResources {
public:
    ThreadNotingOpenResources(ShellTest::OpenRecord& record, std::vector<DWORD>& threads)
        : FakeOpenResources(record), m_threads(threads)
    {
    }
    std::shared_ptr<ResourceWindow> FindByResource(const CourseResPtr& res) override
    {
        m_threads.push_back(GetCurrentThreadId());
        return FakeOpenResources::FindByResource(res);
    }

private:
    std::vector<DWORD>& m_threads;
};

// The step of the pending RunOnUiThreadAfter.
std::function<void()> g_timerStep;

void CALLBACK RunTimerStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    const std::function<void()> step = std::move(g_timerStep);
    g_timerStep = nullptr;
    if (step)
        step();
}

// Far beyond the start of a timer of the UI thread that serves its messages.
const DWORD kBusyStartMs = 10000;

} // namespace

std::string StudentUid(int number)
{
    return "s" + std::to_string(number);
}

ShownLessonWindow::ShownLessonWindow() : LessonWindow(kHiddenDialogTemplate)
{
}

void ShownLessonWindow::ShowCourse(const ClassResInfo&, const std::shared_ptr<CourseInfo>&)
{
    if (buildMs == 0 || !GetOwner())
        return;
    rowsBuilding = true;
    ::SetTimer(GetHwnd(), kRowsBuildTimer, kRowsBuildStartMs, nullptr);
}

INT_PTR ShownLessonWindow::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kRowsBuildTimer) {
        ::KillTimer(GetHwnd(), kRowsBuildTimer);
        Sleep(buildMs);
        rowsBuilding = false;
        // As the real window does once the handler that changed its rows is done.
        if (GetOwner())
            GetOwner()->PublishClassroomView();
        return TRUE;
    }
    return LessonWindow::DialogProc(message, wParam, lParam);
}

void ShownLessonWindow::SelectDate(const std::string& day)
{
    calls.push_back("date " + day);
    if (ignoreDates)
        return;
    date = day;
    if (GetOwner())
        ::PostMessageW(GetOwner()->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
}

void ShownLessonWindow::SelectCourseById(const std::string& id)
{
    calls.push_back("course " + id);
    if (ignoreCourses || !GetOwner())
        return;
    for (const auto& course : GetOwner()->m_courseListCache.Get()) {
        if (course->id == id)
            Utils::PostOwned(GetOwner()->GetHwnd(), UWM_COURSE_SELECTED, 0,
                             std::make_unique<std::shared_ptr<CourseInfo>>(course));
    }
}

MessageNote::MessageNote()
{
    static const wchar_t kClassName[] = L"OlvixRouterTestMessageNote";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &MessageNote::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    m_hwnd = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageNote::~MessageNote()
{
    DestroyWindow(m_hwnd);
}

LRESULT CALLBACK MessageNote::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* note = reinterpret_cast<MessageNote*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (note && message >= WM_APP) {
        note->messages.push_back(message);
        note->wParams.push_back(static_cast<INT_PTR>(wParam));
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

PostPartList MakeParts(const std::vector<TestPart>& parts)
{
    PostPartList list;
    for (const TestPart& part : parts) {
        auto item = std::make_shared<PostDataItem>();
        item->name = part.name;
        item->data = part.data.data();
        item->length = part.data.size();
        item->isText = part.isText;
        list.push_back(item);
    }
    return list;
}

void RouterFixture::SetUp()
{
    m_root = std::make_unique<ShellTest::CacheRootScope>(m_folder.Path());
    m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
    ASSERT_TRUE(m_store->IsOpened());
    ControllerNeighbours neighbours;
    neighbours.openResources = [this](CMainWnd&) {
        return std::unique_ptr<OpenResources>(new ThreadNotingOpenResources(m_open, m_findThreads));
    };
    neighbours.classroomServer = m_classroomServer;
    m_controller = std::make_unique<ShellTest::FakedController>(neighbours, m_store.get());
    ASSERT_NE(nullptr, m_controller->Create(nullptr));
    m_controller->m_loginDlg.reset();
    m_controller->m_teacher.uid = kTeacher;
    m_controller->m_teacher.realname = "\xE7\x8E\x8B\xE8\x80\x81\xE5\xB8\x88";
    m_controller->SetUserCache(std::make_shared<CCacheUtil>(kTeacher));
    m_controller->GetUserCache()->Init();
    ASSERT_TRUE(m_controller->GetUserCache()->IsOk());
    m_controller->SetCurClassId(kClass);
    StudentList students;
    for (int i = 1; i <= kStudentCount; ++i) {
        auto student = std::make_shared<StudentInfo>();
        student->uid = StudentUid(i);
        student->classid = kClass;
        student->realname = "student " + std::to_string(i);
        students.push_back(student);
    }
    ASSERT_TRUE(m_store->ReplaceStudents(students, kClass, nullptr));
    ASSERT_TRUE(m_controller->LoadClassStudents());
    Utils::DateTime day;
    ASSERT_TRUE(Utils::ParseDateTime("2024-03-15", day));
    m_controller->SetCurDate(day);
    auto lesson = std::make_unique<ShownLessonWindow>();
    m_lesson = lesson.get();
    m_controller->m_courseDlg = std::move(lesson);
    m_lesson->SetOwner(m_controller.get());
    ASSERT_NE(nullptr, m_lesson->DoModeless(m_controller->GetHwnd()));
    m_controller->m_serverRunning = 1;
    m_controller->PublishClassroomView();
    m_router = std::make_unique<RequestRouter>(*m_controller, [this] { return m_now; });
}

void RouterFixture::TearDown()
{
    m_router.reset();
    if (m_controller && m_controller->IsWindow())
        m_controller->Destroy();
    m_controller.reset();
    m_store.reset();
    m_root.reset();
}

bool RouterFixture::RunOffUiThread(const std::function<void()>& fn, DWORD timeoutMs)
{
    return ServerTest::RunOffUiThread(fn, timeoutMs);
}

void RouterFixture::RunOnUiThreadAfter(DWORD ms, std::function<void()> step)
{
    g_timerStep = std::move(step);
    ASSERT_NE(0u, SetTimer(nullptr, 0, ms, &RunTimerStep));
}

RouterFixture::BusyRun RouterFixture::RunWhileUiBusy(const std::function<void()>& fn, DWORD busyMs)
{
    // The fixture's cases change the controller in place: published as the UI thread would.
    m_controller->PublishClassroomView();
    HANDLE busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool freedByTheEnd = false;
    // Held until the call has ended, so that a call that needs nothing of the UI thread is seen to end
    // while it is held however slowly a loaded machine runs it; one that waits for the thread is freed
    // at the bound.
    RunOnUiThreadAfter(0, [&] {
        SetEvent(busy);
        freedByTheEnd = WaitForSingleObject(ended, busyMs) == WAIT_OBJECT_0;
    });
    BusyRun run;
    EXPECT_TRUE(RunOffUiThread([&] {
        if (WaitForSingleObject(busy, kBusyStartMs) != WAIT_OBJECT_0)
            return;
        fn();
        SetEvent(ended);
    }));
    // The busy step has ended too: this thread went on serving its messages only after it.
    run.endedWhileBusy = freedByTheEnd;
    CloseHandle(ended);
    CloseHandle(busy);
    return run;
}

std::string RouterFixture::Get(const std::string& path, QueryMap query)
{
    // The fixture's cases change the controller in place: published as the UI thread would.
    m_controller->PublishClassroomView();
    std::string reply;
    bool routed = false;
    EXPECT_TRUE(RunOffUiThread([&] { routed = m_router->DispatchGet(path, query, reply); }));
    return routed ? reply : "<refused>";
}

std::string RouterFixture::Post(const std::string& key, const std::vector<TestPart>& parts)
{
    PostPartList list = MakeParts(parts);
    m_controller->PublishClassroomView();
    std::string reply;
    bool routed = false;
    EXPECT_TRUE(RunOffUiThread([&] { routed = m_router->DispatchPost(key, list, reply); }));
    return routed ? reply : "<refused>";
}

void RouterFixture::StoreLessons(const std::string& day, const CourseList& lessons)
{
    Utils::DateTime value;
    ASSERT_TRUE(Utils::ParseDateTime(day, value));
    const std::string dateKey = Utils::ToDayStartEpochString(value);
    for (const auto& lesson : lessons) {
        lesson->date = dateKey;
        lesson->teacher_id = kTeacher;
    }
    ASSERT_TRUE(m_store->ReplaceCourses(kClass, kTeacher, dateKey, lessons));
}

void RouterFixture::ShowResource()
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = "x1";
    res->kcid = "k1";
    m_controller->SetCurRes(res);
}

void RouterFixture::StoreExercise(const char* id, const char* type, const std::string& letters)
{
    XTInfo exercise;
    exercise.id = id;
    exercise.tx = type;
    for (const char letter : letters) {
        auto option = std::make_shared<XTOption>();
        option->id = std::string(id) + letter;
        option->xtid = id;
        option->xx = std::string(1, letter);
        option->sort = option->xx;
        exercise.options.push_back(option);
    }
    ASSERT_TRUE(m_store->SaveExercise(exercise));
}

} // namespace RouterTest
