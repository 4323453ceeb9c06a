#pragma once

#include <windows.h>

namespace Utils {

// The cursor position in screen coordinates; (0, 0) when it cannot be read (no interactive desktop).
POINT GetCursorPoint();

} // namespace Utils
