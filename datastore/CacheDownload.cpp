#include "datastore/CacheDownload.h"

#include "datastore/CachedFiles.h"
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// Stands between libcurl and the caller's progress object for one download: passes the caller's
// wishes (pause, resume, cancel) on to the transfer at each progress call, and holds the final report
// back until the file has its final name.
class TransferRelay : public Utils::CProgressCallback {
public:
    explicit TransferRelay(Utils::CProgressCallback* owner) : m_owner(owner) { m_transferName = owner->m_transferName; }

    void OnProgress(const std::string& name, int percent, double total) override
    {
        // The transfer's own last report comes before the check and the rename.
        if (m_transferFinished)
            return;
        // The transfer pauses the relay; the owner, whom the windows ask, learns it at the next call
        // (libcurl keeps calling while a transfer is paused).
        m_owner->m_transferPaused = m_transferPaused.load();
        m_owner->OnProgress(name, percent >= 100 ? 99 : percent, total);
        const int wish = m_owner->m_transferControl.load();
        if (wish != ControlNone)
            m_transferControl = wish;
    }

private:
    Utils::CProgressCallback* m_owner;
};

std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A name no other download uses: the process, the thread and a counter.
std::string TemporaryName()
{
    static std::atomic<unsigned> counter{0};
    return Utils::FormatString("~olvix%lu-%lu-%u.part", GetCurrentProcessId(), GetCurrentThreadId(), ++counter);
}

struct PathTable {
    std::mutex lock;
    std::condition_variable released;
    std::set<std::wstring> held;
};

PathTable& HeldPaths()
{
    static PathTable table;
    return table;
}

std::wstring PathKey(const std::wstring& path)
{
    std::wstring key = path;
    for (wchar_t& c : key) {
        if (c == L'/')
            c = L'\\';
    }
    if (!key.empty())
        CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

} // namespace

// As libcurl's own end of a transfer leaves the progress object: finished, the control at cancel and
// nothing paused, so that the cancel that ended this download is taken for spent.
void EndDownload(Utils::CProgressCallback* progress, bool ok)
{
    if (!progress)
        return;
    progress->m_transferFinished = 1;
    progress->m_transferControl = Utils::CProgressCallback::ControlCancel;
    progress->m_transferPaused = 0;
    progress->OnProgress(progress->m_transferName, ok ? 100 : -1, 0);
    progress->m_transferName.clear();
}

bool IsCancelRequested(const Utils::CProgressCallback* progress)
{
    return progress && progress->m_transferControl.load() == Utils::CProgressCallback::ControlCancel &&
        !progress->m_transferFinished.load();
}

std::string AnsiPathFor(const std::wstring& path)
{
    const std::string direct = Utils::WideToAnsi(path);
    if (Utils::AnsiToWide(direct) == path)
        return direct;
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    const std::string shortened = Utils::WideToAnsi(shortPath);
    return Utils::AnsiToWide(shortened) == shortPath ? shortened : std::string();
}

bool IsPlausibleDownload(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    return (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0) && !IsHtmlPage(path);
}

bool DownloadToFile(Utils::CProgressCallback* progress, const std::wstring& url, const std::wstring& target,
                    const DownloadCheck& check, long overallSeconds)
{
    if (progress) {
        if (IsCancelRequested(progress)) {
            EndDownload(progress, false);
            return false;
        }
        // What a finished transfer left in place is no request for this one; from here on a cancel
        // request is meant for this transfer.
        if (progress->m_transferControl.load() == Utils::CProgressCallback::ControlCancel)
            progress->m_transferControl = Utils::CProgressCallback::ControlNone;
        progress->m_transferFinished = 0;
        progress->m_transferPath = target;
    }
    const std::wstring folder = FolderOf(target);
    if (url.empty() || folder.empty()) {
        EndDownload(progress, false);
        return false;
    }
    const std::wstring temporary = folder + L'\\' + Utils::AnsiToWide(TemporaryName());

    int result = -1;
    if (progress) {
        TransferRelay relay(progress);
        result = Utils::HttpDownloadFile(std::string(), Utils::WideToUtf8(url), temporary, &relay,
                                         Utils::kDownloadStallSeconds, overallSeconds);
    } else {
        result = Utils::HttpDownloadFile(std::string(), Utils::WideToUtf8(url), temporary, nullptr,
                                         Utils::kDownloadStallSeconds, overallSeconds);
    }
    const bool ok = result == 0 && (!check || check(temporary)) &&
        MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temporary.c_str());
    EndDownload(progress, ok);
    return ok;
}

ScopedCachePathGuard::ScopedCachePathGuard(const std::wstring& path, const Utils::CProgressCallback* progress)
    : m_key(PathKey(path))
{
    PathTable& table = HeldPaths();
    std::unique_lock<std::mutex> lock(table.lock);
    while (table.held.count(m_key)) {
        m_waited = true;
        if (IsCancelRequested(progress))
            return;
        table.released.wait_for(lock, std::chrono::milliseconds(100));
    }
    table.held.insert(m_key);
    m_held = true;
}

ScopedCachePathGuard::~ScopedCachePathGuard()
{
    if (!m_held)
        return;
    PathTable& table = HeldPaths();
    {
        std::lock_guard<std::mutex> lock(table.lock);
        table.held.erase(m_key);
    }
    table.released.notify_all();
}
