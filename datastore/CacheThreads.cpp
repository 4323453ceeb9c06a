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

void CacheTextImages(const XTInfo& xt, const std::string& text, Utils::CProgressCallback* transfer,
                     Utils::CThreadRunCtrol* run)
{
    size_t start = 0;
    size_t end = 0;
    for (size_t from = 0; FindNextUrl(text, from, start, end); from = end) {
        if (IsCancelRequested(transfer) || (run && !run->CheckRun()))
            return;
        std::string local;
        CacheImageUrl(text.substr(start, end - start), local, xt, false, transfer);
    }
}

} // namespace

void CCacheTransfer::SetOwner(Utils::CProgressCallback* owner)
{
    Utils::ScopedLock guard(m_ownerLock);
    m_owner = owner;
}

void CCacheTransfer::OnProgress(const std::string& name, int percent, double total)
{
    Utils::ScopedLock guard(m_ownerLock);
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

unsigned CCacheThread::Run()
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
        CacheItem(id);
        m_queue->MarkDone(id);
        SetCurrentId(std::string());
    }
    return 0;
}

void CCacheThread::SetCurrentId(const std::string& id)
{
    Utils::ScopedLock guard(m_currentLock);
    m_currentId = id;
}

std::string CCacheThread::CurrentId()
{
    Utils::ScopedLock guard(m_currentLock);
    return m_currentId;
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

bool CScCacheThread::IsTaken(const std::string& id)
{
    return !id.empty() && (id == CurrentId() || (m_queue && m_queue->IsActive(id)));
}

int CScCacheThread::GetItemState(const std::string& id)
{
    if (IsTaken(id))
        return kCacheItemCaching;
    if (!m_queue)
        return kCacheItemUnknown;
    if (m_queue->IsPending(id))
        return kCacheItemWaiting;
    return m_queue->IsDone(id) ? kCacheItemFinished : kCacheItemUnknown;
}

bool CScCacheThread::IsTransferPaused(const std::string& id)
{
    return IsTaken(id) && m_transfer.m_transferPaused.load() != 0;
}

bool CScCacheThread::ControlTransfer(const std::string& id, int control)
{
    if (!IsTaken(id))
        return false;
    m_transfer.m_transferControl = control;
    return true;
}

void CScCacheThread::CacheItem(const std::string& id)
{
    // Forced: the window queues only materials whose cached file is missing or broken.
    std::wstring path;
    EnsureMaterialCached(id, path, true, &m_transfer);
}

CXtCacheThread::CXtCacheThread() = default;

CXtCacheThread* CXtCacheThread::Create()
{
    return new CXtCacheThread();
}

void CXtCacheThread::CacheItem(const std::string& id)
{
    XTInfo xt;
    CDbManager::GetInstance()->LoadExercise(id, xt);
    CacheExerciseImages(xt, &m_transfer, this);
}

void CacheExerciseImages(const XTInfo& xt, Utils::CProgressCallback* transfer, Utils::CThreadRunCtrol* run)
{
    CacheTextImages(xt, xt.tg, transfer, run);
    if (xt.tx == "wendt") {
        CacheTextImages(xt, xt.dastr, transfer, run);
        CacheTextImages(xt, xt.dajx, transfer, run);
    }
}
