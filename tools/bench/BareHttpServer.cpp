/*
 * Runs a libevent loop on its own thread and answers each request with one fixed reply. Start
 * creates the thread and waits on m_ready, which is set once the bind has been tried; the result
 * comes back in m_listening. Stop ends the loop by requesting kStopPath from the server itself, so
 * the exit is asked for in OnRequest, on the loop's own thread.
 */
#include "BareHttpServer.h"

#include "LoadClient.h"

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>

#include <cstring>

namespace {

struct LoopContext {
    event_base* base;
    const std::string* reply;
};

void OnRequest(evhttp_request* request, void* arg)
{
    LoopContext* context = static_cast<LoopContext*>(arg);
    evbuffer* output = evbuffer_new();
    evbuffer_add(output, context->reply->data(), context->reply->size());
    evhttp_send_reply(request, HTTP_OK, "OK", output);
    evbuffer_free(output);
    const char* uri = evhttp_request_get_uri(request);
    if (uri != nullptr && std::strcmp(uri, BareHttpServer::kStopPath) == 0)
        event_base_loopexit(context->base, nullptr);
}

} // namespace

BareHttpServer::BareHttpServer(uint16_t port, std::string reply) : m_port(port), m_reply(std::move(reply))
{
    m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

BareHttpServer::~BareHttpServer()
{
    Stop();
    CloseHandle(m_ready);
}

bool BareHttpServer::Start()
{
    m_thread = CreateThread(nullptr, 0, &BareHttpServer::ThreadProc, this, 0, nullptr);
    if (m_thread == nullptr)
        return false;
    WaitForSingleObject(m_ready, 10000);
    return m_listening;
}

void BareHttpServer::Stop()
{
    // Makes a repeated Stop harmless, such as the destructor's after an explicit one.
    if (m_thread == nullptr)
        return;
    // Without a successful bind no loop runs, and the thread returns by itself.
    if (m_listening)
        SendRequest(m_port, std::string("GET ") + kStopPath + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    WaitForSingleObject(m_thread, 5000);
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_listening = false;
}

DWORD WINAPI BareHttpServer::ThreadProc(LPVOID self)
{
    BareHttpServer* server = static_cast<BareHttpServer*>(self);
    event_base* base = event_base_new();
    evhttp* http = base != nullptr ? evhttp_new(base) : nullptr;
    // Can live on this stack because the loop that uses it runs inside this function.
    LoopContext context = {base, &server->m_reply};
    if (http != nullptr) {
        evhttp_set_gencb(http, &OnRequest, &context);
        server->m_listening = evhttp_bind_socket_with_handle(http, "0.0.0.0", server->m_port) != nullptr;
    }
    // Set on failure too, so Start returns false at once instead of waiting out its 10 s.
    SetEvent(server->m_ready);
    if (server->m_listening)
        event_base_dispatch(base);
    if (http != nullptr)
        evhttp_free(http);
    if (base != nullptr)
        event_base_free(base);
    return 0;
}
