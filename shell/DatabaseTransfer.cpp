#include "shell/DatabaseTransfer.h"

#include "datastore/DbManager.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "shell/FileSwap.h"

#include <windows.h>

namespace {

// The installer may run the switch while another program still has the file open briefly.
const int kBusyTimeoutMs = 60000;

// The old file's rows in a fresh database of the current schema, written into `copyPath`.
bool MigrateIntoCopy(const std::wstring& path, const std::wstring& copyPath)
{
    try {
        CppSQLite3DB fresh;
        fresh.setBusyTimeout(kBusyTimeoutMs);
        if (!CDbManager::CreateFromScript(fresh, ":memory:"))
            return false;
        CppSQLite3DB old;
        old.open(Utils::WideToUtf8(path).c_str());
        old.setBusyTimeout(kBusyTimeoutMs);
        if (CDbManager::IsCurrentSchema(old) || !CDbManager::MigrateDatabase(fresh, old))
            return false;
        old.close();
        CppSQLite3DB copy;
        copy.open(Utils::WideToUtf8(copyPath).c_str());
        const bool copied = CDbManager::CopyDatabase(&fresh, &copy);
        copy.close();
        return copied;
    } catch (const CppSQLite3Exception&) {
        // A damaged or foreign file: nothing was written to it.
        return false;
    }
}

} // namespace

bool TransferDatabase()
{
    const std::wstring path = GetDbFilePathNoCreate();
    if (path.empty() || !Utils::FileExists(path))
        return false;
    const std::wstring copyPath = SiblingPath(path, L".olvix-new");
    DeleteFileW(copyPath.c_str());
    if (!MigrateIntoCopy(path, copyPath)) {
        DeleteFileW(copyPath.c_str());
        return false;
    }
    return SwapInReplacement(path, copyPath);
}
