/*
 * Fetches a user's picture on a worker thread and hands the path to a window. Start fills a new
 * worker before the registry runs it; Run updates the cache, stores the outcome in the shared
 * result and posts the message.
 */
#include "workspace/UserFaceDownload.h"

#include "datastore/CacheFolders.h"
#include "foundation/ThreadRegistry.h"

bool CUserFaceDownload::Start(const std::shared_ptr<CCacheUtil>& cache, const std::string& uid,
                              const std::string& digest, const std::string& url,
                              const std::shared_ptr<UserFaceResult>& result, HWND window, UINT message)
{
    if (!cache || !result)
        return false;
    auto* download = new CUserFaceDownload();
    download->m_cache = cache;
    download->m_uid = uid;
    download->m_digest = digest;
    download->m_url = url;
    download->m_result = result;
    download->m_window = window;
    download->m_message = message;
    if (Utils::RegisterAndStart(download))
        return true;
    // Registered but never started: the registry counts it as ended.
    Utils::StopThread(download, 0);
    return false;
}

unsigned CUserFaceDownload::Run()
{
    // On failure the result stays untouched and no message is posted.
    if (!m_cache->EnsureUserFace(m_digest, m_url, false))
        return 0;
    {
        // Path and uid change under one lock, released before the post so the window can take it
        // at once.
        std::lock_guard<std::mutex> guard(m_result->lock);
        m_result->uid = m_uid;
        m_result->path = m_cache->GetUserFacePath();
    }
    ::PostMessageW(m_window, m_message, 0, 0);
    return 0;
}
