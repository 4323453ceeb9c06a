#pragma once

#include <windows.h>

// One click at the screen point (x, y), in one batch of two inputs: the primary button (the right one
// when the buttons are swapped) goes down and up there. Both inputs move the pointer to the point, so the
// click lands where asked wherever the pointer was.
void MouseClickAt(int x, int y);
