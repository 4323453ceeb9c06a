/*
 * Ties the tooltip window's end to that of its C++ object.
 */
#include "skin/ToolTips.h"

namespace SkinLib {

CToolTips::~CToolTips()
{
    Destroy();
}

} // namespace SkinLib
