#pragma once

// The ids waiting for one cache thread, shared between the lesson window (which queues and removes ids
// and asks their state) and the thread (which takes them one at a time). An id is queued at most once
// and never again while it is being cached or once it is finished, until Requeue forgets it: so each
// material is fetched once, however often and from however many threads it is queued. The lesson window
// lives for months and queues a lesson's ids each time it shows it: what it keeps finished are the ids of
// the lesson shown (KeepFinished), not of every lesson since it opened.

#include "foundation/CriticalSection.h"

#include <cstddef>
#include <list>
#include <memory>
#include <set>
#include <string>

class CCacheQueue {
public:
    CCacheQueue() = default;
    CCacheQueue(const CCacheQueue&) = delete;
    CCacheQueue& operator=(const CCacheQueue&) = delete;

    // Ignore an empty, finished or active id; otherwise move it (or add it) to the back / the front.
    void PushBack(const std::string& id);
    void PushFront(const std::string& id);
    // Takes the front id, which is active until MarkDone; the empty text when nothing waits.
    std::string Pop();
    // Forgets the id's completion and queues it at the front (also while it is still active: it is
    // then cached once more after the current run).
    void Requeue(const std::string& id);
    // The same, but queued at the back, behind what already waits.
    void RequeueAtBack(const std::string& id);
    // Forgets the id's completion and drops its waiting copies, in one step: the thread cannot take the
    // id in between. An active id is left to finish (or to be cancelled by its transfer).
    void Cancel(const std::string& id);
    // Drops waiting copies of the id; finished and active ids are left as they are.
    void Remove(const std::string& id);
    // The id has been handled (successfully or not).
    void MarkDone(const std::string& id);
    // Forgets the completion of every finished id not in `kept`; waiting and active ids stay as they are.
    void KeepFinished(const std::set<std::string>& kept);

    bool IsDone(const std::string& id);
    bool IsPending(const std::string& id);
    bool IsActive(const std::string& id);
    std::size_t PendingCount();

private:
    void Insert(const std::string& id, bool front);
    void Requeue(const std::string& id, bool front);

    Utils::CriticalSection m_lock;
    std::list<std::string> m_pending;
    std::set<std::string> m_completed;
    std::set<std::string> m_active;
};
using CacheQueuePtr = std::shared_ptr<CCacheQueue>;
