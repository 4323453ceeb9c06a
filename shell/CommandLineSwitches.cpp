/*
 * Runs one administrative job chosen by the process's command-line text and turns its outcome into
 * an exit code. RunCommandLineSwitch compares the text with each switch name in turn and calls a
 * local helper or another module, whose bool goes through Result. The firewall and cache jobs are
 * also declared in the header, so they can run without a switch.
 */
#include "shell/CommandLineSwitches.h"

#include "datastore/CacheFolders.h"
#include "datastore/DataRoot.h"
#include "foundation/AppInfo.h"
#include "foundation/FileUtils.h"
#include "foundation/Firewall.h"
#include "foundation/StringUtils.h"
#include "shell/AppMessages.h"
#include "shell/DatabaseTransfer.h"
#include "shell/HostsFile.h"

#include <objbase.h>
#include <windows.h>

const wchar_t kControllerClassName[] = L"OlvixContrlCenter";

namespace {

const wchar_t kProgramFileName[] = L"OlvixClient.exe";
const wchar_t kOfficeHelpPage[] = L"Office\\360跳转页面.html";

int Result(bool ok)
{
    return ok ? 0 : 1;
}

int RunFirewall()
{
    CoInitialize(nullptr);
    Utils::CFirewallHelper firewall;
    const bool initialised = firewall.Initialize() == Utils::FW_NOERROR;
    if (initialised)
        AuthoriseInFirewall(firewall);
    // Releases the interface and ends this COM use.
    firewall.Uninitialize();
    return Result(initialised);
}

int RunExit()
{
    // PostMessageW only queues the request, so 0 means the client was asked, not that it has
    // already left.
    HWND client = FindWindowW(kControllerClassName, nullptr);
    return Result(client != nullptr && PostMessageW(client, UWM_EXIT_REQUEST, 0, 0));
}

int RunOffice()
{
    const std::wstring page = Utils::GetAppFolder() + kOfficeHelpPage;
    const std::string encoded = Utils::UrlEncode(Utils::WideToUtf8(page), false);
    Utils::OpenUrlInBundledBrowser(Utils::Utf8ToWide(encoded));
    return 0;
}

} // namespace

void AuthoriseInFirewall(Utils::CFirewallHelper& firewall)
{
    const std::wstring program = Utils::GetAppFolder() + kProgramFileName;
    bool on = false;
    bool enabled = false;
    // The tests short-circuit: a failed query, a firewall that is off or a program already enabled
    // leaves the list untouched.
    if (firewall.IsFirewallOn(on) == Utils::FW_NOERROR && on &&
        firewall.IsAppEnabled(program.c_str(), enabled) == Utils::FW_NOERROR && !enabled)
        firewall.AddApplication(program.c_str());
}

bool ClearCacheFolder()
{
    return Utils::DirectoryExists(QueryCacheRoot()) && ClearWholeCache();
}

int RunCommandLineSwitch(const wchar_t* commandLine)
{
    const wchar_t* text = commandLine != nullptr ? commandLine : L"";
    // The whole text must match apart from case: "-EXIT" runs the exit job, while "-exit -office"
    // matches nothing and gives 1, as does null, read as empty text.
    auto is = [text](const wchar_t* name) { return lstrcmpiW(text, name) == 0; };
    if (is(L"-firewall"))
        return RunFirewall();
    if (is(L"-addhost"))
        return Result(AddHostEntries());
    if (is(L"-removehost"))
        return Result(RemoveHostEntries());
    if (is(L"-transferdb"))
        return Result(TransferDatabase());
    if (is(L"-reginst"))
        return 1;
    if (is(L"-exit"))
        return RunExit();
    if (is(L"-office"))
        return RunOffice();
    if (is(L"-clearcache"))
        return Result(ClearCacheFolder());
    return 1;
}
