/*
 * These tests follow skin objects from creation to removal: which windows CThemeManager attaches
 * and when, which class its factory picks for a window class name, and what CSubClassWnd does with
 * messages once attached. Dialogs are created while the manager is on, off or called from another
 * thread, and SubClassMap::Find then tells whether an object exists. The later tests bypass the
 * manager and attach objects directly to plain windows. Several of them rely on globals or
 * counters, so the order of setting, using and clearing these matters.
 */
#include "SkinTestSupport.h"

#include "skin/SkinCtrlClasses.h"
#include "skin/SkinWnd.h"
#include "skin/StyleSetting.h"
#include "skin/SubClassWnd.h"
#include "skin/ThemeManager.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <thread>

using SkinLib::CThemeManager;
namespace SubClassMap = SkinLib::SubClassMap;
using SkinTest::ChildControl;
using SkinTest::CreateTestDialog;

namespace {

// Tests pass how many of these entries to use: a count of 1 gives the list box alone, so its id
// 101 is present in either case.
const ChildControl kControls[] = {
    {SkinTest::kListBoxAtom, 101, WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 5, 5, 80, 60},
    {SkinTest::kEditAtom, 102, ES_AUTOHSCROLL, 100, 5, 80, 14},
};

// What the dialog procedure saw of the skin map while the dialog was being built.
struct InitObservation {
    // Each flag starts at the opposite of what the test expects, so a message that never arrives
    // makes the test fail instead of passing unnoticed.
    bool objectAtSetFont = true;
    bool objectAtInitDialog = false;
    std::wstring skinClassAtInitDialog;
    bool listBoxObjectAtInitDialog = false;
};

// WM_SETFONT comes before WM_INITDIALOG and its parameter: the observation is handed over through a global.
InitObservation* g_observation = nullptr;

INT_PTR CALLBACK ObservingDialogProc(HWND wnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_SETFONT && g_observation != nullptr)
        g_observation->objectAtSetFont = SubClassMap::Find(wnd) != nullptr;
    if (message == WM_INITDIALOG && g_observation != nullptr) {
        // The lookups run inside WM_INITDIALOG itself, so they prove that the object is there when
        // the dialog procedure first gets to set styles, and not only after creation has finished.
        InitObservation* observation = g_observation;
        SkinLib::CWndStyleSetting setting(wnd);
        observation->objectAtInitDialog = setting.GetSkinObject() != nullptr;
        // The cast yields null for a missing object or one that is no CSkinWnd. The class name
        // then stays empty and the comparison in the test fails.
        if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(setting.GetSkinObject()))
            observation->skinClassAtInitDialog = frame->GetClassName().GetStdString();
        observation->listBoxObjectAtInitDialog = SubClassMap::Find(::GetDlgItem(wnd, 101)) != nullptr;
        // TRUE lets the system give the focus to the first control that can take it.
        return TRUE;
    }
    return FALSE;
}

} // namespace

TEST(ThemeManagerTest, DialogIsAttachedAtInitDialogAfterItsControls)
{
    CThemeManager* manager = SkinTest::EnabledManager();
    ASSERT_TRUE(manager->IsHookInstalled());
    InitObservation observation;
    g_observation = &observation;
    HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, kControls, 2, ObservingDialogProc);
    // The observation lives on the stack of the test. Clearing the global before the first
    // assertion after creation means that neither an early return nor a later dialog leaves a
    // dangling pointer in use.
    g_observation = nullptr;
    ASSERT_NE(nullptr, dialog);
    EXPECT_FALSE(observation.objectAtSetFont) << "a dialog is not attached at WM_CREATE";
    EXPECT_TRUE(observation.objectAtInitDialog) << "the dialog procedure already finds its skin object";
    EXPECT_EQ(L"CSkinDialog", observation.skinClassAtInitDialog);
    EXPECT_TRUE(observation.listBoxObjectAtInitDialog) << "controls are attached at their own WM_CREATE";

    // The manager and the global map are two ways to the same object, and they must agree.
    EXPECT_EQ(manager->FindSkinObject(dialog), SubClassMap::Find(dialog));
    auto* list = dynamic_cast<SkinLib::CSkinListbox*>(manager->FindSkinObject(::GetDlgItem(dialog, 101)));
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ(L"CSkinListbox", list->GetClassName().c_str());
    // A second WM_INITDIALOG creates no second object.
    SkinLib::CSubClassWnd* first = manager->FindSkinObject(dialog);
    // Attaching a window that already has an object reports success and keeps that object, which
    // the pointer comparison below confirms.
    EXPECT_TRUE(manager->Attach(dialog));
    EXPECT_EQ(first, manager->FindSkinObject(dialog));
    ::DestroyWindow(dialog);
}

TEST(ThemeManagerTest, WindowsOfDisabledTimesAndOtherThreadsStayUnskinned)
{
    CThemeManager* manager = SkinTest::EnabledManager();
    manager->SetEnabled(0);
    HWND before = CreateTestDialog(WS_POPUP | WS_CAPTION, kControls, 1);
    // The manager is switched on again before any assertion, because a failing ASSERT_NE returns
    // from the test and would leave it disabled. The lookups after this line also show that
    // enabling does not attach windows that already exist.
    manager->SetEnabled(1);
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(nullptr, SubClassMap::Find(before));
    EXPECT_EQ(nullptr, SubClassMap::Find(::GetDlgItem(before, 101)));
    ::DestroyWindow(before);

    // It starts as true, and a dialog that could not be created counts as true as well, so the
    // test passes only if the worker really made an unskinned dialog.
    bool skinnedOnWorker = true;
    // The dialog is created and destroyed in the same thread because DestroyWindow works only for
    // windows of the calling thread. The join makes the result written here visible to the test
    // before it is read.
    std::thread worker([&] {
        HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION, kControls, 1);
        skinnedOnWorker = dialog == nullptr || SubClassMap::Find(dialog) != nullptr ||
            SubClassMap::Find(::GetDlgItem(dialog, 101)) != nullptr;
        ::DestroyWindow(dialog);
    });
    worker.join();
    EXPECT_FALSE(skinnedOnWorker);
}

TEST(ThemeManagerTest, CreateAndDestroyCyclesLeaveNoStaleEntries)
{
    CThemeManager* manager = SkinTest::EnabledManager();
    // Both counts are taken as a baseline and not assumed to be zero, so objects that exist from
    // elsewhere do not disturb the comparison.
    const size_t objects = manager->GetSkinObjectCount();
    const size_t mapped = SubClassMap::Count();
    size_t perDialog = 0;
    HWND last = nullptr;
    for (int cycle = 0; cycle < 150; ++cycle) {
        HWND dialog = CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, kControls, 2, SkinTest::NoShadowDialogProc);
        ASSERT_NE(nullptr, dialog);
        const size_t now = manager->GetSkinObjectCount() - objects;
        // The first cycle sets the number of objects per dialog, and the other 149 must match it.
        // An object left behind by one cycle would raise the number in the next and name that
        // cycle in the failure.
        if (cycle == 0)
            perDialog = now;
        ASSERT_EQ(perDialog, now) << "cycle " << cycle;
        ASSERT_GE(now, 2u) << "at least the dialog and its list box";
        last = dialog;
        ::DestroyWindow(dialog);
        // Pumping after the destruction lets posted messages be handled before the next cycle
        // counts again.
        FrameworkTest::PumpMessages();
    }
    EXPECT_EQ(objects, manager->GetSkinObjectCount());
    EXPECT_EQ(mapped, SubClassMap::Count());
    // A style setting no longer finds the destroyed window.
    SkinLib::CWndStyleSetting setting(last);
    EXPECT_EQ(nullptr, setting.GetSkinObject());
    EXPECT_FALSE(setting.IsSkinEnabled());
}

TEST(ThemeManagerTest, FactoryCreatesOnlyTheSkinClassesThatExist)
{
    struct Case {
        const wchar_t* className;
        const wchar_t* skinClass; // null: no skin object
    };
    // ListBox and listbox give the same class, so the lookup must ignore case there. ComboLBox,
    // the drop-down list of a combo box, has a class of its own and must not end up as a plain
    // list box.
    const Case cases[] = {
        {L"#32770", L"CSkinDialog"},           {L"ListBox", L"CSkinListbox"},
        {L"listbox", L"CSkinListbox"},         {L"ComboLBox", L"CSkinCombolbox"},
        {L"SysListView32", L"CSkinListview"},  {L"SysTreeView32", L"CSkinTreeview"},
        {L"RichEdit20W", L"CSkinRichedit"},    {L"Richedit", L"CSkinRichedit"},
        {L"ComboBoxEx32", L"CSkinComboboxex"}, {L"msctls_updown32", L"CSkinSpinButton"},
        {L"VqOpenResWnd", L"CSkinVqDocView"},  {L"ScrollBar", nullptr},
        {L"toolbarwindow32", nullptr},         {L"tooltips_class32", nullptr},
        {L"SomethingElse", nullptr},
    };
    for (const Case& test : cases) {
        // The caller owns what the factory returns. These objects are never attached to a window,
        // so deleting them at the end of each pass is all the cleanup needed.
        std::unique_ptr<SkinLib::CSubClassWnd> object(CThemeManager::CreateSkinObject(test.className, 0));
        if (test.skinClass == nullptr) {
            EXPECT_EQ(nullptr, object) << Win32xx::CString(test.className).ToAnsi();
        } else {
            ASSERT_NE(nullptr, object) << Win32xx::CString(test.className).ToAnsi();
            EXPECT_STREQ(test.skinClass, object->GetClassName().c_str());
        }
    }
}

TEST(ThemeManagerTest, FilterPassesDialogsAndStandardClassesOnly)
{
    SkinTest::EnabledManager();
    // The filter and the factory are separate questions, and the windows are chosen to show it:
    // the status bar passes the filter but gets no object, while the tab control has a skin class
    // but does not pass.
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND statusBar =
        ::CreateWindowExW(0, L"msctls_statusbar32", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND tab =
        ::CreateWindowExW(0, L"SysTabControl32", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND dialog = CreateTestDialog(WS_POPUP);
    EXPECT_TRUE(SkinLib::IsSkinnableWindow(button));
    EXPECT_TRUE(SkinLib::IsSkinnableWindow(statusBar));
    EXPECT_TRUE(SkinLib::IsSkinnableWindow(dialog));
    EXPECT_FALSE(SkinLib::IsSkinnableWindow(tab)) << "has a factory entry but is not in the filter";
    EXPECT_EQ(nullptr, SubClassMap::Find(tab));
    EXPECT_EQ(nullptr, SubClassMap::Find(statusBar)) << "in the filter, without a skin class";
    // The checks above are EXPECT macros, which do not return, so this cleanup is reached even
    // after a failure.
    for (HWND wnd : {button, statusBar, tab, dialog})
        ::DestroyWindow(wnd);
}

namespace {

// A skin object that counts what reaches its handlers.
class CountingSkin : public SkinLib::CSubClassWnd {
public:
    int OnMouseMove(UINT, POINT*) override
    {
        ++mouseMoves;
        return 1;
    }
    LRESULT OnReflectedMessage(UINT message, WPARAM, LPARAM) override
    {
        reflected.push_back(message);
        return 0;
    }
    int mouseMoves = 0;
    std::vector<UINT> reflected;
};

LRESULT CALLBACK PlainWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

// The window class is registered on the first call only, since a second registration under the
// same name would fail. With a parent the window becomes a child, without one a popup. WS_VISIBLE
// is not set, so nothing appears on the screen.
HWND CreatePlainWindow(HWND parent)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SkinTestPlainWnd";
        ::RegisterClassW(&wc);
        registered = true;
    }
    return ::CreateWindowExW(0, L"SkinTestPlainWnd", L"", parent != nullptr ? WS_CHILD : WS_POPUP, 0, 0, 100, 100,
                             parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// A subclasser that comes after the skin object and must keep its messages to the end.
WNDPROC g_laterPrevious = nullptr;
// WM_NCDESTROY is the last message a window gets, so counting it shows whether the later procedure
// was still in the chain at the very end.
int g_laterNcDestroy = 0;

LRESULT CALLBACK LaterSubclassProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        ++g_laterNcDestroy;
    // Everything is passed on to the procedure that was in place before, so the layers beneath see
    // the same messages.
    return ::CallWindowProcW(g_laterPrevious, wnd, message, wParam, lParam);
}

} // namespace

TEST(SubClassWndTest, BaseProcedureRulesAndReflection)
{
    HWND parent = CreatePlainWindow(nullptr);
    HWND child = CreatePlainWindow(parent);
    // Both objects are on the stack and stay alive until after the windows are destroyed at the
    // end of the test, so no message can reach an object that is gone.
    SkinLib::CSubClassWnd parentSkin;
    CountingSkin childSkin;
    ASSERT_TRUE(parentSkin.SubclassWindow(parent));
    ASSERT_TRUE(childSkin.SubclassWindow(child));
    EXPECT_FALSE(childSkin.SubclassWindow(child)) << "already attached";

    // Only the left button alone keeps WM_MOUSEMOVE from the handler.
    ::SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(0, childSkin.mouseMoves);
    ::SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 5));
    ::SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // Two of the three messages count. MK_LBUTTON | MK_SHIFT is 5 and differs from MK_LBUTTON,
    // which is 1, so it gets through, as does 0.
    EXPECT_EQ(2, childSkin.mouseMoves);

    ::SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 7), reinterpret_cast<LPARAM>(child));
    ::SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(3, 3));
    ::SendMessageW(parent, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(child));
    // Three messages went to the parent but only two are reflected. For WM_CREATE and
    // WM_CTLCOLORSTATIC lParam holds the child's handle, while for WM_LBUTTONDOWN it holds
    // coordinates and names no window to reflect to.
    ASSERT_EQ(2u, childSkin.reflected.size());
    EXPECT_EQ(static_cast<UINT>(WM_PARENTNOTIFY), childSkin.reflected[0]);
    EXPECT_EQ(static_cast<UINT>(WM_CTLCOLORSTATIC), childSkin.reflected[1]);

    // A disabled skin object lets every message through untouched.
    childSkin.EnableSkin(FALSE);
    ::SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(2, childSkin.mouseMoves);
    childSkin.EnableSkin(TRUE);

    const std::wstring longText(2000, L'字');
    ::SetWindowTextW(child, longText.c_str());
    // GetWindowText returns at most 1023 characters and drops the rest without an error, so the
    // 2000 characters set above come back shortened.
    EXPECT_EQ(longText.substr(0, 1023), childSkin.GetWindowText().GetStdString());

    // The first argument is what to remove and the second what to add. Adding WS_BORDER again
    // changes no bit, and the return value tells whether the style changed.
    EXPECT_TRUE(childSkin.ModifyStyle(0, WS_BORDER));
    EXPECT_FALSE(childSkin.ModifyStyle(0, WS_BORDER)) << "unchanged";
    EXPECT_EQ(&parentSkin, childSkin.GetParentSkinObject());

    ::DestroyWindow(parent);
    // Destroying the parent destroys the child too, and both map entries must go although the two
    // skin objects still exist.
    EXPECT_EQ(nullptr, SubClassMap::Find(child));
    EXPECT_EQ(nullptr, SubClassMap::Find(parent));
}

TEST(SubClassWndTest, LeavingTheChainKeepsALaterSubclasser)
{
    HWND wnd = CreatePlainWindow(nullptr);
    auto skin = std::make_unique<CountingSkin>();
    ASSERT_TRUE(skin->SubclassWindow(wnd));
    // The counter is a global, so it is reset here to keep an earlier run of this test out of the
    // result.
    g_laterNcDestroy = 0;
    g_laterPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LaterSubclassProc)));
    // The skin object leaves (as at WM_DESTROY) while the later procedure sits above it.
    skin->SubclassWindow(nullptr);
    // Putting back the procedure the skin object had saved would cut the later one out of the
    // chain, so the window must keep LaterSubclassProc.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(LaterSubclassProc), ::GetWindowLongPtrW(wnd, GWLP_WNDPROC));
    // The object is freed while g_laterPrevious still holds the procedure that was current when
    // the skin was attached. The messages that follow pass through that address, so it must go on
    // working without the object.
    skin.reset();
    ::SendMessageW(wnd, WM_MOUSEMOVE, 0, 0);
    ::DestroyWindow(wnd);
    // A count of 0 would mean that the later procedure was lost before the end, and more than 1
    // that it was run twice for the same message.
    EXPECT_EQ(1, g_laterNcDestroy);
}
