// The teacher's remote drives the running program over 127.0.0.1:8888: it builds an exercise group in
// the lesson window and opens it, opens a choice exercise whose run the phones answer, and then shows
// the run's chart, the lesson's resource list and the projected photos, each answered as the remote
// expects and seen on the screen (or read back from the store) once the program's UI thread has handled it.

#include "foundation/StringUtils.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/PhoneClient.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/ScreenCapture.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

using E2E::ProgramSession;
using E2E::ServerReply;

namespace {

using E2E::kEndMs;
using E2E::kLoadReplyWaitMs;
using E2E::kReplyWaitMs;
using E2E::kStartMs;
using E2E::kStepMs;

const DWORD kPollMs = 200;
// A little more than the longest limit of the actions sent twice in a row (300 ms), so that the second
// is the server's to answer, not its rate limit's.
const DWORD kActionGapMs = 350;
// Time for a popup the UI thread has just shown to be drawn before the screen is kept.
const DWORD kPaintMs = 1500;
const wchar_t kClassName[] = L"初一(1)班";
const wchar_t kResourceWindowClass[] = L"VqOpenResWnd";
const int kRowCheckBoxId = 1058;
const char kTaken[] = "{\"status\":\"1\"}";
const char kNotTaken[] = "{\"status\":\"0\"}";
// The stand-in's first Friday lesson: exercise 0 a single choice (correct "A"), 1 a multiple choice,
// 2 true or false, 3 an open question.
const std::string kDay = ServiceTesting::kFriday;
const std::string kLesson = ServiceTesting::kFridayLesson;
const std::string kChoice = "x" + kLesson + "0";
const std::string kGroupFirst = "x" + kLesson + "1";
const std::string kGroupSecond = "x" + kLesson + "2";
const std::string kOpenQuestion = "x" + kLesson + "3";
const int kAnsweringStudents = 12;
const E2E::PhonePhoto kPhoto = {"p1.jpg", RGB(201, 37, 163)};
const int kPhotoWidth = 320;
const int kPhotoHeight = 240;
const int kColourTolerance = 6;
// The photo fitted to the projection's width covers far more than this; a stray pixel far less.
const int kLeastPhotoPixels = 20000;

ServerReply Ask(const std::string& target, DWORD replyWaitMs = kReplyWaitMs)
{
    return E2E::Ask(target, replyWaitMs);
}

// The remote's "interact" action with its query (without the teacher's uid): the reply's body.
std::string Act(const std::string& query)
{
    return E2E::AskServed("/interact?cmdname=" + query + "&uid=" + ServiceTesting::kTeacherUid).body;
}

// The "resid" members of a group reply, in their order.
std::vector<std::string> GroupIds(const std::string& body)
{
    std::vector<std::string> ids;
    const std::string key = "\"resid\":\"";
    for (size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1)) {
        const size_t start = at + key.size();
        ids.push_back(body.substr(start, body.find('"', start) - start));
    }
    return ids;
}

// The "order" of resource `id` in a "kcdetail" reply; "" when it does not list it.
std::string ResourceOrder(const std::string& detail, const std::string& id)
{
    const size_t at = detail.find("\"id\":\"" + id + "\"");
    const std::string key = "\"order\":\"";
    const size_t order = at == std::string::npos ? std::string::npos : detail.find(key, at);
    if (order == std::string::npos)
        return std::string();
    const size_t start = order + key.size();
    return detail.substr(start, detail.find('"', start) - start);
}

template<typename Done> bool WaitUntil(Done done, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollMs);
    }
    return true;
}

class RemoteControlTest : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        ASSERT_TRUE(m_winsock.Started());
    }

    HWND TeachTheClass()
    {
        if (!Start())
            return nullptr;
        return E2E::SignInAndTeach(ProcessId(), WaitForProgramWindow(L"#32770", L"", kStartMs), L"wangfang",
                                   Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kClassName, kStepMs);
    }

    // The shown resource window of the program other than `other`, or null.
    HWND ShownResourceWindow(HWND other) const
    {
        WinDriver::WindowQuery query;
        query.className = kResourceWindowClass;
        query.processId = ProcessId();
        query.visibleOnly = true;
        for (HWND wnd : WinDriver::FindWindows(query))
            if (wnd != other)
                return wnd;
        return nullptr;
    }

    // Keeps the screen as docs/screenshots/<name>.png is made from, when OLVIX_E2E_SHOTS names a folder.
    static void KeepScreen(const wchar_t* name)
    {
        wchar_t folder[MAX_PATH] = {};
        if (GetEnvironmentVariableW(L"OLVIX_E2E_SHOTS", folder, MAX_PATH) == 0)
            return;
        Sleep(kPaintMs);
        EXPECT_TRUE(E2E::SaveScreen(std::wstring(folder) + L"\\" + name + L".bmp")) << Utils::WideToUtf8(name);
    }

    E2E::WinsockScope m_winsock;
};

} // namespace

// One program start for the remote's whole lesson: the group it builds equals the lesson window's and
// opens in its own window; the exercise it opens takes a run of phone answers, which the store keeps;
// "showchart" hides and shows the run's chart, "reslist" opens the resource list, "showimage" closes
// and opens the projected photo.
TEST_F(RemoteControlTest, TheRemoteBuildsTheGroupRunsAnExerciseAndShowsChartResourceListAndPhotos)
{
    ServiceTesting::Control("online", {{"value", "0"}});
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const std::string teacher = std::string("&uid=") + ServiceTesting::kTeacherUid;
    ASSERT_EQ(E2E::kOkStatusLine, E2E::AskUntilTaken("/tchinfo?classid=7001" + teacher, kStepMs).status);

    // The remote moves the lesson window to the Friday lesson, whose resources it lists.
    ASSERT_EQ(E2E::kOkStatusLine, Ask("/getcourse?date=" + kDay + teacher, kLoadReplyWaitMs).status);
    const std::string detailTarget = "/kcdetail?kcid=" + kLesson + "&date=" + kDay + teacher;
    std::string detail = Ask(detailTarget, kLoadReplyWaitMs).body;
    for (int again = 0; again < 2 && detail.find("\"status\":\"1\"}") == std::string::npos; ++again)
        detail = Ask(detailTarget, kLoadReplyWaitMs).body;
    const std::string choiceOrder = ResourceOrder(detail, kChoice);
    ASSERT_FALSE(choiceOrder.empty()) << detail;
    ASSERT_TRUE(WaitUntil([&] { return !E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId).empty(); }, kStepMs));

    // The group: switched on, two exercises added, the open question refused; the reply is the list as
    // the lesson window will hold it, and the window's own list follows once it handled the posts.
    EXPECT_EQ("{\"datalist\":[],\"status\":\"1\"}", Act("xtgroupcmd&action=open"));
    const std::string add = "addxt2group&action=add&kcid=" + kLesson + "&xtid=";
    const std::string first = Act(add + kGroupFirst);
    EXPECT_EQ(std::vector<std::string>({kGroupFirst}), GroupIds(first)) << first;
    EXPECT_NE(std::string::npos, first.find("\"status\":\"1\"}")) << first;
    Sleep(kActionGapMs);
    const std::string second = Act(add + kGroupSecond);
    EXPECT_EQ(std::vector<std::string>({kGroupFirst, kGroupSecond}), GroupIds(second)) << second;
    EXPECT_NE(std::string::npos, second.find("\"status\":\"1\"}")) << second;
    Sleep(kActionGapMs);
    const std::string refused = Act(add + kOpenQuestion);
    EXPECT_EQ(std::vector<std::string>({kGroupFirst, kGroupSecond}), GroupIds(refused)) << refused;
    EXPECT_NE(std::string::npos, refused.find("\"status\":\"0\"}")) << refused;
    // A word "xtgroupcmd" does not know posts nothing and lists the lesson window's group as it is.
    std::string listed;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Sleep(kActionGapMs);
            listed = Act("xtgroupcmd&action=list");
            return GroupIds(listed).size() == 2;
        },
        kStepMs))
        << listed;
    EXPECT_NE(std::string::npos, listed.find("\"status\":\"0\"}")) << listed;

    ASSERT_EQ(nullptr, ShownResourceWindow(nullptr)) << "nothing is open before the group";
    const std::string opened = Act("openxtgroup");
    EXPECT_EQ(0u, opened.find("{\"kcid\":\"Exercise_Group\",\"datalist\":[")) << opened;
    EXPECT_EQ(std::vector<std::string>({kGroupFirst, kGroupSecond}), GroupIds(opened)) << opened;
    EXPECT_NE(std::string::npos, opened.find("\"status\":\"1\"}")) << opened;
    HWND group = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (group = ShownResourceWindow(nullptr)) != nullptr; }, kStepMs))
        << "the group's window";
    KeepScreen(L"remote-xtgroup");

    // The single choice, opened by its place in the lesson: it comes in front, before its run ("2").
    EXPECT_EQ(kTaken, Act("open&date=" + kDay + "&kcid=" + kLesson + "&zyid=" + kChoice + "&order=" + choiceOrder));
    ASSERT_TRUE(WaitUntil([&] { return ShownResourceWindow(group) != nullptr; }, kStepMs)) << "the exercise's window";
    std::string state;
    EXPECT_TRUE(WaitUntil([&] { return (state = Act("dtstate&stu=0")) == "{\"status\":\"2\"}"; }, kStepMs)) << state;

    // A run: started by the remote, answered by the class's phones, stopped by the remote.
    ASSERT_EQ(kTaken, Ask("/startset?time=1" + teacher).body);
    const std::string answerRoute = "/myanswer?classid=7001&xtid=" + kChoice + "&kcid=" + kLesson;
    std::map<std::string, std::string> sent;
    for (int n = 1; n <= kAnsweringStudents; ++n)
        sent[Utils::FormatString("70010%02d", n)] = std::string(1, "ABCD"[n % 4]);
    // The start is taken on the UI thread: the first phone asks until it is.
    const auto answer = [&](const std::pair<const std::string, std::string>& phone) {
        return Ask(answerRoute + "&xsid=" + phone.first + "&xsda=" + phone.second).body;
    };
    ASSERT_TRUE(WaitUntil([&] { return answer(*sent.begin()) == kTaken; }, kStepMs)) << "the run started";
    for (const auto& phone : sent)
        EXPECT_EQ(kTaken, answer(phone)) << phone.first;
    EXPECT_EQ("{\"status\":\"1\"}", Act("dtstate&stu=0")) << "collecting";
    // The remote's switch is refused while it comes too soon after the start: it asks again.
    ASSERT_TRUE(WaitUntil([&] { return Ask("/startset?stop=1" + teacher).body == kTaken; }, kStepMs))
        << "the stop was taken";
    EXPECT_TRUE(WaitUntil([&] { return answer(*sent.begin()) == kNotTaken; }, kStepMs)) << "the run stopped";

    // The run ended on its chart: the remote hides it and shows it again.
    EXPECT_EQ(kTaken, Act("showchart&action=switch"));
    Sleep(kActionGapMs);
    EXPECT_EQ(kTaken, Act("showchart&action=switch"));
    KeepScreen(L"remote-showchart");

    // The resource list opens by its button; "switch" then finds the lesson's list and hides it.
    EXPECT_EQ(kTaken, Act("reslist&action=open"));
    KeepScreen(L"remote-reslist");
    Sleep(kActionGapMs);
    EXPECT_EQ(kTaken, Act("reslist&action=switch"));

    // A photo from the phone opens the projection by itself; the remote closes it and opens it again.
    TestSupport::TempFolder phone;
    const auto photoPixels = [] { return E2E::CountScreenColours({kPhoto.colour}, kColourTolerance)[0]; };
    EXPECT_EQ(kTaken, E2E::ProjectPhotos(phone, {kPhoto}, kPhotoWidth, kPhotoHeight, kStepMs));
    EXPECT_TRUE(WaitUntil([&] { return photoPixels() >= kLeastPhotoPixels; }, kStepMs)) << "projected";
    EXPECT_EQ(kTaken, Act("showimage&action=close"));
    EXPECT_TRUE(WaitUntil([&] { return photoPixels() < kLeastPhotoPixels; }, kStepMs)) << "closed";
    Sleep(kActionGapMs);
    EXPECT_EQ(kTaken, Act("showimage&action=open"));
    EXPECT_TRUE(WaitUntil([&] { return photoPixels() >= kLeastPhotoPixels; }, kStepMs)) << "opened again";
    KeepScreen(L"remote-showimage");

    // The students' answers as the store keeps them, read back by the remote.
    const std::string stored = Act("dtinfo");
    for (const auto& phone : sent)
        EXPECT_NE(std::string::npos, stored.find("\"uid\":\"" + phone.first + "\",\"sxda\":\"" + phone.second + "\""))
            << phone.first << " " << stored;

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
}

// A day shown again selects the lesson it remembers, and the controller learns of that choice a few
// messages later; an open that the remote sends at once, still seeing the lesson before, opens the
// resource it names instead of being answered "1" for nothing.
TEST_F(RemoteControlTest, AnOpenRightAfterADayIsShownAgainOpensWhatItNames)
{
    const std::string thursday = "2024-03-14";
    const std::string thursdayLesson = "7001202403140";
    const std::string exercise = "x" + thursdayLesson + "0";
    const HWND lesson = TeachTheClass();
    ASSERT_NE(nullptr, lesson);
    const std::string teacher = std::string("&uid=") + ServiceTesting::kTeacherUid;
    ASSERT_EQ(E2E::kOkStatusLine, E2E::AskUntilTaken("/tchinfo?classid=7001" + teacher, kStepMs).status);

    ASSERT_EQ(E2E::kOkStatusLine, Ask("/getcourse?date=" + thursday + teacher, kLoadReplyWaitMs).status);
    const std::string detailTarget = "/kcdetail?kcid=" + thursdayLesson + "&date=" + thursday + teacher;
    std::string detail = Ask(detailTarget, kLoadReplyWaitMs).body;
    for (int again = 0; again < 2 && detail.find("\"status\":\"1\"}") == std::string::npos; ++again)
        detail = Ask(detailTarget, kLoadReplyWaitMs).body;
    const std::string order = ResourceOrder(detail, exercise);
    ASSERT_FALSE(order.empty()) << detail;
    ASSERT_EQ(E2E::kOkStatusLine, Ask("/getcourse?date=" + kDay + teacher, kLoadReplyWaitMs).status);
    ASSERT_EQ(E2E::kOkStatusLine, Ask("/getcourse?date=" + thursday + teacher, kLoadReplyWaitMs).status);

    EXPECT_EQ(kTaken,
              Act("open&date=" + thursday + "&kcid=" + thursdayLesson + "&zyid=" + exercise + "&order=" + order));
    EXPECT_TRUE(WaitUntil([&] { return ShownResourceWindow(nullptr) != nullptr; }, kStepMs)) << "the exercise's window";
    std::string state;
    EXPECT_TRUE(WaitUntil([&] { return (state = Act("dtstate&stu=0")) == "{\"status\":\"2\"}"; }, kStepMs)) << state;

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
}
