#pragma once

// Steps of the end-to-end tests that drive the client to a lesson: the first steps of the tools' too
// (signing in, finding the program's dialogs, teaching a class), then the lesson window's resource rows,
// moving it to a lesson and opening a row. Every wait is bounded by the caller's limit.

#include "tests/e2e/ProgramSession.h"
#include "tests/support/clientsteps/ClientSteps.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace E2E {

// The teacher's first steps, as the tools take them too.
using ClientSteps::DescendantById;
using ClientSteps::FindDialog;
using ClientSteps::IsLessonWindow;
using ClientSteps::ShowClassButton;
using ClientSteps::SignInAndTeach;
using ClientSteps::SignInAs;
using ClientSteps::SignInToClientDialog;
using ClientSteps::TeachClass;
using ClientSteps::WaitForDialog;

// The lesson window's shown resource rows (the panes that hold a row's check box `checkBoxId`), from
// the top of the area down.
std::vector<HWND> ResourceRowsTopDown(HWND lesson, int checkBoxId);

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

} // namespace E2E
