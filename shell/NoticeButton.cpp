/*
 * Keeps one child button in step with a notice's action text, reusing its window while that lives.
 * The caller owns the button object and passes its WM_COMMAND messages through the relay.
 */
#include "shell/NoticeButton.h"

bool UpdateNoticeButton(std::unique_ptr<Win32xx::CButton>& button, HWND panel, const std::wstring& action, UINT command)
{
    if (action.empty()) {
        if (button && button->IsWindow())
            button->Destroy();
        button.reset();
        return false;
    }
    if (!button || !button->IsWindow()) {
        button = std::make_unique<Win32xx::CButton>();
        // Created with an empty rectangle, so nothing shows until the caller places it.
        button->CreateEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, panel,
                         nullptr);
        button->SendMessage(WM_SETFONT, ::SendMessageW(panel, WM_GETFONT, 0, 0), FALSE);
    }
    ::SetWindowLongPtrW(button->GetHwnd(), GWLP_ID, static_cast<LONG_PTR>(command));
    button->SetWindowText(action.c_str());
    return true;
}

HWND NoticeButtonHwnd(const std::unique_ptr<Win32xx::CButton>& button)
{
    return button && button->IsWindow() ? button->GetHwnd() : nullptr;
}

bool RelayNoticeClick(const std::unique_ptr<Win32xx::CButton>& button, HWND panel, UINT command, WPARAM wParam,
                      LPARAM lParam)
{
    const HWND own = NoticeButtonHwnd(button);
    // The null test comes first because menu commands carry a zero lParam, which would otherwise
    // equal the handle of an absent button.
    if (own == nullptr || reinterpret_cast<HWND>(lParam) != own || HIWORD(wParam) != BN_CLICKED)
        return false;
    ::SendMessageW(::GetParent(panel), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), lParam);
    return true;
}
