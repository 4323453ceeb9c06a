#pragma once

// CUserFaceDownload: brings the signed-in teacher's cached picture up to date on a worker of its own, so
// that the client dialog opens at once with the default picture and keeps answering while a slow service
// serves the real one (the download gives up after kUserFaceDownloadSeconds). The worker holds no window:
// it fills the shared result and posts a bare message to the window handle it was given, and a window
// that is gone by then simply gets nothing. It belongs to the thread registry, which deletes it once it
// has ended.

#include "foundation/ThreadBase.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

class CCacheUtil;

// What the worker found, read by the window when the worker's message arrives. The window and the worker
// share it; whichever lets go last frees it, on any thread (it is no window object).
struct UserFaceResult {
    std::mutex lock;
    // The cached picture of `uid`, once it is there and up to date; empty until then or on failure.
    std::wstring path;
    std::string uid;
};

class CUserFaceDownload : public Utils::CThreadBase {
public:
    // Registered and started; false when no thread could be started (nothing will be posted then).
    static bool Start(const std::shared_ptr<CCacheUtil>& cache, const std::string& uid, const std::string& digest,
                      const std::string& url, const std::shared_ptr<UserFaceResult>& result, HWND window, UINT message);

    unsigned Run() override;

private:
    CUserFaceDownload() : Utils::CThreadBase(THREAD_PRIORITY_NORMAL, false) { }

    std::shared_ptr<CCacheUtil> m_cache;
    std::string m_uid;
    std::string m_digest;
    std::string m_url;
    std::shared_ptr<UserFaceResult> m_result;
    HWND m_window = nullptr;
    UINT m_message = 0;
};
