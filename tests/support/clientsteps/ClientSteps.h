#pragma once

// The teacher's first steps in the client, driven from outside through the window driver: finding the
// program's dialogs, signing in and teaching a class. The end-to-end tests and the tools that run whole
// classroom days (the soak's teacher) take the same steps. Every wait is bounded by the caller's limit;
// nothing here needs a test framework.

#include <windows.h>

#include <functional>
#include <string>

namespace ClientSteps {

// The sign-in dialog's buttons, and the client dialog's first tile, "讲课".
constexpr int kLoginButtonId = 150;
constexpr int kOfflineButtonId = 1040;
constexpr int kTeachTileId = 200;

// A shown dialog ("#32770") of the process that `match` accepts, else null.
HWND FindDialog(DWORD processId, const std::function<bool(HWND)>& match);

// A shown dialog ("#32770") of the process that `match` accepts, polled for up to `timeoutMs`; null
// when none came.
HWND WaitForDialog(DWORD processId, const std::function<bool(HWND)>& match, DWORD timeoutMs);

// The first descendant with the control id, else null.
HWND DescendantById(HWND parent, int id);

// Types the account and the password into the sign-in dialog's two boxes and clicks its button
// `buttonId`; false when the dialog has not exactly two boxes or a step failed.
bool SignInAs(HWND login, const std::wstring& account, const std::wstring& password, int buttonId);

// In the client dialog: the teacher's tile `tileId` clicked, the shown button of the class `className`
// once it came, else null.
HWND ShowClassButton(HWND client, int tileId, const std::wstring& className, DWORD timeoutMs);

// A dialog captioned with the day it shows: the lesson window.
bool IsLessonWindow(HWND wnd);

// In the client dialog: the teacher's tile `tileId`, then the shown button of the class `className`;
// the lesson window (captioned with the day it shows) once it came, else null.
HWND TeachClass(DWORD processId, HWND client, int tileId, const std::wstring& className, DWORD timeoutMs);

// Signs the account in on the sign-in dialog `login`, online (declining the newer version the stand-in
// service offers) or offline: the client dialog, or null. Each step waits up to `stepMs`.
HWND SignInToClientDialog(DWORD processId, HWND login, const std::wstring& account, const std::wstring& password,
                          DWORD stepMs, bool offline = false);

// Signs the account in on the sign-in dialog `login`, online (declining the newer version the stand-in
// offers) or offline, and teaches the class whose button names `className` ("讲课", then the class): the
// lesson window, captioned with its day, or null. Each step waits up to `stepMs`.
HWND SignInAndTeach(DWORD processId, HWND login, const std::wstring& account, const std::wstring& password,
                    const std::wstring& className, DWORD stepMs, bool offline = false);

} // namespace ClientSteps
