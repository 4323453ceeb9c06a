/*
 * Opens the client dialog over a real controller window and a store, drives it with window
 * messages and checks what follows: windows, store rows, browser starts and the messages that
 * reach the controller. Open builds the controller first and the dialog on top of it; TearDown
 * takes them down in the opposite order. Clicks are sent and act at once, but what the dialog
 * posts arrives only while messages are pumped, so tests pump between an action and its check. The
 * recording classes stand where the sign-in dialog, the card service and the painted picture could
 * not otherwise be observed.
 */
#include "workspace/ClientDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "shell/AppMessages.h"
#include "shell/ClassConfig.h"
#include "foundation/DeploymentSettings.h"
#include "shell/MainWnd.h"
#include "skin/ThemeManager.h"
#include "datastore/CacheFolders.h"
#include "tests/datastore/DataRootScope.h"
#include "tests/datastore/StoreFixture.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/workspace/BrowserRecorder.h"
#include "workspace/SbViewsPanel.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <gdiplus.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using ShellTest::MessageBoxWatcher;
using ShellTest::PumpUntil;
using ShellTest::ToolTipText;
using WorkspaceTest::BrowserRecorder;

namespace {

// An upper limit, not a fixed delay: PumpUntil returns as soon as its condition holds.
const DWORD kPumpMs = 3000;
// The school names also serve as the keys given to SetCurSchoolKey and read back from
// GetCurSchoolKey.
const char kFirstSchool[] = "第一中学";
const char kSecondSchool[] = "第二中学";

// The controller without its sign-in dialog; it records the close codes and class choices it is posted,
// and may refuse a class as the preview question's cancel does.
class RecordingController : public CMainWnd {
public:
    explicit RecordingController(CDbManager* store, ControllerNeighbours neighbours = ControllerNeighbours())
        : CMainWnd(std::move(neighbours), store)
    {
    }

    // With m_acceptClass false the base class is not called at all, so the current class stays as
    // it was.
    bool SelectClass(int classIndex) override { return m_acceptClass && CMainWnd::SelectClass(classIndex); }

    // Kept in order of arrival as message and wParam, since the tests check that the close code
    // comes before the class.
    std::vector<std::pair<UINT, WPARAM>> m_received;
    bool m_acceptClass = true;

protected:
    // Empty so that the base class's start-up step does not run when Create makes the window.
    void OnInitialUpdate() override { }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the base class handles the message, which it still does in full.
        if (message == UWM_CHILDDLG_CLOSED || message == UWM_CLASS_SELECTED)
            m_received.emplace_back(message, wParam);
        return CMainWnd::WndProc(message, wParam, lParam);
    }
};

// The card base station's service, recording the address and port it is started with.
class RecordingCardService : public CardService {
public:
    explicit RecordingCardService(std::vector<std::string>& starts) : m_starts(starts) { }
    // Answers true so that the caller takes the service as started. The callback is not kept, so
    // no card events ever come from it.
    bool Start(const std::string& address, int port, Callback, void*) override
    {
        m_starts.push_back(address + ":" + std::to_string(port));
        return true;
    }
    // Leaves m_starts alone, which matters because the settings test's vector is a local that ends
    // before TearDown destroys the controller.
    void Stop(DWORD) override { }

private:
    // Belongs to the test, which reads it after the service has been started.
    std::vector<std::string>& m_starts;
};

// Runs `trigger`; while it runs (a modal loop dispatches this thread's timers) `act` gets the first shown
// dialog that `owner` owns once that dialog's own child dialog is shown too. A dialog still open a few
// ticks after the action is ended, so the test never hangs. True when such a dialog came.
bool ActOnOwnedDialog(HWND owner, const std::function<void()>& trigger, const std::function<void(HWND)>& act)
{
    // Twenty ticks of 50 ms give the dialog about a second after the action before it is ended.
    constexpr int kGiveUpTicks = 20;
    // The timer callback is a lambda without captures, the only kind that converts to a plain
    // function pointer, so its state has to be static. This allows one call at a time.
    static HWND s_owner = nullptr;
    static const std::function<void(HWND)>* s_act = nullptr;
    static HWND s_acted = nullptr;
    static int s_ticks = 0;
    // Statics keep their values between calls, so all four are set again before the timer starts.
    s_owner = owner;
    s_act = &act;
    s_acted = nullptr;
    s_ticks = 0;
    // A timer without a window puts its ticks in this thread's queue, and whichever message loop
    // runs dispatches them. That lets the action run while trigger is still inside a modal loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        if (s_acted != nullptr) {
            // Ticks count only while the dialog still exists, and the test for equality makes
            // EndDialog run once.
            if (IsWindow(s_acted) && ++s_ticks == kGiveUpTicks)
                EndDialog(s_acted, -2);
            return;
        }
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND wnd, LPARAM out) -> BOOL {
                wchar_t className[16] = {};
                GetClassNameW(wnd, className, 16);
                // #32770 is the window class of Windows dialogs. Owner and visibility are checked
                // as well, because the thread has other top-level windows.
                if (GetWindow(wnd, GW_OWNER) != s_owner || !IsWindowVisible(wnd) || lstrcmpW(className, L"#32770") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(out) = wnd;
                // Stops the enumeration at the first match.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        // If the child dialog is not there or not yet visible, the next tick looks again.
        const HWND page = found != nullptr ? FindWindowExW(found, nullptr, L"#32770", nullptr) : nullptr;
        if (page == nullptr || !IsWindowVisible(page))
            return;
        // Set before the action runs: the action may open a message box, whose loop dispatches
        // this timer again, and a null value would then start the action a second time.
        s_acted = found;
        (*s_act)(found);
    });
    // Returns only when the modal dialog has ended, either by itself or through the tick limit
    // above.
    trigger();
    // Stopped before returning, since s_act points to the caller's function object, which may not
    // outlive the call.
    KillTimer(nullptr, timer);
    return s_acted != nullptr;
}

class DrawnClientDlg : public CClientDlg {
public:
    using CClientDlg::CClientDlg;
    void OnDraw(Win32xx::CDC* dc) override
    {
        // Noted at paint time, so a test can tell a picture that was painted from one whose path
        // was merely set.
        m_drawnAvatar = GetAvatarPath();
        CClientDlg::OnDraw(dc);
    }

    // The picture of the last paint.
    std::wstring m_drawnAvatar;
};

std::shared_ptr<ClassInfo> MakeClass(const std::string& id, const std::string& grade, const std::string& name,
                                     const std::string& duty = "1")
{
    auto info = std::make_shared<ClassInfo>();
    info->bjid = id;
    info->njmc = grade;
    info->classname = name;
    info->duty = duty;
    return info;
}

// An 8-character name; the first school has eight classes of which the fourth and sixth are alike (seven
// buttons), the second two, one of them with duty 2.
UserInfo MakeUser(const std::string& identityType)
{
    UserInfo user;
    user.uid = "t1";
    user.username = "teacher";
    user.realname = "诸葛孔明司马仲达";
    user.identitytype = identityType;
    user.sex = "0";
    auto first = std::make_shared<SchoolInfo>();
    first->xxmc = kFirstSchool;
    first->classes = {MakeClass("c1", "初一", "(1)班"), MakeClass("c2", "初一", "(2)班"),
                      MakeClass("c3", "初二", "(1)班"), MakeClass("c4", "初二", "(2)班"),
                      MakeClass("c5", "初三", "(1)班"), MakeClass("c6", "初二", "(2)班"),
                      MakeClass("c7", "初三", "(2)班"), MakeClass("c8", "高一", "(1)班")};
    auto second = std::make_shared<SchoolInfo>();
    second->xxmc = kSecondSchool;
    second->classes = {MakeClass("d1", "高二", "(3)班", "2"), MakeClass("d2", "高三", "(1)班")};
    // The order is that of the school box: index 0 is the first school, 1 the second.
    user.schools = {first, second};
    return user;
}

bool Visible(HWND wnd)
{
    // Stays all zero if the handle is null, so a missing control counts as not visible. A control
    // that is shown but has no area counts as hidden too.
    RECT rect = {};
    GetWindowRect(wnd, &rect);
    return IsWindowVisible(wnd) && rect.right > rect.left && rect.bottom > rect.top;
}

class ClientDlgTest : public StoreTesting::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        OpenStore();
        // Needed before a dialog paints, and also by the test that draws its own expected text
        // with GDI+.
        DrawingTest::EnsureGdiplus();
        // Skinned as in the program: the buttons take their pictures' sizes.
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
    }

    void TearDown() override
    {
        // The dialog goes first because its window is owned by the controller's, and Windows
        // destroys owned windows together with their owner. Tests that loop over cases call this
        // themselves; the null checks let it run again at the end.
        if (m_dialog && m_dialog->IsWindow())
            m_dialog->Destroy();
        m_dialog.reset();
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    // Its ASSERT macros leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void Open(const std::string& identityType = "2", bool online = true,
              const std::function<void(RecordingController&)>& prepare = {})
    {
        // The neighbours are copied into the controller here, so a test that replaces one must do
        // so before calling Open.
        m_controller = std::make_unique<RecordingController>(m_store.get(), m_neighbours);
        m_controller->m_teacher = MakeUser(identityType);
        m_controller->SetOnline(online);
        m_controller->SetCurSchoolKey(kFirstSchool);
        // Runs after the user, online state and school are set and before any window exists, so
        // its changes are in place when the dialog is built. An empty function is skipped.
        if (prepare)
            prepare(*m_controller);
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        m_dialog = std::make_unique<DrawnClientDlg>(m_controller->m_teacher, m_store.get());
        m_dialog->SetOwner(m_controller.get());
        ASSERT_NE(nullptr, m_dialog->DoModeless(m_controller->GetHwnd()));
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
    }

    void Pump(DWORD ms = 300)
    {
        // The condition is never true, so the full time is spent. This suits checks that nothing
        // happens, where there is no event to wait for.
        PumpUntil([] { return false; }, ms, m_dialog->GetHwnd());
    }
    HWND Item(int id) const { return GetDlgItem(m_dialog->GetHwnd(), id); }
    CSbViewsPanel& Panel() const { return *m_dialog->GetViewsPanel(); }
    // Sent, not posted: the button's handler has finished on return. If the handler opens a modal
    // dialog, this call lasts until that dialog ends.
    void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
    // The index is not checked, so it must be below the tile count, five for type 2 and three for
    // type 3.
    HWND Tile(int index) const { return Panel().GetAppView().GetTiles()[index]->GetHwnd(); }
    void ChooseSchool(int index)
    {
        SendMessageW(Item(kClientSchoolComboId), CB_SETCURSEL, index, 0);
        // CB_SETCURSEL changes the selection without telling the parent, so the notification a
        // user's choice would cause is sent by hand.
        SendMessageW(m_dialog->GetHwnd(), WM_COMMAND, MAKEWPARAM(kClientSchoolComboId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(kClientSchoolComboId)));
        Pump();
    }
    // Gives the handles as they are now. Choosing another school destroys those buttons, so the
    // list must be fetched again afterwards.
    std::vector<HWND> ClassButtons() const
    {
        std::vector<HWND> buttons;
        for (const auto& button : Panel().GetClassView().GetButtons())
            buttons.push_back(button->GetHwnd());
        return buttons;
    }

    ControllerNeighbours m_neighbours;
    // Declared before the dialog, so that the dialog is also destroyed first when the fixture
    // itself goes.
    std::unique_ptr<RecordingController> m_controller;
    std::unique_ptr<DrawnClientDlg> m_dialog;
};

// The name band of OnDraw on white, and the same text drawn where the dialog draws it.
TEST_F(ClientDlgTest, LongNameShowsFourCharactersEllipsisAndOnlineMark)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const RECT client = m_dialog->GetClientRect();
    const int width = client.right;
    const int height = client.bottom;
    // Draws into a white bitmap of the client area's size and returns its pixels, so the dialog's
    // output and the expected text are made in the same way and can be compared one by one.
    auto render = [&](const std::function<void(HDC)>& draw) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down, so pixel x, y is found at y *
        // width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        PatBlt(memory, 0, 0, width, height, WHITENESS);
        draw(memory);
        // GDI may hold drawing calls back; they must be finished before the bitmap's memory is
        // read directly.
        GdiFlush();
        // Copied now because the memory goes with the bitmap below.
        std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                     static_cast<const uint32_t*>(bits) + width * height);
        // A bitmap cannot be deleted properly while it is selected into a device context.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return pixels;
    };
    const std::vector<uint32_t> drawn = render([&](HDC dc) {
        Win32xx::CDC wrapper(dc);
        m_dialog->OnDraw(&wrapper);
    });
    // The text's top edge is at 9, so the compared band covers rows 9 to 32.
    const int top = 50 - 41;
    const std::vector<uint32_t> expected = render([&](HDC dc) {
        Gdiplus::Graphics graphics(dc);
        // Rendering hint, font, colour, format and rectangle must agree with the dialog's own
        // drawing, since not one pixel may differ.
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        LOGFONTW font = Utils::SystemFonts::Instance()->Status();
        font.lfWeight = FW_BOLD;
        Gdiplus::Font gdiFont(dc, &font);
        Gdiplus::StringFormat format;
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        Gdiplus::SolidBrush brush(Gdiplus::Color(0xFE, 0x08, 0xAD, 0xDA));
        graphics.DrawString(L"诸葛孔明...(在线)", -1, &gdiFont,
                            Gdiplus::RectF(75.0f, static_cast<float>(top), static_cast<float>(width - 75), 24.0f),
                            &format, &brush);
    });
    int inked = 0;
    int differing = 0;
    // Only the text's rectangle is compared, from x 75 to the right edge; the rest of the dialog
    // may change without breaking this test.
    for (int y = top; y < top + 24; ++y) {
        for (int x = 75; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            // The mask drops the fourth byte, which holds no colour. Counting ink guards against
            // two blank bands passing as equal.
            inked += (expected[at] & 0xFFFFFF) != 0xFFFFFF;
            differing += (expected[at] & 0xFFFFFF) != (drawn[at] & 0xFFFFFF);
        }
    }
    EXPECT_GT(inked, 50) << "the expected text left no ink";
    EXPECT_EQ(0, differing);
}

TEST_F(ClientDlgTest, QuestionsButtonOnlyOnlineAndRecordingButtonNever)
{
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        ASSERT_NO_FATAL_FAILURE(Open("2", online));
        EXPECT_EQ(online, Visible(Item(kClientQuestionsButtonId)));
        EXPECT_FALSE(Visible(Item(kClientRecordButtonId)));
        EXPECT_FALSE(Visible(Item(kClientUnusedComboId)));
        EXPECT_TRUE(Visible(Item(kClientBackButtonId)));
        // Closes this round's windows so that the next one opens a new dialog in the other state.
        TearDown();
    }
}

TEST_F(ClientDlgTest, AnotherSchoolRebuildsTheButtonsAndTheSameOneChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND combo = Item(kClientSchoolComboId);
    ASSERT_EQ(2, SendMessageW(combo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // Handles tell rebuilt buttons from kept ones even where the labels are the same.
    const std::vector<HWND> before = ClassButtons();
    ASSERT_EQ(7u, before.size());

    ChooseSchool(0);
    EXPECT_EQ(before, ClassButtons()) << "choosing the shown school rebuilt the buttons";
    EXPECT_EQ(kFirstSchool, m_controller->GetCurSchoolKey());

    ChooseSchool(1);
    EXPECT_EQ(kSecondSchool, m_controller->GetCurSchoolKey());
    // The second school has two classes with different labels, so two buttons.
    const std::vector<HWND> after = ClassButtons();
    ASSERT_EQ(2u, after.size());
    wchar_t text[40] = {};
    GetWindowTextW(after[0], text, 40);
    EXPECT_STREQ(L"高二级\n(3)班", text);
    // The old buttons must be destroyed, not just hidden behind the new ones.
    for (HWND old : before)
        EXPECT_FALSE(IsWindow(old));
}

TEST_F(ClientDlgTest, AlikeClassesShareOneButtonAndSevenButtonsMakeFourRows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Switches from the launcher to the class view, whose buttons are measured below.
    Click(Tile(0));
    Pump();
    const std::vector<HWND> buttons = ClassButtons();
    ASSERT_EQ(7u, buttons.size());
    std::vector<RECT> rects;
    for (HWND button : buttons) {
        RECT rect = {};
        GetWindowRect(button, &rect);
        rects.push_back(rect);
        EXPECT_GT(rect.right - rect.left, 0);
    }
    // Buttons with the same top edge form a row, so the number of different tops is the number of
    // rows: 2 + 2 + 2 + 1 makes four.
    std::vector<LONG> rows;
    for (const RECT& rect : rects) {
        if (std::find(rows.begin(), rows.end(), rect.top) == rows.end())
            rows.push_back(rect.top);
    }
    EXPECT_EQ(4u, rows.size());
    EXPECT_EQ(rects[0].left, rects[6].left) << "the last row's one button sits on the left";
    // The view is as tall as its rows, so scrolling reaches the last one.
    RECT view = {};
    GetWindowRect(Panel().GetClassView().GetHwnd(), &view);
    EXPECT_GE(view.bottom, rects[6].bottom);
    // Ties the height to the row count: seven buttons in rows of two need four pitches, the last
    // one half filled.
    EXPECT_EQ(4 * Panel().GetClassView().GetRowPitch(), Panel().GetClassView().GetHeight());
    EXPECT_LT(rects[0].left, rects[1].left);
    EXPECT_EQ(rects[0].top, rects[1].top);
}

TEST_F(ClientDlgTest, ClassClickClosesWithOneThenPostsTheClassOn)
{
    // The button number and the class index differ once the repeated class has been passed: button
    // 5 stands for class 6, c7.
    struct Case {
        int button;
        int classIndex;
        const char* classId;
    };
    // The fourth button is the first of the alike two; the sixth comes after the repeat.
    for (const Case& c : {Case{0, 0, "c1"}, Case{3, 3, "c4"}, Case{5, 6, "c7"}}) {
        SCOPED_TRACE(c.button);
        ASSERT_NO_FATAL_FAILURE(Open());
        Click(Tile(0));
        Pump();
        Click(ClassButtons()[c.button]);
        // Both messages are posted, so they are waited for together and then checked in order.
        PumpUntil([&] { return m_controller->m_received.size() >= 2; }, kPumpMs);
        ASSERT_EQ(2u, m_controller->m_received.size());
        EXPECT_EQ(std::make_pair(UWM_CHILDDLG_CLOSED, WPARAM(1)), m_controller->m_received[0]);
        EXPECT_EQ(std::make_pair(UWM_CLASS_SELECTED, WPARAM(c.classIndex)), m_controller->m_received[1]);
        EXPECT_EQ(c.classId, m_controller->GetCurClassId());
        // The dialog's window must be gone by the time the controller has the class.
        EXPECT_FALSE(m_dialog->IsWindow());
        TearDown();
    }
}

TEST_F(ClientDlgTest, RefusedClassKeepsTheDialogOpen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Set once the controller exists; from here on SelectClass gives false.
    m_controller->m_acceptClass = false;
    Click(Tile(0));
    Pump();
    Click(ClassButtons()[1]);
    // Spends the whole time, so that a message posted by mistake would have arrived before the
    // check.
    Pump();
    EXPECT_TRUE(m_controller->m_received.empty());
    EXPECT_TRUE(m_dialog->IsWindow());
    // The class view stays in front, ready for another choice.
    EXPECT_FALSE(Panel().IsLauncherShown());
}

TEST_F(ClientDlgTest, EveryClassGetsASettingsRowAndOldRowsStay)
{
    ClassSettings own;
    own.cardip = "127.0.0.9";
    own.cardport = 4321;
    // Saved before the dialog opens, because opening it is what creates the missing rows.
    ASSERT_TRUE(m_store->SaveClassSettings(own, "c2"));
    ASSERT_NO_FATAL_FAILURE(Open());
    // All of the school's classes but c2, with c6 included although it has no button of its own.
    for (const char* id : {"c1", "c3", "c4", "c5", "c6", "c7", "c8"}) {
        ClassSettings settings;
        ASSERT_TRUE(m_store->LoadClassSettings(id, settings)) << id;
        EXPECT_EQ(DeploymentSettings::kDefaultCardIp, settings.cardip) << id;
        EXPECT_EQ(DeploymentSettings::kDefaultCardPort, settings.cardport) << id;
    }
    ClassSettings kept;
    ASSERT_TRUE(m_store->LoadClassSettings("c2", kept));
    EXPECT_EQ("127.0.0.9", kept.cardip);
    EXPECT_EQ(4321, kept.cardport);
    // Only the shown school's classes.
    ClassSettings other;
    EXPECT_FALSE(m_store->LoadClassSettings("d1", other));
}

TEST_F(ClientDlgTest, TilesEnabledByUserTypeOnlineStateAndDuty)
{
    struct Case {
        const char* identityType;
        bool online;
        int school;
        const char* enabled; // one character a tile
        bool settings;
    };
    // The first school has no class of duty 2, the second one has.
    const Case cases[] = {
        {"2", true, 0, "11110", true}, {"2", true, 1, "11111", true}, {"2", false, 1, "10000", true},
        {"3", true, 0, "111", false},  {"3", false, 0, "000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.identityType << (c.online ? " online" : " offline") << " school "
                                        << c.school);
        // Repeats the steps of Open, because the case's school has to be set before the windows
        // are made.
        m_controller = std::make_unique<RecordingController>(m_store.get());
        m_controller->m_teacher = MakeUser(c.identityType);
        m_controller->SetOnline(c.online);
        m_controller->SetCurSchoolKey(c.school == 0 ? kFirstSchool : kSecondSchool);
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        m_dialog = std::make_unique<DrawnClientDlg>(m_controller->m_teacher, m_store.get());
        m_dialog->SetOwner(m_controller.get());
        ASSERT_NE(nullptr, m_dialog->DoModeless(m_controller->GetHwnd()));
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
        const auto& tiles = Panel().GetAppView().GetTiles();
        // Checked first, since the loop uses the tile number to index the string.
        ASSERT_EQ(strlen(c.enabled), tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i)
            EXPECT_EQ(c.enabled[i] == '1', IsWindowEnabled(tiles[i]->GetHwnd()) != 0) << i;
        // The settings button depends on the user type alone: it is shown for type 2 even offline.
        EXPECT_EQ(c.settings, IsWindowVisible(Item(kClientSettingsButtonId)) != 0);
        // The page links do not depend on the online state: type 3 has three of them offline as
        // well.
        EXPECT_EQ(c.identityType[0] == '2' ? 4u : 3u, m_controller->GetWebAppLinks().urls.size());
        TearDown();
    }
}

TEST_F(ClientDlgTest, WebTilesAndQuestionsOpenTheirAddressesInTheBrowser)
{
    // Created before anything is clicked: it puts the recorder in the browser's place and sets the
    // log's path in the environment, which started processes inherit.
    BrowserRecorder recorder;
    ASSERT_TRUE(recorder.Ready());
    ASSERT_NO_FATAL_FAILURE(Open());
    // In page order, so tile 1 opens entry 0 and tile 4 entry 3.
    const std::vector<std::string> pages = m_controller->GetWebAppLinks().urls;
    ASSERT_EQ(4u, pages.size());
    EXPECT_NE(std::string::npos,
              pages[3].find("/Client/User/redirect/url/L2luZGV4LnBocD9zPS9NYW5hZ2VyL0NsYXNzL2luZGV4Cg=="));
    // The class-management tile is disabled here (no duty 2): its command still maps to page 3.
    for (int tile = 1; tile <= 3; ++tile)
        Click(Tile(tile));
    // Sent to the view directly because a disabled button does not react to a click.
    SendMessageW(Panel().GetAppView().GetHwnd(), WM_COMMAND, kFirstTileId + 4, 0);
    Click(Item(kClientQuestionsButtonId));
    // Outside the tiles nothing is opened.
    SendMessageW(Panel().GetAppView().GetHwnd(), WM_COMMAND, kFirstTileId + 7, 0);
    // Five starts: three tiles, the command for the fourth page and the questions button.
    const std::string logged = recorder.WaitLines(5);
    // Each start is its own process, so the recorder's lines come in the order the processes got there.
    for (const std::string& page : {pages[0], pages[1], pages[2], pages[3],
                                    m_controller->GetWebClient().GetLinkBase() +
                                        "/Client/User/askList?token=" + m_controller->GetAccessToken()}) {
        // The closing quote is part of the search, so an address that is only the beginning of a
        // longer one does not match.
        const size_t found = logged.find("chrome.exe\" \"" + page + "\"");
        EXPECT_NE(std::string::npos, found) << page << "\n" << logged;
    }
    // The count must be exact, so neither the command outside the tiles nor a page opened twice
    // may add a line.
    EXPECT_EQ(5, std::count(logged.begin(), logged.end(), '\n')) << logged;
    EXPECT_TRUE(Panel().IsLauncherShown()) << "a web tile leaves the launcher shown";
}

TEST_F(ClientDlgTest, TheTilesNameWhatTheyDoAndTheBackButtonsTooltipFollowsTheView)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND back = Item(kClientBackButtonId);
    const HWND toolTip = m_dialog->GetToolTipWnd();
    EXPECT_EQ(L"返回登录", ToolTipText(toolTip, back));
    EXPECT_EQ(L"设置", ToolTipText(toolTip, Item(kClientSettingsButtonId)));
    // The tiles are pictures only: each names what it does, the first that it chooses the class.
    const wchar_t* const tileTips[] = {L"讲课：选择上课班级", L"备课", L"素材库", L"习题库", L"班级管理"};
    for (int tile = 0; tile < 5; ++tile)
        EXPECT_EQ(tileTips[tile], ToolTipText(toolTip, Tile(tile))) << tile;

    // The first tile opens no page; it swaps the launcher for the class view inside the same
    // dialog.
    Click(Tile(0));
    Pump();
    EXPECT_FALSE(Panel().IsLauncherShown());
    EXPECT_TRUE(IsWindowVisible(Panel().GetClassView().GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(Panel().GetAppView().GetHwnd()));
    EXPECT_EQ(L"返回应用", ToolTipText(toolTip, back));

    // From the class view the button only goes back to the launcher: the dialog stays and the
    // controller hears nothing.
    Click(back);
    Pump();
    EXPECT_TRUE(Panel().IsLauncherShown());
    EXPECT_TRUE(m_dialog->IsWindow());
    EXPECT_TRUE(m_controller->m_received.empty());
    EXPECT_EQ(L"返回登录", ToolTipText(toolTip, back));

    // From the launcher the same button closes the dialog with code 2, where choosing a class
    // gives 1.
    Click(back);
    PumpUntil([&] { return !m_controller->m_received.empty(); }, kPumpMs);
    ASSERT_EQ(1u, m_controller->m_received.size());
    EXPECT_EQ(std::make_pair(UWM_CHILDDLG_CLOSED, WPARAM(2)), m_controller->m_received[0]);
}

TEST_F(ClientDlgTest, ClosingTheWindowEndsWithThree)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The handler runs at once, but the close code reaches the controller as a message, so it has
    // to be waited for.
    SendMessageW(m_dialog->GetHwnd(), WM_CLOSE, 0, 0);
    PumpUntil([&] { return !m_controller->m_received.empty(); }, kPumpMs);
    ASSERT_EQ(1u, m_controller->m_received.size());
    EXPECT_EQ(std::make_pair(UWM_CHILDDLG_CLOSED, WPARAM(3)), m_controller->m_received[0]);
}

// The teacher's picture comes from the service on a worker. The dialog opens with the default picture;
// the picture that arrives replaces it and is painted; one that arrives after the dialog closed goes
// nowhere; and while a trickling service serves it the window answers at once.
TEST_F(ClientDlgTest, TheTeachersPictureArrivesOnAWorkerWhileTheWindowAnswers)
{
    StoreTesting::DataRootScope root;
    ASSERT_TRUE(root.Ok());
    // One cache shared by the controllers of all three openings, so the picture's path is the same
    // each time.
    auto cache = std::make_shared<CCacheUtil>("t1");
    cache->Init();
    ASSERT_TRUE(cache->IsOk());
    const std::wstring facePath = cache->GetUserFacePath();
    const std::wstring defaultPicture = Utils::GetAppFolder() + L"Skins\\Client\\头像男.jpg";
    // A digest the cached file never has: each opening fetches the picture again.
    const auto withPicture = [&](RecordingController& controller) {
        controller.m_teacher.face = ServiceTesting::ServiceBase() + "/files/faces/t1.png";
        controller.m_teacher.face_md5 = "stale";
        controller.SetUserCache(cache);
    };
    ServiceTesting::Control("reset");

    // A prompt service: the picture takes the default's place and the window paints it.
    ASSERT_NO_FATAL_FAILURE(Open("2", true, withPicture));
    // Waits for the path noted while painting; the dialog's own path could change without a
    // repaint.
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->m_drawnAvatar == facePath; }, kPumpMs, m_dialog->GetHwnd()));
    m_dialog->Destroy();

    // Closed before the picture arrives: the worker still caches it, and its message reaches nothing.
    // Eight bytes every half second: some ten seconds, longer than the opening takes.
    ServiceTesting::Fault("/files/faces/", "slow_file", 1, {{"delay", "0.5"}, {"chunk", "8"}});
    // The first opening left the file there. With it deleted, its return shows that the worker
    // went on after the dialog was closed.
    DeleteFileW(facePath.c_str());
    ASSERT_NO_FATAL_FAILURE(Open("2", true, withPicture));
    // Checked straight after opening, while the slow service is still sending.
    EXPECT_EQ(defaultPicture, m_dialog->GetAvatarPath());
    m_dialog->Destroy();
    // The object goes as well as the window, so the worker's message has no dialog left to reach.
    m_dialog.reset();
    ASSERT_TRUE(
        PumpUntil([&] { return GetFileAttributesW(facePath.c_str()) != INVALID_FILE_ATTRIBUTES; }, kPumpMs * 8));
    // Gives that message time to be dispatched after the file has appeared.
    PumpUntil([] { return false; }, 300);

    // A service that holds the picture halfway until the test lets it go: the window is up with the
    // default picture all the same, and answers meanwhile (a window held by the picture would not, however
    // long it was given).
    ServiceTesting::Fault("/files/faces/", "slow_file", 1, {{"delay", "0"}, {"chunk", "2"}});
    ServiceTesting::Control("gate", {{"route", "midway:/files/faces/"}, {"hold", "60"}});
    ASSERT_NO_FATAL_FAILURE(Open("2", true, withPicture));
    const HWND window = m_dialog->GetHwnd();
    // Atomic because the prober thread writes both values while this thread reads them.
    std::atomic<int> answered{0};
    std::atomic<bool> probed{false};
    // Has to be another thread: a message sent from the window's own thread is a direct call and
    // would show nothing about whether the window answers.
    std::thread prober([&] {
        for (int i = 0; i < 10; ++i) {
            DWORD_PTR result = 0;
            // Nonzero only if the window's thread handled the message within ten seconds.
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, 0, 10000, &result))
                ++answered;
            Sleep(100);
        }
        // Set after the last probe, so the pumping below does not stop while one is still waiting.
        probed = true;
    });
    // This thread must keep pumping, or no probe could be answered. The limit exceeds the worst
    // case of ten probes at 10,100 ms each, 101 seconds.
    PumpUntil([&] { return probed.load(); }, 120000, window);
    prober.join();
    EXPECT_EQ(10, answered.load());
    // The default picture is still shown, so the probes were answered while the picture was being
    // held.
    EXPECT_EQ(defaultPicture, m_dialog->GetAvatarPath());
    ServiceTesting::Control("reset");
}

// The settings button opens the settings modally over the client dialog; the base-station address saved
// there is the one the card service starts with once the class is chosen.
TEST_F(ClientDlgTest, SettingsButtonOpensTheSettingsWhoseAddressTheCardServiceStartsWith)
{
    std::vector<std::string> cardStarts;
    // Set before Open, which copies the neighbours into the controller. The card service made here
    // writes into cardStarts.
    m_neighbours.cardService = [&] { return std::make_unique<RecordingCardService>(cardStarts); };
    ASSERT_NO_FATAL_FAILURE(Open("2", false));
    ASSERT_TRUE(IsWindowVisible(Item(kClientSettingsButtonId)));
    // Must exist before the click, since saving brings up a message box while the settings dialog
    // is still open.
    MessageBoxWatcher watcher;
    std::wstring caption;
    // The click does not return until the settings dialog ends, so the typing is done from the
    // timer callback in the meantime. Nothing here closes the dialog; ActOnOwnedDialog ends it
    // after its tick limit.
    const bool opened = ActOnOwnedDialog(
        m_dialog->GetHwnd(), [&] { Click(Item(kClientSettingsButtonId)); },
        [&](HWND settings) {
            wchar_t text[32] = {};
            GetWindowTextW(settings, text, 32);
            caption = text;
            // Row 0 is the first class by name, 初一级(1)班 (c1).
            const HWND page =
                FindWindowExW(FindWindowExW(settings, nullptr, L"#32770", nullptr), nullptr, L"#32770", nullptr);
            // Four address parts and the port, one for each box of the row. The loop is bounded by
            // kCardBoxesPerRow, which must not exceed these five texts.
            const wchar_t* typed[] = {L"192", L"168", L"5", L"6", L"4000"};
            for (int i = 0; i < kCardBoxesPerRow; ++i)
                SetWindowTextW(GetDlgItem(page, kFirstCardBoxId + i), typed[i]);
            // The click returns after the save has been handled, message box included.
            SendMessageW(GetDlgItem(page, kSaveCardSettingsId), BM_CLICK, 0, 0);
        });
    ASSERT_TRUE(opened) << "no settings dialog came, owned by the client dialog";
    EXPECT_EQ(L"设置", caption);
    const std::vector<ShellTest::ShownBox> shown = watcher.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"IP和端口设置保存成功！", shown[0].text);
    EXPECT_TRUE(m_dialog->IsWindow()) << "the client dialog stays";

    Click(Tile(0));
    Pump();
    // Button 0 is c1, the class whose row was filled in above.
    Click(ClassButtons()[0]);
    ASSERT_TRUE(PumpUntil([&] { return !cardStarts.empty(); }, kPumpMs));
    EXPECT_EQ("c1", m_controller->GetCurClassId());
    // Exactly one start is expected, with the saved address and not the default one.
    EXPECT_EQ(std::vector<std::string>{"192.168.5.6:4000"}, cardStarts);
}

} // namespace
