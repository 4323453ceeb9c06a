#include "program/ProgramNeighbours.h"

#include "classroomserver/HttpServerThread.h"
#include "program/DeviceNeighbours.h"
#include "workspace/ClientDlg.h"
#include "workspace/CourseDlg.h"
#include "workspace/PushMsgDlg.h"

namespace {

// The classroom server's thread over the controller's one block. No route has a handler yet, so the
// server answers every route with 501 until the request router is part of the program.
class CProgramClassroomServer : public ClassroomServer {
public:
    ~CProgramClassroomServer() override
    {
        // A thread that did not end in time still reads the block: it stays with the thread.
        if (!StopHttpServerThread(m_block.get(), kLastStopMs))
            m_block.release();
    }

    bool Start() override { return StartHttpServerThread(*m_block); }
    void Stop(DWORD ms) override { StopHttpServerThread(m_block.get(), ms); }
    void WriteCourseResInfoJson(Utils::JsonWriter&, const CourseResInfo&) override { }

private:
    // The server stops within half of its wait; this is the rest for a loaded machine.
    static constexpr DWORD kLastStopMs = 2000;

    std::unique_ptr<HttpServerThreadParam> m_block = std::make_unique<HttpServerThreadParam>();
};

} // namespace

// Neighbours that are not part of the program yet keep their factories empty, so each step that needs
// one of them does nothing.
ControllerNeighbours ProgramNeighbours()
{
    ControllerNeighbours neighbours;
    neighbours.classroomServer = [](CMainWnd&) {
        return std::unique_ptr<ClassroomServer>(new CProgramClassroomServer);
    };
    AddDeviceNeighbours(neighbours);
    neighbours.clientDialog = [](UserInfo& user) { return std::make_unique<CClientDlg>(user); };
    neighbours.lessonWindow = [] { return std::unique_ptr<LessonWindow>(std::make_unique<CCourseDlg>()); };
    neighbours.reminder = [](CMainWnd& controller, LessonList& lessons) {
        return std::make_unique<CPushMsgDlg>(&controller, lessons);
    };
    return neighbours;
}
