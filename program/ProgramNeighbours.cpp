#include "program/ProgramNeighbours.h"

#include "program/DeviceNeighbours.h"
#include "workspace/ClientDlg.h"
#include "workspace/PushMsgDlg.h"

// Neighbours that are not part of the program yet keep their factories empty, so each step that needs
// one of them does nothing.
ControllerNeighbours ProgramNeighbours()
{
    ControllerNeighbours neighbours;
    AddDeviceNeighbours(neighbours);
    neighbours.clientDialog = [](UserInfo& user) { return std::make_unique<CClientDlg>(user); };
    neighbours.reminder = [](CMainWnd& controller, LessonList& lessons) {
        return std::make_unique<CPushMsgDlg>(&controller, lessons);
    };
    return neighbours;
}
