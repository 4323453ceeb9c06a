// The remote's window and tab actions over the router: the reply bytes, and what the controller's
// neighbours (recording stand-ins) were asked once the UI thread handled the posted messages. Windows
// and tabs are reached on the UI thread only, which the recorded threads show.

#include "tests/classroomserver/RouterFixture.h"

#include "foundation/OwnedMessage.h"
#include "shell/AppMessages.h"

#include <algorithm>

namespace {

using namespace RouterTest;

CourseResPtr Resource(const char* zyid, const char* kcid, int order)
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = zyid;
    res->kcid = kcid;
    res->order = order;
    res->groupKind = "1";
    return res;
}

std::shared_ptr<CourseInfo> Lesson(const char* id, const char* title)
{
    auto course = std::make_shared<CourseInfo>();
    course->lx = "1";
    course->id = id;
    course->title = title;
    course->bjid = kClass;
    course->uid = kTeacher;
    course->jieid = "j1";
    course->ksname = "ks";
    course->dyname = "dy";
    course->bbname = "bb";
    course->jiename = "jie";
    return course;
}

class RemoteWindowActions : public RouterFixture {
protected:
    void SetUp() override
    {
        RouterFixture::SetUp();
        // Lesson k1's tab walks r1, r2, r3 and shows r2 in front; lesson k2's tab has no resource yet.
        auto tab = std::make_unique<ShellTest::FakeTab>();
        tab->resources = {Resource("r1", "k1", 1), Resource("r2", "k1", 2), Resource("r3", "k1", 3)};
        tab->resources[0]->title = L"\x7B2C\x4E00"; // 第一
        tab->resources[0]->zyqf = "2";
        tab->resources[0]->ytlx = "3";
        tab->resources[0]->content = "c\"1";
        tab->resources[2]->correct = 7;
        tab->resources[2]->submitted = 9;
        tab->resources[2]->marked = 2;
        tab->resources[2]->isOpenQuestion = true;
        tab->current = tab->resources[1];
        tab->course = Lesson("k1", "one");
        m_tabK1 = tab.get();
        m_lesson->tabs["k1"] = std::move(tab);
        auto empty = std::make_unique<ShellTest::FakeTab>();
        empty->course = Lesson("k2", "two");
        m_tabK2 = empty.get();
        m_lesson->tabs["k2"] = std::move(empty);
        StoreLessons("2024-03-15", {Lesson("k1", "one"), Lesson("k2", "two")});
        SendMessageW(m_controller->GetHwnd(), UWM_COURSE_DATE_CHANGED, 0, 0);
        m_controller->m_openedTabs = {m_tabK1, m_tabK2};
        m_controller->m_curRes = m_tabK1->current;
        m_open.window->overlay.hwnd = m_note.Hwnd();
    }

    // An "interact" action, a second after the last one so that no rate limit applies; the messages it
    // posted are handled before the reply is returned.
    std::string Act(const char* name, QueryMap query = {})
    {
        m_now += 1000;
        query["classid"] = kClass;
        query["cmdname"] = name;
        const std::string reply = Get("interact", query);
        ShellTest::PumpFor([] { return true; }, 0);
        return reply;
    }

    bool AllStepsOnThisThread() const
    {
        const DWORD self = GetCurrentThreadId();
        return std::all_of(m_open.stepThreads.begin(), m_open.stepThreads.end(),
                           [self](DWORD thread) { return thread == self; });
    }

    MessageNote m_note;
    ShellTest::FakeTab* m_tabK1 = nullptr;
    ShellTest::FakeTab* m_tabK2 = nullptr;
};

TEST_F(RemoteWindowActions, EachActionAnswersAndTheUiThreadDoesWhatItAsked)
{
    const std::string r1 = "\"id\":\"r1\",\"kcid\":\"k1\",\"type\":\"1\",\"zyqf\":\"2\",\"ytlx\":\"3\","
                           "\"title\":\"\xE7\xAC\xAC\xE4\xB8\x80\",\"content\":\"c\\\"1\",\"correct_answers\":\"-1\","
                           "\"total_answers\":\"0\",\"total_flags\":\"0\",\"wendt\":\"0\"";
    const std::string r3 = "\"id\":\"r3\",\"kcid\":\"k1\",\"type\":\"1\",\"zyqf\":\"\",\"ytlx\":\"\",\"title\":\"\","
                           "\"content\":\"\",\"correct_answers\":\"7\",\"total_answers\":\"9\",\"total_flags\":\"2\","
                           "\"wendt\":\"1\"";
    auto tabItem = [](const char* kcid, const char* title) {
        return std::string("{\"bjid\":\"7001\",\"title\":\"") + title + "\",\"jieid\":\"j1\",\"kcid\":\"" + kcid +
            "\",\"ksname\":\"ks\",\"kclx\":\"1\",\"dyname\":\"dy\",\"bbname\":\"bb\",\"jiename\":\"jie\"}";
    };
    const struct Case {
        const char* name;
        QueryMap query;
        std::string reply;
        std::vector<std::string> steps;
        std::vector<UINT> overlayMessages;
    } cases[] = {
        {"open", {{"kcid", "Exercise_Group"}, {"order", "2"}}, kTaken, {"at 2 group"}, {}},
        {"open", {{"kcid", "Exercise_Group"}}, kTaken, {"at 0 group"}, {}},
        {"tabctrl",
         {{"action", "restore"}, {"kcid", "k1"}},
         "{\"info\":[{\"type\":\"1\",\"id\":\"r2\",\"kcid\":\"k1\",\"title\":\"\",\"filetype\":\"\",\"order\":\"2\","
         "\"zyqf\":\"\",\"sksylx\":\"\",\"wdt\":\"0\",\"content\":\"\"}],\"status\":\"1\"}",
         {"tab restore k1"},
         {}},
        {"tabctrl", {{"action", "restore"}, {"kcid", "k2"}}, "{\"info\":[],\"status\":\"1\"}", {"tab restore k2"}, {}},
        {"tabctrl", {{"action", "restore"}, {"kcid", "k9"}}, kTaken, {"tab restore k9"}, {}},
        {"tabctrl", {{"action", "shrink"}, {"kcid", "k1"}}, kTaken, {"tab shrink k1"}, {}},
        {"tabctrl", {}, kTaken, {"tab - -"}, {}},
        {"close", {{"kcid", "k1"}}, kTaken, {"close tab"}, {}},
        {"close", {{"kcid", "k9"}}, kRefused, {}, {}},
        {"close", {}, kRefused, {}, {}},
        {"minimize", {}, kTaken, {}, {}},
        {"navigate", {{"prev", "1"}}, "{\"data\":{" + r1 + "},\"status\":\"1\"}", {"previous"}, {}},
        {"navigate", {{"prev", "0"}}, "{\"data\":{" + r3 + "},\"status\":\"1\"}", {}, {}},
        {"showhide", {}, kTaken, {}, {UWM_TOGGLE_TOOLBARS}},
        {"tablist",
         {},
         "{\"datalist\":[" + tabItem("k1", "one") + "," + tabItem("k2", "two") + "],\"status\":\"1\"}",
         {},
         {}},
        {"getdate", {}, "{\"datalist\":{\"date\":\"2024-03-15\"},\"status\":\"1\"}", {}, {}},
    };
    for (const Case& c : cases) {
        m_open.steps.clear();
        m_open.stepThreads.clear();
        m_open.opened.clear();
        m_note.messages.clear();
        const int hidden = m_open.window->hidden;
        EXPECT_EQ(c.reply, Act(c.name, c.query)) << c.name;
        EXPECT_EQ(c.steps, m_open.steps) << c.name;
        EXPECT_TRUE(AllStepsOnThisThread()) << c.name;
        EXPECT_EQ(c.overlayMessages, m_note.messages) << c.name;
        EXPECT_EQ(std::string(c.name) == "minimize" ? hidden + 1 : hidden, m_open.window->hidden) << c.name;
        // The next resource is opened by the controller itself.
        const bool next = std::string(c.name) == "navigate" && c.query.at("prev") == "0";
        ASSERT_EQ(next ? 1u : 0u, m_open.opened.size()) << c.name;
        if (next)
            EXPECT_EQ("r3", m_open.opened[0]->zyid);
    }
}

// The resource opens by its lesson and id: the order the remote read may be of rows since rebuilt.
TEST_F(RemoteWindowActions, OpenOnAnotherDayMovesTheLessonWindowThenOpensById)
{
    StoreLessons("2024-03-18", {Lesson("k3", "three")});
    ClassResInfo attached;
    attached.id = "k3";
    attached.uid = kTeacher;
    ASSERT_TRUE(m_store->ReplaceClassRes(attached, {}, {}));
    CourseResInfo row = *Resource("z3", "k3", 4);
    m_lesson->rows = {row};

    const QueryMap open = {{"date", "2024-3-18"}, {"kcid", "k3"}, {"zyid", "z3"}, {"order", "7"}};
    EXPECT_EQ(kTaken, Act("open", open));
    EXPECT_EQ((std::vector<std::string>{"date 2024-03-18", "course k3"}), m_lesson->calls);
    EXPECT_EQ("k3", m_controller->GetCurCourseId());
    EXPECT_EQ(std::vector<std::string>(), m_open.steps);
    ASSERT_EQ(1u, m_open.opened.size());
    EXPECT_EQ("z3", m_open.opened[0]->zyid);
    m_open.opened.clear();

    // A resource the lesson lacks, and a lesson the day lacks: nothing opens and no lesson is chosen.
    m_lesson->calls.clear();
    m_open.steps.clear();
    EXPECT_EQ(kRefused, Act("open", {{"date", "2024-03-18"}, {"kcid", "k3"}, {"zyid", "z9"}, {"order", "4"}}));
    EXPECT_EQ(kRefused, Act("open", {{"date", "2024-03-18"}, {"kcid", "k1"}, {"zyid", "z3"}, {"order", "4"}}));
    EXPECT_EQ(std::vector<std::string>(), m_lesson->calls);
    EXPECT_EQ("k3", m_controller->GetCurCourseId());
    EXPECT_EQ(std::vector<std::string>(), m_open.steps);
    EXPECT_TRUE(m_open.opened.empty());

    // Two opens 400 ms apart: the second is too soon and opens nothing.
    m_now += 1000;
    EXPECT_EQ(kTaken, Get("interact", {{"classid", kClass}, {"cmdname", "open"}, {"kcid", "Exercise_Group"}}));
    m_now += 400;
    EXPECT_EQ(kTooFrequent, Get("interact", {{"classid", kClass}, {"cmdname", "open"}, {"kcid", "Exercise_Group"}}));
    ShellTest::PumpFor([] { return true; }, 0);
    EXPECT_EQ(std::vector<std::string>{"at 0 group"}, m_open.steps);
}

TEST_F(RemoteWindowActions, NavigateIsRefusedWhileStudentsAnswerAndAtTheEndsOfTheTab)
{
    const struct {
        const char* what;
        const char* prev;
        int current;
        bool answering;
        bool exerciseWindow;
        bool buttonEnabled;
        bool noWindow;
        const char* reply;
    } cases[] = {
        {"prev 2", "2", 1, false, false, true, false, kFailed},
        {"prev empty", "", 1, false, false, true, false, kFailed},
        {"prev 01", "01", 1, false, false, true, false, kFailed},
        {"answering", "0", 1, true, true, true, false, kRefused},
        {"answering, no window", "0", 1, true, true, true, true, kFailed},
        {"last resource", "0", 2, false, false, true, false, kRefused},
        {"first resource", "1", 0, false, false, true, false, kRefused},
        {"button disabled", "0", 1, false, false, false, false, kRefused},
        {"no window", "1", 1, false, false, true, true, kFailed},
        {"answering elsewhere than an exercise", "0", 1, true, false, true, false, nullptr},
    };
    for (const auto& c : cases) {
        m_open.steps.clear();
        m_open.opened.clear();
        m_controller->m_curRes = m_tabK1->resources[c.current];
        m_open.window->overlay.answering = c.answering;
        m_open.window->exercise = c.exerciseWindow;
        m_open.window->overlay.nextEnabled = c.buttonEnabled;
        m_open.window->overlay.previousEnabled = c.buttonEnabled;
        m_open.noWindow = c.noWindow;
        const std::string reply = Act("navigate", {{"prev", c.prev}});
        if (!c.reply) {
            EXPECT_EQ(0u, reply.find("{\"data\":{\"id\":\"r3\"")) << c.what << ": " << reply;
            continue;
        }
        EXPECT_EQ(c.reply, reply) << c.what;
        EXPECT_EQ(std::vector<std::string>(), m_open.steps) << c.what;
        EXPECT_TRUE(m_open.opened.empty()) << c.what;
    }
}

TEST_F(RemoteWindowActions, TabListFollowsTheOpenedTabsUntilAllAreClosed)
{
    // A tab without a lesson record lists nothing but still counts as opened.
    m_tabK2->course.reset();
    EXPECT_EQ(0u, Act("tablist").find("{\"datalist\":[{\"bjid\":\"7001\",\"title\":\"one\","));
    EXPECT_NE(std::string::npos, Act("tablist").find("\"jiename\":\"jie\"}],\"status\":\"1\"}"));

    EXPECT_EQ(kTaken, Act("tabctrl", {{"action", "close"}, {"kcid", "k1"}}));
    EXPECT_EQ(std::vector<CourseTab*>{m_tabK2}, m_controller->GetOpenedTabs());
    EXPECT_EQ("{\"datalist\":[],\"status\":\"1\"}", Act("tablist"));
    // A word other than close, and a lesson without a tab, leave the list as it is.
    EXPECT_EQ(kTaken, Act("tabctrl", {{"action", "Close"}, {"kcid", "k2"}}));
    EXPECT_EQ(kTaken, Act("tabctrl", {{"action", "close"}, {"kcid", "k2/../k2"}}));
    EXPECT_EQ(std::vector<CourseTab*>{m_tabK2}, m_controller->GetOpenedTabs());
    EXPECT_EQ(kTaken, Act("tabctrl", {{"action", "close"}, {"kcid", "k2"}}));
    EXPECT_EQ(kRefused, Act("tablist"));
}

TEST_F(RemoteWindowActions, WithoutALessonWindowTheDateIsEmpty)
{
    std::unique_ptr<LessonWindow> lesson = std::move(m_controller->m_courseDlg);
    m_controller->PublishClassroomView();
    std::string date;
    std::string closed;
    QueryMap none;
    QueryMap k1 = {{"kcid", "k1"}};
    EXPECT_TRUE(RunOffUiThread([&] {
        RequestRouter::OnActGetDate(*m_router, none, date);
        RequestRouter::OnActClose(*m_router, k1, closed);
    }));
    EXPECT_EQ("{\"datalist\":{\"date\":\"\"},\"status\":\"0\"}", date);
    EXPECT_EQ(kRefused, closed);
    EXPECT_EQ(std::vector<std::string>(), m_open.steps);
    m_controller->m_courseDlg = std::move(lesson);
}

// The remote's reads come from what the UI thread published: a UI thread busy for seconds (a long
// lesson's rows built, a slow viewer opened) leaves them answered at once with what it showed, not
// refused after a wait for it.
TEST_F(RemoteWindowActions, ReadsAnswerAtOnceWhileTheUiThreadIsBusy)
{
    ClassResInfo attached;
    attached.id = "k1";
    attached.uid = kTeacher;
    ASSERT_TRUE(m_store->ReplaceClassRes(attached, {}, {}));
    m_lesson->rows = {*Resource("z1", "k1", 1), *Resource("z2", "k1", 2)};
    const QueryMap shownLesson = {{"classid", kClass}, {"kcid", "k1"}, {"date", "2024-03-15"}};
    const struct {
        const char* path;
        QueryMap query;
    } cases[] = {
        {"interact", {{"classid", kClass}, {"cmdname", "getdate"}}},
        {"interact", {{"classid", kClass}, {"cmdname", "tablist"}}},
        {"kcdetail", shownLesson},
    };
    for (const auto& c : cases) {
        const std::string what = c.path + std::string(" ") + (c.query.count("cmdname") ? c.query.at("cmdname") : "");
        m_now += 1000;
        // Asked once with the UI thread free, which also shows the lesson asked for.
        const std::string idle = Get(c.path, c.query);
        const std::string listed = "\"status\":\"1\"}";
        EXPECT_TRUE(idle.size() > listed.size() &&
                    idle.compare(idle.size() - listed.size(), listed.size(), listed) == 0)
            << what << ": " << idle;
        m_now += 1000;
        QueryMap query = c.query;
        std::string busy;
        const BusyRun run = RunWhileUiBusy([&] { m_router->DispatchGet(c.path, query, busy); }, 30000);
        EXPECT_EQ(idle, busy) << what;
        // Answered while the UI thread was still held: the route did not wait for it.
        EXPECT_TRUE(run.endedWhileBusy) << what;
    }
    EXPECT_EQ(std::vector<std::string>{"course k1"}, m_lesson->calls) << "the lesson was chosen once";
}

TEST_F(RemoteWindowActions, HostileQueriesAreRefusedAndOpenNothing)
{
    m_lesson->rows = {*Resource("z1", "k1", 1)};
    const QueryMap lesson = {{"date", "2024-03-15"}, {"kcid", "k1"}, {"zyid", "z1"}};
    auto with = [&lesson](const char* key, const char* value) {
        QueryMap query = lesson;
        query[key] = value;
        return query;
    };
    const struct {
        const char* name;
        QueryMap query;
    } cases[] = {
        {"open", with("order", "-1")},
        {"open", with("order", "4294967297")},
        {"open", with("order", "99999999999999999999999")},
        {"open", with("order", "1e3")},
        {"open", with("order", "")},
        {"open", {{"kcid", "Exercise_Group"}, {"order", "-2"}}},
        {"open", with("kcid", "")},
        {"open", with("kcid", "..\\k1")},
        {"open", with("zyid", "")},
        {"open", with("date", "")},
        {"open", with("date", "2024-02-30")},
        {"open", with("date", "2024-03-15/../..")},
        {"close", {{"kcid", "..\\k1"}}},
        {"close", {{"kcid", "K1"}}},
    };
    // Each case differs from this accepted open in one key only.
    EXPECT_EQ(kTaken, Act("open", with("order", "1")));
    ASSERT_EQ(1u, m_open.opened.size());
    EXPECT_EQ("z1", m_open.opened[0]->zyid);
    m_open.opened.clear();
    m_lesson->calls.clear();
    for (const auto& c : cases) {
        std::string keys;
        for (const auto& entry : c.query)
            keys += entry.first + "=" + entry.second + " ";
        EXPECT_EQ(kRefused, Act(c.name, c.query)) << c.name << " " << keys;
    }
    EXPECT_EQ(std::vector<std::string>(), m_open.steps);
    EXPECT_TRUE(m_open.opened.empty());
    EXPECT_EQ(std::vector<std::string>(), m_lesson->calls) << "the lesson shown is not chosen again";

    // A posted open whose order is no count opens nothing on the UI thread either.
    for (const char* order : {"-5", "4294967297", "x"}) {
        auto query = std::make_unique<QueryMap>(QueryMap{{"order", order}});
        ASSERT_TRUE(Utils::PostOwned(m_controller->GetHwnd(), UWM_HTTP_OPEN_RESOURCE, 1, std::move(query)));
    }
    ShellTest::PumpFor([] { return true; }, 0);
    EXPECT_EQ(std::vector<std::string>(), m_open.steps);
}

// A UI thread busy for longer than the server waits (a loaded classroom PC) takes the remote's actions
// when it gets to them: the open of a listed resource and the close of an opened tab are answered "1" at
// once and done then; a close the view cannot promise is answered "0" and never done.
TEST_F(RemoteWindowActions, ActionsTheBusyUiThreadTakesLateAreDoneThenAsAnswered)
{
    ClassResInfo attached;
    attached.id = "k1";
    attached.uid = kTeacher;
    ASSERT_TRUE(m_store->ReplaceClassRes(attached, {}, {}));
    m_lesson->rows = {*Resource("z1", "k1", 1)};
    const QueryMap open = {{"date", "2024-03-15"}, {"kcid", "k1"}, {"zyid", "z1"}, {"order", "1"}};
    // Asked once with the UI thread free, which also shows the lesson.
    ASSERT_EQ(kTaken, Act("open", open));
    m_open.opened.clear();
    const struct {
        const char* name;
        QueryMap query;
        const char* reply;
        size_t opened;
        std::vector<std::string> steps;
    } cases[] = {
        {"open", open, kTaken, 1, {}},
        {"close", {{"kcid", "k1"}}, kTaken, 0, {"close tab"}},
        {"close", {{"kcid", "k9"}}, kRefused, 0, {}},
    };
    for (const auto& c : cases) {
        m_open.steps.clear();
        m_open.opened.clear();
        m_now += 1000;
        QueryMap query = c.query;
        query["classid"] = kClass;
        query["cmdname"] = c.name;
        std::string reply;
        const BusyRun run =
            RunWhileUiBusy([&] { m_router->DispatchGet("interact", query, reply); }, CMainWnd::kServerUiCallMs * 10);
        EXPECT_TRUE(run.endedWhileBusy) << c.name;
        EXPECT_EQ(c.reply, reply) << c.name;
        ShellTest::PumpFor([] { return false; }, 200);
        EXPECT_EQ(c.opened, m_open.opened.size()) << c.name;
        EXPECT_EQ(c.steps, m_open.steps) << c.name;
        EXPECT_TRUE(AllStepsOnThisThread()) << c.name;
    }
}

} // namespace
