// The remote's activity actions behind the router: which control of the overlay in front each query
// asks for (the overlay is a recording stand-in), what the reply says, and the queries that must ask
// for nothing.

#include "tests/classroomserver/RouterFixture.h"

#include "datastore/CourseResInfo.h"

namespace {

using namespace RouterTest;
using Control = ResourceOverlay::RemoteControl;

const char kDone[] = "{\"status\":\"1\"}";
const char kNotDone[] = "{\"status\":\"0\"}";
// "非交互环境模式！" in the teacher's ANSI code page (936 here), before the status.
const char kNoInteraction[] =
    "{\"msg\":\"\xB7\xC7\xBD\xBB\xBB\xA5\xBB\xB7\xBE\xB3\xC4\xA3\xCA\xBD\xA3\xA1\",\"status\":\"0\"}";

class RemoteActivityActions : public RouterFixture {
protected:
    void SetUp() override
    {
        RouterFixture::SetUp();
        ShowResource();
    }
    // The overlay's window, shown as the teacher sees it or hidden behind the lesson window; the stand-in
    // has none unless a test gives it one.
    void ShowOverlay(bool shown = true)
    {
        m_overlayWindow = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | (shown ? WS_VISIBLE : 0), 0, 0, 10, 10, nullptr,
                                          nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_overlayWindow);
        Overlay().hwnd = m_overlayWindow;
    }
    void TearDown() override
    {
        Overlay().hwnd = nullptr;
        if (m_overlayWindow)
            DestroyWindow(m_overlayWindow);
        RouterFixture::TearDown();
    }
    ShellTest::FakeOverlay& Overlay() { return m_open.window->overlay; }
    // One action of the route "interact" from the class's phone, past every earlier request's clock.
    std::string Act(const std::string& name, QueryMap query = {})
    {
        m_now += 1000;
        return ActNow(name, std::move(query));
    }
    std::string ActNow(const std::string& name, QueryMap query)
    {
        query["cmdname"] = name;
        query.insert({"classid", kClass});
        return Get("interact", std::move(query));
    }
    // The exercise in front: `zyid` of the lesson's own exercises unless told otherwise.
    void ShowExercise(const std::string& zyid, const std::string& groupKind = "1", const std::string& zyqf = "2")
    {
        m_controller->m_curRes->zyid = zyid;
        m_controller->m_curRes->groupKind = groupKind;
        m_controller->m_curRes->zyqf = zyqf;
    }

    HWND m_overlayWindow = nullptr;
};

struct ControlCase {
    const char* name;
    const char* action; // null: no "action" at all
    Control control;
    bool shownOnly; // needs an overlay the teacher sees
};

const ControlCase kControlCases[] = {
    {"racectrl", "start", Control::kRaceStartStop, true},     {"racectrl", "open", Control::kRaceButton, true},
    {"racectrl", "stop", Control::kRaceClose, true},          {"racectrl", nullptr, Control::kRaceClose, true},
    {"randomctrl", "start", Control::kRandomStartStop, true}, {"randomctrl", "open", Control::kRandomButton, true},
    {"randomctrl", "close", Control::kRandomClose, true},     {"showstat", "switch", Control::kStatistic, true},
    {"showchart", "switch", Control::kAnswerChart, true},     {"showdetail", "switch", Control::kAnswerResult, true},
    {"a_wdtxsda", "switch", Control::kStudentAnswers, false}, {"b_wdtzqda", "switch", Control::kWdtZqda, false},
    {"c_wdtdajx", "switch", Control::kWdtDajx, false},        {"ansstate", nullptr, Control::kAnswerState, false},
};

QueryMap ActionQuery(const char* action)
{
    return action ? QueryMap{{"action", action}} : QueryMap{};
}

TEST_F(RemoteActivityActions, EachActionAsksTheOverlayInFrontForItsOwnControlAndRepliesWhatItAnswered)
{
    ShowOverlay();
    for (const bool takes : {true, false}) {
        for (const ControlCase& c : kControlCases) {
            ShellTest::FakeOverlay& overlay = Overlay();
            overlay.controls.clear();
            overlay.controlsTake = takes;
            const std::string label = std::string(c.name) + " " + (c.action ? c.action : "(none)");
            EXPECT_EQ(takes ? kDone : kNotDone, Act(c.name, ActionQuery(c.action))) << label;
            EXPECT_EQ(std::vector<Control>{c.control}, overlay.controls) << label;
        }
    }
}

TEST_F(RemoteActivityActions, TheFirstFiveNeedAShownOverlayTheOthersOnlyAnOverlay)
{
    // Hidden behind the lesson window, then no window in front at all.
    ShowOverlay(false);
    for (const bool noWindow : {false, true}) {
        m_open.noWindow = noWindow;
        for (const ControlCase& c : kControlCases) {
            ShellTest::FakeOverlay& overlay = Overlay();
            overlay.controls.clear();
            const std::string reply = Act(c.name, ActionQuery(c.action));
            const std::string label = std::string(c.name) + (noWindow ? " without a window" : " hidden");
            if (c.shownOnly) {
                EXPECT_EQ(kNoInteraction, reply) << label;
                EXPECT_TRUE(overlay.controls.empty()) << label;
            } else if (noWindow) {
                EXPECT_EQ(kNotDone, reply) << label;
                EXPECT_TRUE(overlay.controls.empty()) << label;
            } else {
                // The open question's popups and the answer state go by the overlay, seen or not.
                EXPECT_EQ(kDone, reply) << label;
                EXPECT_EQ(std::vector<Control>{c.control}, overlay.controls) << label;
            }
        }
    }
}

TEST_F(RemoteActivityActions, TheSwitchActionsTakeOnlyTheWordSwitch)
{
    ShowOverlay();
    const char* const names[] = {"showstat", "showchart", "showdetail", "a_wdtxsda", "b_wdtzqda", "c_wdtdajx"};
    const char* const words[] = {"open", "Switch", "switch ", "", "start"};
    for (const char* name : names) {
        for (const char* word : words)
            EXPECT_EQ(kNotDone, Act(name, {{"action", word}})) << name << " '" << word << "'";
        EXPECT_EQ(kNotDone, Act(name)) << name << " without action";
    }
    EXPECT_TRUE(Overlay().controls.empty());
}

TEST_F(RemoteActivityActions, AStudentsOpenAnswerIsShownOrMarkedOnlyForAClassStudentAndAMarkOfZeroOrOne)
{
    const struct {
        const char* name;
        const char* xsid;
        const char* flag; // null: none sent
        const char* asked; // null: the overlay is asked nothing
    } cases[] = {
        {"d_wdtdanr", "s1", nullptr, "show s1"},  {"d_wdtdanr", "s60", "7", "show s60"},
        {"d_wdtdanr", "s61", nullptr, nullptr},   {"d_wdtdanr", "", nullptr, nullptr},
        {"d_wdtdanr", "../s1", nullptr, nullptr}, {"e_wdtflag", "s2", "1", "flag s2 1"},
        {"e_wdtflag", "s2", "0", "flag s2 0"},    {"e_wdtflag", "s2", "2", nullptr},
        {"e_wdtflag", "s2", "", nullptr},         {"e_wdtflag", "s2", nullptr, nullptr},
        {"e_wdtflag", "s2", "01", nullptr},       {"e_wdtflag", "s2", "1\",\"x\":\"", nullptr},
        {"e_wdtflag", "t1", "1", nullptr},        {"e_wdtflag", kTeacher, "1", nullptr},
    };
    for (const bool takes : {true, false}) {
        for (const auto& c : cases) {
            ShellTest::FakeOverlay& overlay = Overlay();
            overlay.asked.clear();
            overlay.controlsTake = takes;
            QueryMap query{{"xsid", c.xsid}};
            if (c.flag)
                query["flag"] = c.flag;
            // Neither has a clock of its own: asked at once, one after the other.
            const std::string reply = ActNow(c.name, query);
            const std::string label = std::string(c.name) + " " + c.xsid + " " + (c.flag ? c.flag : "(none)");
            EXPECT_EQ(c.asked && takes ? kDone : kNotDone, reply) << label;
            EXPECT_EQ(c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}, overlay.asked) << label;
        }
    }
    // Without a window in front there is no one to show it to.
    m_open.noWindow = true;
    Overlay().controlsTake = true;
    EXPECT_EQ(kNotDone, Act("d_wdtdanr", {{"xsid", "s1"}}));
    EXPECT_EQ(kNotDone, Act("e_wdtflag", {{"xsid", "s1"}, {"flag", "1"}}));
}

TEST_F(RemoteActivityActions, EachActionKeepsItsOwnClock)
{
    ShowOverlay();
    EXPECT_EQ(kDone, Act("racectrl", {{"action", "open"}}));
    m_now += 299;
    EXPECT_EQ(kTooFrequent, ActNow("racectrl", {{"action", "open"}}));
    EXPECT_EQ(kDone, ActNow("randomctrl", {{"action", "open"}}));
    EXPECT_EQ(kDone, ActNow("showstat", {{"action", "switch"}}));
    EXPECT_EQ(kDone, ActNow("ansstate", {}));
    m_now += 1;
    EXPECT_EQ(kDone, ActNow("racectrl", {{"action", "open"}}));
    EXPECT_EQ(kTooFrequent, ActNow("ansstate", {}));
    EXPECT_EQ((std::vector<Control>{Control::kRaceButton, Control::kRandomButton, Control::kStatistic,
                                    Control::kAnswerState, Control::kRaceButton}),
              Overlay().controls);
}

TEST_F(RemoteActivityActions, TheAnsweringStateRunsFromAnotherClassesPhoneToTheGroupsResultPage)
{
    const struct {
        const char* label;
        QueryMap query;
        bool window;
        const char* zyid;
        const char* groupKind;
        const char* zyqf;
        int overlayState;
        const char* reply;
        const char* asked; // the overlay's question, null when it is not asked
    } cases[] = {
        {"the teacher's phone names another class for a student",
         {{"stu", "1"}, {"uid", kTeacher}, {"classid", "7002"}},
         true,
         "x1",
         "1",
         "2",
         1,
         "{\"status\":\"-2\"}",
         nullptr},
        {"no window in front", {}, false, "x1", "1", "2", 1, "{\"status\":\"-1\"}", nullptr},
        {"a material", {}, true, "m1", "1", "1", 1, "{\"status\":\"0\"}", nullptr},
        {"another group's exercise", {}, true, "x1", "2", "2", 1, "{\"status\":\"0\"}", nullptr},
        {"no run shown", {}, true, "x1", "1", "2", 2, "{\"status\":\"2\"}", "state"},
        {"collecting", {}, true, "x1", "1", "2", 1, "{\"status\":\"1\"}", "state"},
        {"a run may start", {{"stu", "1"}}, true, "x1", "1", "2", 0, "{\"status\":\"0\"}", "state"},
        {"the exercise group",
         {{"stu", "0"}, {"classid", "7002"}, {"uid", kTeacher}},
         true,
         "",
         "1",
         "2",
         2,
         "{\"status\":\"2\"}",
         "state group"},
    };
    for (const auto& c : cases) {
        m_open.noWindow = !c.window;
        ShowExercise(*c.zyid ? c.zyid : GetXtGroupResId(), c.groupKind, c.zyqf);
        ShellTest::FakeOverlay& overlay = Overlay();
        overlay.asked.clear();
        overlay.answeringState = c.overlayState;
        EXPECT_EQ(c.reply, ActNow("dtstate", c.query)) << c.label;
        EXPECT_EQ(c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}, overlay.asked) << c.label;
    }
    // A student's phone of another class is turned away by the router's guard before the action.
    EXPECT_EQ("{\"status\":\"-1\"}", Get("interact", {{"cmdname", "dtstate"}, {"stu", "1"}, {"classid", "7002"}}));
}

} // namespace
