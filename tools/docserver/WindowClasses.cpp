/*
 * Registers and removes the window classes of the view and the show, tying each name to its window
 * procedure under this module's handle.
 */
#include "WindowClasses.h"

#include "ServerClasses.h"

const wchar_t kViewWindowClass[] = L"OlvixDocServerView";
const wchar_t kShowWindowClass[] = L"OlvixDocServerShow";

namespace {

void Register(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSW existing = {};
    // Registering an existing name would fail, so a later activation returns here.
    if (::GetClassInfoW(ModuleHandle(), name, &existing))
        return;
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = ModuleHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
}

} // namespace

void RegisterWindowClasses()
{
    // Both are registered together, so F5 in a view finds the show's class ready.
    Register(kViewWindowClass, ViewWindowProc);
    Register(kShowWindowClass, ShowWindowProc);
}

void UnregisterWindowClasses()
{
    ::UnregisterClassW(kViewWindowClass, ModuleHandle());
    ::UnregisterClassW(kShowWindowClass, ModuleHandle());
}
