/*
 * Turns one process start into either a switch run or the client itself: a non-empty command line
 * goes to the switch handler, whose result becomes the exit code. Otherwise a named mutex decides
 * whether this start runs the client or just wakes the running controller window and leaves with
 * -1.
 */
#include "foundation/DebugPrivilege.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/OverlayFrames.h"
#include "program/ProgramNeighbours.h"
#include "shell/AppMessages.h"
#include "shell/ClientApp.h"
#include "shell/CommandLineSwitches.h"

#include <objbase.h>
#include <windows.h>

#include <exception>

namespace {

const wchar_t kInstanceMutexName[] = L"OlvixClient_Proc";

// Runs the client: one per session. The mutex handle is kept until the process ends.
int RunClient()
{
    HANDLE instance = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    // Read straight after CreateMutexW, since a later API call could overwrite the code.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND running = FindWindowW(kControllerClassName, nullptr))
            PostMessageW(running, UWM_ACTIVATE_INSTANCE, 0, 0);
        CloseHandle(instance);
        return -1;
    }
    CoInitialize(nullptr);
    InteractSkinImages::InstallDefaultStudentFace();
    InstallOverlayFrames();
    int result = -1;
    try {
        // The app is destroyed when this block ends, so COM is still initialised while it goes.
        CClientApp app(ProgramNeighbours());
        result = app.Run();
    } catch (const std::exception&) {
        result = -1;
    }
    CoUninitialize();
    return result;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    if (lstrcmpiW(commandLine != nullptr ? commandLine : L"", L"") != 0)
        return RunCommandLineSwitch(commandLine);
    Utils::EnableDebugPrivilege();
    return RunClient();
}
