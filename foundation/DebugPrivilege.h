#pragma once

namespace Utils {

// Enables SeDebugPrivilege on the process token, so that the program may open the processes of Office
// and of its own helpers whatever account started them. True when the token could be opened and
// AdjustTokenPrivileges succeeded, whether or not the account holds the privilege.
bool EnableDebugPrivilege();

} // namespace Utils
