#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/StringUtils.h"
#include "tests/e2e/ClassroomRequests.h"
#include "tests/e2e/LessonDriving.h"
#include "tests/e2e/PhoneClient.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/ScreenCapture.h"
#include "tests/e2e/WindowDrawing.h"
#include "tests/support/ServiceFixture.h"
#include "tests/workspace/BrowserRecorder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using E2E::ProgramSession;

namespace {

using E2E::kEndMs;
using E2E::kStartMs;
using E2E::kStepMs;

const int kLoginButtonId = 150;
const int kSchoolComboId = 1041;
// The launcher's first tile, "讲课".
const int kTeachTileId = 200;
// The week bar's Wednesday and Thursday.
const int kWednesdayButtonId = 303;
const int kWednesday = 3;
const int kThursday = 4;
const int kSunday = 7;
// Each row of the lesson's resources holds a check box of this id. Every lesson and homework of the
// stand-in has five materials and four exercises; a homework adds its requirement, a day's third lesson
// a web link.
const int kRowCheckBoxId = 1058;
const std::size_t kLeastRows = 9;
// A row's title starts after its icon; this is well inside it.
const int kRowTitleX = 100;
const int kNextDayButtonId = 308;
const int kSundayButtonId = 307;
const wchar_t kResourceWindowClass[] = L"VqOpenResWnd";
// The page view of an exercise's window.
const wchar_t kPageViewClass[] = L"html_ctrl_class";
const std::size_t kMostRows = 10;
const wchar_t kClientTitle[] = L"Olvix客户端";
// The unsent-lesson reminder's message, its send link, the send dialog's "全选" and its rows' check boxes.
const int kReminderTextId = 1048;
const int kReminderSendId = 1041;
const int kSendSelectAllId = 1051;
const int kSendRowCheckId = 1052;
const wchar_t kReminderText[] = L"还有课程没有发送给：";
const wchar_t kReminderClass[] = L"初一(1)班";
// The calendar every lesson lists (".pdf"), second row of a homework after its requirement.
const char kCalendarFile[] = "/files/material/m9001.pdf";
const std::size_t kCalendarRow = 1;
// The calendar is about 600 bytes: 48-byte chunks make a dozen progress steps.
const char kCalendarChunk[] = "48";
// Seconds between chunks. A day's first card is fetched ahead as soon as it shows. Opened on Wednesday,
// or on a Sunday without lessons, the window fetches the calendar for Wednesday's rows: a few seconds
// show the pie grow. Opened on another day with lessons, the calendar starts there and must still be on
// its way once Wednesday's rows are shown (a row takes the running transfer's reports): it comes slower.
const char kCalendarDelayFetchedOnWednesday[] = "0.6";
const char kCalendarDelayFetchedOnAnotherDay[] = "1.2";
// The stand-in holds the calendar after its first chunk and halfway until the test has seen each step; at
// most this long (its own bound), should the test never get there.
const char kCalendarHoldSeconds[] = "60";
// A row's pie and its outline (0xFEA5E52D), and the done mark's green disc.
const COLORREF kPieColour = RGB(0xA5, 0xE5, 0x2D);
const COLORREF kDoneMarkColour = RGB(58, 145, 33);
const int kMarkTolerance = 8;
// The failed mark's red cross.
const COLORREF kFailedMarkColour = RGB(214, 60, 60);
// A row's "下载到本地" menu command.
const int kRowDownloadCommand = 32784;
// The homework's video row on Wednesday.
const std::size_t kVideoRow = 2;
// Fewer pixels than a quarter of the 20-pixel disc may be edge blending of anything else.
const int kLeastMarkPixels = 40;
// The service's start of a lesson, held back by the stand-in until the test lets it go: as long as the
// stand-in holds anything.
const char kStartRoute[] = "/Teacher/startLesson";
const char kStartHoldSeconds[] = "60";
// The program gives up a request the service leaves unanswered past its own limit of seconds, and a busy
// two-core machine takes about that long to draw the lesson window: a held start then fails before the
// test sees the window drawn, about every other choice, the first or a later one. The class is chosen
// again, up to this many choices in all: a window that waits for the start's reply to be drawn fails
// every one.
const int kHeldStartTries = 8;
// A message box's text, the words of every failed start and those of a start the program gave up.
const int kMessageBoxTextId = 0xFFFF;
const wchar_t kStartFailedText[] = L"未能开始上课";
const wchar_t kStartTimedOutText[] = L"无法连接课程服务";
// The overlay of an opened resource, like every layered window of the program.
const wchar_t kLayeredWindowClass[] = L"QmLayeredWnd";

class LessonStartTest : public ProgramSession {
protected:
    // For the classroom server's replies.
    E2E::WinsockScope m_winsock;

    // Signs the fixture teacher in; the client dialog that follows, or null.
    HWND SignInToClientDialog()
    {
        if (!Start())
            return nullptr;
        const HWND login = WaitForProgramWindow(L"#32770", L"", kStartMs);
        if (login == nullptr ||
            !E2E::SignInAs(login, L"wangfang", Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kLoginButtonId))
            return nullptr;
        return WaitForClientDialog(nullptr);
    }

    // A shown client dialog other than `old`.
    HWND WaitForClientDialog(HWND old) const
    {
        return WaitFor([&](HWND wnd) { return wnd != old && WinDriver::ReadText(wnd) == kClientTitle; });
    }
    // The lesson window, captioned with the day it shows.
    HWND WaitForLessonWindow() const { return WaitFor(E2E::IsLessonWindow); }

    // True once the window is hidden, polled for a step's time.
    static bool WaitHidden(HWND window)
    {
        const ULONGLONG deadline = GetTickCount64() + kStepMs;
        while (IsWindowVisible(window) && GetTickCount64() < deadline)
            Sleep(100);
        return !IsWindowVisible(window);
    }

    template<typename Match> HWND WaitFor(Match match) const { return E2E::WaitForDialog(ProcessId(), match, kStepMs); }

    // The program's box that says the lesson did not start, else null.
    HWND StartFailureBox() const
    {
        return E2E::FindDialog(ProcessId(), [](HWND box) {
            return WinDriver::ReadText(GetDlgItem(box, kMessageBoxTextId)).find(kStartFailedText) != std::wstring::npos;
        });
    }

    // What one class choice showed while the service held its start.
    struct HeldStart {
        // The lesson window drawn whole under its loading mark while the stand-in held the start and
        // before the program had given it up.
        bool drawnWhileHeld = false;
        // Once the start was let go: the mark gone and the day's rows shown.
        bool shownOnceAnswered = false;
        // The text of the program's box when the start failed instead.
        std::wstring failure;
        // The lesson window the choice opened.
        HWND lesson = nullptr;
    };

    // In the client dialog, chooses the class while the stand-in holds its start; lets the start go once
    // the lesson window was drawn under its mark, or once the program had given the start up.
    void ChooseTheClassWithItsStartHeld(HWND client, HeldStart& seen)
    {
        const HWND button = E2E::ShowClassButton(client, kTeachTileId, L"初一(1)班", kStepMs);
        ASSERT_NE(nullptr, button);
        ServiceTesting::Control("gate", {{"route", kStartRoute}, {"method", "PUT"}, {"hold", kStartHoldSeconds}});
        PostMessageW(button, BM_CLICK, 0, 0);

        const HWND lesson = WaitForLessonWindow();
        ASSERT_NE(nullptr, lesson) << "no lesson window while the start was held";
        seen.lesson = lesson;
        HWND failureBox = nullptr;
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs;
             !seen.drawnWhileHeld && failureBox == nullptr && GetTickCount64() < deadline;) {
            // The box is looked for after the window: no box then, none while the window was seen. Its
            // parts are looked at only under the mark, each look taking the program's time.
            const bool drawn = E2E::ShownLoadingMark(ProcessId(), lesson) != nullptr && E2E::DrawnWhole(lesson);
            failureBox = StartFailureBox();
            seen.drawnWhileHeld = drawn && failureBox == nullptr;
            if (!seen.drawnWhileHeld && failureBox == nullptr)
                Sleep(100);
        }
        // A later choice's gate may hold the release of the lesson that did not start too.
        const int held = ServiceTesting::Control("open", {{"route", kStartRoute}})["data"].asInt();
        if (seen.drawnWhileHeld) {
            EXPECT_LE(1, held) << "the start was still held while the window was drawn";
        }

        // A Sunday has no lessons: its blank page is all there is to show.
        const bool rowsToShow = WeekdayOf(Utils::Today()) != kSunday;
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs;
             !seen.shownOnceAnswered && failureBox == nullptr && GetTickCount64() < deadline;) {
            seen.shownOnceAnswered = E2E::ShownLoadingMark(ProcessId(), lesson) == nullptr &&
                (!rowsToShow || !E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId).empty());
            failureBox = seen.shownOnceAnswered ? nullptr : StartFailureBox();
            if (!seen.shownOnceAnswered && failureBox == nullptr)
                Sleep(100);
        }
        if (failureBox != nullptr)
            seen.failure = WinDriver::ReadText(GetDlgItem(failureBox, kMessageBoxTextId));
        else
            EXPECT_TRUE(IsWindowVisible(lesson));
    }

    // The shown layered windows of the program: the overlay of an opened resource and its parts.
    std::vector<HWND> ShownLayeredWindows() const
    {
        WinDriver::WindowQuery query;
        query.className = kLayeredWindowClass;
        query.processId = ProcessId();
        query.visibleOnly = true;
        return WinDriver::FindWindows(query);
    }

    // Presses a week bar button until the window's title names `weekday`; true once it does. Sent, not
    // posted: presses queued while the window is busy would all be taken at once after.
    static bool ShowWeekday(HWND lesson, int buttonId, const wchar_t* weekday)
    {
        const HWND button = Descendant(lesson, buttonId);
        const auto shown = [&] { return WinDriver::ReadText(lesson).find(weekday) != std::wstring::npos; };
        const ULONGLONG deadline = GetTickCount64() + kStepMs;
        while (button != nullptr && !shown() && GetTickCount64() < deadline) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, kStepMs, &result);
            for (int i = 0; i < 10 && !shown(); ++i)
                Sleep(200);
        }
        return shown();
    }

    // 1 Monday ... 7 Sunday, as the week bar counts.
    static int WeekdayOf(const Utils::DateTime& day)
    {
        SYSTEMTIME date = {};
        date.wYear = static_cast<WORD>(day.year);
        date.wMonth = static_cast<WORD>(day.month);
        date.wDay = static_cast<WORD>(day.day);
        FILETIME file = {};
        SystemTimeToFileTime(&date, &file);
        FileTimeToSystemTime(&file, &date);
        return date.wDayOfWeek == 0 ? 7 : date.wDayOfWeek;
    }
    // The day `weekday` of the week the program's today (its UTC+8 clock) lies in: the week bar's week.
    static Utils::DateTime ThisWeeksDay(int weekday)
    {
        Utils::DateTime day = Utils::Today();
        Utils::AddDays(day, weekday - WeekdayOf(day));
        return day;
    }

    // The lesson cards the window holds for a day it shows, as the classroom's remote reads them: the
    // reply's lessons, each with its "lx" ("0" a lesson, "1" a homework), in the cards' order.
    static std::vector<std::string> CardKinds(const std::string& day)
    {
        const std::string teacher = std::string("&uid=") + ServiceTesting::kTeacherUid;
        const E2E::ServerReply reply = E2E::AskServed("/getcourse?date=" + day + teacher, E2E::kLoadReplyWaitMs);
        std::vector<std::string> kinds;
        const std::string key = "{\"lx\":\"";
        for (size_t at = reply.body.find(key); at != std::string::npos; at = reply.body.find(key, at + 1))
            kinds.push_back(reply.body.substr(at + key.size(), 1));
        return kinds;
    }

    static HWND Descendant(HWND parent, int id) { return E2E::DescendantById(parent, id); }
    static std::vector<HWND> RowsTopDown(HWND lesson) { return E2E::ResourceRowsTopDown(lesson, kRowCheckBoxId); }
    static std::vector<std::wstring> ComboTexts(HWND combo)
    {
        std::vector<std::wstring> texts;
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 128)
                SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    // The class buttons whose labels name a class, in their order.
    static std::vector<HWND> ClassButtons(HWND dialog, const std::wstring& name)
    {
        std::vector<HWND> buttons;
        for (HWND control : WinDriver::Descendants(dialog))
            if (WinDriver::ClassOf(control) == L"Button" && IsWindowVisible(control) &&
                WinDriver::ReadText(control).find(name) != std::wstring::npos)
                buttons.push_back(control);
        return buttons;
    }
};

} // namespace

// The teacher who switches to another program finds this one again on the taskbar: the sign-in dialog,
// the client dialog and the lesson window are top-level windows without an owner, with the taskbar style.
TEST_F(LessonStartTest, SignInClientAndLessonWindowsEachHaveATaskbarButton)
{
    const auto expectTaskbarButton = [](HWND wnd, const char* name) {
        EXPECT_EQ(nullptr, GetWindow(wnd, GW_OWNER)) << name;
        EXPECT_NE(0, GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_APPWINDOW) << name;
    };
    ASSERT_TRUE(Start());
    const HWND login = WaitForProgramWindow(L"#32770", L"", kStartMs);
    ASSERT_NE(nullptr, login);
    expectTaskbarButton(login, "sign-in dialog");
    ASSERT_TRUE(E2E::SignInAs(login, L"wangfang", Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kLoginButtonId));
    // The newer version the stand-in offers is declined.
    WinDriver::AnswerBox(ProcessId(), L"取消", kStepMs);
    const HWND client = WaitForClientDialog(nullptr);
    ASSERT_NE(nullptr, client);
    expectTaskbarButton(client, "client dialog");
    const HWND lesson = E2E::TeachClass(ProcessId(), client, kTeachTileId, L"初一(1)班", kStepMs);
    ASSERT_NE(nullptr, lesson);
    expectTaskbarButton(lesson, "lesson window");
}

// The fixture teacher signs in, sees both schools, opens "讲课", chooses 初一(1)班 and teaches: the
// service records the start and the lesson window shows. Wednesday holds four cards; its homework's
// calendar, served slowly, shows its pie, then its done mark, and opens under its overlay until Escape;
// the video goes to the browser, an exercise opens its page, and "〉" shows Thursday's four cards. The
// service's day has lessons not yet sent, so the reminder comes up and two lessons chosen in its send
// dialog reach the service; closing the lesson window goes back to a new client dialog, and "-exit" ends
// the program with 0.
TEST_F(LessonStartTest, AClassChoiceStartsTheLessonAndClosingItGivesANewClientDialog)
{
    // Stands in for the bundled browser of the program started below, which inherits its log's name.
    const WorkspaceTest::BrowserRecorder browser;
    ASSERT_TRUE(browser.Ready());
    ServiceTesting::Control("today", {{"date", ServiceTesting::kFriday}});
    const HWND client = SignInToClientDialog();
    ASSERT_NE(nullptr, client);
    const std::vector<std::wstring> schools = ComboTexts(GetDlgItem(client, kSchoolComboId));
    ASSERT_EQ(2u, schools.size());
    EXPECT_EQ(L"北京市第一实验中学", schools[0]);
    EXPECT_EQ(L"海淀区育英学校", schools[1]);

    const HWND teach = Descendant(client, kTeachTileId);
    ASSERT_NE(nullptr, teach);
    // The tile is pressed as its button is clicked; the class buttons follow once the view is shown.
    SendMessageW(teach, BM_CLICK, 0, 0);
    HWND first = nullptr;
    const ULONGLONG deadline = GetTickCount64() + kStepMs;
    while (first == nullptr && GetTickCount64() < deadline) {
        const std::vector<HWND> found = ClassButtons(client, L"初一(1)班");
        if (!found.empty())
            first = found.front();
        else
            Sleep(100);
    }
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, ClassButtons(client, L"初一(2)班").size());

    // A lesson's resources or a homework's, whichever card comes first.
    const auto resourceRequests = [] {
        return ServiceTesting::Requests("/Course/lecturesList").size() +
            ServiceTesting::Requests("/Homework/lecturesList").size();
    };
    const int today = WeekdayOf(Utils::Today());
    const bool calendarFirstOnAnotherDay = today != kWednesday && today != kSunday;
    // Held after its first chunk and again halfway, so that the row shows two steps of the pie for as long
    // as the test takes to look at them, however slow the machine.
    for (const char* step : {"early:", "midway:"})
        ServiceTesting::Control("gate", {{"route", std::string(step) + kCalendarFile}, {"hold", kCalendarHoldSeconds}});
    ServiceTesting::Fault(
        kCalendarFile, "slow_file", 1,
        {{"delay", calendarFirstOnAnotherDay ? kCalendarDelayFetchedOnAnotherDay : kCalendarDelayFetchedOnWednesday},
         {"chunk", kCalendarChunk}});
    PostMessageW(first, BM_CLICK, 0, 0);
    const HWND lesson = WaitForLessonWindow();
    ASSERT_NE(nullptr, lesson);
    EXPECT_TRUE(WinDriver::WaitGone(client, kStepMs));
    const Json::Value starts = ServiceTesting::Requests("/Teacher/startLesson");
    bool started = false;
    for (const Json::Value& request : starts) {
        const std::string text = request.toStyledString();
        started = started || (text.find("PUT") != std::string::npos && text.find("7001") != std::string::npos);
    }
    EXPECT_TRUE(started) << starts.toStyledString();
    // The lesson window's week bar announces its day, for which the class's lessons are asked.
    bool dayAsked = false;
    const ULONGLONG dayDeadline = GetTickCount64() + kStepMs;
    while (!dayAsked && GetTickCount64() < dayDeadline) {
        for (const Json::Value& request : ServiceTesting::Requests("/Course/lists"))
            dayAsked = dayAsked || request.toStyledString().find("7001") != std::string::npos;
        if (!dayAsked)
            Sleep(100);
    }
    EXPECT_TRUE(dayAsked) << ServiceTesting::Requests("/Course/lists").toStyledString();
    // Wednesday has three lessons and a homework: four cards, the homework's first. Its rows fill the
    // resource area (a press while a lesson loads is not taken; on a Wednesday it is the day shown).
    const std::string wednesday = Utils::FormatDate(ThisWeeksDay(kWednesday));
    ASSERT_TRUE(ShowWeekday(lesson, kWednesdayButtonId, L"星期三")) << Utils::WideToUtf8(WinDriver::ReadText(lesson));
    const std::vector<std::string> wednesdayCards = CardKinds(wednesday);
    EXPECT_EQ((std::vector<std::string>{"1", "0", "0", "0"}), wednesdayCards);
    const std::string homework =
        "7001" + wednesday.substr(0, 4) + wednesday.substr(5, 2) + wednesday.substr(8, 2) + "9";
    EXPECT_FALSE(E2E::LessonResourceIds(homework, wednesday).empty());
    std::size_t rows = 0;
    const ULONGLONG rowsDeadline = GetTickCount64() + kStepMs;
    while (rows < kLeastRows && GetTickCount64() < rowsDeadline) {
        Sleep(200);
        rows = RowsTopDown(lesson).size();
    }
    EXPECT_GE(rows, kLeastRows);
    EXPECT_LE(rows, kMostRows);

    // The slow calendar's row shows its pie growing while it comes, then the done mark: the pie held after
    // the first chunk, then the larger one held halfway, then the mark once the rest came.
    const auto calendarMarks = [&] {
        const std::vector<HWND> shown = RowsTopDown(lesson);
        if (shown.size() <= kCalendarRow)
            return std::vector<int>{0, 0};
        RECT box = {};
        GetWindowRect(shown[kCalendarRow], &box);
        return E2E::CountColoursIn(box, {kPieColour, kDoneMarkColour}, kMarkTolerance);
    };
    const auto waitForPie = [&](const std::function<bool(int pie)>& wanted) {
        int pie = 0;
        for (const ULONGLONG deadline = GetTickCount64() + kStepMs; GetTickCount64() < deadline; Sleep(150)) {
            pie = calendarMarks()[0];
            if (wanted(pie))
                break;
        }
        return pie;
    };
    const int earlyPie = waitForPie([](int pie) { return pie > 0; });
    ServiceTesting::Control("open", {{"route", std::string("early:") + kCalendarFile}});
    const int midwayPie = waitForPie([earlyPie](int pie) { return pie > earlyPie; });
    ServiceTesting::Control("open", {{"route", std::string("midway:") + kCalendarFile}});
    EXPECT_GT(earlyPie, 0) << "the pie shows";
    EXPECT_GT(midwayPie, earlyPie) << "the pie grows";
    bool done = false;
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; !done && GetTickCount64() < deadline; Sleep(150)) {
        const std::vector<int> counts = calendarMarks();
        done = counts[0] == 0 && counts[1] >= kLeastMarkPixels;
    }
    EXPECT_TRUE(done) << "the done mark follows";
    EXPECT_EQ(1u, ServiceTesting::Requests(kCalendarFile).size());

    // A click on its title opens the document window under its overlay; Escape hides both and the
    // lesson window is there again.
    const std::vector<HWND> shown = RowsTopDown(lesson);
    ASSERT_GT(shown.size(), kCalendarRow);
    RECT row = {};
    GetClientRect(shown[kCalendarRow], &row);
    const LPARAM title = MAKELPARAM(kRowTitleX, row.bottom / 2);
    const std::vector<HWND> layeredBefore = ShownLayeredWindows();
    PostMessageW(shown[kCalendarRow], WM_LBUTTONDOWN, MK_LBUTTON, title);
    PostMessageW(shown[kCalendarRow], WM_LBUTTONUP, 0, title);
    const HWND document = WaitForProgramWindow(kResourceWindowClass, L"", kStepMs);
    ASSERT_NE(nullptr, document);
    const auto newlyShown = [&] {
        std::vector<HWND> found;
        for (HWND wnd : ShownLayeredWindows())
            if (std::find(layeredBefore.begin(), layeredBefore.end(), wnd) == layeredBefore.end())
                found.push_back(wnd);
        return found;
    };
    std::vector<HWND> overlay = newlyShown();
    for (DWORD waited = 0; overlay.empty() && waited < kStepMs; waited += 200) {
        Sleep(200);
        overlay = newlyShown();
    }
    EXPECT_FALSE(overlay.empty());
    PostMessageW(document, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitHidden(document));
    for (HWND part : overlay)
        EXPECT_TRUE(WaitHidden(part));
    EXPECT_TRUE(IsWindowVisible(lesson));

    // The homework's next row is its video (".mp4"): a click opens it at once, as a page of its own in
    // the bundled browser.
    const std::vector<HWND> after = RowsTopDown(lesson);
    ASSERT_GE(after.size(), 3u);
    GetClientRect(after[2], &row);
    const LPARAM videoTitle = MAKELPARAM(kRowTitleX, row.bottom / 2);
    PostMessageW(after[2], WM_LBUTTONDOWN, MK_LBUTTON, videoTitle);
    PostMessageW(after[2], WM_LBUTTONUP, 0, videoTitle);
    const std::string launches = browser.WaitLines(1);
    EXPECT_NE(std::string::npos, launches.find(".mp4.html")) << launches;

    // Its last row is an exercise: a click opens the exercise's page, drawn by the page view of a
    // resource window of its own; Escape hides it again.
    const HWND exerciseRow = after.back();
    GetClientRect(exerciseRow, &row);
    const LPARAM exerciseTitle = MAKELPARAM(kRowTitleX, row.bottom / 2);
    PostMessageW(exerciseRow, WM_LBUTTONDOWN, MK_LBUTTON, exerciseTitle);
    PostMessageW(exerciseRow, WM_LBUTTONUP, 0, exerciseTitle);
    const HWND exercise = WaitForProgramWindow(kResourceWindowClass, L"", kStepMs);
    if (exercise == nullptr) {
        std::wstring message;
        WinDriver::AnswerBox(ProcessId(), L"确定", 1000, &message);
        FAIL() << "no exercise window; message: \"" << Utils::WideToUtf8(message) << "\"";
    }
    EXPECT_NE(document, exercise);
    const std::vector<HWND> inside = WinDriver::Descendants(exercise);
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [](HWND control) {
        return WinDriver::ClassOf(control) == kPageViewClass && IsWindowVisible(control);
    }));
    PostMessageW(exercise, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitHidden(exercise));
    EXPECT_TRUE(IsWindowVisible(lesson));

    // "〉" moves the week bar a day on, to Thursday, as the window's title says: that day's four cards,
    // the homework's first, whose resources are asked, unless Thursday is today: the window opened on it
    // and has asked for them already.
    const Json::ArrayIndex beforeNext = resourceRequests();
    ASSERT_TRUE(ShowWeekday(lesson, kNextDayButtonId, L"星期四")) << Utils::WideToUtf8(WinDriver::ReadText(lesson));
    EXPECT_EQ((std::vector<std::string>{"1", "0", "0", "0"}), CardKinds(Utils::FormatDate(ThisWeeksDay(kThursday))));
    if (today != kThursday) {
        const ULONGLONG nextDeadline = GetTickCount64() + kStepMs;
        while (resourceRequests() == beforeNext && GetTickCount64() < nextDeadline)
            Sleep(200);
        EXPECT_GT(resourceRequests(), beforeNext);
    }
    if (GetEnvironmentVariableW(L"OLVIX_E2E_HOLD", nullptr, 0) != 0) {
        // Time for screenshots: the day after, then an empty Sunday.
        Sleep(8000);
        PostMessageW(Descendant(lesson, kSundayButtonId), BM_CLICK, 0, 0);
        Sleep(8000);
    }

    // The reminder of the day's unsent lessons; its send dialog lists them, two are chosen and sent.
    const HWND reminder = WaitFor([](HWND wnd) {
        const std::wstring text = WinDriver::ReadText(GetDlgItem(wnd, kReminderTextId));
        return text.rfind(kReminderText, 0) == 0 && text.find(kReminderClass) != std::wstring::npos;
    });
    ASSERT_NE(nullptr, reminder) << ServiceTesting::Requests("/Course/noSend").toStyledString();
    PostMessageW(GetDlgItem(reminder, kReminderSendId), BM_CLICK, 0, 0);
    const HWND sendDialog = WaitFor([](HWND wnd) { return GetDlgItem(wnd, kSendSelectAllId) != nullptr; });
    ASSERT_NE(nullptr, sendDialog);
    std::vector<HWND> lessonBoxes;
    for (HWND control : WinDriver::Descendants(sendDialog))
        if (GetDlgCtrlID(control) == kSendRowCheckId)
            lessonBoxes.push_back(control);
    // The stand-in's Friday: three lessons and a homework, none sent yet.
    ASSERT_EQ(4u, lessonBoxes.size());
    SendMessageW(lessonBoxes[0], BM_CLICK, 0, 0);
    SendMessageW(lessonBoxes[2], BM_CLICK, 0, 0);
    PostMessageW(GetDlgItem(sendDialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WinDriver::WaitGone(sendDialog, kStepMs));
    EXPECT_TRUE(WinDriver::WaitGone(reminder, kStepMs));
    Json::Value sent;
    const ULONGLONG sentDeadline = GetTickCount64() + kStepMs;
    while (sent.size() < 2 && GetTickCount64() < sentDeadline) {
        Sleep(100);
        sent = ServiceTesting::Control("uploads", {{"kind", "sent_lessons"}})["data"];
    }
    ASSERT_EQ(2u, sent.size()) << sent.toStyledString();
    EXPECT_EQ("7001", sent[0]["classid"].asString());
    EXPECT_EQ("7001", sent[1]["classid"].asString());
    EXPECT_NE(sent[0]["kcid"].asString(), sent[1]["kcid"].asString());
    // Both in one request.
    EXPECT_EQ(1u, ServiceTesting::Requests("/Course/send").size());

    PostMessageW(lesson, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WinDriver::WaitGone(lesson, kStepMs));
    EXPECT_NE(nullptr, WaitForClientDialog(client));

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(0, WaitExit(kEndMs));
}

// "下载到本地" in the video row's menu: the stand-in serves the video (1.5 MB), the row shows its pie and
// ends with the done mark, not the failed one.
TEST_F(LessonStartTest, AVideosRowDownloadsTheVideoThroughItsMenu)
{
    ServiceTesting::Control("today", {{"date", ServiceTesting::kFriday}});
    const HWND client = SignInToClientDialog();
    ASSERT_NE(nullptr, client);
    const HWND teach = Descendant(client, kTeachTileId);
    ASSERT_NE(nullptr, teach);
    SendMessageW(teach, BM_CLICK, 0, 0);
    std::vector<HWND> classes;
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs; classes.empty() && GetTickCount64() < deadline;) {
        classes = ClassButtons(client, L"初一(1)班");
        if (classes.empty())
            Sleep(100);
    }
    ASSERT_FALSE(classes.empty());
    PostMessageW(classes.front(), BM_CLICK, 0, 0);
    const HWND lesson = WaitForLessonWindow();
    ASSERT_NE(nullptr, lesson);
    ASSERT_TRUE(ShowWeekday(lesson, kWednesdayButtonId, L"星期三")) << Utils::WideToUtf8(WinDriver::ReadText(lesson));
    // A click first, as a teacher tries: without the bundled browser a box says so. The rows found may be
    // those of the day the window opened on, built again once Wednesday's come: then they are asked for again.
    std::vector<HWND> rows;
    std::wstring message = E2E::kRowGone;
    for (const ULONGLONG deadline = GetTickCount64() + 2 * kStepMs;
         message == E2E::kRowGone && GetTickCount64() < deadline;) {
        rows.clear();
        while (rows.size() < kLeastRows && GetTickCount64() < deadline) {
            Sleep(200);
            rows = RowsTopDown(lesson);
        }
        ASSERT_GT(rows.size(), kVideoRow);
        message.clear();
        EXPECT_EQ(nullptr, E2E::OpenRow(ProcessId(), rows[kVideoRow], kStepMs, &message));
    }
    EXPECT_NE(std::wstring::npos, message.find(L"chrome.exe")) << Utils::WideToUtf8(message);
    PostMessageW(rows[kVideoRow], WM_COMMAND, kRowDownloadCommand, 0);
    bool done = false;
    bool failed = false;
    for (const ULONGLONG deadline = GetTickCount64() + kStepMs * 2; !done && !failed && GetTickCount64() < deadline;) {
        Sleep(200);
        rows = RowsTopDown(lesson);
        if (rows.size() <= kVideoRow)
            continue;
        RECT box = {};
        GetWindowRect(rows[kVideoRow], &box);
        const std::vector<int> counts = E2E::CountColoursIn(box, {kDoneMarkColour, kFailedMarkColour}, kMarkTolerance);
        done = counts[0] >= kLeastMarkPixels;
        failed = counts[1] >= kLeastMarkPixels;
    }
    wchar_t shots[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"OLVIX_E2E_SHOTS", shots, MAX_PATH) != 0)
        E2E::SaveScreen(std::wstring(shots) + L"\\video-row.bmp");
    EXPECT_TRUE(done) << "the done mark";
    EXPECT_FALSE(failed) << "the failed mark";
}

// The first class choice of a process shows the lesson window at once, drawn whole with its loading mark
// over it, while the service has not yet answered the lesson's start (held until the test lets it go):
// the screen is never left empty. Once the start is answered the mark goes and the day's lesson shows.
// A machine too slow to draw the window within the program's own limit on the start sees the start fail
// instead: the test says so and chooses the class again.
TEST_F(LessonStartTest, TheFirstClassChoiceShowsTheLessonWindowDrawnWithItsMarkBeforeTheStartIsAnswered)
{
    ASSERT_TRUE(Start());
    HWND client = E2E::SignInToClientDialog(ProcessId(), WaitForProgramWindow(L"#32770", L"", kStartMs), L"wangfang",
                                            Utils::Utf8ToWide(ServiceTesting::kTeacherPassword), kStepMs);
    ASSERT_NE(nullptr, client);
    bool drawnWhileHeld = false;
    bool shownOnceAnswered = false;
    for (int choice = 1; choice <= kHeldStartTries && !shownOnceAnswered; ++choice) {
        HeldStart seen;
        ASSERT_NO_FATAL_FAILURE(ChooseTheClassWithItsStartHeld(client, seen));
        drawnWhileHeld = drawnWhileHeld || seen.drawnWhileHeld;
        shownOnceAnswered = seen.shownOnceAnswered;
        if (seen.failure.empty())
            break;
        // Only the program's own limit on the request ends a start the stand-in holds; any other failure
        // is one.
        ASSERT_NE(std::wstring::npos, seen.failure.find(kStartTimedOutText)) << Utils::WideToUtf8(seen.failure);
        std::printf("choice %d: the program gave up the held start at its own limit, %s the lesson window was "
                    "seen drawn under its mark; the class is chosen again\n",
                    choice, seen.drawnWhileHeld ? "after" : "before");
        // Answered, the box takes the lesson window with it and the client dialog comes back.
        ASSERT_TRUE(WinDriver::AnswerBox(ProcessId(), L"确定", kStepMs));
        ASSERT_TRUE(WinDriver::WaitGone(seen.lesson, kStepMs));
        client = WaitForClientDialog(client);
        ASSERT_NE(nullptr, client);
    }
    EXPECT_TRUE(drawnWhileHeld) << "the lesson window drawn whole under its loading mark while the start was held, "
                                << "in " << kHeldStartTries << " choices";
    EXPECT_TRUE(shownOnceAnswered) << "the mark gone and the lesson's rows shown once the start was answered";
}
