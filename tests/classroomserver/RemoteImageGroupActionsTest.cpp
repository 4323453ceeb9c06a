// The remote's photo, resource-list and exercise-group actions: what each posts to which window, what
// it answers, and that the group replies match the lesson window's group once it handled the change.

#include "tests/classroomserver/RouterFixture.h"

#include "foundation/OwnedMessage.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace RouterTest;

// Sends the remote's photo, resource-list and exercise-group commands and checks both the reply
// and the messages that reach the windows. A command is answered at once, while its effect on the
// lesson, group or overlay window waits in the message queue, so a test must pump before it looks
// at those windows. GroupLessonWindow plays the lesson window and changes its group as the
// messages arrive; MessageNote windows merely record what they get. Tests compare the list in a
// reply with the group the window ends up with, also while messages are still queued and while a
// second thread asks.
const char kZero[] = "{\"status\":\"0\"}";
const char kOne[] = "{\"status\":\"1\"}";
// "王老师的课" in UTF-8.
const char kLessonTitle[] = "\xE7\x8E\x8B\xE8\x80\x81\xE5\xB8\x88\xE7\x9A\x84\xE8\xAF\xBE";

// What a note window received: each message with its wParam.
std::vector<std::pair<UINT, INT_PTR>> Posts(const MessageNote& note)
{
    // The note keeps messages and wParams as two lists of equal length, where the same index means
    // the same message.
    std::vector<std::pair<UINT, INT_PTR>> posts;
    for (size_t i = 0; i < note.messages.size(); ++i)
        posts.push_back({note.messages[i], note.wParams[i]});
    return posts;
}

// Both lists are emptied together, since Posts pairs them by index.
void ClearPosts(MessageNote& note)
{
    note.messages.clear();
    note.wParams.clear();
}

// The lesson window's exercise group as the real one keeps it: the mode switch, a reset, an add that
// ignores an exercise already in the group and a remove of the first entry of that exercise and lesson.
class GroupLessonWindow : public ShownLessonWindow {
public:
    // Hands out copies of the records, so the caller's list does not change with later edits. An
    // empty lesson still counts as success, with an empty list.
    bool GetShownResources(std::vector<CourseResInfo>& shown) override
    {
        shown.clear();
        for (const CourseResPtr& res : lesson)
            shown.push_back(*res);
        return true;
    }
    // The list is a copy, but it points to the window's own records, so a change made to a record
    // in place shows through it.
    std::vector<CourseResPtr> GetXtGroupResList() override { return group; }
    bool IsXtGroupMode() override { return mode; }
    bool IsXtGroupOpened() override { return opened; }
    // Both ids must match exactly; otherwise the result is null, which the add handling below
    // relies on.
    CourseResPtr FindCourseRes(const std::string& kcid, const std::string& zyid) const override
    {
        for (const CourseResPtr& res : lesson) {
            if (res->kcid == kcid && res->zyid == zyid)
                return res;
        }
        return nullptr;
    }
    // The add rule, as far as these tests need it: an exercise that is not an open question.
    bool CanAddToXtGroup(const std::string& kcid, const std::string& zyid) override
    {
        // x3 of the test lesson fails here as an open question, and x9 because the lesson has no
        // such record.
        const CourseResPtr res = FindCourseRes(kcid, zyid);
        return res && res->zyqf == "2" && !res->isOpenQuestion;
    }
    std::shared_ptr<CourseInfo> GetCurCourse() const override { return course; }

    std::vector<CourseResPtr> lesson;
    std::vector<CourseResPtr> group;
    bool mode = false;
    // The group's window and tab are open.
    bool opened = false;
    std::shared_ptr<CourseInfo> course;
    // Every group message taken, and "title|category" of each added exercise.
    std::vector<UINT> received;
    std::vector<std::wstring> added;

protected:
    // Notes each group message in `received` before acting on it, so a test sees a message even if
    // it changed nothing. Other messages go on to the base window.
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case UWM_XTGROUP_PANEL_TOGGLE:
            received.push_back(message);
            // The message flips the mode instead of setting it, so a second one would undo the
            // first. The server must therefore not post it for an "open" when the mode is already
            // on.
            mode = !mode;
            return TRUE;
        case UWM_XTGROUP_RESET:
            received.push_back(message);
            group.clear();
            return TRUE;
        case UWM_XTGROUP_ADD: {
            received.push_back(message);
            // wParam 1 marks a change that came from the remote. It is counted before the group is
            // touched, and also when the add turns out to be a duplicate, so every such message
            // taken counts once.
            if (wParam == 1)
                CountRemoteGroupChange();
            // lParam carries an object that now belongs to this handler, so it is taken over
            // whether or not the add changes the group.
            const auto info = Utils::TakeOwned<XtGroupInfo>(lParam);
            added.push_back(std::wstring(info->courseTitle.c_str()) + L"|" + info->categoryName.c_str());
            // The server's copy names the exercise: the group takes the lesson's own record of it.
            const CourseResPtr own = wParam == 1 ? FindCourseRes(info->res->kcid, info->res->zyid) : info->res;
            // `own` is null when the lesson has no such exercise; then nothing is added, just as
            // for one already in the group.
            if (own && std::none_of(group.begin(), group.end(), [&](const CourseResPtr& res) {
                    return CourseResInfo::IsSameResource(*res, *own);
                }))
                group.push_back(own);
            return TRUE;
        }
        case UWM_XTGROUP_REMOVE: {
            received.push_back(message);
            // Counted before the search, so a remove that finds no entry counts as well.
            if (wParam == 1)
                CountRemoteGroupChange();
            const auto named = Utils::TakeOwned<Kcid_Xtid>(lParam);
            const auto row = std::find_if(group.begin(), group.end(), [&](const CourseResPtr& res) {
                // The second comparison finds an exercise that carries the group's pseudo lesson
                // id and keeps its real lesson in savedKcid.
                return res->zyid == named->xtid && (res->kcid == named->kcid || res->savedKcid == named->kcid);
            });
            // Removing an exercise that is not in the group does nothing, as x4 shows in the add
            // and remove test.
            if (row != group.end())
                group.erase(row);
            return TRUE;
        }
        default:
            return ShownLessonWindow::DialogProc(message, wParam, lParam);
        }
    }
};

// The exercise always belongs to lesson "k1". `openQuestion` decides whether CanAddToXtGroup lets
// it into the group.
CourseResPtr MakeExercise(const char* id, int order, bool openQuestion = false)
{
    auto res = std::make_shared<CourseResInfo>();
    res->zyid = id;
    res->kcid = "k1";
    res->zyqf = "2";
    res->groupKind = "1";
    res->order = order;
    res->isOpenQuestion = openQuestion;
    return res;
}

// The "resid" values of a reply's "datalist", in order.
std::vector<std::string> ListedIds(const std::string& reply)
{
    // Steps over the key and reads up to the next quote, so "resid":"x1" gives x1. A reply with an
    // empty "datalist" gives an empty list.
    std::vector<std::string> ids;
    const std::string key = "\"resid\":\"";
    for (size_t at = reply.find(key); at != std::string::npos; at = reply.find(key, at)) {
        at += key.size();
        ids.push_back(reply.substr(at, reply.find('"', at) - at));
    }
    return ids;
}

// Counts matches that do not overlap; `part` must not be empty, because its length moves the
// search on.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Gives the window's group in the same form as ListedIds gives the reply's, so the two can be
// compared directly, order included.
std::vector<std::string> Ids(const std::vector<CourseResPtr>& list)
{
    std::vector<std::string> ids;
    for (const CourseResPtr& res : list)
        ids.push_back(res->zyid);
    return ids;
}

class RemoteImageGroup : public RouterFixture {
protected:
    void SetUp() override
    {
        // The base has to run first: the steps below use its controller, store and window.
        RouterFixture::SetUp();
        auto lesson = std::make_unique<GroupLessonWindow>();
        // Both plain pointers are taken before the unique_ptr is moved away. The controller owns
        // the window from then on, so they hold only as long as it keeps this one.
        m_group = lesson.get();
        m_lesson = lesson.get();
        m_controller->m_courseDlg = std::move(lesson);
        m_group->SetOwner(m_controller.get());
        // The window must really exist, because the group commands reach it as posted messages.
        ASSERT_NE(nullptr, m_group->DoModeless(m_controller->GetHwnd()));
        m_group->course = std::make_shared<CourseInfo>();
        m_group->course->id = "k1";
        m_group->course->title = kLessonTitle;
        // x3 is the open question that may not join the group. The others may, and x1 is in it
        // from the start.
        m_group->lesson = {MakeExercise("x1", 1), MakeExercise("x2", 2), MakeExercise("x3", 3, true),
                           MakeExercise("x4", 4)};
        // The group shares the lesson's record of x1 and does not copy it.
        m_group->group = {m_group->lesson[0]};
        XTInfo stored;
        stored.id = "x1";
        stored.tg = "stem 1";
        stored.tx = "danxt";
        stored.title = "title 1";
        stored.dastr = "A";
        // Only x1 is stored, which is where its stem, type, title and answer in the group replies
        // come from.
        ASSERT_TRUE(m_store->SaveExercise(stored));
        // The overlay and the exercise window get the handles of two recording windows, so the
        // messages posted to each can be told apart.
        m_open.window->overlay.hwnd = m_overlay.Hwnd();
        m_open.window->hwnd = m_groupWindow.Hwnd();
        ShowResource();
    }

    // One action, each on a clock far enough from the last that no rate limit refuses it.
    std::string Act(const char* name, QueryMap query = {})
    {
        m_now += 1000;
        query["classid"] = kClass;
        query["cmdname"] = name;
        return Get("interact", query);
    }
    // One action while the lesson window's thread is busy: nothing posted to it is taken, and nothing new
    // is published, until the test lets it.
    std::string ActWhileBusy(const char* name, QueryMap query)
    {
        m_now += 1000;
        query["classid"] = kClass;
        query["cmdname"] = name;
        std::string reply;
        EXPECT_TRUE(m_router->DispatchGet("interact", query, reply));
        return reply;
    }
    // Dispatches what was posted to this thread's windows.
    static void Drain()
    {
        // The condition never becomes true, so the pump runs for its full time. Checks that
        // nothing was posted depend on that, as there is no event to wait for.
        ShellTest::PumpFor([] { return false; }, 20);
    }

    // Not owned; the controller holds the window.
    GroupLessonWindow* m_group = nullptr;
    MessageNote m_overlay;
    MessageNote m_groupWindow;
};

TEST_F(RemoteImageGroup, PhotoAndResourceListActionsReachTheCurrentOverlayOrAnswerZero)
{
    // Stands for "nothing posted" and must differ from the wParams in use, which are 0 for switch,
    // 1 for open and -1 for close.
    const INT_PTR kNone = 99;
    // A reply of zero has two forms here. Without a window or with an unknown word the overlay is
    // not asked at all; with its popup missing it is asked and declines, so {"chgimage", "order",
    // "2"} still records "image 2".
    struct Case {
        const char* action;
        const char* key;
        const char* value;
        bool window;
        bool popup; // the projection popup, or the resource-list popup (or its enabled button)
        const char* reply;
        const char* call; // what the overlay was asked, "" for nothing
        INT_PTR projectionWParam; // UWM_PHOTO_PROJECTION's wParam, kNone when nothing was posted
    } cases[] = {
        {"showimage", "action", "switch", true, true, kOne, "", 0},
        {"showimage", "action", "open", true, true, kOne, "", 1},
        {"showimage", "action", "close", true, true, kOne, "", -1},
        {"showimage", "action", "toggle", true, true, kZero, "", kNone},
        {"showimage", "action", "open", false, true, kZero, "", kNone},
        {"chgimage", "order", "3", true, true, kOne, "image 3", kNone},
        // Past the last photo: the projection keeps to its last one.
        {"chgimage", "order", "250", true, true, kOne, "image 250", kNone},
        {"chgimage", "order", "2", true, false, kZero, "image 2", kNone},
        {"chgimage", "order", "2", false, true, kZero, "", kNone},
        {"zoomimage", "action", "rotate", true, true, kOne, "op rotate", kNone},
        {"zoomimage", "action", "fitpage", true, true, kOne, "op fitpage", kNone},
        {"zoomimage", "action", "in", true, false, kZero, "op in", kNone},
        {"zoomimage", "action", "in", false, true, kZero, "", kNone},
        {"reslist", "action", "switch", true, true, kOne, "toggle list", kNone},
        {"reslist", "action", "open", true, true, kOne, "click list", kNone},
        {"reslist", "action", "close", true, true, kOne, "close list", kNone},
        {"reslist", "action", "open", true, false, kZero, "click list", kNone},
        {"reslist", "action", "show", true, true, kZero, "", kNone},
        {"reslist", "action", "switch", false, true, kZero, "", kNone},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.action) + " " + c.value + (c.window ? "" : " without a window");
        ShellTest::FakeOverlay& overlay = m_open.window->overlay;
        overlay.imageCalls.clear();
        // One flag of the case drives both popups, since each action looks at only one of them.
        overlay.projection = c.popup;
        overlay.resList = c.popup;
        m_open.noWindow = !c.window;
        ClearPosts(m_overlay);
        EXPECT_EQ(c.reply, Act(c.action, {{c.key, c.value}})) << label;
        Drain();
        // The vector has one element when `call` has text and none when it is empty, so an
        // unexpected call fails the comparison as well.
        EXPECT_EQ(std::vector<std::string>(*c.call ? 1 : 0, c.call), overlay.imageCalls) << label;
        const std::vector<std::pair<UINT, INT_PTR>> posted = c.projectionWParam == kNone
            ? std::vector<std::pair<UINT, INT_PTR>>()
            : std::vector<std::pair<UINT, INT_PTR>>{{UWM_PHOTO_PROJECTION, c.projectionWParam}};
        EXPECT_EQ(posted, Posts(m_overlay)) << label;
    }
}

TEST_F(RemoteImageGroup, GroupModeOpenedTwiceSwitchesOnceAndBothRepliesCarryTheGroup)
{
    const std::string list = "{\"datalist\":[{\"kcid\":\"k1\",\"resid\":\"x1\",\"zyqf\":\"2\",\"type\":\"1\","
                             "\"jieid\":\"1\",\"order\":\"1\",\"tg\":\"stem 1\",\"tx\":\"danxt\",\"title\":\"title 1\","
                             "\"dastr\":\"A\",\"kcidsaved\":\"\"}],";
    // The list is the same with the mode on or off; "status" alone tells whether a switch was
    // posted.
    EXPECT_EQ(list + "\"status\":\"1\"}", Act("xtgroupcmd", {{"action", "open"}}));
    // The mode must really be on before the next request, or a second "open" would still find it
    // off and post another toggle.
    ASSERT_TRUE(ShellTest::PumpFor([&] { return m_group->mode; }, 2000));
    EXPECT_EQ(list + "\"status\":\"0\"}", Act("xtgroupcmd", {{"action", "open"}})) << "the mode is on already";
    EXPECT_EQ(list + "\"status\":\"0\"}", Act("xtgroupcmd", {{"action", "switch"}})) << "not a word of the action";
    Drain();
    // Three requests, but a single toggle: the repeated "open" and the unknown word posted
    // nothing.
    EXPECT_EQ(std::vector<UINT>{UWM_XTGROUP_PANEL_TOGGLE}, m_group->received);

    EXPECT_EQ(list + "\"status\":\"1\"}", Act("xtgroupcmd", {{"action", "reset"}})) << "the list before the reset";
    ASSERT_TRUE(ShellTest::PumpFor([&] { return m_group->group.empty(); }, 2000));
    // With the mode on, "close" is accepted and posts the same toggle, which now turns it off.
    EXPECT_EQ("{\"datalist\":[],\"status\":\"1\"}", Act("xtgroupcmd", {{"action", "close"}}));
    ASSERT_TRUE(ShellTest::PumpFor([&] { return !m_group->mode; }, 2000));
}

TEST_F(RemoteImageGroup, AddAndRemoveAnswerTheListTheLessonWindowHasOnceItHandledThem)
{
    struct Case {
        const char* action;
        const char* xtid;
        const char* status;
        std::vector<std::string> list;
    } cases[] = {
        {"add", "x2", "1", {"x1", "x2"}}, {"add", "x2", "0", {"x1", "x2"}}, // already in the group
        {"add", "x3", "0", {"x1", "x2"}}, // an open question may not join
        {"add", "x9", "0", {"x1", "x2"}}, // not in the shown lesson
        {"remove", "x1", "1", {"x2"}},    {"remove", "x4", "1", {"x2"}}, // in the lesson, not in the group
        {"remove", "x9", "0", {"x2"}},    {"move", "x4", "0", {"x2"}},
        {"add", "x1", "1", {"x2", "x1"}}, // back, as the last one
    };
    // Grows by one for each accepted action. Status 1 means exactly one message to the lesson
    // window, also for removing x4, which the group does not hold.
    size_t posts = 0;
    for (const Case& c : cases) {
        const std::string label = std::string(c.action) + " " + c.xtid;
        const std::string reply = Act("addxt2group", {{"action", c.action}, {"kcid", "k1"}, {"xtid", c.xtid}});
        EXPECT_NE(std::string::npos, reply.find(std::string("\"status\":\"") + c.status + "\"}")) << label;
        EXPECT_EQ(c.list, ListedIds(reply)) << label;
        posts += *c.status == '1' ? 1 : 0;
        // First waits until the expected message has been handled; the Drain after it gives a
        // surplus one the chance to arrive before the count is checked again.
        ASSERT_TRUE(ShellTest::PumpFor([&] { return m_group->received.size() == posts; }, 2000)) << label;
        Drain();
        EXPECT_EQ(posts, m_group->received.size()) << label << ": nothing posted on a refusal";
        EXPECT_EQ(c.list, Ids(m_group->group)) << label;
    }
    const std::wstring added = Utils::Utf8ToWide(kLessonTitle) + L"|" + GetResCategoryName(0).c_str();
    // Just two adds are accepted in the table, x2 and at the end x1, so the text must be there
    // exactly twice.
    EXPECT_EQ(std::vector<std::wstring>(2, added), m_group->added) << "the shown lesson's title and the category";
}

// The remote adds and removes in quick succession while the lesson window's thread is busy: each reply
// is the group as the window will hold it, the changes still queued included, and so is the group the
// window then holds.
TEST_F(RemoteImageGroup, QuickChangesWhileTheLessonWindowIsBusyAnswerTheGroupWithTheQueuedOnes)
{
    // SetUp changed the lesson window and its group directly, so the view is published once to
    // give the queued changes a current group to start from.
    m_controller->PublishClassroomView();
    const struct {
        const char* action;
        const char* xtid;
        std::vector<std::string> list;
    } steps[] = {
        {"add", "x2", {"x1", "x2"}},       {"add", "x4", {"x1", "x2", "x4"}},
        {"add", "x2", {"x1", "x2", "x4"}}, // queued already
        {"remove", "x1", {"x2", "x4"}},    {"remove", "x2", {"x4"}}, // leaves as its add is still queued
        {"add", "x1", {"x4", "x1"}},
    };
    // Nothing is pumped inside this loop. The window's own group stays at x1 throughout, and each
    // expected list can only come from adding the queued changes to the published one.
    for (const auto& step : steps) {
        const std::string label = std::string(step.action) + " " + step.xtid;
        const std::string reply =
            ActWhileBusy("addxt2group", {{"action", step.action}, {"kcid", "k1"}, {"xtid", step.xtid}});
        EXPECT_EQ(step.list, ListedIds(reply)) << label;
    }
    // Six steps but five messages, because the second add of x2 is refused while the first is
    // still queued.
    ASSERT_TRUE(ShellTest::PumpFor([&] { return m_group->received.size() == 5; }, 2000));
    Drain();
    // Taking the messages in order gives x1 x2, then x1 x2 x4, then x2 x4, then x4, and finally x4
    // x1, the same as the last reply.
    EXPECT_EQ((std::vector<std::string>{"x4", "x1"}), Ids(m_group->group));
    // Once the window has taken them, its published group is the answer.
    EXPECT_EQ((std::vector<std::string>{"x4", "x1"}),
              ListedIds(Act("addxt2group", {{"action", "add"}, {"kcid", "k1"}, {"xtid", "x4"}})));
}

TEST_F(RemoteImageGroup, WhileTheGroupIsOpenRemoveAndResetAnswerTheListUnchanged)
{
    m_group->group = {m_group->lesson[0], m_group->lesson[1]};
    // With the group's window open, both changes are refused. Status 0 still comes with the
    // current list, unlike the refusals while the lesson is online.
    m_group->opened = true;
    const std::pair<const char*, QueryMap> cases[] = {
        {"addxt2group", {{"action", "remove"}, {"kcid", "k1"}, {"xtid", "x1"}}},
        {"xtgroupcmd", {{"action", "reset"}}},
    };
    for (const auto& c : cases) {
        const std::string reply = Act(c.first, c.second);
        EXPECT_EQ((std::vector<std::string>{"x1", "x2"}), ListedIds(reply)) << c.first;
        EXPECT_NE(std::string::npos, reply.find("\"status\":\"0\"}")) << c.first << ": " << reply;
    }
    Drain();
    EXPECT_TRUE(m_group->received.empty());
    EXPECT_EQ((std::vector<std::string>{"x1", "x2"}), Ids(m_group->group));
}

TEST_F(RemoteImageGroup, GroupActionsRefuseWithoutListWhileTheLessonIsHeldOnline)
{
    m_controller->SetLessonOnline(true);
    const std::pair<const char*, QueryMap> cases[] = {
        {"xtgroupcmd", {{"action", "open"}}},
        {"addxt2group", {{"action", "add"}, {"kcid", "k1"}, {"xtid", "x2"}}},
        {"openxtgroup", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kZero, Act(c.first, c.second)) << c.first;
    // Coming back to the group needs an exercise of the group in front. With that given, the
    // lesson being online is what remains as the reason to refuse.
    m_controller->m_curRes->kcid = ExerciseGroupType();
    EXPECT_EQ(kZero, Act("ret2xtgroup"));
    Drain();
    EXPECT_TRUE(m_group->received.empty());
    // The group opens through the queue, so this says something only after the Drain above.
    EXPECT_FALSE(m_open.group) << "the group was not opened";
}

TEST_F(RemoteImageGroup, AnEmptyGroupStillOpensItsWindow)
{
    m_group->group.clear();
    EXPECT_EQ("{\"kcid\":\"Exercise_Group\",\"datalist\":[],\"status\":\"1\"}", Act("openxtgroup"));
    // The reply is written before the window opens, which happens once the queue is pumped.
    ASSERT_TRUE(ShellTest::PumpFor([&] { return m_open.group != nullptr; }, 2000));
    EXPECT_TRUE(m_open.group->exercises.empty());
}

TEST_F(RemoteImageGroup, BackToTheGroupOnlyFromOneOfItsExercises)
{
    EXPECT_EQ(kZero, Act("ret2xtgroup")) << "an exercise of an ordinary lesson";
    Drain();
    EXPECT_FALSE(m_open.group);

    // Turns the exercise in front into one opened from the group: the pseudo lesson in kcid and
    // its own lesson in savedKcid.
    m_controller->m_curRes->savedKcid = "k1";
    m_controller->m_curRes->kcid = ExerciseGroupType();
    // With the right exercise in place, the missing window is the only thing that can cause this
    // refusal.
    m_open.noWindow = true;
    EXPECT_EQ(kZero, Act("ret2xtgroup")) << "no window in front";
    m_open.noWindow = false;
    EXPECT_EQ(kOne, Act("ret2xtgroup"));
    ASSERT_TRUE(ShellTest::PumpFor([&] { return m_open.group != nullptr; }, 2000));
}

TEST_F(RemoteImageGroup, GroupPageZoomsInOnlyForOneAndOnlyWhileTheGroupWindowIsInFront)
{
    // Only "1" zooms in. Any other word in the table, the empty one too, is accepted and zooms out
    // with -1.
    const struct {
        const char* action;
        INT_PTR wParam;
    } cases[] = {{"1", 1}, {"0", -1}, {"in", -1}, {"", -1}};
    // Puts the group page itself in front, which this command needs; ShowResource below brings
    // back an ordinary exercise.
    m_controller->m_curRes = MakeXtGroupResInfo();
    for (const auto& c : cases) {
        ClearPosts(m_groupWindow);
        EXPECT_EQ(kOne, Act("xtzoom", {{"action", c.action}})) << c.action;
        Drain();
        EXPECT_EQ((std::vector<std::pair<UINT, INT_PTR>>{{UWM_XTGROUP_ZOOM, c.wParam}}), Posts(m_groupWindow))
            << c.action;
    }
    ClearPosts(m_groupWindow);
    ShowResource();
    EXPECT_EQ(kZero, Act("xtzoom", {{"action", "1"}})) << "an exercise in front";
    Drain();
    EXPECT_TRUE(Posts(m_groupWindow).empty());
}

TEST_F(RemoteImageGroup, HostileInputChangesNothingAndGetsTheFailureStatus)
{
    // A text of 65536 digits, used both as a number and as an overlong id or action word.
    const std::string longText(64 * 1024, '7');
    // An order is read from its leading digits and held at 99999: "1e9" gives 1, while " 1" and a
    // missing order give 0, and the long digit texts give 99999. A negative one is refused before
    // the overlay is asked. An empty `reply` stands for a group command, whose reply also carries
    // a list, so only its failure status at the end is checked.
    struct Case {
        const char* action;
        QueryMap query;
        std::string reply;
        const char* call;
    } cases[] = {
        {"chgimage", {{"order", "-1"}}, kZero, ""},
        {"chgimage", {{"order", "-2147483649"}}, kZero, ""},
        {"chgimage", {{"order", "99999999999999999999999999"}}, kOne, "image 99999"},
        {"chgimage", {{"order", longText}}, kOne, "image 99999"},
        {"chgimage", {{"order", "1e9"}}, kOne, "image 1"},
        {"chgimage", {{"order", " 1"}}, kOne, "image 0"},
        {"chgimage", {}, kOne, "image 0"},
        {"showimage", {{"action", "OPEN"}}, kZero, ""},
        {"reslist", {}, kZero, ""},
        {"addxt2group", {{"action", "add"}, {"kcid", "..\\..\\k1"}, {"xtid", "x2"}}, "", ""},
        {"addxt2group", {{"action", "remove"}, {"kcid", "k2"}, {"xtid", "x1"}}, "", ""},
        {"addxt2group", {{"action", "add"}, {"kcid", "k1"}, {"xtid", longText}}, "", ""},
        {"addxt2group", {{"action", longText}, {"kcid", "k1"}, {"xtid", "x2"}}, "", ""},
        {"xtgroupcmd", {{"action", longText}}, "", ""},
    };
    for (const Case& c : cases) {
        ShellTest::FakeOverlay& overlay = m_open.window->overlay;
        overlay.imageCalls.clear();
        const std::string reply = Act(c.action, c.query);
        // The reply is cut to 80 characters to keep the failure text readable.
        const std::string label = std::string(c.action) + " " + reply.substr(0, 80);
        if (c.reply.empty())
            EXPECT_NE(std::string::npos, reply.find("\"status\":\"0\"}")) << label;
        else
            EXPECT_EQ(c.reply, reply) << label;
        Drain();
        EXPECT_EQ(std::vector<std::string>(*c.call ? 1 : 0, c.call), overlay.imageCalls) << label;
    }
    EXPECT_TRUE(m_group->received.empty()) << "nothing was posted to the lesson window";
    // x1 is in the group, but a remove that names it under lesson "k2" must leave it there.
    EXPECT_EQ(std::vector<std::string>{"x1"}, Ids(m_group->group));
    EXPECT_TRUE(Posts(m_overlay).empty());
}

} // namespace

// While the group's window is open its exercises carry the pseudo lesson's key, and they get their own
// back when it closes: the UI thread rewrites the records in place, between two of its messages. A
// remote's group list is written from what the UI thread handed over in one step, never from the records
// themselves, so no reply mixes the keys of two states.
TEST_F(RemoteImageGroup, AGroupReplyIsOfOneStateWhileTheUiThreadRewritesTheLessonKeys)
{
    const int kExercises = 8;
    const int kReplies = 30;
    // The group gets eight new records of its own, so rewriting their keys below does not touch
    // the lesson's records.
    m_group->group.clear();
    for (int i = 1; i <= kExercises; ++i)
        m_group->group.push_back(MakeExercise(("x" + std::to_string(i)).c_str(), i));
    // Published before the thread starts, so that even the first reply has all eight exercises to
    // list.
    m_controller->PublishClassroomView();
    std::atomic<bool> done{false};
    // Only the remote's thread touches this until it has been joined, so it needs no lock.
    std::vector<std::string> replies;
    std::thread remote([&] {
        for (int i = 0; i < kReplies; ++i) {
            m_now += 1000;
            QueryMap query = {{"classid", kClass}, {"cmdname", "openxtgroup"}};
            std::string reply;
            // Called away from the UI thread, as a real request would be. The result is not
            // checked here; a missing or broken reply shows up in the checks after the join.
            m_router->DispatchGet("interact", query, reply);
            replies.push_back(reply);
        }
        done = true;
    });
    bool grouped = false;
    // Limits the rewriting loop to 60 seconds in case the remote does not finish.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!done && GetTickCount64() < deadline) {
        grouped = !grouped;
        // Changes all eight keys without pumping in between, so seen from the message queue the
        // group is always wholly in one state. A reader that went to the records from another
        // thread could catch, say, three new keys and five old ones.
        for (const CourseResPtr& res : m_group->group)
            res->kcid = grouped ? ExerciseGroupType() : "k1";
        MSG message;
        // Does not wait for a message and takes at most one per round, so the keys keep changing
        // while the remote's requests are being served.
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // After the join the replies can be read on this thread.
    remote.join();
    ASSERT_EQ(kReplies, static_cast<int>(replies.size()));
    for (const std::string& reply : replies) {
        // The openxtgroup reply starts with a "kcid" of its own that names the group. Counting
        // from "datalist" on keeps it out, as it would make nine instead of eight.
        const size_t list = reply.find("\"datalist\"");
        ASSERT_NE(std::string::npos, list) << reply;
        const size_t inGroup = Occurrences(reply.substr(list), "\"kcid\":\"" + ExerciseGroupType() + "\"");
        const size_t inLesson = Occurrences(reply.substr(list), "\"kcid\":\"k1\"");
        // Either state is fine, since the timing decides which one a reply catches. What must not
        // happen is a mix, such as 3 keys of the group and 5 of the lesson, or fewer than eight in
        // total.
        EXPECT_TRUE((inGroup == size_t(kExercises) && inLesson == 0) ||
                    (inLesson == size_t(kExercises) && inGroup == 0))
            << reply;
    }
}
