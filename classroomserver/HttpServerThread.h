#pragma once

// Starting and stopping the classroom server's thread.

#include "classroomserver/HttpServer.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdint>

// The block handed to the server thread; the controller builds it once and keeps it.
struct HttpServerThreadParam {
    HttpGetHandler onGet = nullptr;
    HttpPostHandler onPost = nullptr;
    HttpPortBusyHandler onPortBusy = nullptr;
    HttpMayWaitHandler mayWait = nullptr;
    uint32_t threadId = 0;
    HANDLE threadHandle = nullptr;
    // Passed to the callbacks: the request router.
    void* user = nullptr;
    int32_t port = CHttpServer::kDefaultPort;
};

// The thread body: configures the server from the block and runs it. Exit code 1 after a normal stop,
// 0 when the server could not start.
DWORD WINAPI HttpServerThreadProc(LPVOID param);

// Starts HttpServerThreadProc on `param` (created suspended, normal priority, then resumed). Refused
// while the block's previous thread is still running; the handle of a finished one is closed first.
bool StartHttpServerThread(HttpServerThreadParam& param);

// Asks the server to stop `milliseconds` / 2 from now and waits up to about `milliseconds` for the
// thread, taking the calls that the server's handlers send to the caller's windows meanwhile. True when
// the thread has ended (its handle is then closed and cleared) or there is none.
// The thread is never killed: one that has not ended keeps its handle, so the caller can wait again and
// no second server starts beside it.
bool StopHttpServerThread(HttpServerThreadParam* param, DWORD milliseconds);
