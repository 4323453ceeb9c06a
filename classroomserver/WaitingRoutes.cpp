/*
 * Runs slow GET handlers on one worker thread, in the order submitted, so that the event loop
 * stays free. Submit queues a job, Work runs it and stores the outcome, and OnTick hands outcomes
 * to the finished callback on the loop's thread. The lock guards both queues and the stop flag.
 */
#include "classroomserver/WaitingRoutes.h"

#include <windows.h>

#include <exception>

namespace {

// How soon the loop sends a finished request's reply; short beside any wait of the UI thread.
const timeval kTick = {0, 10 * 1000};

} // namespace

CWaitingRoutes::CWaitingRoutes(HttpGetHandler onGet, void* user, Finished finished, void* server)
    : m_onGet(onGet), m_user(user), m_finished(finished), m_server(server)
{
}

CWaitingRoutes::~CWaitingRoutes()
{
    Stop();
}

bool CWaitingRoutes::Attach(event_base* base)
{
    // Only created here; Submit starts the timer when there is work to wait for.
    m_tick.reset(event_new(base, -1, EV_PERSIST, &CWaitingRoutes::OnTick, this));
    return m_tick != nullptr;
}

void CWaitingRoutes::Submit(evhttp_request* request, const std::string& path, QueryMap& query)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_thread.joinable())
            m_thread = std::thread(&CWaitingRoutes::Work, this);
        m_jobs.push_back({request, path, std::move(query)});
    }
    m_wake.notify_one();
    // Counts requests not yet handed back. It is changed outside the lock, so Submit must run on
    // the loop's thread, as OnTick does.
    if (m_out++ == 0)
        event_add(m_tick.get(), &kTick);
}

void CWaitingRoutes::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Final, as the flag is never cleared. Queued jobs and unsent outcomes are dropped, but
        // the join still waits for a running handler.
        m_stopping = true;
        m_jobs.clear();
        m_done.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    m_tick.reset();
}

void CWaitingRoutes::OnTick(evutil_socket_t, short, void* self)
{
    CWaitingRoutes* routes = static_cast<CWaitingRoutes*>(self);
    std::vector<WaitedRouteOutcome> done;
    {
        std::lock_guard<std::mutex> lock(routes->m_lock);
        // Swapped out so that the callbacks run without the lock.
        done.swap(routes->m_done);
    }
    for (WaitedRouteOutcome& outcome : done)
        routes->m_finished(outcome, routes->m_server);
    routes->m_out -= done.size();
    if (routes->m_out == 0)
        event_del(routes->m_tick.get());
}

void CWaitingRoutes::Work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Released while the handler runs, so that Submit and OnTick need not wait for it.
        lock.unlock();
        WaitedRouteOutcome outcome;
        outcome.request = job.request;
        try {
            outcome.answered = m_onGet(job.path, job.query, outcome.reply, m_user);
        } catch (const std::exception& e) {
            OutputDebugStringA((std::string("Http GET handler failed: ") + e.what() + "\n").c_str());
            outcome.failed = true;
        }
        lock.lock();
        m_done.push_back(std::move(outcome));
    }
}
