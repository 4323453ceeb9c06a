/*
 * Supplies the skin tests with the enabled theme manager and with modeless dialogs.
 * CreateTestDialog turns a list of child controls into an in-memory template and creates the
 * dialog from it. Both dialog procedures destroy the window on WM_CLOSE; NoShadowDialogProc
 * changes the skin frame first and then hands the message on.
 */
#include "SkinTestSupport.h"

#include "skin/SkinWnd.h"
#include "skin/StyleSetting.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace SkinTest {

namespace {

INT_PTR CALLBACK ClosingDialogProc(HWND wnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
    if (message == WM_CLOSE) {
        ::DestroyWindow(wnd);
        return TRUE;
    }
    return FALSE;
}

} // namespace

SkinLib::CThemeManager* EnabledManager()
{
    SkinLib::CThemeManager* manager = SkinLib::CThemeManager::Instance();
    manager->SetEnabled(1);
    return manager;
}

INT_PTR CALLBACK NoShadowDialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SkinLib::CWndStyleSetting setting(wnd);
        // The cast gives null for a window without a skin object of this class, which is then left
        // as it is.
        if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(setting.GetSkinObject()))
            frame->m_drawShadow = 0;
    }
    return ClosingDialogProc(wnd, message, wParam, lParam);
}

HWND CreateTestDialog(DWORD style, const ChildControl* children, int childCount, DLGPROC proc, LPARAM param,
                      HWND parent)
{
    FrameworkTest::DialogTemplate dialog(style | DS_SETFONT, 10, 10, 200, 120, L"皮肤测试");
    // With the default count of 0 the null `children` pointer isn't touched.
    for (int i = 0; i < childCount; ++i) {
        const ChildControl& child = children[i];
        dialog.AddControl(child.atom, child.id, child.style, child.x, child.y, child.cx, child.cy, L"");
    }
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), parent,
                                        proc != nullptr ? proc : ClosingDialogProc, param);
}

POINT WindowPointToScreen(HWND wnd, int x, int y)
{
    RECT window = {};
    ::GetWindowRect(wnd, &window);
    return POINT{window.left + x, window.top + y};
}

} // namespace SkinTest
