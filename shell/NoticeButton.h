#pragma once

// The one push button of a notice panel (what to do about what the notice says): made on first use,
// gone while the notice has no action; its id is the command it stands for. Its click reaches the
// panel's parent as that command.

#include "framework/Button.h"

#include <windows.h>

#include <memory>
#include <string>

// Makes, renames or removes `button`, a child of `panel`, for `action` (none when empty) and `command`;
// true while the button exists.
bool UpdateNoticeButton(std::unique_ptr<Win32xx::CButton>& button, HWND panel, const std::wstring& action,
                        UINT command);
// The button's handle, null while it does not exist.
HWND NoticeButtonHwnd(const std::unique_ptr<Win32xx::CButton>& button);
// A WM_COMMAND of `panel` that is the button's click goes on to the panel's parent as `command`; true then.
bool RelayNoticeClick(const std::unique_ptr<Win32xx::CButton>& button, HWND panel, UINT command, WPARAM wParam,
                      LPARAM lParam);
