#pragma once

#include "shell/ControllerNeighbours.h"

// The controller's neighbours as this program has them.
ControllerNeighbours ProgramNeighbours();
