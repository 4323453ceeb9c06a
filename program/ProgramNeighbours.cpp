#include "program/ProgramNeighbours.h"

#include "program/DeviceNeighbours.h"

// The workspace, the interaction windows and the classroom server are not part of the program yet: their
// factories stay empty, so each step that needs one of them does nothing.
ControllerNeighbours ProgramNeighbours()
{
    ControllerNeighbours neighbours;
    AddDeviceNeighbours(neighbours);
    return neighbours;
}
