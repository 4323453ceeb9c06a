#include "datastore/StoreSaver.h"

#include <chrono>

CStoreSaver::CStoreSaver(std::function<void()> save) : m_save(std::move(save)), m_thread([this] { Run(); })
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
    for (;;) {
        m_wake.wait(guard, [this] { return m_changed || m_stopping; });
        // What is left at the stop is the store's exit save's.
        if (m_wake.wait_for(guard, std::chrono::milliseconds(kGatherMs), [this] { return m_stopping; }))
            return;
        m_changed = false;
        guard.unlock();
        m_save();
        guard.lock();
    }
}
