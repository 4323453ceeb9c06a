#pragma once

// Windows version, privilege and process checks.

namespace Utils {

// Windows 8 or 8.1: major version 6 with a minor version above 1.
bool IsWindows8x();

// The process token lists the BUILTIN\Administrators group among its groups, enabled or not; false
// when the token cannot be read.
bool IsAdminGroupMember();

// Windows Vista or later and not a member of the Administrators group.
bool NeedsElevation();

// A running process's executable name equals `exeName` exactly (case-sensitive).
bool IsProcessRunning(const wchar_t* exeName);

// The screen recorder "Recorder.exe" is running.
bool IsRecorderRunning();

} // namespace Utils
