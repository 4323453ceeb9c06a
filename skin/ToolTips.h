#pragma once

// CToolTips: the tooltip window of the program's dialogs; its window goes with the object.

#include "framework/ToolTip.h"

namespace SkinLib {

class CToolTips : public Win32xx::CToolTip {
public:
    CToolTips() = default;
    // Destroys the tooltip window when it still exists and leaves the window map.
    ~CToolTips() override;
};

} // namespace SkinLib
