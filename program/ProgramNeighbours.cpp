#include "program/ProgramNeighbours.h"

#include "classroomserver/HttpServerThread.h"
#include "classroomserver/RequestRouter.h"
#include "classroomserver/RouterReplies.h"
#include "interaction/OpenResWndManager.h"
#include "program/DeviceNeighbours.h"
#include "workspace/ClientDlg.h"
#include "workspace/CourseDlg.h"
#include "workspace/PushMsgDlg.h"

namespace {

// The classroom server's thread over the controller's one block, its requests routed to the
// controller's windows by a router that lives as long as the block.
class CProgramClassroomServer : public ClassroomServer {
public:
    explicit CProgramClassroomServer(CMainWnd& controller) : m_router(std::make_unique<RequestRouter>(controller))
    {
        m_block->onGet = &HttpGetCallback;
        m_block->onPost = &HttpPostCallback;
        m_block->user = m_router.get();
    }

    ~CProgramClassroomServer() override
    {
        // A thread that did not end in time still reads the block and calls the router: both stay
        // with the thread.
        if (!StopHttpServerThread(m_block.get(), kLastStopMs)) {
            m_block.release();
            m_router.release();
        }
    }

    bool Start() override { return StartHttpServerThread(*m_block); }
    void Stop(DWORD ms) override { StopHttpServerThread(m_block.get(), ms); }
    void WriteCourseResInfoJson(Utils::JsonWriter& writer, const CourseResInfo& res) override
    {
        ::WriteCourseResInfoJson(writer, res);
    }

private:
    // The server stops within half of its wait; this is the rest for a loaded machine.
    static constexpr DWORD kLastStopMs = 2000;

    std::unique_ptr<RequestRouter> m_router;
    std::unique_ptr<HttpServerThreadParam> m_block = std::make_unique<HttpServerThreadParam>();
};

} // namespace

// Neighbours that are not part of the program yet keep their factories empty, so each step that needs
// one of them does nothing.
ControllerNeighbours ProgramNeighbours()
{
    ControllerNeighbours neighbours;
    // The manager's lookups hand the controller views of the resource windows and their overlays
    // (interaction/ResourceSeam.h), which share the window objects with the list.
    neighbours.openResources = [](CMainWnd& controller) {
        return std::unique_ptr<OpenResources>(new OpenResWndManager(controller));
    };
    neighbours.classroomServer = [](CMainWnd& controller) {
        return std::unique_ptr<ClassroomServer>(new CProgramClassroomServer(controller));
    };
    AddDeviceNeighbours(neighbours);
    neighbours.clientDialog = [](UserInfo& user) { return std::make_unique<CClientDlg>(user); };
    neighbours.lessonWindow = [] { return std::unique_ptr<LessonWindow>(std::make_unique<CCourseDlg>()); };
    neighbours.reminder = [](CMainWnd& controller, LessonList& lessons) {
        return std::make_unique<CPushMsgDlg>(&controller, lessons);
    };
    return neighbours;
}
