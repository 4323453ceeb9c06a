#include "datastore/DataRoot.h"

#include "foundation/FileUtils.h"
#include "foundation/Registry.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwctype>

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

} // namespace

std::wstring QueryCacheRoot()
{
    std::wstring value;
    if (ReadCacheRootValue(value) && IsUsableRoot(value))
        return value;
    return DefaultCacheRoot();
}

bool EnsureCacheRoot(std::wstring& root)
{
    std::wstring value;
    if (ReadCacheRootValue(value) && IsUsableRoot(value) && EnsureFolder(value)) {
        root = value;
    } else {
        root = DefaultCacheRoot();
        if (root.empty() || !EnsureFolder(root)) {
            root.clear();
            return false;
        }
    }
    if (root != value)
        WriteCacheRootValue(root);
    return true;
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
    // The shell takes a list of paths, each ending with a NUL and the list with a second one.
    std::wstring from = folder;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}
