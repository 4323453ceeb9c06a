#include "classroomserver/RoutedClassroomServer.h"

#include "classroomserver/HttpServerThread.h"
#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"
#include "classroomserver/ServerMessages.h"
#include "classroomserver/ServerHost.h"

namespace {

// The server's thread tells the teacher through the controller's window.
void TellPortBusy(uint16_t port, void* user)
{
    PostMessageW(static_cast<RequestRouter*>(user)->Owner().GetHwnd(), UWM_HTTP_PORT_BUSY, port, 0);
}

} // namespace

RoutedClassroomServer::RoutedClassroomServer(ServerHost& host, int32_t port)
    : m_router(std::make_unique<RequestRouter>(host)), m_block(std::make_unique<HttpServerThreadParam>())
{
    m_block->onGet = &HttpGetCallback;
    m_block->onPost = &HttpPostCallback;
    m_block->onPortBusy = &TellPortBusy;
    m_block->mayWait = &HttpRouteMayWait;
    m_block->user = m_router.get();
    m_block->port = port;
}

RoutedClassroomServer::~RoutedClassroomServer()
{
    m_router->SetStopping(true);
    // A thread that did not end in time still reads the block and calls the router: both stay with the
    // thread.
    if (!StopHttpServerThread(m_block.get(), kLastStopMs)) {
        m_block.release();
        m_router.release();
    }
}

bool RoutedClassroomServer::Start()
{
    // Refused while the last stop's thread still runs: its request keeps seeing the stop.
    if (!StartHttpServerThread(*m_block))
        return false;
    m_router->SetStopping(false);
    return true;
}

bool RoutedClassroomServer::Stop(DWORD ms)
{
    m_router->SetStopping(true);
    return StopHttpServerThread(m_block.get(), ms);
}

void RoutedClassroomServer::WriteCourseResInfoJson(Utils::JsonWriter& writer, const CourseResInfo& res)
{
    ::WriteCourseResInfoJson(writer, res);
}
