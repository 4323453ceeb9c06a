#pragma once

// The data root: the one folder under which the database file and the cache folders live. The
// registry value CacheRoot under HKEY_CURRENT_USER\software\Olvix\ names it; without a usable value it
// is "OlvixDocs" in the user's Documents folder. The root is used exactly as stored: it may or may not
// end with a backslash, and the builders that append to it add their own separator.

#include <string>

// A stored root longer than this cannot be created by the file system's folder functions (nor leave
// room for the file names appended to it), so it counts as not found.
constexpr size_t kMaxCacheRootChars = 247;

// The data root, without creating or writing anything: the registry value when it names an absolute
// folder of at most kMaxCacheRootChars characters on a drive or share that is there, else the
// Documents-based default. Empty when there is neither.
std::wstring QueryCacheRoot();

// The data root, created when missing and written back to the registry (so a default root chosen on
// the first run stays the root when the Documents folder later moves). A value whose drive or share is
// away (unplugged, not ready, unreachable), or whose folder cannot be made now, is not replaced: this
// run, and every later call in it, uses the default, and the value stays for the next run. False, with
// `root` empty, only when no root can be found or created. A value that cannot be written back leaves
// the root usable.
bool EnsureCacheRoot(std::wstring& root);

// The stored root that this run set aside for the default (see EnsureCacheRoot), to tell the teacher;
// empty when the run uses the stored root or there is none.
std::wstring CacheRootSetAsideThisRun();

// Reads the CacheRoot value whole, however long; false when the key or the text value is missing.
bool ReadCacheRootValue(std::wstring& value);

// Sets CacheRoot (REG_SZ, the whole path and its terminating zero), creating the key when needed.
bool WriteCacheRootValue(const std::wstring& path);

// Creates the folder with its parents; true when it exists afterwards.
bool EnsureFolder(const std::wstring& path);

// Deletes the folder and everything in it, silently, read-only entries too. A link inside (a junction or
// a symbolic link) is removed itself and never followed, so nothing outside the folder is touched; a
// folder that is itself a link loses only the link. Refuses an empty or relative path and a drive's
// root. True when the folder is gone.
bool DeleteFolderTree(const std::wstring& path);
