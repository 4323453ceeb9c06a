#pragma once

// A background queue of items to settle with the web service, newest first. Every step of an item is
// reported through OnStatus, so that an owner that mirrors the states into the store finds unfinished
// items again after a restart. The worker runs only while there are items: an enqueue that finds it
// idle starts it, and it ends when it finds the queue empty. Stopping it (Stop, or destroying the
// queue) lets the item being settled finish; the items still queued stay queued.

#include "foundation/CriticalSection.h"
#include "foundation/ThreadBase.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

enum UploadItemState : int {
    kUploadItemDone = 1,
    kUploadItemUploading = 2,
    kUploadItemFailed = 3,
};

template<typename T> class CUploadThreadBase : public Utils::CThreadBase {
public:
    using ItemPtr = std::shared_ptr<T>;

    // How long an enqueue waits for a run that has just found the queue empty to end, before the
    // next run starts; that run only has to return from its thread.
    static const DWORD kPreviousRunWaitMs = 5000;
    // How long destruction waits for the item being settled, before it says so and waits on.
    static const DWORD kJoinWarningMs = 15000;

    CUploadThreadBase() : Utils::CThreadBase(THREAD_PRIORITY_BELOW_NORMAL, false) { }

    // Derived queues stop and join the worker in their own destructor, while their OnStatus and
    // Upload still exist; this one only makes sure for a queue that did not.
    ~CUploadThreadBase() override { StopAndJoin(); }

    // Appends the items that are neither queued already nor being settled, then starts the worker
    // when it is idle (also for an empty list).
    void EnqueueRange(const std::vector<ItemPtr>& items)
    {
        Utils::ScopedLock guard(m_lock);
        for (const ItemPtr& item : items) {
            if (!item)
                continue;
            if (m_busy && m_current && IsSameItem(*item, *m_current))
                continue;
            const bool queued = std::any_of(m_queue.begin(), m_queue.end(),
                                            [&](const ItemPtr& other) { return IsSameItem(*item, *other); });
            if (!queued)
                m_queue.push_back(item);
        }
        if (!m_active)
            StartWorkerLocked();
    }

    // Asks the worker to stop after the item it is settling and waits until it has ended.
    void StopAndJoin()
    {
        Stop();
        // The run's own handle, kept from its start: the base releases its copy as Run returns, before
        // the thread has ended, so asking the base now could find nothing while the thread still runs.
        SharedHandle thread;
        {
            Utils::ScopedLock guard(m_lock);
            thread = m_worker;
        }
        if (!thread)
            return;
        if (WaitForSingleObject(thread.Get(), kJoinWarningMs) == WAIT_TIMEOUT) {
            OutputDebugStringA("CUploadThreadBase: the upload worker is still settling an item after 15 s; "
                               "waiting for it to end\n");
            WaitForSingleObject(thread.Get(), INFINITE);
        }
    }

    size_t QueuedCount() const
    {
        Utils::ScopedLock guard(m_lock);
        return m_queue.size();
    }

    bool IsBusy() const
    {
        Utils::ScopedLock guard(m_lock);
        return m_busy != 0;
    }

    unsigned Run() override
    {
        for (;;) {
            const bool keepGoing = CheckRun();
            ItemPtr item;
            {
                Utils::ScopedLock guard(m_lock);
                if (keepGoing) {
                    TakeLastLocked();
                    item = m_current;
                }
                // Finding nothing and going idle is one step under the lock: an enqueue either comes
                // before it (and is taken) or after it (and starts the next run).
                if (!item) {
                    m_busy = 0;
                    m_current.reset();
                    m_active = false;
                    return 0;
                }
                m_busy = 1;
            }
            OnStatus(*item, kUploadItemUploading);
            const bool uploaded = Upload(*item);
            OnStatus(*item, uploaded ? kUploadItemDone : kUploadItemFailed);
            Sleep(1);
        }
    }

protected:
    virtual bool OnStatus(const T& item, int state)
    {
        (void)item;
        (void)state;
        return true;
    }
    virtual bool Upload(const T& item) = 0;
    virtual bool IsSameItem(const T& a, const T& b) const = 0;

private:
    // Moves the newest queued item into the current item; the current item is empty when none is left.
    void TakeLastLocked()
    {
        m_current.reset();
        if (m_queue.empty())
            return;
        m_current = m_queue.back();
        m_queue.pop_back();
    }

    void StartWorkerLocked()
    {
        if (m_worker && WaitForSingleObject(m_worker.Get(), kPreviousRunWaitMs) == WAIT_TIMEOUT)
            OutputDebugStringA("CUploadThreadBase: the previous upload run did not end within 5 s\n");
        m_active = Start();
        m_worker = m_active ? ThreadHandle() : SharedHandle();
    }

    mutable Utils::CriticalSection m_lock;
    int m_busy = 0;
    // True from the start of a run until it has gone idle.
    bool m_active = false;
    // The handle of the last run started, held until the next start so that joins wait for the
    // thread itself to end.
    SharedHandle m_worker;
    std::vector<ItemPtr> m_queue;
    ItemPtr m_current;
};
