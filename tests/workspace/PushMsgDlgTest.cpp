// The unsent-lesson reminder and its send dialog as real windows, shown by the real controller after
// its check of unsent lessons at the stand-in web service, and sending through the controller's web
// client. The send dialog is modal: what the user does in it runs from a thread timer, which fires
// inside the dialog's own loop.

#include "workspace/PushMsgDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "shell/AppMessages.h"
#include "skin/ThemeManager.h"
#include "tests/datastore/StoreFixture.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/ControllerFakes.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ServiceFixture.h"
#include "webclient/RequestBlocks.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <gdiplus.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ServiceTesting::Control;
using ServiceTesting::Requests;
using ServiceTesting::ServiceBase;
using ShellTest::PumpUntil;
using ShellTest::ToolTipText;

namespace {

const DWORD kResultWaitMs = 20000;
const DWORD kCloseWaitMs = 5000;
const UINT kStepDelayMs = 50;
// How long a step waits for its window to show (the modal loop shows a dialog once its queue is empty).
const int kStepAttempts = 100;
const char kClassName[] = "初一级(1)班";
const wchar_t kMessage[] = L"还有课程没有发送给：初一级(1)班";
// 2024-03-15 08:00 on the UTC+8 clock.
const char kFridayMorning[] = "1710460800";

// Runs a step once from inside the next loop that dispatches this thread's messages (the send dialog's
// modal loop, when it is armed right before the click that opens that dialog), as soon as `ready`
// holds or after kStepAttempts tries.
class InNextLoop {
public:
    InNextLoop(std::function<bool()> ready, std::function<void()> step)
    {
        s_ready = std::move(ready);
        s_step = std::move(step);
        s_attempts = 0;
        s_ran = false;
        m_timer = SetTimer(nullptr, 0, kStepDelayMs, &Fire);
    }
    ~InNextLoop()
    {
        KillTimer(nullptr, m_timer);
        s_ready = nullptr;
        s_step = nullptr;
    }
    bool Ran() const { return s_ran; }

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD)
    {
        if (!s_step || (++s_attempts < kStepAttempts && !s_ready()))
            return;
        // The step may open a message box, whose loop would fire the timer again.
        KillTimer(nullptr, id);
        std::function<void()> step = std::move(s_step);
        s_step = nullptr;
        s_ran = true;
        step();
    }

    static std::function<bool()> s_ready;
    static std::function<void()> s_step;
    static int s_attempts;
    static bool s_ran;
    UINT_PTR m_timer;
};

std::function<bool()> InNextLoop::s_ready;
std::function<void()> InNextLoop::s_step;
int InNextLoop::s_attempts = 0;
bool InNextLoop::s_ran = false;

std::wstring Text(HWND wnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(wnd, text, 256);
    return text;
}

// The window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND wnd)
{
    RECT rect = {};
    GetWindowRect(wnd, &rect);
    MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT Rect(int x, int y, int width, int height)
{
    return {x, y, x + width, y + height};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

std::string DescribeRect(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right) + "," +
        std::to_string(rect.bottom);
}

BOOL CALLBACK CollectSendDialog(HWND wnd, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(wnd, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(wnd) && Text(wnd) == L"提示")
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(wnd);
    return TRUE;
}

BOOL CALLBACK DescribeWindow(HWND wnd, LPARAM param)
{
    wchar_t className[64] = {};
    GetClassNameW(wnd, className, 64);
    *reinterpret_cast<std::wstring*>(param) +=
        std::wstring(className) + L" '" + Text(wnd) + L"' " + (IsWindowVisible(wnd) ? L"shown; " : L"hidden; ");
    return TRUE;
}

// The thread's top-level windows, for a failure message.
std::wstring ThreadWindows()
{
    std::wstring text;
    EnumThreadWindows(GetCurrentThreadId(), DescribeWindow, reinterpret_cast<LPARAM>(&text));
    return text;
}

std::vector<HWND> SendDialogs()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), CollectSendDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool Checked(HWND button)
{
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Click(HWND button)
{
    SendMessageW(button, BM_CLICK, 0, 0);
}

std::shared_ptr<LessonInfo> MakeLesson(const std::string& kcid, const std::string& title, const char* isPush = "0")
{
    auto lesson = std::make_shared<LessonInfo>();
    lesson->kcid = kcid;
    lesson->title = title;
    lesson->skrq = kFridayMorning;
    lesson->bjid = ServiceTesting::kClass60;
    lesson->is_push = isPush;
    return lesson;
}

class PushMsgDlgTest : public StoreTesting::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        OpenStore();
        DrawingTest::EnsureGdiplus();
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
        ControllerNeighbours neighbours;
        neighbours.reminder = [this](CMainWnd& controller, LessonList& lessons) {
            auto reminder = std::make_unique<CPushMsgDlg>(&controller, lessons);
            m_reminder = reminder.get();
            return std::unique_ptr<ReminderPopup>(std::move(reminder));
        };
        m_controller = std::make_unique<ShellTest::FakedController>(neighbours, m_store.get());
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        m_controller->m_loginDlg.reset();
        m_controller->GiveLessonWindow();
        UseFixtureClass();
    }

    // The current class is 7001, shown as "初一级(1)班".
    void UseFixtureClass()
    {
        auto school = std::make_shared<SchoolInfo>();
        school->xxmc = "第一实验中学";
        auto entry = std::make_shared<ClassInfo>();
        entry->bjid = ServiceTesting::kClass60;
        entry->njmc = "初一";
        entry->classname = "(1)班";
        school->classes.push_back(entry);
        m_controller->m_teacher.schools = {school};
        m_controller->SetCurSchoolKey(school->xxmc);
        m_controller->SetCurClassId(ServiceTesting::kClass60);
    }

    void TearDown() override
    {
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    // Signs the controller's web client in at the stand-in, as an online sign-in leaves it, with the
    // stand-in's today on the fixture Friday.
    void GoOnline()
    {
        ASSERT_FALSE(ServiceBase().empty()) << "the stand-in web service is not running: run through ctest";
        Control("reset");
        Control("today", {{"date", ServiceTesting::kFriday}});
        ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceBase() + "\n"));
        m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
        LoginThreadParam block;
        block.client = &m_controller->GetWebClient();
        block.account = ServiceTesting::kTeacherAccount;
        block.password = ServiceTesting::kTeacherPassword;
        ASSERT_TRUE(m_controller->GetWebClient().RunSignIn(block)) << block.error;
        m_controller->GetWebClient().TakeSignedInUser(block, true);
        m_controller->SetOnline(true);
        // The sign-in gave the teacher the stand-in's schools.
        UseFixtureClass();
    }

    bool ReminderShown(DWORD ms = kResultWaitMs)
    {
        return PumpUntil([&] { return m_reminder->IsWindow() && m_reminder->IsWindowVisible(); }, ms);
    }
    bool ReminderGone()
    {
        return PumpUntil([&] { return !m_reminder->IsWindow(); }, kCloseWaitMs);
    }
    // The lessons given as the result of a check for the current class, without asking the service.
    void ShowChecked(LessonList lessons)
    {
        auto result = std::make_unique<LessonInfoCheckParam>();
        result->classid = ServiceTesting::kClass60;
        result->lessons = std::move(lessons);
        SendMessageW(m_controller->GetHwnd(), UWM_UNSENT_LESSONS_READY, 0, reinterpret_cast<LPARAM>(result.release()));
    }
    HWND ReminderItem(int id) const { return GetDlgItem(m_reminder->GetHwnd(), id); }
    // Presses the reminder's send button; `inDialog` runs inside the send dialog, which is cancelled
    // afterwards if the step left it running. True when the step ran.
    bool RunSendDialog(const std::function<void(HWND)>& inDialog)
    {
        InNextLoop step([] { return !SendDialogs().empty(); },
                        [&] {
                            const std::vector<HWND> dialogs = SendDialogs();
                            EXPECT_EQ(1u, dialogs.size()) << ThreadWindows();
                            if (!dialogs.empty())
                                inDialog(dialogs.front());
                            // An ended dialog is hidden until its loop returns; one never shown is ended all the same.
                            CPushOptionDlg& sendDialog = m_reminder->GetOptionDlg();
                            if (sendDialog.IsWindow() && (dialogs.empty() || IsWindowVisible(sendDialog.GetHwnd())))
                                sendDialog.EndDialog(IDCANCEL);
                        });
        SendMessageW(m_reminder->GetHwnd(), WM_COMMAND, MAKEWPARAM(kPushSendButtonId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(ReminderItem(kPushSendButtonId)));
        return step.Ran();
    }
    const std::vector<std::shared_ptr<CPushOption>>& Rows()
    {
        return m_reminder->GetOptionDlg().GetPanel().GetView().GetRows();
    }

    std::unique_ptr<ShellTest::FakedController> m_controller;
    CPushMsgDlg* m_reminder = nullptr;
};

} // namespace

TEST(LessonTimeTextTest, SecondsSince1970ShownAsTheDayOnTheUtcPlus8Clock)
{
    const struct {
        const char* skrq;
        const wchar_t* text;
    } cases[] = {
        {"1710460800", L"上课时间：2024-03-15"},
        // 16:00 UTC is midnight on the clock: the day changes there, not at midnight UTC.
        {"1710431999", L"上课时间：2024-03-14"},
        {"1710432000", L"上课时间：2024-03-15"},
        {"0", L"上课时间：1970-01-01"},
        {"951753600", L"上课时间：2000-02-29"},
        {"2024-03-15", L"上课时间：2024-03-15"},
        {"", L"上课时间："},
        {"-5", L"上课时间：-5"},
        {"99999999999999999999", L"上课时间：99999999999999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, LessonTimeText(c.skrq)) << c.skrq;
}

TEST_F(PushMsgDlgTest, ReminderSitsAboveTheWorkAreaCornerAndIgnoreClosesIt)
{
    GoOnline();
    m_controller->CheckUnsentLessons();
    ASSERT_TRUE(ReminderShown());
    ASSERT_EQ(4u, m_controller->m_unsentLessons.size());

    // The popup takes its picture's size.
    std::unique_ptr<Gdiplus::Bitmap> picture(
        Utils::LoadBitmapFile((Utils::GetAppFolder() + L"Skins\\Client\\消息提示.png").c_str()));
    ASSERT_TRUE(picture);
    const int width = static_cast<int>(picture->GetWidth());
    const int height = static_cast<int>(picture->GetHeight());
    EXPECT_EQ(width, m_reminder->GetPopupSize().cx);
    EXPECT_EQ(height, m_reminder->GetPopupSize().cy);
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT window = m_reminder->GetWindowRect();
    EXPECT_TRUE(SameRect(Rect(work.right - 50 - width, work.bottom - 10 - height, width, height), window))
        << DescribeRect(window);

    EXPECT_EQ(kMessage, m_reminder->GetMessageText());
    EXPECT_EQ(kMessage, Text(ReminderItem(kPushMessageStaticId)));
    EXPECT_EQ(kMessage, ToolTipText(m_reminder->GetToolTipWnd(), m_reminder->GetHwnd()));
    EXPECT_EQ(L"忽略", Text(ReminderItem(kPushIgnoreButtonId)));
    EXPECT_EQ(L"发送", Text(ReminderItem(kPushSendButtonId)));
    const DWORD exStyle = m_reminder->GetExStyle();
    EXPECT_NE(0u, exStyle & WS_EX_LAYERED);
    EXPECT_NE(0u, exStyle & WS_EX_TOPMOST);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(m_reminder->GetHwnd(), nullptr, &alpha, &flags));
    EXPECT_EQ(255, alpha);

    const RECT client = m_reminder->GetClientRect();
    const RECT text = ChildRect(ReminderItem(kPushMessageStaticId));
    const int h = text.bottom - text.top;
    EXPECT_GT(h, 0);
    EXPECT_TRUE(SameRect(Rect(5, 10, client.right - 5, h), text)) << DescribeRect(text);
    const RECT ignore = ChildRect(ReminderItem(kPushIgnoreButtonId));
    EXPECT_TRUE(SameRect(Rect(5, client.bottom - h - 10, 40, h), ignore)) << DescribeRect(ignore);
    const RECT send = ChildRect(ReminderItem(kPushSendButtonId));
    EXPECT_TRUE(SameRect(Rect(client.right - 50, client.bottom - h - 10, 40, h), send)) << DescribeRect(send);

    Click(ReminderItem(kPushIgnoreButtonId));
    EXPECT_TRUE(ReminderGone());
    EXPECT_EQ(0u, Requests("/Course/send").size());

    // Nothing left to send, or nothing at all: no reminder.
    for (const char* mark : {"1", ""}) {
        SCOPED_TRACE(mark);
        LessonList lessons;
        if (*mark != '\0')
            lessons = {MakeLesson("1", "已选", mark), MakeLesson("2", "也已选", mark)};
        ShowChecked(lessons);
        EXPECT_FALSE(m_reminder->Popup());
        EXPECT_FALSE(m_reminder->IsWindow());
    }
}

TEST_F(PushMsgDlgTest, SendDialogListsTheUnsentLessonsAndSendsTheChosenOnes)
{
    GoOnline();
    m_controller->CheckUnsentLessons();
    ASSERT_TRUE(ReminderShown());
    LessonList all = m_controller->m_unsentLessons;
    ASSERT_EQ(4u, all.size());
    // A lesson chosen in an earlier send of the same list is not listed again.
    all[1]->is_push = "1";
    const LessonList listed = {all[0], all[2], all[3]};
    ShellTest::MessageBoxWatcher boxes;

    const bool ran = RunSendDialog([&](HWND dialog) {
        EXPECT_EQ(L"你还有课程没有发送给：初一级(1)班", Text(GetDlgItem(dialog, kPushTitleStaticId)));
        EXPECT_EQ(L"(发送课程后，学生可以查看课程内容。)", Text(GetDlgItem(dialog, kPushNoteStaticId)));
        const auto& rows = Rows();
        ASSERT_EQ(listed.size(), rows.size());
        const HWND toolTip = m_reminder->GetOptionDlg().GetPanel().GetView().GetToolTipWnd();
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(listed[i], rows[i]->GetLesson());
            const std::wstring title = Text(rows[i]->GetCheckBox());
            EXPECT_FALSE(title.empty());
            EXPECT_EQ(title, ToolTipText(toolTip, rows[i]->GetCheckBox()));
            EXPECT_EQ(L"上课时间：2024-03-15", Text(rows[i]->GetTimeStatic()));
        }

        // Layout: the buttons centred apart at the bottom, the list framed between "全选" and them,
        // the rows stacked at the view's width with the day at their right.
        RECT client = {};
        GetClientRect(dialog, &client);
        const int cx = client.right;
        const RECT send = ChildRect(GetDlgItem(dialog, IDOK));
        const RECT cancel = ChildRect(GetDlgItem(dialog, IDCANCEL));
        const int wb = send.right - send.left;
        const int hb = send.bottom - send.top;
        EXPECT_TRUE(SameRect(Rect(cx / 2 - wb - 30, client.bottom - 20 - hb, wb, hb), send)) << DescribeRect(send);
        EXPECT_EQ(cx / 2 + 30, cancel.left);
        EXPECT_EQ(send.top, cancel.top);
        EXPECT_EQ(wb, cancel.right - cancel.left);
        const RECT selectAll = ChildRect(GetDlgItem(dialog, kPushSelectAllId));
        EXPECT_EQ(40, selectAll.left);
        const RECT panel = ChildRect(m_reminder->GetOptionDlg().GetPanel().GetHwnd());
        EXPECT_TRUE(SameRect(Rect(38, selectAll.bottom + 5, cx - 78, send.top - 20 - selectAll.bottom - 5), panel))
            << DescribeRect(panel);
        RECT framed = panel;
        InflateRect(&framed, 1, 1);
        const RECT frame = ChildRect(GetDlgItem(dialog, kPushListFrameId));
        EXPECT_TRUE(SameRect(framed, frame)) << DescribeRect(frame);
        const int rowHeight = rows[0]->GetHeight();
        const int viewWidth = m_reminder->GetOptionDlg().GetPanel().GetView().GetClientRect().right;
        for (size_t i = 0; i < rows.size(); ++i) {
            const RECT row = ChildRect(rows[i]->GetHwnd());
            EXPECT_TRUE(SameRect(Rect(0, static_cast<int>(i) * rowHeight, viewWidth, rowHeight), row))
                << i << ": " << DescribeRect(row);
            const RECT day = ChildRect(rows[i]->GetTimeStatic());
            const int dayWidth = day.right - day.left;
            EXPECT_GT(dayWidth, 0);
            EXPECT_LE(dayWidth, viewWidth / 2);
            EXPECT_TRUE(SameRect(Rect(viewWidth - dayWidth - 2, 4, dayWidth, rowHeight - 10), day))
                << DescribeRect(day);
            const RECT box = ChildRect(rows[i]->GetCheckBox());
            EXPECT_TRUE(SameRect(Rect(2, 2, viewWidth - dayWidth - 6, rowHeight - 6), box)) << DescribeRect(box);
        }

        // "发送" on the reminder again opens no second dialog.
        SendMessageW(m_reminder->GetHwnd(), WM_COMMAND, MAKEWPARAM(kPushSendButtonId, BN_CLICKED), 0);
        EXPECT_EQ(1u, SendDialogs().size());

        // "全选" checks every row; unchecking one clears it, checking the last one sets it again.
        const HWND selectAllBox = GetDlgItem(dialog, kPushSelectAllId);
        Click(selectAllBox);
        for (const auto& row : rows)
            EXPECT_TRUE(row->IsChecked());
        Click(rows[1]->GetCheckBox());
        EXPECT_TRUE(PumpUntil([&] { return !Checked(selectAllBox); }, kCloseWaitMs));
        Click(rows[1]->GetCheckBox());
        EXPECT_TRUE(PumpUntil([&] { return Checked(selectAllBox); }, kCloseWaitMs));

        // Nothing chosen: a warning, and the dialog stays.
        Click(selectAllBox);
        for (const auto& row : rows)
            EXPECT_FALSE(row->IsChecked());
        Click(GetDlgItem(dialog, IDOK));
        const std::vector<ShellTest::ShownBox> shown = boxes.Boxes();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(L"温馨提示：", shown[0].caption);
        EXPECT_EQ(L"没有选中任何推送课程！", shown[0].text);
        EXPECT_TRUE(IsWindow(dialog));
        for (const auto& lesson : listed)
            EXPECT_EQ("0", lesson->is_push);

        Click(rows[0]->GetCheckBox());
        Click(rows[2]->GetCheckBox());
        Click(GetDlgItem(dialog, IDOK));
        EXPECT_FALSE(IsWindowVisible(dialog));
    });
    ASSERT_TRUE(ran);
    // Sent: the send dialog has ended, then the reminder goes.
    EXPECT_TRUE(ReminderGone());
    EXPECT_TRUE(m_controller->GetWebClient().WaitForWorkers(kResultWaitMs));
    const Json::Value sent = Control("uploads", {{"kind", "sent_lessons"}})["data"];
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(listed[0]->kcid, sent[0]["kcid"].asString());
    EXPECT_EQ(listed[2]->kcid, sent[1]["kcid"].asString());
    EXPECT_EQ(ServiceTesting::kClass60, sent[0]["classid"].asString());
    EXPECT_EQ("1", listed[0]->is_push);
    EXPECT_EQ("0", listed[1]->is_push);
    EXPECT_EQ("1", listed[2]->is_push);
    EXPECT_EQ((LessonList{listed[0], listed[2]}), m_controller->m_unsentLessons);
}

TEST_F(PushMsgDlgTest, CancelKeepsTheReminderAndClosingItUnderTheSendDialogCancelsThat)
{
    ShowChecked({MakeLesson("12", "第一课"), MakeLesson("11", "第二课")});
    ASSERT_TRUE(ReminderShown(kCloseWaitMs));

    // Every lesson chosen meanwhile: no rows, and "全选" stays as clicked; cancel keeps the reminder.
    for (const auto& lesson : m_controller->m_unsentLessons)
        lesson->is_push = "1";
    ASSERT_TRUE(RunSendDialog([&](HWND dialog) {
        EXPECT_TRUE(Rows().empty());
        const HWND selectAll = GetDlgItem(dialog, kPushSelectAllId);
        Click(selectAll);
        PumpUntil([] { return false; }, 200);
        EXPECT_TRUE(Checked(selectAll));
        Click(GetDlgItem(dialog, IDCANCEL));
        EXPECT_FALSE(IsWindowVisible(dialog));
    }));
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(m_reminder->IsWindow() && m_reminder->IsWindowVisible());

    // The controller closes the reminder (the lesson window ended) while the send dialog is open: the
    // dialog is cancelled first, the reminder goes after it, nothing is sent.
    for (const auto& lesson : m_controller->m_unsentLessons)
        lesson->is_push = "0";
    ASSERT_TRUE(RunSendDialog([&](HWND dialog) {
        EXPECT_EQ(2u, Rows().size());
        for (const auto& row : Rows())
            row->SetChecked(true);
        m_reminder->Destroy();
        EXPECT_FALSE(IsWindowVisible(dialog));
        EXPECT_TRUE(m_reminder->IsWindow());
        EXPECT_TRUE(m_reminder->IsSending());
    }));
    EXPECT_TRUE(ReminderGone());
    for (const auto& lesson : m_controller->m_unsentLessons)
        EXPECT_EQ("0", lesson->is_push);
}
