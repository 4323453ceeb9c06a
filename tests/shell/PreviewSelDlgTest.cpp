/*
 * Runs the preview choice dialog modally and checks which answer each way out returns and how a
 * button's picture sets its size. RunWith starts a thread timer, enters DoModal and, once the
 * window exists, lets the timer hand it to the test's action; the dialog's answer comes back as
 * the result. The pictures are written to a temporary program folder before the dialog is created.
 */
#include "shell/PreviewSelDlg.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/shell/PanelPictures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

using ShellTest::PictureFolder;

namespace {

const UINT kActionDelayMs = 200;
// A dialog the action failed to end is closed after this many ticks, so the test never hangs.
const int kGiveUpTicks = 50;

class ActedPreviewSelDlg : public CPreviewSelDlg {
public:
    using CPreviewSelDlg::CPreviewSelDlg;
};

// Runs the dialog modally; once it is up, `act` gets its window (on this thread, from a timer).
INT_PTR RunWith(CPreviewSelDlg& dialog, std::function<void(HWND)> act)
{
    // The timer callback cannot capture, so dialog, action and tick count are static and set anew
    // for each run. Runs must therefore not be nested.
    static CPreviewSelDlg* s_dialog = nullptr;
    static std::function<void(HWND)> s_act;
    static int s_ticks = 0;
    s_dialog = &dialog;
    s_act = std::move(act);
    s_ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, kActionDelayMs, [](HWND, UINT, UINT_PTR, DWORD) {
        const HWND wnd = s_dialog->GetHwnd();
        // Ticks that come before the window exists are not counted, so a slow start does not cost
        // the action its turn.
        if (wnd == nullptr)
            return;
        // The action runs on the first counted tick only. At 200 ms a tick, giving up comes about
        // ten seconds later, and DoModal then returns -2.
        if (s_ticks == 0)
            s_act(wnd);
        else if (s_ticks == kGiveUpTicks)
            EndDialog(wnd, -2);
        ++s_ticks;
    });
    const INT_PTR code = dialog.DoModal(nullptr);
    KillTimer(nullptr, timer);
    return code;
}

// BM_CLICK makes the button itself send its notice, so the control's own click handling is tested
// along with the dialog's.
void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

} // namespace

TEST(PreviewSelDlgTest, EachWayOutGivesItsAnswer)
{
    DrawingTest::EnsureGdiplus();
    PictureFolder folder;
    for (const wchar_t* name : {L"继续", L"只预览", L"取消"})
        ASSERT_TRUE(folder.Write(std::wstring(L"Skins\\Client\\") + name + L".png", 400, 36,
                                 {0x2080F0, 0x3090FF, 0x1070E0, 0xC0C0C0}));
    const struct {
        const char* name;
        std::function<void(HWND)> act;
        // Besides its three buttons the dialog must answer the standard messages: IDCANCEL and the
        // caption's close count as cancel, while a plain IDOK counts as preview only.
        INT_PTR code;
    } cases[] = {
        {"继续", [](HWND wnd) { Click(wnd, kContinueButtonId); }, kPreviewContinue},
        {"只预览", [](HWND wnd) { Click(wnd, kPreviewOnlyButtonId); }, kPreviewOnly},
        {"取消", [](HWND wnd) { Click(wnd, kPreviewCancelButtonId); }, kPreviewCancel},
        {"Escape", [](HWND wnd) { PostMessageW(wnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }, kPreviewCancel},
        {"caption close", [](HWND wnd) { PostMessageW(wnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, kPreviewCancel},
        {"IDOK", [](HWND wnd) { PostMessageW(wnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); }, kPreviewOnly},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, so no case depends on how the previous one ended.
        ActedPreviewSelDlg dialog(folder.ProgramFolder());
        dialog.SetTexts("2024-03-15 08:00:00", "王芳");
        EXPECT_EQ(c.code, RunWith(dialog, c.act)) << c.name;
    }
}

TEST(PreviewSelDlgTest, AButtonsPictureGivesItsSizeAndAMissingOneStillClicks)
{
    DrawingTest::EnsureGdiplus();
    // Skinned as in the program, so that the buttons draw their picture strips.
    ShellTest::SkinScope skin(1);
    PictureFolder folder;
    // Only the continue button gets a picture; the preview-only button has none and shows the
    // other half of the comparison.
    ASSERT_TRUE(folder.Write(L"Skins\\Client\\继续.png", 400, 36, {0x2080F0, 0x3090FF, 0x1070E0, 0xC0C0C0}));
    ActedPreviewSelDlg dialog(folder.ProgramFolder());
    dialog.SetTexts("08:00", "王芳");
    EXPECT_STREQ(L"王芳", dialog.GetTeacherName().c_str());
    SIZE withPicture = {}, without = {};
    // The sizes are taken while the window still exists. The click comes last because it ends the
    // dialog. Capturing by reference works since RunWith returns before the locals go.
    const INT_PTR code = RunWith(dialog, [&](HWND wnd) {
        RECT rect = {};
        GetWindowRect(GetDlgItem(wnd, kContinueButtonId), &rect);
        withPicture = {rect.right - rect.left, rect.bottom - rect.top};
        GetWindowRect(GetDlgItem(wnd, kPreviewOnlyButtonId), &rect);
        without = {rect.right - rect.left, rect.bottom - rect.top};
        Click(wnd, kPreviewOnlyButtonId);
    });
    EXPECT_EQ(kPreviewOnly, code);
    // The picture is a strip of four button states side by side: 400 / 4 = 100 wide, at full
    // height.
    EXPECT_EQ(100, withPicture.cx);
    EXPECT_EQ(36, withPicture.cy);
    EXPECT_GT(without.cx, 20) << "the template's size stays";
    EXPECT_GT(without.cy, 10);
}
