#pragma once

#include "shell/ControllerNeighbours.h"

// Fills the controller's answer-device factories: the USB card receiver, the card base-station service,
// the answer-device middleware and the key table of the base-station library.
void AddDeviceNeighbours(ControllerNeighbours& neighbours);
