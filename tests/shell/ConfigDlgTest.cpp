/*
 * Runs the card-reader settings dialog as a real modal window and checks what it shows, stores,
 * reports and how it lays itself out. Each case builds a dialog from a list of classes and a
 * database in a temporary folder, then hands RunWith an action that works the controls from inside
 * the modal loop. Results come back through captured locals and the dialog's end code, and are
 * compared afterwards with the database and the message boxes seen. The skin switch is
 * process-wide state, so the fixture turns it off before a case and puts it back after. RunWith
 * and FirstLookHook keep their state in statics, so one dialog is driven at a time.
 */
#include "datastore/DbManager.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "shell/ConfigDlg.h"
#include "skin/ThemeManager.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ShellTest::MessageBoxWatcher;
using ShellTest::PumpUntil;

namespace {

// Period of the timer that both starts the action and counts towards giving up.
const UINT kActionDelayMs = 100;
// A dialog the action left open is ended with this code a few ticks after the action, so the test never
// hangs.
const INT_PTR kLeftOpen = -2;
// The count stands at 1 when the action returns, so 3 is reached on the second counted tick after
// it, about 200 ms later.
const int kGiveUpTicks = 3;
// Lies outside the tick counts, which start at 0 and go up, so a running action cannot be mistaken
// for either waiting or counting.
const int kActing = -1;
const wchar_t kEmptyText[] = L"IP和端口不能为空，请完成设置！";
const wchar_t kOctetText[] = L"IP数值在1到255之间，请重新设置！";
const wchar_t kPortText[] = L"端口数值在1到65535之间，请重新设置！";
const wchar_t kSavedText[] = L"IP和端口设置保存成功！";

// Runs `dialog` modally; once it is up, `act` gets its window on this thread (from a timer). A dialog
// still open after the action is ended with kLeftOpen.
INT_PTR RunWith(Win32xx::CDialog& dialog, std::function<void(HWND)> act)
{
    // A timer callback has no parameter for the caller's data and this lambda captures nothing, so
    // the state lives in statics. Calls to RunWith must therefore not be nested: an inner call
    // would overwrite the outer one's dialog, action and count.
    static Win32xx::CDialog* s_dialog = nullptr;
    static std::function<void(HWND)> s_act;
    static int s_ticks = 0;
    s_dialog = &dialog;
    s_act = std::move(act);
    // The statics keep their values from the previous call; without this reset a later run would
    // start past 0 and never call its action.
    s_ticks = 0;
    // With no window given, the timer belongs to the thread and its callback is called by
    // whichever message loop dispatches on it, including that of a message box. The system picks
    // the id, which KillTimer needs later.
    const UINT_PTR timer = SetTimer(nullptr, 0, kActionDelayMs, [](HWND, UINT, UINT_PTR, DWORD) {
        // A tick can come before the modal loop first shows the dialog (a slow first start): wait for it.
        const HWND wnd = s_dialog->GetHwnd();
        if (wnd == nullptr || !IsWindowVisible(wnd))
            return;
        // Ticks that come while the action runs (its message boxes, its pumping) are not counted; a dialog
        // that the action ended leaves its loop before the give-up tick comes.
        if (s_ticks == kActing)
            return;
        if (s_ticks == 0) {
            // Set before the call because the action may dispatch messages itself; a tick arriving
            // then would otherwise find 0 and start the action a second time.
            s_ticks = kActing;
            // An ASSERT that fails in the action returns from the action alone. The dialog is then
            // ended by the later ticks and the test goes on after RunWith.
            s_act(wnd);
            s_ticks = 1;
        } else if (++s_ticks == kGiveUpTicks) {
            // Makes DoModal return -2, which differs from the 0 and IDCANCEL that the cases expect
            // from a dialog that closed by itself.
            EndDialog(wnd, kLeftOpen);
        }
    });
    // Blocks until the dialog ends, so locals that the action captured by reference are still
    // alive whenever it runs.
    const INT_PTR code = dialog.DoModal(nullptr);
    // The statics still point at the caller's dialog and captured locals, which go away soon after
    // the return, so no further tick may run.
    KillTimer(nullptr, timer);
    return code;
}

// Grade and name together make the row's label: "2019" and "2班" are shown as "2019级2班". The id is
// the key under which the class's settings are stored.
std::shared_ptr<ClassInfo> Class(const std::string& grade, const std::string& name, const std::string& id)
{
    auto info = std::make_shared<ClassInfo>();
    info->njmc = grade;
    info->classname = name;
    info->bjid = id;
    return info;
}

// Text beyond 255 characters is cut off. A missing window also reads as an empty string, so a
// caller that must tell it from an empty box has to check the handle.
std::wstring Text(HWND wnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(wnd, text, 256);
    return text;
}

class ConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These cases check the dialog's own behaviour on plain controls, whatever an earlier case of the
        // process turned on.
        m_skinWas = SkinLib::CThemeManager::Instance()->IsEnabled();
        SkinLib::CThemeManager::Instance()->SetEnabled(0);
        DrawingTest::EnsureGdiplus();
        m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
        // A failure here skips the test body, but TearDown still runs and restores the skin switch
        // read above.
        ASSERT_TRUE(m_store->IsOpened());
    }

    // Runs after a failed case too, so a case that turned skinning on does not change the ones
    // that follow.
    void TearDown() override { SkinLib::CThemeManager::Instance()->SetEnabled(m_skinWas); }

    // Without a store the fixture's own is used. The context receives a plain pointer, so a store
    // passed in has to outlive the dialog built from it.
    ClassConfigContext Context(const ClassList& classes, CDbManager* store = nullptr)
    {
        ClassConfigContext context;
        context.classes = classes;
        context.store = store != nullptr ? store : m_store.get();
        context.programFolder = m_folder.Path() + L"\\";
        return context;
    }

    // Two classes: "2019级1班" (row 0, boxes 100-104) before "2019级2班" (row 1, boxes 105-109).
    ClassList TwoClasses() const { return {Class("2019", "2班", "bj2"), Class("2019", "1班", "bj1")}; }

    // The result tells whether the class has a stored row; cases that must save nothing rely on it
    // being false.
    bool Stored(const std::string& classId, ClassSettings& settings, CDbManager* store = nullptr) const
    {
        return (store != nullptr ? store : m_store.get())->LoadClassSettings(classId, settings);
    }

    // Declared before the store so that it is destroyed after it: the database object goes first,
    // then the folder that holds its file.
    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    int m_skinWas = 0;
};

// The page inside the host inside the dialog.
HWND Page(HWND dialog)
{
    // "#32770" is the system's window class for dialogs, and FindWindowExW looks at direct
    // children only, hence one search per level. Without a host the result is null; searching on
    // with a null parent would look through the desktop's windows instead.
    const HWND host = FindWindowExW(dialog, nullptr, L"#32770", nullptr);
    return host == nullptr ? nullptr : FindWindowExW(host, nullptr, L"#32770", nullptr);
}

} // namespace

TEST_F(ConfigDlgTest, RowsShowTheStoredSettingsOrTheDefaultsInNameOrder)
{
    // Only the second class gets a row, so one dialog shows both the defaults and stored values.
    // TwoClasses lists 2班 first, which makes the order of the rows a result of sorting and not of
    // the input.
    ASSERT_TRUE(m_store->SaveClassSettings({"192.168.1.20", 4000}, "bj2"));
    CConfigDlg dialog(Context(TwoClasses()));
    std::vector<std::wstring> boxes, names;
    bool hostShown = false, pageChecked = false;
    RunWith(dialog, [&](HWND wnd) {
        const HWND page = Page(wnd);
        ASSERT_NE(nullptr, page);
        for (int id = kFirstCardBoxId; id < kFirstCardBoxId + 2 * kCardBoxesPerRow; ++id)
            boxes.push_back(Text(GetDlgItem(page, id)));
        // The class names are button controls, told from the save button by its id. They are
        // collected in sibling order, which is the order the expectation below compares.
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t className[16] = {};
            GetClassNameW(child, className, 16);
            if (lstrcmpiW(className, L"Button") == 0 && GetDlgCtrlID(child) != kSaveCardSettingsId)
                names.push_back(Text(child));
        }
        hostShown = IsWindowVisible(GetParent(page)) != FALSE;
        pageChecked = IsDlgButtonChecked(wnd, kFirstPageButtonId) == BST_CHECKED;
    });
    const std::vector<std::wstring> expected = {L"10",  L"0",   L"0", L"100", L"1231",
                                                L"192", L"168", L"1", L"20",  L"4000"};
    EXPECT_EQ(expected, boxes) << "1班 has no row and shows the defaults; 2班 its own";
    EXPECT_EQ((std::vector<std::wstring>{L"2019级1班", L"2019级2班"}), names);
    EXPECT_TRUE(hostShown);
    EXPECT_TRUE(pageChecked);
}

TEST_F(ConfigDlgTest, WithoutClassesThePageHasOnlyItsTitleAndSaveButton)
{
    CConfigDlg dialog(Context({}));
    // Both flags start at the value that fails, so an action that never ran cannot pass the
    // checks.
    bool hasSave = false, hasBox = true;
    // Set up before the run because RunWith ignores ticks while the action works and so would not
    // end a message box raised by the click.
    MessageBoxWatcher boxes;
    const INT_PTR code = RunWith(dialog, [&](HWND wnd) {
        const HWND page = Page(wnd);
        hasSave = GetDlgItem(page, kSaveCardSettingsId) != nullptr;
        hasBox = GetDlgItem(page, kFirstCardBoxId) != nullptr;
        // Sent, not posted: the call returns after the click has been handled, so the save is over
        // when the action ends.
        SendMessageW(GetDlgItem(page, kSaveCardSettingsId), BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(hasSave);
    EXPECT_FALSE(hasBox);
    EXPECT_EQ(0, code) << "nothing to check, so the save goes through";
}

TEST_F(ConfigDlgTest, SaveStoresEveryRowAndEndsTheDialog)
{
    const struct {
        const char* name;
        std::map<int, std::wstring> typed;
        ClassSettings first, second;
    } cases[] = {
        {"defaults", {}, {"10.0.0.100", 1231}, {"10.0.0.100", 1231}},
        {"octet 0 and port 0", {{100, L"0"}, {109, L"0"}}, {"0.0.0.100", 1231}, {"10.0.0.100", 0}},
        {"typed values, leading zeros dropped",
         {{100, L"192"}, {101, L"168"}, {102, L"3"}, {103, L"255"}, {104, L"65535"}, {108, L"007"}},
         {"192.168.3.255", 65535},
         {"10.0.0.7", 1231}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty store.
        TestSupport::TempFolder folder;
        // Declared after its folder and before the dialog, so the dialog is destroyed first, then
        // the store, then the folder.
        CDbManager store(folder.File(L"Olvix.db"));
        ASSERT_TRUE(store.IsOpened());
        CConfigDlg dialog(Context(TwoClasses(), &store));
        MessageBoxWatcher watcher;
        const INT_PTR code = RunWith(dialog, [&](HWND wnd) {
            const HWND page = Page(wnd);
            for (const auto& box : c.typed)
                SetWindowTextW(GetDlgItem(page, box.first), box.second.c_str());
            SendMessageW(GetDlgItem(page, kSaveCardSettingsId), BM_CLICK, 0, 0);
        });
        EXPECT_EQ(0, code) << c.name;
        const std::vector<ShellTest::ShownBox> shown = watcher.Boxes();
        // One box for the whole save, not one per row. It is an ASSERT because the next lines
        // index the first entry.
        ASSERT_EQ(1u, shown.size()) << c.name;
        EXPECT_EQ(kSavedText, shown[0].text) << c.name;
        EXPECT_EQ(L"Olvix提示！", shown[0].caption) << c.name;
        ClassSettings first, second;
        // Rows left untouched must be stored as well: in the "defaults" case nothing is typed, yet
        // both classes end up with a row.
        ASSERT_TRUE(Stored("bj1", first, &store)) << c.name;
        ASSERT_TRUE(Stored("bj2", second, &store)) << c.name;
        EXPECT_EQ(c.first.cardip, first.cardip) << c.name;
        EXPECT_EQ(c.first.cardport, first.cardport) << c.name;
        EXPECT_EQ(c.second.cardip, second.cardip) << c.name;
        EXPECT_EQ(c.second.cardport, second.cardport) << c.name;
    }
}

TEST_F(ConfigDlgTest, SaveReportsTheFirstErrorInIdOrderClearsBadBoxesAndStoresNothing)
{
    // The first bad box in id order decides the message and the focus, whatever its kind of error;
    // independently of that, each out-of-range box is emptied. In the first case box 101 is empty
    // and box 107 holds 256: the message is about the empty box, focus goes to 101, and 107 is
    // cleared too. The overlong octet is 2 to the power 32 plus 256, and the overlong port does
    // not fit in 64 bits.
    const struct {
        const char* name;
        std::map<int, std::wstring> typed;
        const wchar_t* message;
        int focused;
        std::vector<int> cleared;
    } cases[] = {
        {"empty before out of range", {{101, L""}, {107, L"256"}}, kEmptyText, 101, {107}},
        {"out of range before empty", {{102, L"256"}, {104, L""}}, kOctetText, 102, {102}},
        {"every out-of-range box cleared",
         {{103, L"300"}, {106, L"999"}, {109, L"70000"}},
         kOctetText,
         103,
         {103, 106, 109}},
        {"port before a later octet", {{104, L"65536"}, {105, L"256"}}, kPortText, 104, {104, 105}},
        {"pasted letters", {{101, L"1a"}}, kOctetText, 101, {101}},
        {"a sign", {{102, L"-1"}}, kOctetText, 102, {102}},
        {"blanks", {{100, L" 12"}}, kOctetText, 100, {100}},
        {"overlong octet", {{103, L"4294967552"}}, kOctetText, 103, {103}},
        {"overlong port", {{109, L"99999999999999999999"}}, kPortText, 109, {109}},
        {"letters in the port", {{104, L"80x"}}, kPortText, 104, {104}},
    };
    // One dialog for all cases: an error leaves it open, and each case first puts valid values back.
    CConfigDlg dialog(Context(TwoClasses()));
    MessageBoxWatcher watcher;
    const INT_PTR code = RunWith(dialog, [&](HWND wnd) {
        const HWND page = Page(wnd);
        for (const auto& c : cases) {
            // Drops the boxes of the previous case, so that the count of one below belongs to this
            // case.
            watcher.Clear();
            // "1" is valid both as an octet and as a port, so the errors of a case come only from
            // what it types next.
            for (int id = kFirstCardBoxId; id < kFirstCardBoxId + 2 * kCardBoxesPerRow; ++id)
                SetWindowTextW(GetDlgItem(page, id), L"1");
            for (const auto& box : c.typed)
                SetWindowTextW(GetDlgItem(page, box.first), box.second.c_str());
            SendMessageW(GetDlgItem(page, kSaveCardSettingsId), BM_CLICK, 0, 0);
            // GetFocus reports the calling thread's focus; it works here because the action runs
            // on the dialog's own thread.
            EXPECT_EQ(c.focused, GetDlgCtrlID(GetFocus())) << c.name;
            const std::vector<ShellTest::ShownBox> shown = watcher.Boxes();
            // A failure leaves the action, so the remaining cases are not run either.
            ASSERT_EQ(1u, shown.size()) << c.name;
            EXPECT_EQ(c.message, shown[0].text) << c.name;
            EXPECT_EQ(L"错误！", shown[0].caption) << c.name;
            for (int id = kFirstCardBoxId; id < kFirstCardBoxId + 2 * kCardBoxesPerRow; ++id) {
                const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), id) != c.cleared.end();
                const auto typed = c.typed.find(id);
                // Cleared boxes must be empty, boxes typed into but not cleared keep their text,
                // and the rest still hold "1". In the case of "256" in box 102 and an empty box
                // 104, box 102 is expected empty for the first reason and box 104 for the second.
                const std::wstring expected = cleared ? L"" : typed != c.typed.end() ? typed->second : L"1";
                EXPECT_EQ(expected, Text(GetDlgItem(page, id))) << c.name << ": box " << id;
            }
        }
    });
    EXPECT_EQ(kLeftOpen, code) << "an error keeps the dialog open";
    ClassSettings settings;
    // Checked after all cases, so none of them may have stored even the row whose boxes were
    // valid.
    EXPECT_FALSE(Stored("bj1", settings));
    EXPECT_FALSE(Stored("bj2", settings));
}

TEST_F(ConfigDlgTest, AFailedWriteIsReportedAndTheDialogStays)
{
    // A store whose file cannot be opened fails every write.
    CDbManager closed(m_folder.File(L"missing\\folder\\Olvix.db"));
    // The folder "missing\folder" was not created, and the case means nothing if the store opens
    // after all.
    ASSERT_FALSE(closed.IsOpened());
    CConfigDlg dialog(Context(TwoClasses(), &closed));
    MessageBoxWatcher watcher;
    const INT_PTR code =
        RunWith(dialog, [&](HWND wnd) { SendMessageW(GetDlgItem(Page(wnd), kSaveCardSettingsId), BM_CLICK, 0, 0); });
    EXPECT_EQ(kLeftOpen, code);
    const std::vector<ShellTest::ShownBox> shown = watcher.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"错误！", shown[0].caption);
    // Position 0 means the text starts with this; what follows it is left open.
    EXPECT_EQ(0u, shown[0].text.find(L"IP和端口设置保存失败"))
        << std::string(shown[0].text.begin(), shown[0].text.end());
}

TEST_F(ConfigDlgTest, EscapeAndTheCaptionsCloseSaveNothing)
{
    // The two ways out end with different codes: IDCANCEL for the command that Escape produces in
    // a dialog, 0 for the caption's close button.
    const struct {
        const char* name;
        std::function<void(HWND)> close;
        INT_PTR code;
    } cases[] = {
        {"Escape", [](HWND wnd) { SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }, IDCANCEL},
        {"caption close", [](HWND wnd) { SendMessageW(wnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
    };
    for (const auto& c : cases) {
        CConfigDlg dialog(Context(TwoClasses()));
        MessageBoxWatcher watcher;
        const INT_PTR code = RunWith(dialog, [&](HWND wnd) {
            // Leaves a valid, unsaved change in the first row, so that closing has something to
            // discard; box 100 belongs to "bj1", the class looked up below.
            SetWindowTextW(GetDlgItem(Page(wnd), kFirstCardBoxId), L"11");
            c.close(wnd);
        });
        EXPECT_EQ(c.code, code) << c.name;
        EXPECT_TRUE(watcher.Boxes().empty()) << c.name;
        ClassSettings settings;
        EXPECT_FALSE(Stored("bj1", settings)) << c.name;
    }
}

TEST_F(ConfigDlgTest, ManyClassesScrollInStepsOf25AndTheWheelByItsLines)
{
    ClassList classes;
    // Numbers start at 10 so that all names have two digits and sort the same way as text and as
    // numbers.
    for (int i = 0; i < 20; ++i)
        classes.push_back(Class("2020", std::to_string(10 + i) + "班", "bj" + std::to_string(i)));
    // The wheel setting belongs to the user's whole session, so it is read first and put back as
    // soon as the dialog has closed, before any check that could leave the test.
    UINT savedLines = 3;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &savedLines, 0));
    CConfigDlg dialog(Context(classes));
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    int pageHeight = 0, hostHeight = 0;
    // Scroll position and the page's top in the host after each step.
    std::vector<std::pair<int, int>> steps;
    RunWith(dialog, [&](HWND wnd) {
        const HWND page = Page(wnd);
        const HWND host = GetParent(page);
        RECT rect = {};
        GetClientRect(host, &rect);
        hostHeight = rect.bottom;
        GetWindowRect(page, &rect);
        pageHeight = rect.bottom - rect.top;
        GetScrollInfo(host, SB_VERT, &info);
        auto record = [&] {
            SCROLLINFO now = {};
            now.cbSize = sizeof(now);
            now.fMask = SIF_POS;
            GetScrollInfo(host, SB_VERT, &now);
            RECT pageRect = {};
            GetWindowRect(page, &pageRect);
            // Turns both corners from screen into host coordinates; once the page has moved up,
            // its top is negative there.
            MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&pageRect), 2);
            steps.push_back({now.nPos, pageRect.top});
        };
        auto scroll = [&](WORD request) {
            SendMessageW(host, WM_VSCROLL, MAKEWPARAM(request, 0), 0);
            record();
        };
        // Each wheel notch posts its steps; they are all handled once the position stops moving.
        auto wheel = [&](UINT lines, short delta) {
            SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0);
            // The high word of the parameter is the wheel's turn; a negative one scrolls down.
            SendMessageW(host, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0);
            // The condition is never true, so this keeps handling messages for the full time.
            PumpUntil([] { return false; }, 300);
            record();
        };
        scroll(SB_LINEDOWN);
        scroll(SB_PAGEDOWN);
        scroll(SB_LINEUP);
        scroll(SB_BOTTOM);
        scroll(SB_TOP);
        wheel(2, -WHEEL_DELTA);
        wheel(1, -WHEEL_DELTA);
        wheel(3, WHEEL_DELTA);
        wheel(WHEEL_PAGESCROLL, -WHEEL_DELTA);
    });
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, savedLines, nullptr, 0);
    // 20 rows from 50 every 35 pixels, the 30-pixel save button 10 below them and a 10-pixel margin.
    const int needed = 50 + 35 * 20 + 10 + 30 + 10;
    EXPECT_EQ(needed, pageHeight);
    // The scrolling expectations below hold only if the page is taller than its host.
    ASSERT_LT(hostHeight, needed);
    EXPECT_EQ(25u, info.nPage);
    EXPECT_EQ(0, info.nMin);
    // The excess height is rounded down to whole steps of 25 and two steps are added. With a host
    // 430 high the excess is 370, which gives 350 + 50 = 400.
    EXPECT_EQ((needed - hostHeight) / 25 * 25 + 50, info.nMax);
    // A scroll bar's highest position is its maximum less the page size plus 1. With a maximum of
    // 400 that is 376, enough to bring an excess of 370 into view.
    const int last = info.nMax - 25 + 1;
    // The first five pairs are the direct requests, where a page moves 25 just like a line. The
    // wheel then starts from 0: two lines down reach 50, one more reaches 75, three up return to
    // 0, and a wheel set to whole pages moves a single step to 25.
    const std::vector<std::pair<int, int>> expected = {{25, -25}, {50, -50}, {25, -25}, {last, -last}, {0, 0},
                                                       {50, -50}, {75, -75}, {0, 0},    {25, -25}};
    EXPECT_EQ(expected, steps);
}

TEST_F(ConfigDlgTest, AFewClassesNeedNoScrollBar)
{
    CConfigDlg dialog(Context(TwoClasses()));
    bool scrollBar = true;
    int pageHeight = 0, hostHeight = 0;
    RunWith(dialog, [&](HWND wnd) {
        const HWND page = Page(wnd);
        const HWND host = GetParent(page);
        scrollBar = (GetWindowLongW(host, GWL_STYLE) & WS_VSCROLL) != 0;
        RECT rect = {};
        GetClientRect(host, &rect);
        hostHeight = rect.bottom;
        GetClientRect(page, &rect);
        pageHeight = rect.bottom;
    });
    EXPECT_FALSE(scrollBar);
    // A page shorter than its host is stretched to fill it.
    EXPECT_EQ(hostHeight, pageHeight);
}

// As the program runs it: every control skinned. The page still scrolls, takes typed values and saves them.
TEST_F(ConfigDlgTest, TheSkinnedPageScrollsAndSaves)
{
    // SetUp switched skinning off, so it is turned on again before the dialog is built; TearDown
    // restores the earlier state.
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    ClassList classes;
    for (int i = 0; i < 20; ++i)
        classes.push_back(Class("2020", std::to_string(10 + i) + "班", "bj" + std::to_string(i)));
    CConfigDlg dialog(Context(classes));
    MessageBoxWatcher watcher;
    // Starts at a value the scrolled page cannot have, so an action that stopped early fails the
    // check for -25.
    int pageTop = 1;
    std::wstring firstName;
    const INT_PTR code = RunWith(dialog, [&](HWND wnd) {
        const HWND page = Page(wnd);
        const HWND host = GetParent(page);
        SendMessageW(host, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        RECT pageRect = {};
        GetWindowRect(page, &pageRect);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&pageRect), 2);
        pageTop = pageRect.top;
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr && firstName.empty();
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t className[16] = {};
            GetClassNameW(child, className, 16);
            if (lstrcmpiW(className, L"Button") == 0 && GetDlgCtrlID(child) != kSaveCardSettingsId)
                firstName = Text(child);
        }
        SetWindowTextW(GetDlgItem(page, kFirstCardBoxId), L"172");
        // The fifth box of a row is its port.
        SetWindowTextW(GetDlgItem(page, kFirstCardBoxId + 4), L"8080");
        SendMessageW(GetDlgItem(page, kSaveCardSettingsId), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ(-25, pageTop);
    EXPECT_EQ(L"2020级10班", firstName);
    const std::vector<ShellTest::ShownBox> shown = watcher.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(kSavedText, shown[0].text);
    ClassSettings first, last;
    ASSERT_TRUE(Stored("bj0", first));
    // Only the first octet was typed over; the other three keep their defaults.
    EXPECT_EQ("172.0.0.100", first.cardip);
    EXPECT_EQ(8080, first.cardport);
    // The last of the twenty rows was never touched or scrolled to, yet it is saved with the rest.
    ASSERT_TRUE(Stored("bj19", last));
    EXPECT_EQ("10.0.0.100", last.cardip);
}

namespace {

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) + "," +
        std::to_string(rect.bottom) + ")";
}

// `child`'s window rectangle in `parent`'s client coordinates.
RECT RectIn(HWND child, HWND parent)
{
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Edges may touch, but an empty or inverted inner rectangle is refused, so a control squeezed to
// no size does not count as inside.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

// Labels run from "2020级10班" upwards; up to 90 classes they keep two digits, so text order stays
// number order.
ClassList ManyClasses(int count)
{
    ClassList classes;
    for (int i = 0; i < count; ++i)
        classes.push_back(Class("2020", std::to_string(10 + i) + "班", "bj" + std::to_string(i)));
    return classes;
}

// What the dialog is when its loop takes its first message with the dialog on screen: which controls of
// the page are not shown, and which window of it still waits for its paint.
struct FirstLook {
    bool taken = false;
    int controls = 0;
    std::vector<std::wstring> hidden;
    // Names one window only: the dialog itself if it waits for paint, otherwise the first such
    // descendant found.
    std::wstring unpainted;
};

// Hooks the message retrieval of the current thread and, the first time a message is taken while
// the dialog is visible, records the state of its windows. The hook procedure is a plain function,
// so dialog and result are static and just one instance may exist at a time. It must be created
// before the dialog is run and destroyed before the dialog is.
class FirstLookHook {
public:
    explicit FirstLookHook(const Win32xx::CDialog& dialog)
        : m_hook(SetWindowsHookExW(WH_GETMESSAGE, Taken, nullptr, GetCurrentThreadId()))
    {
        s_dialog = &dialog;
        // Clears what an earlier instance recorded; otherwise its "taken" flag would keep this one
        // from looking at all.
        s_look = FirstLook();
    }
    ~FirstLookHook()
    {
        UnhookWindowsHookEx(m_hook);
        s_dialog = nullptr;
    }
    // A copy would remove the same hook a second time.
    FirstLookHook(const FirstLookHook&) = delete;
    FirstLookHook& operator=(const FirstLookHook&) = delete;

    bool Hooked() const { return m_hook != nullptr; }
    static const FirstLook& Look() { return s_look; }

private:
    // Gives failure messages something to find the control by, such as: Edit id 100 "10".
    static std::wstring Named(HWND wnd)
    {
        wchar_t className[32] = {};
        GetClassNameW(wnd, className, 32);
        return std::wstring(className) + L" id " + std::to_wstring(GetDlgCtrlID(wnd)) + L" \"" + Text(wnd) + L"\"";
    }

    static BOOL CALLBACK NoteUnpainted(HWND wnd, LPARAM)
    {
        // Asked without a rectangle and without erasing, GetUpdateRect just tells whether paint is
        // pending and leaves the window as it was.
        if (s_look.unpainted.empty() && IsWindowVisible(wnd) && GetUpdateRect(wnd, nullptr, FALSE))
            s_look.unpainted = Named(wnd);
        // Continues the enumeration; windows after the first match are skipped by the empty check
        // above.
        return TRUE;
    }

    static LRESULT CALLBACK Taken(int code, WPARAM wParam, LPARAM lParam)
    {
        const HWND dialog = s_dialog != nullptr ? s_dialog->GetHwnd() : nullptr;
        if (code == HC_ACTION && !s_look.taken && dialog != nullptr && IsWindowVisible(dialog)) {
            // Set before anything is examined, so that later messages leave the record of the
            // first look alone.
            s_look.taken = true;
            const HWND page = Page(dialog);
            for (HWND child = page != nullptr ? GetWindow(page, GW_CHILD) : nullptr; child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                ++s_look.controls;
                // IsWindowVisible also takes the parents into account, so a hidden page or host
                // makes each of its controls count as hidden.
                if (!IsWindowVisible(child))
                    s_look.hidden.push_back(Named(child));
            }
            if (GetUpdateRect(dialog, nullptr, FALSE))
                s_look.unpainted = L"the dialog";
            // Reaches children at any depth, so the host, the page and the page's controls are
            // covered by one call.
            EnumChildWindows(dialog, NoteUnpainted, 0);
        }
        // The message is passed on whatever was found; the hook only observes.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static const Win32xx::CDialog* s_dialog;
    static FirstLook s_look;
    HHOOK m_hook;
};

const Win32xx::CDialog* FirstLookHook::s_dialog = nullptr;
FirstLook FirstLookHook::s_look;

} // namespace

// The dialog is drawn whole as it is shown, as the program shows it (skinned): when its loop takes its
// first message with the dialog shown, every control of every row is shown and no window of the dialog
// still waits for its paint, whether the page fits or scrolls.
TEST_F(ConfigDlgTest, TheDialogIsShownWithEveryControlShownAndDrawnBeforeItsLoopTakesAMessage)
{
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    for (const int classes : {2, 20}) {
        SCOPED_TRACE(std::to_string(classes) + " classes");
        CConfigDlg dialog(Context(ManyClasses(classes)));
        // Declared after the dialog and therefore destroyed before it, so the static pointer does
        // not outlive what it points to.
        const FirstLookHook hook(dialog);
        ASSERT_TRUE(hook.Hooked());
        // The action has nothing to do: the hook takes its look inside the loop, and the later
        // ticks end the dialog.
        RunWith(dialog, [](HWND) {});
        const FirstLook& look = FirstLookHook::Look();
        ASSERT_TRUE(look.taken);
        // A row's name, its four separators and five boxes; the title and the save button.
        EXPECT_EQ(classes * 10 + 2, look.controls);
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // entry to name.
        EXPECT_TRUE(look.hidden.empty()) << look.hidden.size() << " not shown, the first "
                                         << Utils::WideToUtf8(look.hidden.front());
        EXPECT_TRUE(look.unpainted.empty()) << "still to paint: " << Utils::WideToUtf8(look.unpainted);
    }
}

// From the smallest size the dialog allows to a full screen, and back, the page follows the dialog: the
// page button and the page lie inside the client area, every row's controls beside each other inside the
// page's visible width (left of its scroll bar), and the page's top and its save button each inside the
// visible part once scrolled to. With OLVIX_SETTINGS_HOLD_MS set,
// each size stays up that long (skinned, as the program shows it), for a look at it.
TEST_F(ConfigDlgTest, EverySizeFromTheSmallestToTheScreenKeepsEveryControlInsideTheDialog)
{
    const char* holdText = std::getenv("OLVIX_SETTINGS_HOLD_MS");
    // An unset variable or one that is not a number gives 0, which means no holding and plain
    // controls.
    const DWORD hold = holdText != nullptr ? static_cast<DWORD>(std::atoi(holdText)) : 0;
    if (hold > 0)
        SkinLib::CThemeManager::Instance()->SetEnabled(1);
    // Twelve rows need 50 + 35 * 12 + 50 = 520 pixels: more than a dialog 400 high can show and
    // less than the tallest size here, so the page is seen both with and without a scroll bar.
    CConfigDlg dialog(Context(ManyClasses(12)));
    RunWith(dialog, [&](HWND wnd) {
        MINMAXINFO info = {};
        // Asks the dialog for its limits directly, as the system does before sizing a window, so
        // the smallest size tried below is the dialog's own.
        SendMessageW(wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(CConfigDlg::kMinTrackSize.cx, info.ptMinTrackSize.x);
        EXPECT_EQ(CConfigDlg::kMinTrackSize.cy, info.ptMinTrackSize.y);
        // 640x400 comes again after the largest size, to check that the page also shrinks back and
        // regains its scroll bar.
        const SIZE sizes[] = {
            {info.ptMinTrackSize.x, info.ptMinTrackSize.y}, {640, 400}, {1024, 768}, {1920, 1080}, {640, 400}};
        const HWND page = Page(wnd);
        const HWND host = GetParent(page);
        const HWND pageButton = GetDlgItem(wnd, kFirstPageButtonId);
        for (const SIZE size : sizes) {
            SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
            SetWindowPos(wnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            PumpUntil([] { return false; }, 50);
            RECT window = {};
            GetWindowRect(wnd, &window);
            // Confirms that the dialog took the size asked for; otherwise the checks below would
            // be about some other size.
            EXPECT_EQ(size.cx, window.right - window.left);
            EXPECT_EQ(size.cy, window.bottom - window.top);
            RECT client = {};
            GetClientRect(wnd, &client);
            EXPECT_TRUE(Inside(RectIn(pageButton, wnd), client)) << Describe(RectIn(pageButton, wnd));
            EXPECT_TRUE(Inside(RectIn(host, wnd), client))
                << "the page and its scroll bar: " << Describe(RectIn(host, wnd)) << " in " << Describe(client);
            RECT visible = {};
            GetClientRect(host, &visible);
            // The boxes take the last 295 pixels of a row; the class's name the rest.
            EXPECT_GE(visible.right, 295 + 60) << "room for a row's name beside its boxes";
            const bool scrolls = (GetWindowLongW(host, GWL_STYLE) & WS_VSCROLL) != 0;
            RECT pageRect = {};
            GetClientRect(page, &pageRect);
            EXPECT_EQ(scrolls, pageRect.bottom > visible.bottom) << "a bar only where the page is taller";
            // Every control of the page lies within the page and across the visible width.
            for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
                if (!IsWindowVisible(child))
                    continue;
                const RECT place = RectIn(child, page);
                // Sideways the limit is the host's visible width, as there is only a vertical bar
                // to scroll with. Downwards it is the page's own height, since a row below the
                // visible part can be scrolled to.
                EXPECT_TRUE(place.left >= 0 && place.right <= visible.right && place.top >= 0 &&
                            place.bottom <= pageRect.bottom && place.right > place.left)
                    << "id " << GetDlgCtrlID(child) << ": " << Describe(place) << " across " << visible.right;
            }
            // Bottom first and top last, so the next size starts from an unscrolled page.
            for (const WORD request : {WORD(SB_BOTTOM), WORD(SB_TOP)}) {
                SendMessageW(host, WM_VSCROLL, MAKEWPARAM(request, 0), 0);
                const HWND shown =
                    request == SB_BOTTOM ? GetDlgItem(page, kSaveCardSettingsId) : GetDlgItem(page, kFirstCardBoxId);
                EXPECT_TRUE(Inside(RectIn(shown, host), visible))
                    << (request == SB_BOTTOM ? "save button " : "first box ") << Describe(RectIn(shown, host)) << " in "
                    << Describe(visible);
            }
            if (hold > 0)
                PumpUntil([] { return false; }, hold);
        }
    });
}

// Skinned, the "." and ":" between a row's address boxes show: a label is laid out with a margin on each
// side of its text, and one narrower than the margins drew nothing at all.
TEST_F(ConfigDlgTest, TheSeparatorsBetweenTheAddressBoxesShow)
{
    SkinLib::CThemeManager::Instance()->SetEnabled(1);
    CConfigDlg dialog(Context(ManyClasses(2)));
    std::vector<std::wstring> blank;
    int separators = 0;
    RunWith(dialog, [&](HWND wnd) {
        // Gives the dialog time to finish its first drawing before its pixels are read.
        PumpUntil([] { return false; }, 300);
        for (HWND child = GetWindow(Page(wnd), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            const std::wstring text = Text(child);
            if (text != L"." && text != L":")
                continue;
            ++separators;
            // Paints the label before the call returns, so the copy below does not catch a stale
            // or half-drawn one.
            RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT client = {};
            GetClientRect(child, &client);
            DrawingTest::Surface surface(client.right, client.bottom);
            const HDC dc = GetDC(child);
            BitBlt(surface.Dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
            ReleaseDC(child, dc);
            // GDI may batch its calls; the copy has to be complete before the surface's pixels are
            // read directly.
            GdiFlush();
            // The background is the label's corner; its text is any pixel that differs from it.
            const uint32_t background = DrawingTest::Rgb(surface.At(0, 0));
            bool drawn = false;
            // Both loops stop at the first differing pixel, since one is enough to show that
            // something was drawn.
            for (int y = 0; y < client.bottom && !drawn; ++y)
                for (int x = 0; x < client.right && !drawn; ++x)
                    drawn = DrawingTest::Rgb(surface.At(x, y)) != background;
            if (!drawn)
                blank.push_back(text);
        }
    });
    // Three dots and one colon for each of the two rows. The count also fails the case when no
    // separator was found, which would leave the list of blank ones empty.
    EXPECT_EQ(8, separators) << "four to a row";
    EXPECT_TRUE(blank.empty()) << blank.size() << " of them show nothing";
}
