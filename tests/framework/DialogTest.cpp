/*
 * Runs modal and modeless dialogs from a resource template and from templates built in memory, and
 * checks their results, the order of their handlers and what is left afterwards. RecordingDialog
 * posts itself an end message or a key from OnInitDialog, so the dialog's own loop then acts on it
 * without a user. Modeless dialogs are driven by posting to them and running an application loop
 * that a quit message ends. The ownership tests delete dialogs after the loop, from inside a
 * handler or by leaving a scope, and look for windows, map entries or memory accesses that
 * outlived them.
 */
#include "FrameworkTestSupport.h"

#include "framework/Dialog.h"
#include "framework/WinApp.h"
#include "framework/WindowMap.h"
#include "tests/support/GuardedBlocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using FrameworkTest::DialogTemplate;
using FrameworkTest::PumpMessages;
using Win32xx::CDialog;
using Win32xx::CWnd;

namespace {

// Both ids have to match the dialog template resource linked into the test program.
const UINT kTemplateDialog = 101;
const int kTemplateEdit = 1001;
const UINT WM_TEST_END = WM_APP + 1;
const WORD kEditAtom = 0x0081;
const WORD kButtonAtom = 0x0080;

// A dialog that records what reached it and ends itself with the code posted in WM_TEST_END.
class RecordingDialog : public CDialog {
public:
    using CDialog::CDialog;

    // Records the state at initialisation and queues what the test asked for. The messages are
    // posted, not sent, so they are handled after initialisation has finished.
    BOOL OnInitDialog() override
    {
        events += "init;";
        // The edit box is 1001 in the resource template and 100 in the one from MakeTemplate;
        // either will do.
        editFound = GetDlgItem(kTemplateEdit) != nullptr || GetDlgItem(100) != nullptr;
        modalAtInit = IsModal();
        // The default of -1 means that the dialog does not end itself, which leaves 0 usable as an
        // end code.
        if (endAtInit >= 0)
            PostMessage(WM_TEST_END, static_cast<WPARAM>(endAtInit));
        if (keyAtInit != 0) {
            // As if the user pressed the key in the edit box.
            HWND edit = GetDlgItem(kTemplateEdit) != nullptr ? GetDlgItem(kTemplateEdit) : GetDlgItem(100);
            ::PostMessageW(edit, WM_KEYDOWN, keyAtInit, 1);
            // Queued behind the key as a fallback. If the key ends the dialog, that result stands;
            // if it is swallowed, DoModal returns 77 instead of waiting forever.
            PostMessage(WM_TEST_END, 77);
        }
        // TRUE lets the dialog manager set the default focus.
        return TRUE;
    }
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Ends the dialog directly, without passing through OnOK or OnCancel, so neither shows up
        // in `events`.
        if (message == WM_TEST_END) {
            EndDialog(static_cast<INT_PTR>(wParam));
            return TRUE;
        }
        return DialogProcDefault(message, wParam, lParam);
    }
    void OnOK() override
    {
        // Logged before the base class call, which ends the dialog.
        events += "ok;";
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        events += "cancel;";
        CDialog::OnCancel();
    }
    // Logs key presses on their way to the dialog manager. Returning TRUE for a swallowed Escape
    // stops the message here, so no cancel command comes of it.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) {
            events += "pretranslate;";
            if (swallowEscape && msg->wParam == VK_ESCAPE)
                return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }

    // The handlers append here in the order they run, so a comparison with one string checks both
    // the calls and their order.
    std::string events;
    bool editFound = false;
    BOOL modalAtInit = FALSE;
    int endAtInit = -1;
    WPARAM keyAtInit = 0;
    bool swallowEscape = false;
};

// Builds an edit box with OK and Cancel buttons, in dialog units. The caller has to keep the
// returned object alive while a dialog uses the pointer from Get, because that points into the
// object's own storage.
DialogTemplate MakeTemplate(DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
{
    DialogTemplate dialog(style, 0, 0, 160, 80, L"内存模板");
    dialog.AddControl(kEditAtom, 100, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 140, 14, L"");
    dialog.AddControl(kButtonAtom, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 30, 50, 50, 14, L"确定");
    dialog.AddControl(kButtonAtom, IDCANCEL, WS_TABSTOP, 90, 50, 50, 14, L"取消");
    return dialog;
}

TEST(DialogTest, AModalDialogFromATemplateResourceInitialisesAndReturnsItsEndCode)
{
    RecordingDialog dialog(kTemplateDialog);
    dialog.endAtInit = 42;
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.events, "init;");
    EXPECT_TRUE(dialog.editFound);
    EXPECT_TRUE(dialog.modalAtInit);
    // The modal flag and the handle must both be reset once DoModal has returned.
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST(DialogTest, AModalDialogFromAnInMemoryTemplateIsCentredAndEnded)
{
    DialogTemplate memory = MakeTemplate();
    // Measures the position inside OnInitDialog, the last point at which the test has a window to
    // measure; after DoModal it is gone.
    struct CentreCheck : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        BOOL OnInitDialog() override
        {
            RECT work = {};
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            const RECT rect = GetWindowRect();
            centreOffsetX = (rect.left + rect.right) / 2 - (work.left + work.right) / 2;
            centreOffsetY = (rect.top + rect.bottom) / 2 - (work.top + work.bottom) / 2;
            return RecordingDialog::OnInitDialog();
        }
        // The start value lies far outside the tolerance, so the test fails if the measurement
        // never ran.
        int centreOffsetX = 1000;
        int centreOffsetY = 1000;
    } dialog(memory.Get());
    dialog.endAtInit = 7;
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_TRUE(dialog.editFound);
    // Integer halving drops half a pixel from odd sums, for example (101 + 400) / 2 gives 250, so
    // a difference of 1 is accepted.
    EXPECT_LE(std::abs(dialog.centreOffsetX), 1);
    EXPECT_LE(std::abs(dialog.centreOffsetY), 1);
}

TEST(DialogTest, EscapeInAModalDialogCancelsUnlessItsPreTranslateTakesIt)
{
    RecordingDialog plain(kTemplateDialog);
    plain.keyAtInit = VK_ESCAPE;
    // The key comes out of the queue before the fallback, so the result is IDCANCEL and not 77.
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_EQ(plain.events, "init;pretranslate;cancel;");

    RecordingDialog panelLike(kTemplateDialog);
    panelLike.keyAtInit = VK_ESCAPE;
    panelLike.swallowEscape = true;
    // The swallowed Escape leaves the dialog open until the fallback message ends it.
    EXPECT_EQ(panelLike.DoModal(), 77);
    EXPECT_EQ(panelLike.events, "init;pretranslate;");
}

TEST(DialogTest, CloseEndsAModalDialogWithZero)
{
    struct Closing : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        BOOL OnInitDialog() override
        {
            // Does not call the base version, so nothing but the close request can end this
            // dialog.
            PostMessage(WM_CLOSE);
            return TRUE;
        }
    } dialog(kTemplateDialog);
    // IDCANCEL is 2, so a result of 0 tells a close apart from a cancel.
    EXPECT_EQ(dialog.DoModal(), 0);
}

TEST(DialogTest, AMissingTemplateFailsWithoutAWindow)
{
    // 9999 must not be the id of any template in the test program.
    RecordingDialog modal(9999);
    EXPECT_EQ(modal.DoModal(), -1);
    RecordingDialog modeless(9999);
    EXPECT_EQ(modeless.Create(), nullptr);
    // OnInitDialog must not have run, since there was never a window.
    EXPECT_EQ(modeless.events, "");
}

// The application's loop, ending when the test posts WM_QUIT.
class LoopApp : public Win32xx::CWinApp { };

// Records the keys that reach the edit box's own procedure.
class KeyRecorder : public CWnd {
public:
    // Notes the key code in decimal and passes everything on, so the edit box goes on working as
    // usual.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN)
            keys += std::to_string(wParam) + ";";
        return WndProcDefault(message, wParam, lParam);
    }
    std::string keys;
};

TEST(DialogTest, AModelessDialogGetsItsKeysThroughThePreTranslateChain)
{
    DialogTemplate memory = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU);
    struct Modeless : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        // Ends the application loop once the dialog has been cancelled; the 5 comes back as
        // MessageLoop's result.
        void OnCancel() override
        {
            RecordingDialog::OnCancel();
            ::PostQuitMessage(5);
        }
    } dialog(memory.Get());
    HWND handle = dialog.Create();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(dialog.IsModal());
    KeyRecorder edit;
    // From here on the edit box's messages go through KeyRecorder, which shows whether a key got
    // past the dialog manager.
    ASSERT_TRUE(edit.AttachDlgItem(100, handle));
    // Clears the messages left from creation, so that the loop below starts with the three keys.
    PumpMessages();

    // Tab is dialog navigation and Escape the cancel command: the dialog manager takes both in the
    // loop, before the edit box could see them. A plain letter goes on to the edit box.
    ::PostMessageW(edit, WM_KEYDOWN, 'A', 1);
    ::PostMessageW(edit, WM_KEYDOWN, VK_TAB, 1);
    ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    LoopApp app;
    EXPECT_EQ(app.MessageLoop(), 5);
    // One "pretranslate;" for each of the three keys, then the cancel that Escape turned into.
    EXPECT_EQ(dialog.events, "init;pretranslate;pretranslate;pretranslate;cancel;");
    EXPECT_EQ(edit.keys, "65;");
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    // The edit box was destroyed along with its parent, and its wrapper must have let go of the
    // handle.
    EXPECT_EQ(edit.GetHwnd(), nullptr);
}

// A child dialog ended from its own handler, then deleted by its owner on a posted message, as the
// controller does with the dialogs it shows.
TEST(DialogTest, AModelessDialogEndedFromItsHandlerIsDeletedLaterByItsOwner)
{
    const size_t baseline = Win32xx::WindowMap::Count();
    DialogTemplate memory = MakeTemplate(WS_POPUP | WS_CAPTION);
    struct Owned : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        void OnOK() override
        {
            RecordingDialog::OnOK();
            ::PostQuitMessage(0);
        }
    };
    // On the heap, because the object has to outlive its window and be deleted separately below.
    Owned* dialog = new Owned(memory.Get());
    HWND handle = dialog->Create();
    ASSERT_NE(handle, nullptr);
    ::PostMessageW(handle, WM_COMMAND, IDOK, 0);
    LoopApp app;
    app.MessageLoop();
    EXPECT_FALSE(::IsWindow(handle));
    // The object can still be read after its window is gone; ending the dialog does not delete it.
    EXPECT_EQ(dialog->events, "init;ok;");
    delete dialog;
    EXPECT_EQ(Win32xx::WindowMap::Count(), baseline);
}

// Deletes itself from one of its own handlers: a command that ends the dialog, or the destruction of its
// window.
struct SelfDeletingDialog : RecordingDialog, FrameworkTest::Guarded {
    enum class When { Command, Destroy };
    SelfDeletingDialog(LPCDLGTEMPLATEW dialogTemplate, When when) : RecordingDialog(dialogTemplate), when(when) { }

    // Reacts to command 500 when the test chose that case. EndDialog comes first, while the object
    // still exists, and after `delete this` nothing but a constant is returned.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (when != When::Command || LOWORD(wParam) != 500)
            return FALSE;
        EndDialog(500);
        delete this;
        return TRUE;
    }
    // Here the window is already on its way out, so deleting the object is all that is left to do.
    void OnDestroy() override
    {
        if (when == When::Destroy)
            delete this;
    }

    When when;
};

TEST(DialogTest, ADialogDeletedByItsOwnHandlerIsNeverTouchedAgain)
{
    struct Case {
        const char* what;
        SelfDeletingDialog::When when;
    };
    // A fault while the window is being destroyed is swallowed, so only the fault count shows it; one in a
    // message sent from here ends the program. The destroyed case comes first to be reported either way.
    const Case cases[] = {
        {"destroyed", SelfDeletingDialog::When::Destroy},
        {"command", SelfDeletingDialog::When::Command},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The baselines are taken anew for each case, so a failure in one does not carry over into
        // the next.
        const size_t baseline = Win32xx::WindowMap::Count();
        const int faultsBefore = TestSupport::GuardedBlocks::FaultCount();
        DialogTemplate memory = MakeTemplate(WS_POPUP);
        SelfDeletingDialog* dialog = new SelfDeletingDialog(memory.Get(), c.when);
        HWND handle = dialog->Create();
        ASSERT_NE(handle, nullptr);
        // Both calls return after the handlers have run, so the checks can follow without pumping
        // messages.
        if (c.when == SelfDeletingDialog::When::Destroy)
            ::DestroyWindow(handle);
        else
            ::SendMessageW(handle, WM_COMMAND, 500, 0);
        EXPECT_FALSE(::IsWindow(handle));
        // The object really was deleted; otherwise an unchanged fault count would prove nothing.
        EXPECT_TRUE(FrameworkTest::Guarded::LastIsReleased());
        EXPECT_EQ(TestSupport::GuardedBlocks::FaultCount(), faultsBefore) << "the deleted dialog was touched";
        EXPECT_EQ(Win32xx::WindowMap::Count(), baseline);
    }
}

TEST(DialogTest, DestroyingAModelessDialogObjectDestroysItsWindow)
{
    DialogTemplate memory = MakeTemplate(WS_POPUP);
    HWND handle = nullptr;
    {
        // The object leaves its scope with the window still open, so its destructor has to destroy
        // the window.
        RecordingDialog dialog(memory.Get());
        handle = dialog.Create();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(CWnd::GetCWndPtr(handle), &dialog);
    }
    EXPECT_FALSE(::IsWindow(handle));
    // The old handle serves purely as a lookup key here.
    EXPECT_EQ(CWnd::GetCWndPtr(handle), nullptr);
}

} // namespace
