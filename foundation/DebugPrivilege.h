#pragma once

namespace Utils {

// Enables SeDebugPrivilege on the process token, so that the program may open the processes of Office
// and of its own helpers whatever account started them. True when the token was adjusted and the
// privilege is now held.
bool EnableDebugPrivilege();

} // namespace Utils
