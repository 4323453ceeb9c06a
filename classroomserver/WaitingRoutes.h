#pragma once

// The routed GETs whose handlers may wait (for the UI thread to load a day or a lesson, or to take the
// remote's action) run here, on a thread of the server's own, one at a time in the order they came: the
// loop goes on reading and answering the phones meanwhile. libevent is touched on the loop's thread only:
// a finished request is handed back to the loop, which a short timer wakes while requests are out. A
// request's connection is held until its reply: its reading is stopped, and the connection guard never
// closes a connection whose request came in whole.

#include "classroomserver/HttpServer.h"
#include "classroomserver/EventHandles.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the handler made of a request; `failed` when it threw.
struct WaitedRouteOutcome {
    evhttp_request* request = nullptr;
    bool answered = false;
    bool failed = false;
    std::string reply;
};

class CWaitingRoutes {
public:
    // Told on the loop's thread, once for each request that the handler finished.
    using Finished = void (*)(WaitedRouteOutcome& outcome, void* server);

    CWaitingRoutes(HttpGetHandler onGet, void* user, Finished finished, void* server);
    // Stops the thread as Stop does.
    ~CWaitingRoutes();

    CWaitingRoutes(const CWaitingRoutes&) = delete;
    CWaitingRoutes& operator=(const CWaitingRoutes&) = delete;

    // Before the loop runs; false when the timer could not be made.
    bool Attach(event_base* base);
    // On the loop's thread: the request goes to the handler after those before it.
    void Submit(evhttp_request* request, const std::string& path, QueryMap& query);
    // Once the loop has ended: waits for the request under way (the router's stop ends its waits early),
    // and drops those not yet begun, whose connections the server then closes unanswered.
    void Stop();

private:
    struct Job {
        evhttp_request* request;
        std::string path;
        QueryMap query;
    };

    static void OnTick(evutil_socket_t, short, void* self);
    void Work();

    const HttpGetHandler m_onGet;
    void* const m_user;
    const Finished m_finished;
    void* const m_server;
    EventPtr m_tick;
    // Submitted and not yet handed back; the loop's own.
    size_t m_out = 0;
    std::thread m_thread;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<WaitedRouteOutcome> m_done;
    bool m_stopping = false;
};
