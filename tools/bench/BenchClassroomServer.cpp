/*
 * Brings up the classroom server for a bench: stores the handlers and a free port, starts the
 * server thread, then polls the CHttpServer singleton until it listens.
 */
#include "BenchClassroomServer.h"

#include "classroomserver/HttpServer.h"
#include "tests/support/LoopbackSocket.h"

#include <windows.h>

#include <cstdio>

namespace {

// A server thread that is not listening after this long will not be.
const int kListenWaitMs = 10000;

} // namespace

bool StartBenchClassroomServer(HttpServerThreadParam& server, HttpGetHandler onGet, HttpPostHandler onPost)
{
    server.onGet = onGet;
    server.onPost = onPost;
    server.port = TestSupport::FreeLoopbackPort();
    if (!StartHttpServerThread(server)) {
        std::printf("the classroom server thread did not start\n");
        return false;
    }
    // Counts only the sleeps: at most 10000 / 5 = 2,000 of them, so the real wait can be longer.
    for (int waited = 0; waited < kListenWaitMs && !CHttpServer::Instance().IsListening(); waited += 5)
        Sleep(5);
    if (!CHttpServer::Instance().IsListening()) {
        std::printf("the classroom server did not start: %s\n", CHttpServer::Instance().LastError().c_str());
        return false;
    }
    return true;
}
