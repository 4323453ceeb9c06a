#pragma once

// The classroom HTTP server: phones and tablets of the classroom call it on port 8888. It runs libevent's
// HTTP layer on its own thread, splits GET requests into a path and a query, reads multipart POST bodies
// into parts, serves cached files on the path "file", stops on the path "Quit_S", and hands every other
// request to the two callbacks of the request router; a GET whose route may wait for the UI thread runs
// on the server's waiting thread instead, so that it holds no other request. Its connections are kept
// within ConnectionLimits.

// Winsock's header must come before <windows.h>, which the lock's header brings.
#include <winsock2.h>

#include "classroomserver/ConnectionLimits.h"
#include "classroomserver/MultipartParser.h"
#include "classroomserver/PostDataItem.h"
#include "classroomserver/RequestUri.h"
#include "foundation/CriticalSection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CConnectionGuard;
class CWaitingRoutes;
struct WaitedRouteOutcome;
struct event_base;
struct evhttp;
struct evhttp_request;
struct evbuffer;
struct bufferevent;

// Answers a routed GET: true when `reply` holds the reply (an empty reply counts), false to have the
// request refused with 406.
using HttpGetHandler = bool (*)(const std::string& path, QueryMap& query, std::string& reply, void* user);
// Answers a POST selected by `key`; whatever it returns, the request gets 200 with `reply`.
using HttpPostHandler = bool (*)(const std::string& key, PostPartList& parts, std::string& reply, void* user);
// True when the routed GET of `path` may wait inside its handler: it then runs on the server's waiting
// thread (classroomserver/WaitingRoutes.h), in the order such requests came, while the loop answers the
// others.
using HttpMayWaitHandler = bool (*)(const std::string& path, void* user);
// Told once a run, on the server's thread, that another program holds the port; the server goes on
// trying to bind it.
using HttpPortBusyHandler = void (*)(uint16_t port, void* user);

class CHttpServer {
public:
    static constexpr uint16_t kDefaultPort = 8888;
    // Large enough for a phone photo; a larger body is refused with 413 before it is stored.
    static constexpr size_t kMaxBodySize = 16u << 20;
    // A connection on which nothing moves for this long is closed, a kept-alive one resting between
    // requests included. A request that trickles is bounded by the connection limits' deadline instead.
    static constexpr int kDefaultIdleTimeoutSeconds = 30;
    // How often a held port is tried again; a stop request ends the wait at once.
    static constexpr DWORD kBindRetryMs = 2000;

    static CHttpServer& Instance();

    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Set before the loop starts; ignored while a loop runs.
    void Configure(uint16_t port, HttpGetHandler onGet, HttpPostHandler onPost);
    // Set before the loop starts; ignored while a loop runs. Null: nobody is told.
    void SetPortBusyHandler(HttpPortBusyHandler onPortBusy);
    // Set before the loop starts; ignored while a loop runs. Null: every route runs on the loop.
    void SetWaitingRoutes(HttpMayWaitHandler mayWait);
    void SetIdleTimeout(int seconds);
    // Set before the loop starts; ignored while a loop runs, and when a count or time is not positive.
    void SetConnectionLimits(const ConnectionLimits& limits);

    // Serves until a stop request ends the loop: true after a normal stop, false when the server could
    // not start (LastError says why). A port that another program holds is tried again every
    // kBindRetryMs until it binds or a stop comes. `user` is passed to the callbacks.
    bool Run(void* user);

    // Asks a running server to stop by sending it "/Quit_S" from this machine: it goes on serving the
    // requests under way and those that come meanwhile, and stops as soon as none is left, at the latest
    // `milliseconds` from when the request reaches it. A server still starting stops as soon as it
    // listens; a stopped server is left alone. Waits at most `milliseconds` plus a short delivery
    // allowance. Any thread.
    int RequestQuit(int milliseconds);

    // Text of the last start failure.
    std::string LastError() const;
    uint16_t Port() const { return m_port; }
    bool IsListening() const;

    // The folder whose served cache folders the "file" route reads from. Empty (the default) means the
    // data root, looked up at each request.
    void SetFileRoot(const std::wstring& root);

protected:
    CHttpServer();

    virtual void ServeFile(evhttp_request* request, QueryMap& query, evbuffer* output);
    virtual void RouteGet(const std::string& path, evhttp_request* request, QueryMap& query, evbuffer* output,
                          void* user);
    virtual void SendBadRequest(evhttp_request* request);
    virtual void SendNotImplemented(evhttp_request* request);

private:
    enum class State { Stopped, Starting, Listening };

    static void OnRequest(evhttp_request* request, void* self);
    static void OnQuitReplyDone(evhttp_request* request, void* base);
    static void OnWaitedRouteDone(WaitedRouteOutcome& outcome, void* self);
    static void OnConnectionsSettled(void* self);

    bool EnterStarting();
    bool Serve();
    bool EnterListening(int& quitDelay);
    // Binds the port, waiting for another program to let it go; false when a stop came first.
    bool BindWhenFree(evhttp* http);
    void HandleGet(evhttp_request* request);
    void HandlePost(evhttp_request* request);
    void HandleQuit(evhttp_request* request, QueryMap& query);
    bool ReadBody(evhttp_request* request);
    void ScheduleLoopExit(int milliseconds);
    // Once a stop came: ends the loop when no connection but the stop's own has work left.
    void EndLoopWhenSettled();
    void KeepLastError(const std::string& text);
    std::wstring FileRoot() const;

    HttpGetHandler m_onGet = nullptr;
    HttpPostHandler m_onPost = nullptr;
    HttpPortBusyHandler m_onPortBusy = nullptr;
    HttpMayWaitHandler m_mayWait = nullptr;
    std::atomic<uint16_t> m_port{kDefaultPort};
    int m_idleTimeoutSeconds = kDefaultIdleTimeoutSeconds;
    ConnectionLimits m_connectionLimits;

    // Set for as long as the loop runs; owned by Serve.
    event_base* m_base = nullptr;
    CConnectionGuard* m_guard = nullptr;
    CWaitingRoutes* m_waiting = nullptr;
    // Once a stop request is honoured: the buffer of its connection, which waits for no answer. Only
    // compared, never used: the connection may have gone. The loop's own.
    const bufferevent* m_quitBuffer = nullptr;
    bool m_quitting = false;

    // The loop's own, reused from request to request.
    void* m_user = nullptr;
    std::string m_reply;
    std::vector<char> m_body;
    PostPartList m_parts;
    FilePartList m_fileParts;

    // Guards the run state, the quit request, the last error and the file root, which other threads
    // read or set while the loop runs.
    mutable Utils::CriticalSection m_stateLock;
    State m_state = State::Stopped;
    bool m_quitRequested = false;
    // Set with the quit request, so that a server waiting for its port stops waiting.
    HANDLE m_quitEvent = nullptr;
    int m_pendingQuitDelay = 0;
    std::string m_lastError;
    std::wstring m_fileRoot;
};
