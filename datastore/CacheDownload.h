#pragma once

// Downloads into the cache. A file appears under its final name only once the whole transfer has
// arrived and passed its check: the transfer writes a temporary file in the same folder, which is then
// renamed over the final name; a failed, refused or cancelled download removes it. Two threads that
// cache the same path take turns (ScopedCachePathGuard), so a file is fetched once.

#include "foundation/HttpProgress.h"

#include <functional>
#include <string>

// Decides whether a downloaded file (still under its temporary name) may become the cached file.
using DownloadCheck = std::function<bool(const std::wstring& downloadedPath)>;

// Downloads `url` into `target` with libcurl on the calling thread. With a progress object:
// intermediate reports are passed on (below 100), its pause, resume and cancel requests reach the
// transfer, and the final report (100 or -1) comes only after the check and the rename, so whoever
// hears 100 finds the file in place; its item name is cleared at the end. A cancel request already in
// place refuses the download before it starts, except one that a finished transfer left behind.
// True when the transfer succeeded, the file passed `check` and now has the final name. `overallSeconds`
// above 0 bounds the whole transfer (Utils::HttpDownloadFile).
bool DownloadToFile(Utils::CProgressCallback* progress, const std::wstring& url, const std::wstring& target,
                    const DownloadCheck& check = DownloadCheck(), long overallSeconds = 0);

// The check of cached pictures and documents: something arrived and it is not the service's HTML
// error page.
bool IsPlausibleDownload(const std::wstring& path);

// Holds one cache path for the calling thread: a second thread asking for the same path (compared
// ignoring case) waits until the first lets go. The wait gives up when the waiter's progress object
// asks to cancel (checked every 100 ms).
class ScopedCachePathGuard {
public:
    ScopedCachePathGuard(const std::wstring& path, const Utils::CProgressCallback* progress);
    ~ScopedCachePathGuard();

    ScopedCachePathGuard(const ScopedCachePathGuard&) = delete;
    ScopedCachePathGuard& operator=(const ScopedCachePathGuard&) = delete;

    // False when the wait was given up: the path is not held then.
    bool Held() const { return m_held; }
    // Another thread held the path when this one asked: whatever it fetched is there now.
    bool Waited() const { return m_waited; }

private:
    std::wstring m_key;
    bool m_held = false;
    bool m_waited = false;
};

// Ends a download the way DownloadToFile ends each of its own, also one that never reached the
// transfer: the progress object finished (a cancel that ended the download is spent with it, and the
// next download on the object goes ahead), then its last report, 100 or -1, and its item name cleared.
void EndDownload(Utils::CProgressCallback* progress, bool ok);

// A cancel request that is meant for the transfer to come (not one left by a finished transfer).
bool IsCancelRequested(const Utils::CProgressCallback* progress);

// A narrow path, in the ANSI code page, that names the same existing file or folder as `path`: the
// path itself when the code page holds all its characters, else its short form. Empty when neither
// exists.
std::string AnsiPathFor(const std::wstring& path);
