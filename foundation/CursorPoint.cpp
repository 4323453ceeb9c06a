/*
 * Reads the cursor position, turning a failed read into (0, 0).
 */
#include "foundation/CursorPoint.h"

namespace Utils {

POINT GetCursorPoint()
{
    POINT point = {0, 0};
    if (!::GetCursorPos(&point))
        return POINT{0, 0};
    return point;
}

} // namespace Utils
