#include "classroomserver/HttpServerThread.h"

#include "foundation/StringUtils.h"

#include <algorithm>

namespace {

// How often a stop asks again while the server thread has not yet started listening.
const DWORD kStopRetryMs = 50;

bool HasEnded(HANDLE thread)
{
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

// Waits up to `milliseconds` for the thread to end. Calls that the server's handlers send to windows of
// the waiting thread are taken meanwhile: a handler waiting on this thread's windows would otherwise hold
// the server past its stop.
bool WaitTakingCalls(HANDLE thread, DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken != WAIT_OBJECT_0 + 1)
            return false;
        // Delivers the sent messages only; posted ones stay queued for the thread's own loop.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void ReleaseThread(HttpServerThreadParam& param)
{
    CloseHandle(param.threadHandle);
    param.threadHandle = nullptr;
    param.threadId = 0;
}

} // namespace

DWORD WINAPI HttpServerThreadProc(LPVOID param)
{
    HttpServerThreadParam* block = static_cast<HttpServerThreadParam*>(param);
    CHttpServer& server = CHttpServer::Instance();
    server.Configure(static_cast<uint16_t>(block->port), block->onGet, block->onPost);
    server.SetPortBusyHandler(block->onPortBusy);
    server.SetWaitingRoutes(block->mayWait);
    return server.Run(block->user) ? 1 : 0;
}

bool StartHttpServerThread(HttpServerThreadParam& param)
{
    if (param.threadHandle != nullptr) {
        if (!HasEnded(param.threadHandle))
            return false;
        ReleaseThread(param);
    }
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, &HttpServerThreadProc, &param, CREATE_SUSPENDED, &threadId);
    if (thread == nullptr)
        return false;
    param.threadHandle = thread;
    param.threadId = threadId;
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    ResumeThread(thread);
    return true;
}

bool StopHttpServerThread(HttpServerThreadParam* param, DWORD milliseconds)
{
    if (param == nullptr || param->threadHandle == nullptr)
        return true;
    const ULONGLONG start = GetTickCount64();
    CHttpServer& server = CHttpServer::Instance();
    for (;;) {
        // Returns once the loop has ended, or at once when the server is not listening yet; a thread
        // caught before it reached the server is asked again.
        server.RequestQuit(static_cast<int>(milliseconds / 2));
        const ULONGLONG elapsed = GetTickCount64() - start;
        const DWORD remaining = elapsed < milliseconds ? static_cast<DWORD>(milliseconds - elapsed) : 0;
        if (WaitTakingCalls(param->threadHandle, std::min(remaining, kStopRetryMs))) {
            ReleaseThread(*param);
            return true;
        }
        if (remaining == 0)
            break;
    }
    OutputDebugStringA(
        Utils::FormatString("Http server thread did not end within %lu ms.\n", static_cast<unsigned long>(milliseconds))
            .c_str());
    return false;
}
