/*
 * Moves ids between a waiting list, an active set and a finished set, all guarded by one lock. Pop
 * takes an id from waiting to active, and MarkDone takes it on to finished unless it was queued
 * again meanwhile. The push methods refuse active and finished ids through Insert, while the
 * Requeue variants clear the finished mark and accept active ones.
 */
#include "datastore/CacheQueue.h"

#include <algorithm>
#include <iterator>

// Expects the caller to hold m_lock. Removing the waiting copy first keeps the id single and lets
// a repeated push change its place: with a, b, c waiting, PushFront(c) gives c, a, b.
void CCacheQueue::Insert(const std::string& id, bool front)
{
    if (id.empty() || m_completed.count(id) || m_active.count(id))
        return;
    m_pending.remove(id);
    if (front)
        m_pending.push_front(id);
    else
        m_pending.push_back(id);
}

void CCacheQueue::PushBack(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    Insert(id, false);
}

void CCacheQueue::PushFront(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    Insert(id, true);
}

std::string CCacheQueue::Pop()
{
    Utils::ScopedLock guard(m_lock);
    if (m_pending.empty())
        return std::string();
    std::string id = m_pending.front();
    m_pending.pop_front();
    m_active.insert(id);
    return id;
}

void CCacheQueue::Requeue(const std::string& id, bool front)
{
    Utils::ScopedLock guard(m_lock);
    if (id.empty())
        return;
    // With no check of m_active, an id being cached can also wait here; MarkDone then finds it
    // waiting and leaves it unfinished, so Pop hands it out again.
    m_completed.erase(id);
    m_pending.remove(id);
    if (front)
        m_pending.push_front(id);
    else
        m_pending.push_back(id);
}

void CCacheQueue::Requeue(const std::string& id)
{
    Requeue(id, true);
}

void CCacheQueue::RequeueAtBack(const std::string& id)
{
    Requeue(id, false);
}

void CCacheQueue::Cancel(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    m_completed.erase(id);
    m_pending.remove(id);
}

void CCacheQueue::Remove(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    m_pending.remove(id);
}

void CCacheQueue::MarkDone(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    m_active.erase(id);
    // A Requeue during the run asked for one more run, which is what stays pending.
    if (std::find(m_pending.begin(), m_pending.end(), id) == m_pending.end())
        m_completed.insert(id);
}

void CCacheQueue::KeepFinished(const std::set<std::string>& kept)
{
    Utils::ScopedLock guard(m_lock);
    for (auto it = m_completed.begin(); it != m_completed.end();)
        it = kept.count(*it) ? std::next(it) : m_completed.erase(it);
}

bool CCacheQueue::IsDone(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    return m_completed.count(id) != 0;
}

bool CCacheQueue::IsPending(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    return std::find(m_pending.begin(), m_pending.end(), id) != m_pending.end();
}

bool CCacheQueue::IsActive(const std::string& id)
{
    Utils::ScopedLock guard(m_lock);
    return m_active.count(id) != 0;
}

std::size_t CCacheQueue::PendingCount()
{
    Utils::ScopedLock guard(m_lock);
    return m_pending.size();
}
