#include "datastore/StoreSaver.h"

#include <algorithm>
#include <chrono>

CStoreSaver::CStoreSaver(std::function<bool()> save) : m_save(std::move(save)), m_thread([this] { Run(); })
{
}

CStoreSaver::~CStoreSaver()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CStoreSaver::Changed()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_changed)
            return;
        m_changed = true;
    }
    m_wake.notify_all();
}

void CStoreSaver::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The pause before the next try of a save that failed; 0 while the last one wrote.
    int retryMs = 0;
    for (;;) {
        if (retryMs == 0)
            m_wake.wait(guard, [this] { return m_changed || m_stopping; });
        const int pauseMs = retryMs == 0 ? kGatherMs : retryMs;
        // What is left at the stop is the store's exit save's.
        if (m_wake.wait_for(guard, std::chrono::milliseconds(pauseMs), [this] { return m_stopping; }))
            return;
        m_changed = false;
        guard.unlock();
        const bool saved = m_save();
        guard.lock();
        retryMs = saved ? 0 : std::min(retryMs == 0 ? kFirstRetryMs : 2 * retryMs, kLongestRetryMs);
    }
}
