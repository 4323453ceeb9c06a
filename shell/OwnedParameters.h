#pragma once

// The heap blocks that travel with the program's messages (shell/AppMessages.h says which do and of
// what type), freed where no handler takes them: a message without a handler of its own yet, or one
// still queued for a window that is being destroyed (the system drops those without a word).

#include <windows.h>

// Frees the block that `message` carries in lParam; false (and nothing freed) for a message that
// carries none. A null lParam is no block.
bool FreeOwnedParameter(UINT message, LPARAM lParam);

// A window's own blocks first, then FreeOwnedParameter's: for windows that take messages of their own
// folder beside the program's.
using OwnedParameterFreer = bool (*)(UINT message, LPARAM lParam);

// Frees the blocks of the messages still queued for `window` (on its own thread, while it is being
// destroyed) and removes them; at most `limit` messages, so a sender that keeps posting cannot hold it.
void DrainOwnedParameters(HWND window, int limit, OwnedParameterFreer freeBlock = FreeOwnedParameter);
