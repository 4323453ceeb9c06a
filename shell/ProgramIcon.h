#pragma once

#include <windows.h>

// The program's window icon in its resources, shown by the sign-in dialog, the client dialog and the
// lesson window.
constexpr UINT kProgramIconId = 173;
