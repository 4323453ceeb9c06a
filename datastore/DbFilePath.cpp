#include "datastore/DbManager.h"

#include "datastore/DataRoot.h"

namespace {

std::wstring AppendDbFileName(std::wstring root)
{
    if (root.empty())
        return std::wstring();
    if (root.back() != L'\\' && root.back() != L'/')
        root += L'\\';
    return root + L"Olvix.db";
}

} // namespace

std::wstring GetDbFilePath()
{
    std::wstring root;
    if (!EnsureCacheRoot(root))
        return std::wstring();
    return AppendDbFileName(root);
}

std::wstring GetDbFilePathNoCreate()
{
    return AppendDbFileName(QueryCacheRoot());
}
