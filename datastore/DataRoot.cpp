#include "datastore/DataRoot.h"

#include "foundation/FileUtils.h"
#include "foundation/Registry.h"

#include <windows.h>
#include <shlobj.h>

#include <cwctype>
#include <mutex>
#include <set>

namespace {

const wchar_t kRootKey[] = L"software\\Olvix\\";
const wchar_t kRootValue[] = L"CacheRoot";
const wchar_t kDefaultFolder[] = L"\\OlvixDocs\\";

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// "X:\..." or a UNC path: a root that does not depend on the current folder of whoever starts us.
bool IsAbsolutePath(const std::wstring& path)
{
    if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && IsSeparator(path[2]))
        return true;
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

bool IsUsableRoot(const std::wstring& root)
{
    return !root.empty() && root.size() <= kMaxCacheRootChars && IsAbsolutePath(root);
}

// "X:\" of a drive path, "\\server\share\" of a UNC path; the path must be absolute.
std::wstring VolumeRootOf(const std::wstring& path)
{
    if (!IsSeparator(path[0]))
        return path.substr(0, 3);
    const size_t serverEnd = path.find_first_of(L"\\/", 2);
    const size_t shareEnd = serverEnd == std::wstring::npos ? serverEnd : path.find_first_of(L"\\/", serverEnd + 1);
    return (shareEnd == std::wstring::npos ? path : path.substr(0, shareEnd)) + L'\\';
}

// Roots set aside for this run, and its lock.
struct AwayRoots {
    std::mutex lock;
    std::set<std::wstring> roots;
};

AwayRoots& Away()
{
    static AwayRoots away;
    return away;
}

// A root on a drive that is not there or not ready (unplugged, no medium) or on a share that cannot be
// reached is away only for now: the run works in the default root and the stored value stays for the
// next run. Once found away it stays away for the whole run, so that the database and the cache never
// end up split between two roots when the drive comes back.
bool IsRootAwayThisRun(const std::wstring& root)
{
    AwayRoots& away = Away();
    std::lock_guard<std::mutex> guard(away.lock);
    if (away.roots.count(root) != 0)
        return true;
    if (Utils::DirectoryExists(VolumeRootOf(root)))
        return false;
    away.roots.insert(root);
    return true;
}

void SetRootAsideThisRun(const std::wstring& root)
{
    AwayRoots& away = Away();
    std::lock_guard<std::mutex> guard(away.lock);
    away.roots.insert(root);
}

bool IsRootAsideThisRun(const std::wstring& root)
{
    AwayRoots& away = Away();
    std::lock_guard<std::mutex> guard(away.lock);
    return away.roots.count(root) != 0;
}

std::wstring WithoutTrailingSeparators(std::wstring path)
{
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

std::wstring DefaultCacheRoot()
{
    wchar_t documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, documents)) ||
        !documents[0])
        return std::wstring();
    return WithoutTrailingSeparators(documents) + kDefaultFolder;
}

// Removes one entry of a tree being deleted. A link (junction or symbolic link, to a folder or a file) is
// removed itself: what it points to may lie anywhere, outside the tree too, and is never entered.
// Read-only entries are deleted as well. Goes on after a failure, so that as much as possible goes.
bool DeleteTreeEntry(const std::wstring& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return DeleteFileW(path.c_str()) != FALSE;
    bool deleted = true;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                deleted = DeleteTreeEntry(path + L'\\' + name, entry.dwFileAttributes) && deleted;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    return RemoveDirectoryW(path.c_str()) != FALSE && deleted;
}

} // namespace

std::wstring QueryCacheRoot()
{
    std::wstring value;
    if (ReadCacheRootValue(value) && IsUsableRoot(value) && !IsRootAwayThisRun(value))
        return value;
    return DefaultCacheRoot();
}

bool EnsureCacheRoot(std::wstring& root)
{
    std::wstring value;
    const bool stored = ReadCacheRootValue(value) && IsUsableRoot(value);
    bool away = stored && IsRootAwayThisRun(value);
    if (stored && !away && !EnsureFolder(value)) {
        // A folder that cannot be made now (a write-protected stick, a share without write access today,
        // a file where it should be) is still the teacher's choice, and may hold the pending uploads:
        // set aside for this run like a drive that is away.
        SetRootAsideThisRun(value);
        away = true;
    }
    if (stored && !away) {
        root = value;
    } else {
        root = DefaultCacheRoot();
        if (root.empty() || !EnsureFolder(root)) {
            root.clear();
            return false;
        }
    }
    if (root != value && !away)
        WriteCacheRootValue(root);
    return true;
}

std::wstring CacheRootSetAsideThisRun()
{
    std::wstring value;
    if (ReadCacheRootValue(value) && IsUsableRoot(value) && IsRootAsideThisRun(value))
        return value;
    return std::wstring();
}

bool ReadCacheRootValue(std::wstring& value)
{
    Utils::CRegHelper registry(HKEY_CURRENT_USER);
    return registry.OpenRead(kRootKey) && registry.ReadString(kRootValue, value);
}

bool WriteCacheRootValue(const std::wstring& path)
{
    Utils::CRegHelper registry(HKEY_CURRENT_USER);
    return registry.OpenOrCreate(kRootKey) && registry.WriteString(kRootValue, path);
}

bool EnsureFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    if (Utils::DirectoryExists(path))
        return true;
    SHCreateDirectoryExW(nullptr, WithoutTrailingSeparators(path).c_str(), nullptr);
    return Utils::DirectoryExists(path);
}

bool DeleteFolderTree(const std::wstring& path)
{
    const std::wstring folder = WithoutTrailingSeparators(path);
    // "C:" is what a drive's root becomes once its separator is gone.
    if (!IsAbsolutePath(path) || folder.size() <= 2)
        return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    return DeleteTreeEntry(folder, attributes);
}
