#include "program/ProgramNeighbours.h"

// The workspace, the interaction windows and the classroom server are not part of the program yet: every
// factory stays empty, so each step that needs one of them does nothing.
ControllerNeighbours ProgramNeighbours()
{
    return ControllerNeighbours();
}
