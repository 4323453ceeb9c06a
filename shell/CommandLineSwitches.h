#pragma once

// The installer's command-line switches: each does one administrative job and gives the process's exit
// code, with no window and without the local store (except "-transferdb", which opens its own
// connections). The whole command-line text is one switch, compared without regard to case.
//
// | switch        | exit code                                                                    |
// | "-firewall"   | 0 when the firewall interface could be initialised, 1 otherwise              |
// | "-addhost"    | 0 when the hosts file was rewritten with the deployment's entries, else 1    |
// | "-removehost" | 0 when the hosts file was rewritten without them, else 1                     |
// | "-transferdb" | 0 when an older database file was migrated, else 1 (current, missing, bad)   |
// | "-reginst"    | 1, always                                                                    |
// | "-exit"       | 0 when a running client was found and asked to leave, else 1                 |
// | "-office"     | 0, after asking the bundled browser to open the Office help page             |
// | "-clearcache" | 0 when the data folder existed and was deleted, else 1                       |
// | anything else | 1                                                                            |

// Also called in-process with "-office" by the lesson workspace, on the UI thread.
int RunCommandLineSwitch(const wchar_t* commandLine);

namespace Utils {
class CFirewallHelper;
}

// Adds the program to the firewall's authorised applications when the firewall is on and the program is
// not yet enabled; failures are not reported.
void AuthoriseInFirewall(Utils::CFirewallHelper& firewall);

// The data folder, deleted whole (refusals in ClearWholeCache); false when it does not exist.
bool ClearCacheFolder();

// The controller window class by which other processes find a running client.
extern const wchar_t kControllerClassName[];
