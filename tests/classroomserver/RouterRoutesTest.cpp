// The student and teacher routes behind the router's checks, with their input checks: answers reach the
// running exercise's overlay (a recording stand-in) only when every check passes.

#include "tests/classroomserver/RouterFixture.h"

#include "datastore/CacheFolders.h"
#include "foundation/DateUtils.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"

namespace {

using namespace RouterTest;

class RouterRoutes : public RouterFixture {
protected:
    // The files below `folder`, at any depth, as paths relative to it.
    static std::vector<std::wstring> FilesBelow(const std::wstring& folder)
    {
        std::vector<std::wstring> files;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return files;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                for (const std::wstring& inner : FilesBelow(folder + L"\\" + name))
                    files.push_back(name + L"\\" + inner);
            } else {
                files.push_back(name);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return files;
    }

    std::wstring StudentFolder() const { return GetUserFolder(kTeacher) + L"\\Student"; }
};

TEST_F(RouterRoutes, PulseAndTeacherName)
{
    EXPECT_EQ("{\"status\":\"1\"}", Get("pulse", {{"uid", "s7"}, {"classid", kClass}}));
    EXPECT_EQ(kFailed, Get("pulse", {{"uid", kTeacher}, {"classid", kClass}})) << "the teacher's own device";
    EXPECT_EQ("{\"tch_info\":[{\"name\":\"\xE7\x8E\x8B\xE8\x80\x81\xE5\xB8\x88\"}],\"status\":\"1\"}",
              Get("tchinfo", {{"classid", kClass}}));
    EXPECT_EQ(kRefused, Get("tchinfo", {{"uid", kTeacher}, {"classid", "70010"}}));
}

TEST_F(RouterRoutes, ChoiceAnswersOfTheClassReachTheRunningExercise)
{
    StoreExercise("x1", "duoxt", "ABCD");
    ShowResource();
    m_open.window->exercise = true;
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    auto answer = [&](const std::string& uid, const char* letters, const char* xtid = "x1", const char* kcid = "k1") {
        return Get("myanswer", {{"classid", kClass}, {"xsid", uid}, {"xsda", letters}, {"xtid", xtid}, {"kcid", kcid}});
    };

    // Bars enabled: no run, nothing submitted.
    EXPECT_EQ(kRefused, answer("s1", "A"));
    EXPECT_EQ(std::vector<std::string>(), overlay.submitted);

    overlay.answering = true;
    for (int i = 1; i <= kStudentCount; ++i)
        EXPECT_EQ(kTaken, answer(StudentUid(i), "DBA")) << i;
    ASSERT_EQ(static_cast<size_t>(kStudentCount), overlay.submitted.size());
    EXPECT_EQ("s1 ABD k1 x1", overlay.submitted.front());
    EXPECT_EQ("s60 ABD k1 x1", overlay.submitted.back());

    overlay.submitted.clear();
    for (const char* uid : {"s61", "", "S1", "s1 "})
        EXPECT_EQ(kFailed, answer(uid, "A")) << "not a class student: " << uid;
    struct Case {
        const char* letters;
        const char* xtid;
        const char* kcid;
    } refused[] = {
        {"", "x1", "k1"},      {"E", "x1", "k1"},   {"a", "x1", "k1"},         {"AA", "x1", "k1"},
        {"ABCDE", "x1", "k1"}, {"A;B", "x1", "k1"}, {"A", "x2", "k1"},         {"A", "x1", "k2"},
        {"A", "", "k1"},       {"A", "x1", ""},     {"C:\\a.jpg", "x1", "k1"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(kRefused, answer("s1", c.letters, c.xtid, c.kcid)) << c.letters << " " << c.xtid << " " << c.kcid;
    EXPECT_EQ(std::vector<std::string>(), overlay.submitted);

    // An exercise handed to the exercise group answers for its own lesson.
    m_controller->m_curRes->kcid = "Exercise_Group";
    m_controller->m_curRes->savedKcid = "k1";
    EXPECT_EQ(kTaken, answer("s2", "C"));
    // The answering popup decides: a refused answer reads "0".
    overlay.takesAnswers = false;
    EXPECT_EQ(kRefused, answer("s3", "B"));
    overlay.takesAnswers = true;
    // An open question takes pictures only, never a text that could name local files.
    m_controller->m_curRes->isOpenQuestion = true;
    EXPECT_EQ(kRefused, answer("s4", "A"));
    m_controller->m_curRes->isOpenQuestion = false;
    // A document window runs no answering.
    m_open.window->exercise = false;
    EXPECT_EQ(kRefused, answer("s5", "A"));
    EXPECT_EQ((std::vector<std::string>{"s2 C k1 x1", "s3 B k1 x1"}), overlay.submitted);

    // True or false: the letter A or B, whatever the options say.
    StoreExercise("x3", "pdt", "");
    m_controller->m_curRes->zyid = "x3";
    m_open.window->exercise = true;
    EXPECT_EQ(kTaken, answer("s6", "B", "x3"));
    EXPECT_EQ(kRefused, answer("s6", "C", "x3"));
    EXPECT_EQ(kRefused, answer("s6", "BA", "x3")) << "one of the two";
    // Single choice: one of its letters.
    StoreExercise("x4", "danxt", "ABC");
    m_controller->m_curRes->zyid = "x4";
    EXPECT_EQ(kTaken, answer("s7", "C", "x4"));
    EXPECT_EQ(kRefused, answer("s7", "AC", "x4"));
}

TEST_F(RouterRoutes, AnswersAreCheckedAgainstThePublishedExerciseNotTheRecordTheUiThreadRewrites)
{
    StoreExercise("x1", "danxt", "AB");
    ShowResource();
    m_open.window->exercise = true;
    m_open.window->overlay.answering = true;
    m_open.window->ownRes = m_controller->m_curRes;
    EXPECT_EQ(kTaken,
              Get("myanswer", {{"classid", kClass}, {"xsid", "s1"}, {"xsda", "A"}, {"xtid", "x1"}, {"kcid", "k1"}}));

    // The UI thread rewrites the record in place and has not published since: caught half way through
    // handing the exercise to the exercise group (its lesson id gone, the saved one not yet there), as a
    // thread reading it meanwhile could see it. A request reads the view that was published.
    m_controller->m_curRes->kcid = "Exercise_Group";
    std::string reply;
    QueryMap query{{"classid", kClass}, {"xsid", "s2"}, {"xsda", "B"}, {"xtid", "x1"}, {"kcid", "k1"}};
    ASSERT_TRUE(RunOffUiThread([&] { m_router->DispatchGet("myanswer", query, reply); }));
    EXPECT_EQ(kTaken, reply);
    EXPECT_EQ((std::vector<std::string>{"s1 A k1 x1", "s2 B k1 x1"}), m_open.window->overlay.submitted);
}

TEST_F(RouterRoutes, BuzzInsAreNotTakenWithoutARace)
{
    ShowResource();
    EXPECT_EQ("{\"status\":\"-2\"}", Get("qiangda", {{"uid", kTeacher}, {"classid", "7002"}, {"xsid", "s1"}}));
    // The messages go out in the teacher's ANSI code page (936 here).
    const std::string notStarted = "\xC7\xC0\xB4\xF0\xCE\xB4\xBF\xAA\xCA\xBC\xA3\xA1";
    const std::string noInteraction = "\xB7\xC7\xBD\xBB\xBB\xA5\xBB\xB7\xBE\xB3\xC4\xA3\xCA\xBD\xA3\xA1";
    m_open.noWindow = true;
    EXPECT_EQ("{\"msg\":\"" + noInteraction + "\",\"status\":\"-1\"}",
              Get("qiangda", {{"classid", kClass}, {"xsid", "s1"}}));
    // The stand-in window has no window of its own to be visible: no interaction either.
    m_open.noWindow = false;
    EXPECT_EQ("{\"msg\":\"" + noInteraction + "\",\"status\":\"-1\"}",
              Get("qiangda", {{"classid", kClass}, {"xsid", "s1"}}));
    // A shown window whose overlay runs no race.
    HWND shown =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, shown);
    m_open.window->hwnd = shown;
    EXPECT_EQ("{\"msg\":\"" + notStarted + "\",\"status\":\"-1\"}",
              Get("qiangda", {{"classid", kClass}, {"xsid", "s1"}}));
    EXPECT_TRUE(m_open.window->overlay.winners.empty());
    m_open.window->hwnd = nullptr;
    DestroyWindow(shown);
}

TEST_F(RouterRoutes, TheFirstBuzzInOfARunningRaceWins)
{
    ShowResource();
    // A shown window of the test's own stands for the resource window.
    HWND shown =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, shown);
    m_open.window->hwnd = shown;
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    const std::string notStarted = "{\"msg\":\"\xC7\xC0\xB4\xF0\xCE\xB4\xBF\xAA\xCA\xBC\xA3\xA1\",\"status\":\"-1\"}";
    EXPECT_EQ(notStarted, Get("qiangda", {{"classid", kClass}, {"xsid", "s1"}}));

    overlay.raceRunning = true;
    EXPECT_EQ(kRefused, Get("qiangda", {{"classid", kClass}, {"xsid", "s99"}})) << "no student of the class";
    EXPECT_TRUE(overlay.raceRunning);
    EXPECT_EQ("{\"status\":\"1\"}", Get("qiangda", {{"classid", kClass}, {"xsid", "s2"}}));
    // The race is over for the others: the overlay says so, whatever the window shows meanwhile.
    overlay.raceRunning = false;
    EXPECT_EQ(notStarted, Get("qiangda", {{"classid", kClass}, {"xsid", "s3"}}));
    EXPECT_EQ(std::vector<std::string>{"s2"}, overlay.winners);
    m_open.window->hwnd = nullptr;
    DestroyWindow(shown);
}

TEST_F(RouterRoutes, StartSetHandsTheAnsweringTimeToTheOverlay)
{
    ShowResource();
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    // The route posts its toggle to the overlay's window: a window of the test's own stands for it.
    HWND overlayWindow = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, overlayWindow);
    overlay.hwnd = overlayWindow;
    const struct {
        const char* time;
        bool asked;
        int minutes; // whole minutes up to the popup's 99; what is no plain number reads 0
    } cases[] = {
        {"120", true, 99}, {"7", true, 7}, {"abc", true, 0}, {"", false, 0}, {"99999999999999999999", true, 99},
        {"-3", true, 0}};
    for (const auto& c : cases) {
        m_now += 1000;
        const size_t before = overlay.answerTimes.size();
        Get("startset", {{"classid", kClass}, {"time", c.time}});
        if (!c.asked) {
            EXPECT_EQ(before, overlay.answerTimes.size()) << c.time;
        } else {
            ASSERT_EQ(before + 1, overlay.answerTimes.size()) << c.time;
            EXPECT_EQ(c.minutes, overlay.answerTimes.back()) << c.time;
        }
    }
    overlay.hwnd = nullptr;
    DestroyWindow(overlayWindow);
}

TEST_F(RouterRoutes, PagingGoesToTheCurrentWindowOnItsOwnThread)
{
    ShowResource();
    const std::vector<int>& codes = m_open.window->codes;
    struct Case {
        const char* type;
        const char* reply;
        int code; // 0: the window is not asked
    } cases[] = {
        {"1", "{\"status\":\"1\"}", 12},
        {"2", "{\"status\":\"1\"}", 13},
        {"3", "{\"status\":\"1\"}", 14},
        {"4", "{\"status\":\"1\"}", 15},
        {"5", kRefused, 0},
        {"11", kRefused, 0},
        {"", kRefused, 0},
        {"01", kRefused, 0},
        {"1 ", kRefused, 0},
    };
    for (const Case& c : cases) {
        const size_t before = codes.size();
        EXPECT_EQ(c.reply, Get("pagectrl", {{"classid", kClass}, {"type", c.type}})) << c.type;
        EXPECT_EQ(c.code ? before + 1 : before, codes.size()) << c.type;
        if (c.code && codes.size() > before) {
            EXPECT_EQ(c.code, codes.back());
        }
    }
    EXPECT_EQ(std::vector<DWORD>(4, GetCurrentThreadId()), m_findThreads) << "looked up on the window's thread";
    m_open.noWindow = true;
    EXPECT_EQ(kRefused, Get("pagectrl", {{"classid", kClass}, {"type", "2"}})) << "no current window";
    m_open.noWindow = false;
    m_controller->m_curRes.reset();
    EXPECT_EQ(kRefused, Get("pagectrl", {{"classid", kClass}, {"type", "3"}})) << "no current resource";
}

// The remote hears whether the run switched: an exercise whose answers are stored refuses a second run.
TEST_F(RouterRoutes, StartSetSwitchesAnsweringAndAnswersWhetherTheOverlayTookIt)
{
    EXPECT_EQ(kFailed, Get("startset", {{"classid", kClass}, {"time", "5"}})) << "no current window";
    ShowResource();
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    m_now += 1000;
    EXPECT_EQ(kRefused, Get("startset", {{"classid", kClass}, {"time", "5"}})) << "an overlay without a window";
    EXPECT_TRUE(overlay.controls.empty());

    MessageNote note;
    overlay.hwnd = note.Hwnd();
    struct Case {
        const char* time;
        int minutes; // -1: the time is not touched
        bool takes; // the overlay started or stopped a run
    } cases[] = {
        {"5", 5, true},   {"", -1, true},  {"120", 99, true}, {"99999999999999999999", 99, true},
        {"abc", 0, true}, {"-3", 0, true}, {"7 ", 0, true},   {"007", 7, true},
        {"5", 5, false},  {"", -1, false},
    };
    for (const Case& c : cases) {
        overlay.answerTimes.clear();
        overlay.controls.clear();
        overlay.controlsTake = c.takes;
        m_now += 1000;
        EXPECT_EQ(c.takes ? kTaken : kRefused, Get("startset", {{"classid", kClass}, {"time", c.time}})) << c.time;
        EXPECT_EQ(c.minutes < 0 ? std::vector<int>() : std::vector<int>{c.minutes}, overlay.answerTimes) << c.time;
        EXPECT_EQ(std::vector<ResourceOverlay::RemoteControl>{ResourceOverlay::RemoteControl::kAnswering},
                  overlay.controls)
            << c.time;
    }
    overlay.hwnd = nullptr;
}

TEST_F(RouterRoutes, GetCourseListsTheChosenDayAndMovesTheLessonWindow)
{
    auto lesson = [](const char* id, const char* title, const char* created, const char* kind = "1") {
        auto course = std::make_shared<CourseInfo>();
        course->lx = kind;
        course->id = id;
        course->title = title;
        course->bjid = kClass;
        course->uid = kTeacher;
        course->create_time = created;
        return course;
    };
    StoreLessons("2024-03-15", {lesson("k1", "today", "1710460800")});
    StoreLessons("2024-03-18", {lesson("k2", "monday", "1710720000"), lesson("k3", "", "17107x", "2")});
    ASSERT_TRUE(m_store->SaveSubmitCounts(kTeacher, {{"k2", "12"}}));
    // The controller shows the 15th, as the lesson window has it.
    m_lesson->date = "2024-03-15";
    SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);

    const std::string today = Get("getcourse", {{"classid", kClass}, {"date", "2024-03-15"}});
    EXPECT_EQ(0u, today.find("{\"dataList\":[{\"lx\":\"1\",\"id\":\"k1\",\"title\":\"today\",")) << today;
    EXPECT_NE(std::string::npos, today.find("\"date\":\"2024-03-15 08:00:00\",\"commit\":\"0\"}],\"status\":\"1\"}"))
        << today;
    EXPECT_EQ(std::vector<std::string>(), m_lesson->calls) << "the day shown is not chosen again";

    // Bad days change nothing and list nothing.
    for (const char* day : {"2024-02-30", "2024-03-15/../x", "", "20240315", "2024-03-15 00:00:00", "-1-3-15",
                            "99999999999999999999-1-1", "2024-13-01"}) {
        EXPECT_EQ("{\"dataList\":[]}", Get("getcourse", {{"classid", kClass}, {"date", day}})) << day;
    }
    EXPECT_EQ("{\"dataList\":[]}", Get("getcourse", {{"classid", kClass}}));
    EXPECT_EQ(std::vector<std::string>(), m_lesson->calls);

    // Another day: the lesson window moves to it, and its lessons come back with their counts.
    const std::string monday = Get("getcourse", {{"uid", kTeacher}, {"date", "2024-3-18"}});
    EXPECT_EQ(std::vector<std::string>{"date 2024-03-18"}, m_lesson->calls);
    EXPECT_EQ("2024-03-18", Utils::FormatDate(m_controller->GetCurDate()));
    EXPECT_NE(std::string::npos, monday.find("\"id\":\"k2\",\"title\":\"monday\"")) << monday;
    EXPECT_NE(std::string::npos, monday.find("\"date\":\"2024-03-18 08:00:00\",\"commit\":\"12\"}")) << monday;
    // A lesson without a title lists no title, a malformed creation time gives an empty date, and a
    // lesson that is no homework has no count.
    EXPECT_NE(std::string::npos, monday.find("{\"lx\":\"2\",\"id\":\"k3\",\"uid\"")) << monday;
    EXPECT_NE(std::string::npos, monday.find("\"date\":\"\",\"commit\":\"-1\"}],\"status\":\"1\"}")) << monday;
}

TEST_F(RouterRoutes, GetCourseGivesUpWhenTheDayNeverComes)
{
    m_lesson->ignoreDates = true;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(kFailed, Get("getcourse", {{"classid", kClass}, {"date", "2024-04-01"}}));
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 9000u);
    EXPECT_LT(took, 6u * RequestRouter::kCourseDataWaitMs) << "the route did not give up";
    EXPECT_EQ("{\"status\":\"1\"}", Get("pulse", {{"classid", kClass}})) << "the next request is answered";
    EXPECT_EQ(kFailed, Get("kcdetail", {{"classid", kClass}, {"kcid", "k1"}, {"date", "2024-03-15"}}));
}

TEST_F(RouterRoutes, LessonDetailMovesTheLessonWindowToTheLessonOfTheDay)
{
    auto lesson = [](const char* id) {
        auto course = std::make_shared<CourseInfo>();
        course->lx = "1";
        course->id = id;
        course->bjid = kClass;
        course->uid = kTeacher;
        return course;
    };
    StoreLessons("2024-03-15", {lesson("k1")});
    StoreLessons("2024-03-18", {lesson("k2"), lesson("k3")});
    ClassResInfo attached;
    attached.id = "k3";
    attached.uid = kTeacher;
    ASSERT_TRUE(m_store->ReplaceClassRes(attached, {}, {}));
    ASSERT_TRUE(m_store->SaveSubmitCounts(kTeacher, {{"k3", "12"}}));
    SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
    CourseResInfo row;
    row.groupKind = "1";
    row.zyid = "z1";
    row.kcid = "k3";
    row.zyqf = "1";
    row.title = L"课件";
    row.fileType = L"pdf";
    row.order = 1;
    m_lesson->rows = {row};

    // Bad days and lessons that are not of the day ask nothing of the lesson window.
    const struct {
        const char* kcid;
        const char* date;
    } refused[] = {
        {"", "2024-03-18"}, {"k3", ""}, {"k3", "2024-02-30"}, {"..\\k3", "2024-03-18"}, {"k9", "2024-03-15"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(kFailed, Get("kcdetail", {{"classid", kClass}, {"kcid", c.kcid}, {"date", c.date}})) << c.kcid;
    EXPECT_EQ(std::vector<std::string>(), m_lesson->calls);

    // The window shows the chosen lesson's rows only after a later step that builds them for longer than
    // a UI call's usual limit: the rows are waited for, within the route's bound.
    m_lesson->buildMs = CMainWnd::kServerUiCallMs + 500;
    const ULONGLONG asked = GetTickCount64();
    const std::string detail = Get("kcdetail", {{"uid", kTeacher}, {"kcid", "k3"}, {"date", "2024-3-18"}});
    const ULONGLONG waited = GetTickCount64() - asked;
    m_lesson->buildMs = 0;
    EXPECT_FALSE(m_lesson->rowsBuilding);
    // Within the route's bound: a route that gave up would have failed, not answered with the rows.
    EXPECT_GE(waited, static_cast<ULONGLONG>(CMainWnd::kServerUiCallMs + 500));
    EXPECT_EQ((std::vector<std::string>{"date 2024-03-18", "course k3"}), m_lesson->calls);
    EXPECT_EQ("k3", m_controller->GetCurCourseId());
    EXPECT_EQ("{\"tjrs\":\"12\",\"datalist\":[{\"type\":\"1\",\"id\":\"z1\",\"kcid\":\"k3\",\"title\":"
              "\"\xE8\xAF\xBE\xE4\xBB\xB6\",\"filetype\":\"pdf\",\"order\":\"1\",\"zyqf\":\"1\",\"sksylx\":\"\","
              "\"wdt\":\"0\",\"content\":\"\"}],\"status\":\"1\"}",
              detail);

    // The lesson shown is not chosen again; a lesson the window never shows gives up within the bound.
    m_lesson->calls.clear();
    EXPECT_EQ(0u, Get("kcdetail", {{"classid", kClass}, {"kcid", "k3"}, {"date", "2024-03-18"}}).find("{\"tjrs\""));
    EXPECT_EQ(std::vector<std::string>(), m_lesson->calls);
    m_lesson->ignoreCourses = true;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(kFailed, Get("kcdetail", {{"classid", kClass}, {"kcid", "k2"}, {"date", "2024-03-18"}}));
    EXPECT_GE(GetTickCount64() - start, 9000u);
    EXPECT_EQ(std::vector<std::string>{"course k2"}, m_lesson->calls);
}

TEST_F(RouterRoutes, WrittenAnswerPicturesOfClassStudentsOnly)
{
    auto course = std::make_shared<CourseInfo>();
    course->id = "k1";
    course->jieid = "j1";
    m_controller->SetCurCourse(course);
    const std::string picture(3000, '\x89');
    auto post = [&](const char* uid, const char* xtid, const char* kcid, std::vector<TestPart> files) {
        std::vector<TestPart> parts = {
            {"xsbjid", kClass}, {"uid", uid}, {"xtid", xtid}, {"kcid", kcid}, {"sksylx", "1"}};
        parts.insert(parts.end(), files.begin(), files.end());
        return Post("wdtda", parts);
    };
    // Refused whole, before anything is written.
    std::vector<TestPart> many;
    for (int i = 0; i < 33; ++i)
        many.push_back({"p" + std::to_string(i) + ".jpg", picture, false});
    EXPECT_EQ(kRefused, post("s61", "x1", "k1", {{"a.jpg", picture, false}}));
    EXPECT_EQ(kRefused, post("", "x1", "k1", {{"a.jpg", picture, false}}));
    EXPECT_EQ(kRefused, post("s1", "..", "k1", {{"a.jpg", picture, false}}));
    EXPECT_EQ(kRefused, post("s1", "x1", "k1\\..\\..", {{"a.jpg", picture, false}}));
    EXPECT_EQ(kRefused, post("s1", "", "k1", {{"a.jpg", picture, false}}));
    EXPECT_EQ(kRefused, post("s1", "x1", "k1", many));
    EXPECT_EQ(std::vector<std::wstring>(), FilesBelow(StudentFolder()));

    // A class student's pictures are kept in the student's folder; unsafe names are not written.
    EXPECT_EQ(
        kRefused,
        post("s2", "x1", "k1", {{"a.jpg", picture, false}, {"..\\b.jpg", picture, false}, {"c.jpg", picture, false}}));
    EXPECT_EQ((std::vector<std::wstring>{L"7001\\s2\\x1\\1k1j1\\a.jpg", L"7001\\s2\\x1\\1k1j1\\c.jpg"}),
              FilesBelow(StudentFolder()));

    // While the open question runs, the kept pictures are the student's answer.
    ShowResource();
    m_controller->m_curRes->isOpenQuestion = true;
    m_open.window->exercise = true;
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    overlay.answering = true;
    EXPECT_EQ(kTaken, post("s3", "x1", "k1", {{"a.jpg", picture, false}, {"b.jpg", picture, false}}));
    const std::string folder = Utils::WideToUtf8(StudentFolder()) + "\\7001\\s3\\x1\\1k1j1\\";
    EXPECT_EQ(std::vector<std::string>{"s3 " + folder + "a.jpg;" + folder + "b.jpg k1 x1"}, overlay.submitted);
    // Not for another exercise, nor a post whose pictures were all refused.
    EXPECT_EQ(kRefused, post("s4", "x2", "k1", {{"a.jpg", picture, false}}));
    EXPECT_EQ(kRefused, post("s5", "x1", "k1", {{"..\\a.jpg", picture, false}}));
    EXPECT_EQ(1u, overlay.submitted.size());
}

// A phone's written answer is final ("0" loses it): one posted while the class's students are still
// loading waits for them instead of being refused as a stranger's, and is taken once; a stranger's post
// after they are loaded is refused at once.
TEST_F(RouterRoutes, WrittenAnswerPostedWhileTheClassStudentsLoadWaitsForThemAndIsTakenOnce)
{
    auto course = std::make_shared<CourseInfo>();
    course->id = "k1";
    course->jieid = "j1";
    m_controller->SetCurCourse(course);
    ShowResource();
    m_controller->m_curRes->isOpenQuestion = true;
    m_open.window->exercise = true;
    ShellTest::FakeOverlay& overlay = m_open.window->overlay;
    overlay.answering = true;
    const std::string picture(3000, '\x89');
    auto post = [&](const char* uid) {
        return Post("wdtda",
                    {{"xsbjid", kClass},
                     {"uid", uid},
                     {"xtid", "x1"},
                     {"kcid", "k1"},
                     {"sksylx", "1"},
                     {"a.jpg", picture, false}});
    };
    // The class chosen again: its students are to be loaded, and their load ends well after the post came.
    m_controller->ClearClassStudents();
    m_controller->m_studentsLoaded = 0;
    m_controller->m_studentsLoadEnded = false;
    RunOnUiThreadAfter(300, [&] { m_controller->LoadClassStudents(); });

    EXPECT_EQ(kTaken, post("s3"));
    const std::string folder = Utils::WideToUtf8(StudentFolder()) + "\\7001\\s3\\x1\\1k1j1\\";
    EXPECT_EQ(std::vector<std::string>{"s3 " + folder + "a.jpg k1 x1"}, overlay.submitted);
    EXPECT_EQ(std::vector<std::wstring>{L"7001\\s3\\x1\\1k1j1\\a.jpg"}, FilesBelow(StudentFolder()));

    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(kRefused, post("s61"));
    EXPECT_LT(GetTickCount64() - start, RequestRouter::kStudentsWaitMs / 2) << "the class is loaded";
    EXPECT_EQ(1u, overlay.submitted.size());
}

TEST_F(RouterRoutes, ProjectedPhotosFromTheTeacherOnlyInTheirNamedOrder)
{
    const std::string photo = "JPEG";
    EXPECT_EQ(kRefused,
              Post("project", {{"xsbjid", kClass}, {"uid", "s1"}, {"img_files", "a.jpg"}, {"a.jpg", photo, false}}));
    bool fresh = false;
    EXPECT_TRUE(m_controller->TakeProjectionList(fresh).empty());

    std::vector<TestPart> many = {{"xsbjid", kClass}, {"uid", kTeacher}};
    for (int i = 0; i < 33; ++i)
        many.push_back({"p" + std::to_string(i) + ".jpg", photo, false});
    EXPECT_EQ(kRefused, Post("project", many));
    EXPECT_TRUE(m_controller->TakeProjectionList(fresh).empty());

    // Kept, in the named order, but not shown without an overlay window in front.
    EXPECT_EQ(kRefused,
              Post("project",
                   {{"xsbjid", kClass},
                    {"uid", kTeacher},
                    {"img_files", "b.jpg|a.jpg"},
                    {"a.jpg", photo, false},
                    {"b.jpg", photo, false}}));
    const std::vector<std::wstring> images = m_controller->TakeProjectionList(fresh);
    EXPECT_TRUE(fresh);
    const std::wstring folder = GetPicCacheFolder(kClass, kTeacher);
    EXPECT_EQ((std::vector<std::wstring>{folder + L"b.jpg", folder + L"a.jpg"}), images);

    // The overlay in front is told to show them.
    ShowResource();
    MessageNote note;
    m_open.window->overlay.hwnd = note.Hwnd();
    EXPECT_EQ(
        kTaken,
        Post("project", {{"xsbjid", kClass}, {"uid", kTeacher}, {"img_files", "a.jpg"}, {"a.jpg", photo, false}}));
    EXPECT_EQ(std::vector<UINT>{UWM_HTTP_PROJECT}, note.messages);
    EXPECT_EQ(std::vector<std::wstring>{folder + L"a.jpg"}, m_controller->TakeProjectionList(fresh));
    EXPECT_TRUE(fresh);
    m_open.window->overlay.hwnd = nullptr;
}

} // namespace
