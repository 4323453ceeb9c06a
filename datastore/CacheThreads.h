#pragma once

// The two background workers of the lesson window: CScCacheThread downloads teaching materials and
// reports their progress to the window, CXtCacheThread caches the images that exercises show. Each
// drains its own CCacheQueue. Both stop cooperatively: Stop also cancels the download in progress, which
// the transfer's progress callback notices within about a second, and the partial file is removed.

#include "datastore/CacheQueue.h"
#include "datastore/DbRecords.h"
#include "foundation/CriticalSection.h"
#include "foundation/HttpProgress.h"
#include "foundation/ThreadBase.h"

#include <string>

// The progress object of one cache thread's downloads. The thread's Stop, Pause and Continue write its
// control value, so one thread's requests never reach another's transfer; its reports are passed on to
// the owner's progress interface, when there is one. A thread may outlive its stop time-out, so the
// owner detaches (SetOwner(nullptr)) before it is freed: once SetOwner returns, a report in flight to
// the old owner has ended and no further one reaches it. The owner's OnProgress runs on the worker
// under this object's lock and must not wait for the thread that detaches it (it posts, and returns).
class CCacheTransfer : public Utils::CProgressCallback {
public:
    void SetOwner(Utils::CProgressCallback* owner);
    void OnProgress(const std::string& name, int percent, double total) override;

private:
    Utils::CriticalSection m_ownerLock;
    Utils::CProgressCallback* m_owner = nullptr;
};

// States reported by CScCacheThread::GetItemState.
enum CacheItemState {
    kCacheItemUnknown = 0,
    kCacheItemWaiting = 1,
    kCacheItemFinished = 2,
    kCacheItemCaching = 4,
};

// What both cache threads share: their queue, the loop that drains it, and the transfer that their
// Stop, Pause and Continue also reach.
class CCacheThread : public Utils::CThreadBase {
public:
    // Set by the owner before Start.
    void SetQueue(const CacheQueuePtr& queue) { m_queue = queue; }
    const CacheQueuePtr& GetQueue() const { return m_queue; }

    void Stop() override;
    void Pause() override;
    void Continue() override;

    // Takes the queue's ids one by one until stopped; each is marked done once cached (or failed).
    unsigned Run() final;

protected:
    CCacheThread();

    virtual void CacheItem(const std::string& id) = 0;
    // The id being cached now; empty between items.
    std::string CurrentId();

    CCacheTransfer m_transfer;
    CacheQueuePtr m_queue;

private:
    void SetCurrentId(const std::string& id);

    Utils::CriticalSection m_currentLock;
    std::string m_currentId;
};

class CScCacheThread : public CCacheThread {
public:
    // Not started; deletes itself when its run ends unless a registry takes it over.
    static CScCacheThread* Create();

    // The owner's progress interface; null detaches it (see CCacheTransfer).
    void SetProgress(Utils::CProgressCallback* progress);

    // 4 while the id is being cached, 1 while it waits, 2 once finished, 0 otherwise.
    int GetItemState(const std::string& id);
    // The id's download is running and paused.
    bool IsTransferPaused(const std::string& id);
    // Hands a pause, resume or cancel request to the running download when it is the id's; false, and
    // nothing asked, when another download (or none) runs.
    bool ControlTransfer(const std::string& id, int control);

private:
    CScCacheThread();
    void CacheItem(const std::string& id) override;
    // The thread's id from the moment it takes it from the queue (which marks it active then), not only
    // once the thread has named it its current one: a window that finds it in neither place would fetch
    // it a second time beside the thread.
    bool IsTaken(const std::string& id);
};

class CXtCacheThread : public CCacheThread {
public:
    static CXtCacheThread* Create();

private:
    CXtCacheThread();
    void CacheItem(const std::string& id) override;
};

// Caches every image of the exercise's stem and, for an open question, of its answer and explanation.
// Stops between images once `transfer` asks to cancel or `run` is stopped (a cancel that ended an image's
// download is spent with it, the stop is not); waits between images while `run` is paused.
void CacheExerciseImages(const XTInfo& xt, Utils::CProgressCallback* transfer = nullptr,
                         Utils::CThreadRunCtrol* run = nullptr);
