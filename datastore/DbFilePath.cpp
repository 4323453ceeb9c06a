// Poco's headers bring in winsock2.h, which must come before windows.h.
#include "foundation/Clock.h"

#include "datastore/DbManager.h"

#include "datastore/DataRoot.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

namespace {

// Damaged files set aside within one second get a numbered name; past this many the file stays.
const int kMaxKeptNamesPerSecond = 10;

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

// "<path>.damaged-<yyyymmdd>-<hhmmss>" on the program's clock, beside the file, its journal with it
// (left behind, it would be rolled into the fresh file).
std::wstring CDbManager::MoveDamagedFileAside(const std::wstring& path)
{
    const Utils::DateTime now = Utils::Now();
    const std::wstring stamp = Utils::Utf8ToWide(Utils::FormatString("%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                                                                     now.day, now.hour, now.minute, now.second));
    for (int attempt = 1; attempt <= kMaxKeptNamesPerSecond; ++attempt) {
        std::wstring kept = path + L".damaged-" + stamp;
        if (attempt > 1)
            kept += L"-" + std::to_wstring(attempt);
        if (Utils::FileExists(kept) || Utils::FileExists(kept + L"-journal"))
            continue;
        if (!MoveFileExW(path.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH))
            return std::wstring();
        const std::wstring journal = path + L"-journal";
        if (Utils::FileExists(journal))
            MoveFileExW(journal.c_str(), (kept + L"-journal").c_str(), MOVEFILE_WRITE_THROUGH);
        return kept;
    }
    return std::wstring();
}
