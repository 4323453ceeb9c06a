/*
 * Drives the sign-in dialog with window messages against a test web service and a store file in a
 * temporary folder, then checks message boxes, end codes, saved accounts and drawn pixels. Start
 * saves the accounts first and then creates a controller that puts the dialog up; Type and Click
 * act on its controls, and WaitForOutcome pumps messages until an end code or a box is there. The
 * controller copies the end codes out of the dialog's closing message: 1 for an online sign-in, 2
 * for offline, 3 for leaving. The store outlives the controllers, so what a dialog saved can be
 * read back after it is gone.
 */
#include "datastore/CacheFolders.h"
#include "datastore/DbManager.h"
#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "shell/LoginDlg.h"
#include "shell/MainWnd.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/shell/PanelPictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using ServiceTesting::Control;
using ServiceTesting::Requests;
using ServiceTesting::ServiceBase;
using ShellTest::PumpUntil;

namespace {

// The limit for one sign-in through the web service, not a fixed delay: the wait stops once its
// condition holds.
const DWORD kSignInWaitMs = 20000;
const wchar_t kEmptyFields[] = L"用户名或密码不能为空！";

// Makes OnDraw public, so the avatar test can draw into a bitmap of its own without waiting for a
// paint message.
class VisibleLoginDlg : public CLoginDlg {
public:
    using CLoginDlg::CLoginDlg;
    using CLoginDlg::OnDraw;
};

// A controller whose sign-in dialog works on the test's store, and which records the end codes.
class LoginController : public CMainWnd {
public:
    // The store is borrowed and must outlive the controller, which hands the same pointer on to
    // its dialog.
    explicit LoginController(CDbManager* store) : CMainWnd(ControllerNeighbours()), m_store(store) { }

    // The cast holds because MakeLoginDlg below creates exactly this type. The result is null when
    // the controller has no dialog.
    VisibleLoginDlg* Dialog() const { return static_cast<VisibleLoginDlg*>(m_loginDlg.get()); }
    // Turns null once the controller drops the dialog, which the teacher's sign-in test waits for.
    HWND DialogWnd() const { return m_loginDlg ? m_loginDlg->GetHwnd() : nullptr; }
    LoginLogList& Logs() { return m_loginLogs; }

    // Gets one entry for each closing message, so comparing it with a one-element list also shows
    // that the dialog ended once and not twice.
    std::vector<int> m_codes;

protected:
    // Puts the test's store into the dialog. The account list is passed by address, so dialog and
    // controller work on the same one.
    std::unique_ptr<CChildDlg> MakeLoginDlg() override
    {
        return std::make_unique<VisibleLoginDlg>(&m_loginLogs, m_store);
    }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Noted before the base class handles the message, and the message still goes on to it, so
        // the controller's normal reaction to the end runs too.
        if (message == UWM_CHILDDLG_CLOSED)
            m_codes.push_back(static_cast<int>(wParam));
        return CMainWnd::WndProc(message, wParam, lParam);
    }

private:
    CDbManager* m_store;
};

// Builds one account for Start. The five fields set here are the ones the tests vary; the rest
// keep their defaults.
std::shared_ptr<Login_Log> SavedAccount(const std::string& name, const std::string& password, bool record,
                                        bool autoLogin, bool current)
{
    auto log = std::make_shared<Login_Log>();
    log->username = name;
    log->password = password;
    log->is_record = record;
    log->is_autologin = autoLogin;
    log->is_curuser = current;
    return log;
}

// Reads at most 255 characters and the end mark. The buffer starts zeroed, so a window without
// text gives an empty string.
std::wstring Text(HWND wnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(wnd, text, 256);
    return text;
}

class LoginDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but still runs TearDown, which therefore
        // has to cope with a controller that was not created.
        ASSERT_FALSE(ServiceBase().empty()) << "the stand-in web service is not running: run through ctest";
        // Tests compare exact request counts, so the service has to start from nothing.
        Control("reset");
        m_store = std::make_unique<CDbManager>(m_folder.File(L"Olvix.db"));
        ASSERT_TRUE(m_store->IsOpened());
        // Points the web client at the test service. The file has to exist before Start names it
        // to the client.
        ASSERT_TRUE(m_folder.Write(L"runmode.ini", "[run]\ndomain=" + ServiceBase() + "\n"));
    }

    // Ends the window before its object. The window may already be gone, as after Escape, and the
    // controller may be missing after a failed start; both are checked.
    void TearDown() override
    {
        if (m_controller && m_controller->IsWindow())
            m_controller->Destroy();
        m_controller.reset();
    }

    // Saves the accounts in the store, then starts the controller, which shows the sign-in dialog.
    void Start(const LoginLogList& saved = {})
    {
        // The order counts: the dialog comes up while the controller is created, so the accounts
        // must be in the store and the service address set before Create. A saved account may sign
        // in at once.
        ASSERT_TRUE(m_store->SaveLoginLogs(saved));
        m_controller = std::make_unique<LoginController>(m_store.get());
        m_controller->GetWebClient().SetRunModeFile(m_folder.File(L"runmode.ini"));
        ASSERT_NE(nullptr, m_controller->Create(nullptr));
        ASSERT_NE(nullptr, m_controller->DialogWnd());
    }

    // Looks the control up anew at each call, because a further Start in the same test brings a
    // new dialog window.
    HWND Item(int id) const { return GetDlgItem(m_controller->DialogWnd(), id); }

    // Sets both texts just as given, blanks included, so trimming seen in a test is the dialog's
    // own work.
    void Type(const std::wstring& account, const std::wstring& password)
    {
        SetWindowTextW(Item(kAccountBoxId), account.c_str());
        SetWindowTextW(Item(kPasswordEditId), password.c_str());
    }

    // Sends the button's notice straight to the dialog, so it arrives even if the button is
    // disabled. It returns with the handler; the result of an online sign-in comes later, through
    // WaitForOutcome.
    void Click(int id) { SendMessageW(m_controller->DialogWnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // Waits for the dialog to end or for `boxes` message boxes; true when one of them happened.
    bool WaitForOutcome(size_t boxes = 1)
    {
        // Codes count from the creation of the controller and boxes from the watcher's last Clear.
        // A leftover of either would end the wait at once, which is why loops clear the watcher
        // before acting.
        return PumpUntil([&] { return !m_controller->m_codes.empty() || m_watcher.Boxes().size() >= boxes; },
                         kSignInWaitMs, m_controller->DialogWnd(), &m_quit);
    }

    // Gives an empty text when there was no box, so it can also be printed as the reason when an
    // expected end code is missing.
    std::wstring LastBoxText()
    {
        const auto boxes = m_watcher.Boxes();
        return boxes.empty() ? std::wstring() : boxes.back().text;
    }

    // Uses EXPECT because ASSERT needs a function without a return value. The list comes from the
    // store and not from the controller's memory.
    LoginLogList StoredLogs()
    {
        LoginLogList logs;
        EXPECT_TRUE(m_store->LoadLoginLogs(logs));
        return logs;
    }

    // Loads the list again at each call and compares names exactly, so "WangFang" would not find
    // "wangfang". Null means that no such account is saved.
    std::shared_ptr<Login_Log> Stored(const std::string& name)
    {
        for (const auto& log : StoredLogs())
            if (log->username == name)
                return log;
        return nullptr;
    }

    // False at the first disabled control. A control missing from the dialog counts as disabled
    // too, because IsWindowEnabled fails for a null window.
    bool ControlsEnabled() const
    {
        for (int id : {kLoginButtonId, kOfflineButtonId, kRegisterButtonId, kAccountBoxId, kPasswordEditId,
                       kAutoLoginBoxId, kRememberBoxId})
            if (!IsWindowEnabled(Item(id)))
                return false;
        return true;
    }

    // The dialog's own behaviour on plain controls, whatever an earlier test of the process turned on: the
    // skin's frame shadows would add a window that hides to every dialog and box.
    ShellTest::SkinScope m_skin{0};
    // Declared ahead of the store, so it is destroyed after it: the database file lies in this
    // folder.
    TestSupport::TempFolder m_folder;
    std::unique_ptr<CDbManager> m_store;
    ShellTest::MessageBoxWatcher m_watcher;
    std::unique_ptr<LoginController> m_controller;
    // Set through the pointer given to PumpUntil and kept between calls, so a test that waits for
    // it more than once has to clear it.
    bool m_quit = false;
};

} // namespace

// Three bad pairs with two buttons make six refusals in one dialog. The name of blanks and a tab
// is not empty as typed, so it is refused only if the check looks past blanks.
TEST_F(LoginDlgTest, EmptyFieldsAreRefusedBeforeAnyRequest)
{
    Start();
    const struct {
        const wchar_t* account;
        const wchar_t* password;
    } cases[] = {{L"", L"x"}, {L"  \t ", L"x"}, {L"wangfang", L""}};
    for (const auto& c : cases) {
        m_watcher.Clear();
        Type(c.account, c.password);
        for (int button : {kLoginButtonId, kOfflineButtonId}) {
            m_watcher.Clear();
            Click(button);
            ASSERT_TRUE(WaitForOutcome()) << c.account;
            EXPECT_EQ(L"错误！", m_watcher.Boxes().front().caption);
            EXPECT_EQ(kEmptyFields, LastBoxText());
        }
    }
    EXPECT_TRUE(m_controller->m_codes.empty());
    // Zero requests after all six clicks show that the check runs before the service is asked.
    EXPECT_EQ(0u, Requests("/user/login").size());
    EXPECT_TRUE(ControlsEnabled());
}

TEST_F(LoginDlgTest, RefusedOnlineSignInsShowTheirTextAndEnableTheDialogAgain)
{
    Start();
    const struct {
        const char* account;
        std::string password;
        const wchar_t* box;
        const wchar_t* caption;
    } cases[] = {
        {"wangfang", "wrong", L"用户名或密码错误", L"错误！"},
        // The service signs a parent in; the client then turns the parent away.
        {ServiceTesting::kParentAccount, ServiceTesting::kParentPassword, L"家长用户请使用手机 App 登录 Olvix!",
         L"Olvix 客户端提示"},
    };
    // Both cases use the same dialog, so the second also depends on the first having left it open
    // and usable.
    for (const auto& c : cases) {
        m_watcher.Clear();
        Type(Utils::Utf8ToWide(c.account), Utils::Utf8ToWide(c.password));
        Click(kLoginButtonId);
        ASSERT_TRUE(WaitForOutcome()) << c.account;
        EXPECT_EQ(c.box, LastBoxText()) << c.account;
        EXPECT_EQ(c.caption, m_watcher.Boxes().back().caption) << c.account;
        EXPECT_TRUE(m_controller->m_codes.empty()) << c.account;
        EXPECT_TRUE(ControlsEnabled()) << c.account;
        EXPECT_TRUE(IsWindow(m_controller->DialogWnd())) << c.account;
    }
    // The parent's request counts as well: that refusal comes after the service's answer, not in
    // place of the request.
    EXPECT_EQ(2u, Requests("/user/login").size());
    EXPECT_EQ(nullptr, Stored("wangfang")) << "a refused password saves nothing";
    ASSERT_NE(nullptr, Stored(ServiceTesting::kParentAccount)) << "the parent's sign-in itself succeeded";
    EXPECT_TRUE(Stored(ServiceTesting::kParentAccount)->is_curuser);
}

TEST_F(LoginDlgTest, TheTeacherSignsInWithBlanksAroundTheNameAndIsSavedAsANewAccount)
{
    Start();
    Type(L"  wangfang ", Utils::Utf8ToWide(ServiceTesting::kTeacherPassword));
    // BM_SETCHECK sends no click notice, so the dialog has to read the box's state when it signs
    // in.
    SendMessageW(Item(kRememberBoxId), BM_SETCHECK, BST_CHECKED, 0);
    Click(kLoginButtonId);
    ASSERT_TRUE(WaitForOutcome());
    ASSERT_EQ(std::vector<int>{1}, m_controller->m_codes) << LastBoxText();
    // The end code is recorded before the base class reacts to it, so the dialog's disappearance
    // needs a wait of its own.
    EXPECT_TRUE(PumpUntil([&] { return m_controller->DialogWnd() == nullptr; }, 5000));
    EXPECT_TRUE(m_controller->IsOnline());
    EXPECT_EQ(1u, Requests("/user/login").size());
    // The exact lookup finds the account only if the blanks were cut before it was saved.
    const auto saved = Stored("wangfang");
    ASSERT_NE(nullptr, saved);
    EXPECT_TRUE(saved->is_curuser);
    EXPECT_TRUE(saved->is_record);
    EXPECT_EQ(ServiceTesting::kTeacherPassword, saved->password);
}

TEST_F(LoginDlgTest, AChinesePasswordIsSavedAsUtf8AndShownAgain)
{
    Start();
    Type(L"zhangxiaoming", Utils::Utf8ToWide(ServiceTesting::kStudentPassword));
    SendMessageW(Item(kRememberBoxId), BM_SETCHECK, BST_CHECKED, 0);
    Click(kLoginButtonId);
    ASSERT_TRUE(WaitForOutcome());
    ASSERT_EQ(std::vector<int>{1}, m_controller->m_codes) << "only parents are refused online";
    ASSERT_NE(nullptr, Stored("zhangxiaoming"));
    // Compares the UTF-8 bytes, so a password that passed through the system code page on its way
    // to the store would fail here.
    EXPECT_EQ(ServiceTesting::kStudentPassword, Stored("zhangxiaoming")->password);

    m_controller->Destroy();
    // Hands the saved list to a second controller, so the texts checked next come from the store
    // and not from the first dialog's controls.
    Start(StoredLogs());
    EXPECT_EQ(L"zhangxiaoming", Text(Item(kAccountBoxId)));
    EXPECT_EQ(Utils::Utf8ToWide(ServiceTesting::kStudentPassword), Text(Item(kPasswordEditId)));
}

// The three cases expect one, zero and zero sign-in requests: remembering and automatic sign-in
// together act at once, while either flag alone just fills the dialog.
TEST_F(LoginDlgTest, SavedAccountsFillTheBoxAndOnlyBothFlagsSignInAtOnce)
{
    const std::string password = ServiceTesting::kTeacherPassword;
    const struct {
        bool record, autoLogin;
        bool signsIn;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        // Each round checks its own request count, so the previous round's requests must be
        // forgotten.
        Control("reset");
        m_watcher.Clear();
        // The current account stands second, so finding its name in the box shows that the current
        // mark was followed and not merely the first entry.
        Start({SavedAccount("other", "", false, false, false),
               SavedAccount("wangfang", password, c.record, c.autoLogin, true)});
        if (c.signsIn) {
            ASSERT_TRUE(WaitForOutcome());
            EXPECT_EQ(std::vector<int>{1}, m_controller->m_codes);
        } else {
            EXPECT_EQ(L"wangfang", Text(Item(kAccountBoxId)));
            EXPECT_EQ(2, static_cast<int>(SendMessageW(Item(kAccountBoxId), CB_GETCOUNT, 0, 0)));
            EXPECT_EQ(c.autoLogin ? BST_CHECKED : BST_UNCHECKED,
                      SendMessageW(Item(kAutoLoginBoxId), BM_GETCHECK, 0, 0));
            EXPECT_EQ(c.record ? BST_CHECKED : BST_UNCHECKED, SendMessageW(Item(kRememberBoxId), BM_GETCHECK, 0, 0));
            EXPECT_TRUE(m_controller->m_codes.empty());
            EXPECT_TRUE(ControlsEnabled());
        }
        EXPECT_EQ(c.signsIn ? 1u : 0u, Requests("/user/login").size());
        m_controller->Destroy();
    }
}

TEST_F(LoginDlgTest, OfflineSignInNeedsASavedTeacherAndComparesNamesExactly)
{
    // The kind of user is in identitytype: "2" passes as a teacher below, while "3" is refused as
    // not a teacher.
    UserInfo teacher;
    teacher.uid = "10086";
    teacher.username = "wangfang";
    teacher.identitytype = "2";
    UserInfo student;
    student.uid = "20001";
    student.username = "zhangxiaoming";
    student.identitytype = "3";
    // A user is stored with the schools it may teach in.
    auto school = std::make_shared<SchoolInfo>();
    school->id = "501";
    school->xxmc = "北京市第一实验中学";
    teacher.schools = {school};
    student.schools = {school};
    ASSERT_TRUE(m_store->SaveUser(teacher));
    ASSERT_TRUE(m_store->SaveUser(student));
    // Both names get an account row besides their user record, so the student's refusal comes from
    // the kind of user and not from a missing account.
    Start({SavedAccount("wangfang", "", false, false, false), SavedAccount("zhangxiaoming", "", false, false, false)});
    const struct {
        const wchar_t* account;
        const wchar_t* box;
    } refused[] = {
        {L"lisi", L"未登录过的用户不能离线登录！"},
        {L"WangFang", L"未登录过的用户不能离线登录！"},
        {L"zhangxiaoming", L"非教师用户不能离线登录！"},
    };
    // The first name is unknown, the second differs from a saved one only in case, and the third
    // is saved but belongs to a student.
    for (const auto& c : refused) {
        m_watcher.Clear();
        Type(c.account, L"任意");
        Click(kOfflineButtonId);
        ASSERT_TRUE(WaitForOutcome()) << c.account;
        EXPECT_EQ(c.box, LastBoxText()) << c.account;
        EXPECT_EQ(L"温馨提示！", m_watcher.Boxes().back().caption);
    }
    m_watcher.Clear();
    // The name has blanks around it and the password differs from the empty saved one, yet the
    // sign-in ends with 2: offline, the name and the kind of user decide.
    Type(L" wangfang  ", L"不是保存的密码");
    Click(kOfflineButtonId);
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(std::vector<int>{2}, m_controller->m_codes);
    EXPECT_FALSE(m_controller->IsOnline());
    EXPECT_EQ(0u, Requests("/user/login").size());
    // Neither account started as current, so the mark must come from this sign-in.
    EXPECT_TRUE(Stored("wangfang")->is_curuser);
    EXPECT_FALSE(Stored("zhangxiaoming")->is_curuser);
}

TEST_F(LoginDlgTest, EscapeAndCloseEndWithThreeAfterSavingTheList)
{
    for (bool escape : {true, false}) {
        // Still true from the first round, it would end the second round's wait at once.
        m_quit = false;
        Start({SavedAccount("wangfang", "pw", true, false, true), SavedAccount("lisi", "", false, false, false)});
        // Choosing the other account marks it current; closing must keep that.
        SendMessageW(Item(kAccountBoxId), CB_SETCURSEL, 0, 0);
        // CB_SETCURSEL does not notify the dialog, so the notice is sent by hand. The checks below
        // need entry 0 to be lisi, although wangfang is saved first.
        SendMessageW(m_controller->DialogWnd(), WM_COMMAND, MAKEWPARAM(kAccountBoxId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(kAccountBoxId)));
        // The key is posted to a control so that it passes through the message loop, where dialog
        // keys are handled; a sent message would skip the loop.
        if (escape)
            PostMessageW(Item(kAccountBoxId), WM_KEYDOWN, VK_ESCAPE, 0);
        else
            PostMessageW(m_controller->DialogWnd(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return m_quit; }, 5000, m_controller->DialogWnd(), &m_quit)) << escape;
        EXPECT_EQ(std::vector<int>{3}, m_controller->m_codes);
        EXPECT_FALSE(m_controller->IsWindow()) << "the controller window goes with the sign-in dialog";
        EXPECT_TRUE(Stored("lisi")->is_curuser);
        EXPECT_FALSE(Stored("wangfang")->is_curuser);
    }
}

TEST_F(LoginDlgTest, TheAvatarIsACircleOfTheUsersCachedPictureOrTheDefault)
{
    Start();
    VisibleLoginDlg* dialog = m_controller->Dialog();
    // The surface starts as opaque black, so a pixel of another colour was drawn by the dialog.
    DrawingTest::Surface surface(320, 460, 0xFF000000);
    Win32xx::CDC dc(surface.Dc());
    dialog->OnDraw(&dc);
    // The default picture inside the circle, the outline on it, nothing at the corner of its square.
    EXPECT_NE(0xFF000000u, surface.At(149, 56));
    // With the middle at (149, 56) and the top edge at y = 6, the radius is about 50. The corner
    // point (100, 7) is 49 away in both directions, about 69 in all, and so lies outside the
    // circle.
    const uint32_t outline = surface.At(149, 6);
    // The tolerance of 40 accepts an outline pixel blended with its surroundings: red from 43 to
    // 123, blue from 189 up.
    EXPECT_NEAR(83, static_cast<int>((outline >> 16) & 0xFF), 40);
    EXPECT_NEAR(229, static_cast<int>(outline & 0xFF), 40);
    EXPECT_EQ(0xFF000000u, surface.At(100, 7));

    // A user who signed in here before has a picture in the data root's cache: that one is drawn.
    const uint32_t faceColour = 0x20C040;
    ShellTest::PictureFolder root;
    std::wstring rootPath = root.ProgramFolder();
    // The cache root is given without the trailing backslash that ProgramFolder adds.
    rootPath.pop_back();
    ShellTest::CacheRootScope scope(rootPath);
    UserInfo teacher;
    teacher.uid = ServiceTesting::kTeacherUid;
    teacher.username = "wangfang";
    teacher.identitytype = "2";
    // A user is stored with the schools it may teach in.
    auto school = std::make_shared<SchoolInfo>();
    school->id = "501";
    teacher.schools = {school};
    ASSERT_TRUE(m_store->SaveUser(teacher));
    const std::wstring face = CCacheUtil(teacher.uid).GetUserFacePath();
    // Proves that the path lies under the temporary root before that prefix is cut off; Write
    // takes a name relative to the root.
    ASSERT_EQ(0u, face.find(root.ProgramFolder())) << Utils::WideToUtf8(face);
    ASSERT_TRUE(root.Write(face.substr(root.ProgramFolder().size()), 100, 100, {faceColour}));
    // Changing the name is enough for the same dialog to draw another picture: the name leads to
    // the stored user, whose uid leads to the cached file.
    SetWindowTextW(Item(kAccountBoxId), L"wangfang");
    DrawingTest::Surface cached(320, 460, 0xFF000000);
    Win32xx::CDC cachedDc(cached.Dc());
    dialog->OnDraw(&cachedDc);
    EXPECT_EQ(faceColour, cached.At(149, 56) & 0xFFFFFF);
    // 29 across and 24 down from the middle is about 38 away, inside the radius of 50, so the
    // picture fills more than the centre.
    EXPECT_EQ(faceColour, cached.At(120, 80) & 0xFFFFFF);
    EXPECT_EQ(0xFF000000u, cached.At(100, 7)) << "still cut to the circle";
}
