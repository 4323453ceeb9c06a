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

BareHttpServer::BareHttpServer(uint16_t port, std::string reply) : port_(port), reply_(std::move(reply))
{
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

BareHttpServer::~BareHttpServer()
{
    Stop();
    CloseHandle(ready_);
}

bool BareHttpServer::Start()
{
    thread_ = CreateThread(nullptr, 0, &BareHttpServer::ThreadProc, this, 0, nullptr);
    if (thread_ == nullptr)
        return false;
    WaitForSingleObject(ready_, 10000);
    return listening_;
}

void BareHttpServer::Stop()
{
    if (thread_ == nullptr)
        return;
    if (listening_)
        SendRequest(port_, std::string("GET ") + kStopPath + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    thread_ = nullptr;
    listening_ = false;
}

DWORD WINAPI BareHttpServer::ThreadProc(LPVOID self)
{
    BareHttpServer* server = static_cast<BareHttpServer*>(self);
    event_base* base = event_base_new();
    evhttp* http = base != nullptr ? evhttp_new(base) : nullptr;
    LoopContext context = {base, &server->reply_};
    if (http != nullptr) {
        evhttp_set_gencb(http, &OnRequest, &context);
        server->listening_ = evhttp_bind_socket_with_handle(http, "0.0.0.0", server->port_) != nullptr;
    }
    SetEvent(server->ready_);
    if (server->listening_)
        event_base_dispatch(base);
    if (http != nullptr)
        evhttp_free(http);
    if (base != nullptr)
        event_base_free(base);
    return 0;
}
