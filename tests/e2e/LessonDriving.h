#pragma once

// Steps of the end-to-end tests that drive the client to a lesson: signing in, finding the program's
// dialogs and the lesson window's resource rows, moving it to a lesson and opening a row. Every wait is
// bounded by the caller's limit.

#include "tests/e2e/ProgramSession.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace E2E {

// A shown dialog ("#32770") of the process that `match` accepts, else null.
HWND FindDialog(DWORD processId, const std::function<bool(HWND)>& match);

// A shown dialog ("#32770") of the process that `match` accepts, polled for up to `timeoutMs`; null
// when none came.
HWND WaitForDialog(DWORD processId, const std::function<bool(HWND)>& match, DWORD timeoutMs);

// The first descendant with the control id, else null.
HWND DescendantById(HWND parent, int id);

// The lesson window's shown resource rows (the panes that hold a row's check box `checkBoxId`), from
// the top of the area down.
std::vector<HWND> ResourceRowsTopDown(HWND lesson, int checkBoxId);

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

// Monday of this week, or Tuesday on a Monday: a school day other than the one the lesson window shows
// when it opens.
SYSTEMTIME OtherSchoolDay();

// The ids of a lesson's resources in the order of the lesson window's rows, as the remote gets them
// from the classroom server ("kcdetail" as the fixture teacher); empty when the server did not list them.
std::vector<std::string> LessonResourceIds(const std::string& kcid, const std::string& day);

// Clicks a row's title; the resource window it opens, else null, with the text of a message box that
// came instead (which is answered) in `message`, or kRowGone when the row was destroyed before it opened
// anything (the rows were built again: ask for them again).
extern const wchar_t kRowGone[];
HWND OpenRow(DWORD processId, HWND row, DWORD timeoutMs, std::wstring* message);

// Closes the lesson window `lesson` and, in the client dialog that comes back, teaches the class whose
// button names `className`: its lesson window, else null. Each step waits up to `stepMs`.
HWND TeachAnotherClass(DWORD processId, HWND lesson, const std::wstring& className, DWORD stepMs);

// An exercise of another school day's first lesson, as the teacher's remote and a click open it.
struct OpenedExercise {
    std::string kcid;
    std::string xtid;
    // Its resource window; null when a step failed, which `failure` tells.
    HWND window = nullptr;
    std::string failure;
};

// Once the classroom server takes the remote's requests ("tchinfo"), the remote takes the lesson window
// `lesson` to another school day (`OtherSchoolDay`, "getcourse") and its first lesson ("kcdetail"), and
// the row of the lesson's exercise `number` (the stand-in's "x<kcid><number>") is clicked. Each step
// waits up to `stepMs`.
OpenedExercise OpenOtherDayExercise(DWORD processId, HWND lesson, int number, DWORD stepMs);

// A session that takes the program to the lesson window of the stand-in's class 7001.
class LessonSession : public ProgramSession {
protected:
    // Starts the client, signs the fixture teacher in online (declining the newer version the stand-in
    // offers) or offline, and teaches the class: its lesson window, else null. Offline needs an earlier
    // online sign-in in the same data root.
    HWND TeachTheClass(bool offline = false);
    // Starts the client and signs the fixture teacher in online: the client dialog, else null.
    HWND ReachTheClientDialog();
    // In the client dialog, the teacher's tile opened: the class's button, not yet clicked, else null.
    HWND ShowTheClassButton(HWND client);
};

// Signs the account in on the sign-in dialog `login`, online (declining the newer version the stand-in
// offers) or offline: the client dialog, or null. Each step waits up to `stepMs`.
HWND SignInToClientDialog(DWORD processId, HWND login, const std::wstring& account, const std::wstring& password,
                          DWORD stepMs, bool offline = false);

// Signs the account in on the sign-in dialog `login`, online (declining the newer version the stand-in
// offers) or offline, and teaches the class whose button names `className` ("讲课", then the class): the
// lesson window, captioned with its day, or null. Each step waits up to `stepMs`.
HWND SignInAndTeach(DWORD processId, HWND login, const std::wstring& account, const std::wstring& password,
                    const std::wstring& className, DWORD stepMs, bool offline = false);

} // namespace E2E
