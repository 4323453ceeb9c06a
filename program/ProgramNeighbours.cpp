#include "program/ProgramNeighbours.h"

#include "classroomserver/RoutedClassroomServer.h"
#include "shell/MainWnd.h"
#include "interaction/OpenResWndManager.h"
#include "program/DeviceNeighbours.h"
#include "workspace/ClientDlg.h"
#include "workspace/CourseDlg.h"
#include "workspace/PushMsgDlg.h"

// Neighbours that are not part of the program yet keep their factories empty, so each step that needs
// one of them does nothing.
ControllerNeighbours ProgramNeighbours()
{
    ControllerNeighbours neighbours;
    // The manager sees the controller as its windows' host (interaction/OverlayHost.h); its lookups hand
    // the controller views of the resource windows and their overlays (interaction/ResourceSeam.h), which
    // share the window objects with the list.
    neighbours.openResources = [](CMainWnd& controller) {
        return std::unique_ptr<OpenResources>(new OpenResWndManager(controller));
    };
    neighbours.classroomServer = [](CMainWnd& controller) {
        return std::unique_ptr<ClassroomServer>(new RoutedClassroomServer(controller));
    };
    AddDeviceNeighbours(neighbours);
    neighbours.clientDialog = [](UserInfo& user) { return std::make_unique<CClientDlg>(user); };
    neighbours.lessonWindow = [] { return std::unique_ptr<LessonWindow>(std::make_unique<CCourseDlg>()); };
    neighbours.reminder = [](CMainWnd& controller, LessonList& lessons) {
        return std::make_unique<CPushMsgDlg>(&controller, lessons);
    };
    return neighbours;
}
