#include "datastore/CacheThreads.h"

#include "datastore/CacheDownload.h"
#include "datastore/CachePictures.h"
#include "datastore/CacheUrls.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbManager.h"

#include <vector>

namespace {

// About 50 ms between two items, with the pause and stop checks every 10 ms.
constexpr int kIdlePasses = 5;
constexpr DWORD kIdleSleepMs = 10;

// One pass of a cache thread's loop: false when the thread is to end. Five passes out of six only sleep;
// the sixth takes the next id from the queue into `id` (empty when nothing waits).
bool NextPass(Utils::CThreadBase& thread, CCacheQueue& queue, int& passes, std::string& id)
{
    id.clear();
    if (!thread.CheckRun())
        return false;
    if (++passes <= kIdlePasses) {
        Sleep(kIdleSleepMs);
        return true;
    }
    passes = 0;
    id = queue.Pop();
    return true;
}

void CacheTextImages(const XTInfo& xt, const std::string& text, Utils::CProgressCallback* transfer)
{
    size_t start = 0;
    size_t end = 0;
    for (size_t from = 0; FindNextUrl(text, from, start, end); from = end) {
        if (IsCancelRequested(transfer))
            return;
        std::string local;
        CacheImageUrl(text.substr(start, end - start), local, xt, false, transfer);
    }
}

} // namespace

void CCacheTransfer::OnProgress(const std::string& name, int percent, double total)
{
    if (m_owner)
        m_owner->OnProgress(name, percent, total);
}

CCacheThread::CCacheThread() : Utils::CThreadBase(THREAD_PRIORITY_NORMAL, true)
{
}

void CCacheThread::Stop()
{
    m_transfer.RequestCancel();
    Utils::CThreadBase::Stop();
}

void CCacheThread::Pause()
{
    m_transfer.RequestPause();
    Utils::CThreadBase::Pause();
}

void CCacheThread::Continue()
{
    m_transfer.RequestResume();
    Utils::CThreadBase::Continue();
}

CScCacheThread::CScCacheThread() = default;

CScCacheThread* CScCacheThread::Create()
{
    return new CScCacheThread();
}

void CScCacheThread::SetProgress(Utils::CProgressCallback* progress)
{
    m_transfer.SetOwner(progress);
}

void CScCacheThread::SetCurrentId(const std::string& id)
{
    Utils::ScopedLock guard(m_currentLock);
    m_currentId = id;
}

int CScCacheThread::GetItemState(const std::string& id)
{
    {
        Utils::ScopedLock guard(m_currentLock);
        if (!id.empty() && id == m_currentId)
            return kCacheItemCaching;
    }
    if (!m_queue)
        return kCacheItemUnknown;
    if (m_queue->IsPending(id))
        return kCacheItemWaiting;
    return m_queue->IsDone(id) ? kCacheItemFinished : kCacheItemUnknown;
}

unsigned CScCacheThread::Run()
{
    if (!m_queue)
        return static_cast<unsigned>(-1);
    // A stop that ended an earlier run is no request for this one (Start has turned it back to run).
    m_transfer.m_transferControl = Utils::CProgressCallback::ControlNone;
    int passes = 0;
    std::string id;
    while (NextPass(*this, *m_queue, passes, id)) {
        if (id.empty())
            continue;
        SetCurrentId(id);
        // Forced: the window queues only materials whose cached file is missing or broken.
        std::wstring path;
        EnsureMaterialCached(id, path, true, &m_transfer);
        m_queue->MarkDone(id);
        SetCurrentId(std::string());
    }
    return 0;
}

CXtCacheThread::CXtCacheThread() = default;

CXtCacheThread* CXtCacheThread::Create()
{
    return new CXtCacheThread();
}

unsigned CXtCacheThread::Run()
{
    if (!m_queue)
        return static_cast<unsigned>(-1);
    m_transfer.m_transferControl = Utils::CProgressCallback::ControlNone;
    int passes = 0;
    std::string id;
    while (NextPass(*this, *m_queue, passes, id)) {
        if (id.empty())
            continue;
        XTInfo xt;
        CDbManager::GetInstance()->LoadExercise(id, xt);
        CacheExerciseImages(xt, &m_transfer);
        m_queue->MarkDone(id);
    }
    return 0;
}

void CacheExerciseImages(const XTInfo& xt, Utils::CProgressCallback* transfer)
{
    CacheTextImages(xt, xt.tg, transfer);
    if (xt.tx == "wendt") {
        CacheTextImages(xt, xt.dastr, transfer);
        CacheTextImages(xt, xt.dajx, transfer);
    }
}
